// The test driver of the user interface. A test starts the application once
// (headless unless QT_QPA_PLATFORM says otherwise), queues what a user would
// do in the next dialogs, answers message boxes, file dialogs and popup
// menus, and reads back what the code showed, beeped, asked of help or
// wrote. Pictures of windows go under the build folder. A plug-in loaded
// by the test carries its own copy of the window layer: its dialogs and boxes
// reach these queues and records all the same, and a dialog_driver reads and
// drives its dialogs through their widgets.
//
//   plat::testing::start_ui();
//   plat::testing::on_next_dialog([](plat::testing::dialog_driver& d) {
//       d.type(15622, "/tmp/new");
//       d.save_png("create-directory");
//       d.click(plat::idc_ok);
//   });
//   int r = modal_dialog(proc, 15621, 0);
#pragma once
#include "platform/ui/help.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat::testing {

// Creates the application once, with Qt's own settings (QtProject.conf)
// in a scratch folder of the run rather than the user's ~/.config, and
// installs the recorders; closes the dialogs earlier tests left open and
// resets what they queued and recorded.
void start_ui();
// Forgets the queued answers and what was recorded.
void reset();

// Runs the user-interface loop until the condition holds or the time is up.
bool run_until(const std::function<bool()>& condition, int timeout_ms = 5000);
void pump(int milliseconds = 0);

// Acts on one dialog (a template dialog or a common dialog) as a user would.
class dialog_driver {
  public:
    explicit dialog_driver(hwnd dialog) : dialog_(dialog) {}
    hwnd handle() const { return dialog_; }
    hwnd item(int id) const;
    std::string caption() const;
    bool is_open() const;

    // Reading any control.
    std::string text(int id) const;
    bool checked(int id) const;
    bool enabled(int id) const;
    bool visible(int id) const;
    bool has_focus(int id) const;
    int selection(int id) const;             // list, combo
    std::string selected_text(int id) const; // the selected part of an edit
    int count(int id) const;
    std::string item_text(int id, int index) const;
    int progress(int id) const;

    // Acting: each goes through the widgets as the user's input would.
    void focus(int id);
    void type(int id, const std::string& text); // replaces the field's text key by key
    void click(int id);
    void select(int id, int index);
    void double_click(int id, int index);
    void right_click(int id);
    void key(unsigned vk, bool shift = false,
             bool control = false); // to the control with the focus
    void press_enter();
    void press_escape();
    void close(); // the title bar's close box
    // OK and Cancel: the buttons of a template dialog, the toolkit's own
    // for a common dialog (font, print).
    void accept();
    void cancel();
    void minimise();
    void restore();

    // Saves a picture of the dialog; returns the file's path.
    std::string save_png(const std::string& name) const;

  private:
    hwnd dialog_;
};

// The toolkit's file dialog, reached through its handle.
class file_dialog_driver {
  public:
    explicit file_dialog_driver(hwnd dialog) : dialog_(dialog) {}
    hwnd handle() const { return dialog_; }
    std::string title() const;
    std::string folder() const;
    std::string name_text() const; // the file-name field
    std::vector<std::string> filters() const;
    int filter() const; // 0-based
    bool is_save() const;
    std::vector<std::string> listed() const; // file names shown in the folder
    // The name, size, type and date of every listed file show whole.
    bool columns_show_whole() const;

    void enter_folder(const std::string& folder);
    void set_name(const std::string& name);
    void choose_filter(int index);
    void accept();
    void cancel();
    std::string save_png(const std::string& name) const;

  private:
    hwnd dialog_;
};

// Actions for the dialogs that open next, in order, one each. A dialog that
// opens with no action waiting is recorded and cancelled.
void on_next_dialog(std::function<void(dialog_driver&)> action);
void on_next_file_dialog(std::function<void(file_dialog_driver&)> action);
size_t pending_dialog_actions();
std::vector<std::string> unexpected_dialogs();

// Message boxes: answered from a queue (then with their first button) and
// recorded.
void answer_next_box(int answer);
const std::vector<message_box_request>& boxes();
int beeps();

// A message box as a user would see it, made as a real one is but never
// run: pictured under a title bar drawn as a window manager draws one (its
// caption in a bold face a little larger than the box's, beside the
// minimise, maximise and close buttons), the caption cut in the middle with
// an ellipsis where it does not fit. Gives the picture's path and the
// caption as the title bar shows it.
struct box_picture {
    std::string png;
    std::string title;
};
box_picture picture_box(const message_box_request& request, const std::string& name);

// Popup menus: answered from a queue (then with nothing) and recorded.
void answer_next_menu(int command);
const std::vector<popup_request>& menus();

// Help and documents. Help calls are recorded; with show_help_window set
// (reset clears it) they also go on to the real help window or its box.
const std::vector<help_call>& help_calls();
void show_help_window(bool on);
// A picture of the help window; empty while it is closed.
std::string save_help_png(const std::string& name);
const std::vector<std::string>& opened_documents();
void set_open_document_result(int result);

// The font families the toolkit's font database holds, sorted, so that a
// test names a font that is there instead of one it hopes for.
std::vector<std::string> font_families(bool fixed_pitch_only);

// What the visible controls of a dialog draw, measured on a picture of each
// control alone, in the dialog's client pixels. `ink` is the box its
// pixels cover (a radio button's or check box's mark and label, not its
// whole rectangle); a group box also gives the box of its frame drawn
// without the title, and the box its title changes. Empty boxes: none.
struct drawn_control {
    int id = 0;
    std::string kind; // "group", "radio", "check" or "other"
    std::string text;
    rect ink, frame, title;
};
std::vector<drawn_control> drawn_controls(hwnd dialog);

// Pictures of windows; the folder the pictures go to.
std::string save_png(hwnd window, const std::string& name);
std::string save_icon_png(hwnd window, const std::string& name);
std::string png_folder();
// The colour of a picture's pixel as 0x00BBGGRR (see plat::rgb); 0xFFFFFFFF
// when the picture or the pixel is missing.
uint32_t png_pixel(const std::string& png, int x, int y);
// A whole PNG as colorrefs, row by row from the top; false when it cannot
// be read.
bool png_pixels(const std::string& png, int* width, int* height, std::vector<uint32_t>* pixels);
// The first and last column of the box [x0, x1) x [y0, y1) of a picture
// that holds a pixel of another colour than `background`; {-1, -1} when
// none does.
std::pair<int, int> png_ink_span(const std::string& png, int x0, int x1, int y0, int y1,
                                 uint32_t background);

} // namespace plat::testing

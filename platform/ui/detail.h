// Internals of the window layer shared by its files, the drawing layer and
// the test driver. Nothing outside platform/ includes this.
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;
class QPainter;
class QPagedPaintDevice;

namespace plat {
struct message_box_request;
struct open_file_name;
}

namespace plat::detail {

enum class window_kind { desktop, dialog, control, custom, common_dialog };

struct window_record {
    hwnd handle = 0;
    window_kind kind = window_kind::custom;
    QPointer<QWidget> widget;
    hwnd parent = 0; // the dialog of a control, the parent or owner otherwise
    int id = 0;
    hinstance instance = nullptr;
    std::string class_name;
    uint32_t style = 0;
    dialog_proc dlgproc = nullptr;
    window_proc wndproc = nullptr;
    intptr_t user_data = 0;
    std::vector<hwnd> children;
    // Windows the layer implements itself (common dialogs) answer here.
    std::function<intptr_t(unsigned, uintptr_t, intptr_t)> native;
    // Dialogs.
    bool modal = false;
    bool ended = false;
    intptr_t end_code = 0;
    intptr_t dialog_result = 0;
    double unit_x = 1.5, unit_y = 1.625; // pixels per dialog unit
    // Painting.
    bool invalid = false;
    bool painted = false;        // a dialog's first paint has run
    QPainter* painter = nullptr; // while a paint event runs
    QImage surface;              // window drawing outside paint events
    QImage icon_image;           // drawing while minimised becomes the icon
};

using record_ptr = std::shared_ptr<window_record>;

// The handle registry. Handles are unique on the machine.
uint32_t new_handle();
hwnd add_window(record_ptr rec);
void remove_window(hwnd handle);
record_ptr find(hwnd handle);
record_ptr find_widget(const QWidget* widget); // the widget or its nearest registered ancestor
hwnd handle_of(const QWidget* widget);
QWidget* widget_of(hwnd handle);
// A plug-in carries its own copy of this layer, with handles of its own, all
// unique on the machine. These find a window of any copy in the process
// through the toolkit: the widget of a handle, and a dialog's control with an
// id (the dialog's own before those of its child dialogs).
QWidget* widget_anywhere(hwnd handle);
QWidget* control_anywhere(hwnd dialog, int id);
// The dialog a window belongs to (itself for a dialog), or none.
record_ptr dialog_of(const record_ptr& rec);
std::vector<record_ptr> children_of(hwnd parent);
std::vector<record_ptr> all_windows();

// The faces dialogs, and the fonts the code asks for by the names of the
// platform it was written for, are drawn in: of the same metrics as those
// (Debian's fonts-liberation2), so texts fit the boxes laid out for them.
constexpr const char* dialog_face = "Liberation Sans";
constexpr const char* dialog_serif_face = "Liberation Serif";
constexpr const char* dialog_mono_face = "Liberation Mono";

// The help window while it exists (the test driver pictures it).
QWidget* help_window_widget();

// Runs fn on the user-interface thread and waits for it.
void on_ui(const std::function<void()>& fn);
// Makes sure the application-wide event filter is installed.
void install_event_filter();
// Gives disabled text the application's readable grey (once, when the
// application exists).
void use_readable_disabled_text();

// Delivers a message to the window's procedure on this thread.
intptr_t deliver(const record_ptr& rec, unsigned msg, uintptr_t wparam, intptr_t lparam);
intptr_t deliver_dialog(const record_ptr& rec, unsigned msg, uintptr_t wparam, intptr_t lparam);
// Copies a text into a caller's buffer of size bytes, never cutting a character.
int copy_window_text(const std::string& text, char* buffer, int size);
// Sends a notification (wm_command) from a control to its parent.
void notify_parent(const record_ptr& control, unsigned code);
// Runs the message-filter hooks of this thread; true when one ate the message.
bool run_msgfilter_hooks(int code, msg& m);
// Keyboard state kept from key events.
void set_key_down(unsigned vk, bool down);
// The last pointer position seen, in screen coordinates.
void set_pointer(point p);
unsigned vk_from_qt(int key);

// Dialog observer for tests.
void dialog_opened(hwnd dialog);

// The observer and box handler a test installs in its copy of the layer are
// published on the application object, for every other copy in the process
// (a plug-in's) that has none of its own to report to. Each copy publishes
// its own table; null withdraws it.
struct shared_hooks {
    void (*dialog_opened)(hwnd dialog);
    int (*message_box)(hwnd owner, const char* text, const char* caption, unsigned style);
};
void publish_hooks(const shared_hooks* hooks);
// The hooks another copy published, or null (none, or this copy's own).
const shared_hooks* foreign_hooks();
// This copy's table.
const shared_hooks* own_hooks();

// Control classes.
QWidget* make_control(const record_ptr& rec, const char* text, QWidget* parent);
intptr_t control_message(const record_ptr& rec, unsigned msg, uintptr_t wparam, intptr_t lparam);

// Resources as images.
QImage image_from_template(const image_template& t);

// Fonts between the drawing layer's description and the toolkit's.
QFont font_from_logfont(const logfont& lf);
logfont logfont_from_font(const QFont& f);

// A message box's icon, caption, text, buttons and width, as the request
// asks; the test driver pictures boxes made the same way.
void set_up_message_box(QMessageBox& box, const message_box_request& request);

// The classic file dialog and the common dialogs' error.
bool run_classic_file_dialog(open_file_name* ofn, bool save);
void set_comm_dlg_error(unsigned code);

// Drawing layer hooks.
hdc make_printer_dc(std::unique_ptr<QPagedPaintDevice> device, const std::string& pdf_path);
void paint_window(const record_ptr& rec, QPainter& painter);
void flush_icon(const record_ptr& rec);
// Runs f with a painter over what the context draws on (its pen, brush and
// font set) and the context's text colours; false when it draws nowhere.
struct dc_text_colours {
    QColor text, background;
    bool opaque = true;
};
bool paint_on(hdc dc, const std::function<void(QPainter&, const dc_text_colours&)>& f);

} // namespace plat::detail

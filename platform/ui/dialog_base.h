// A small base for dialogs written as classes: an object owns one dialog
// built from a template, receives the dialog's messages through virtual
// handlers, and exchanges its members with the controls (data exchange).
//
//   class my_dialog : public plat::dialog_base {
//     public:
//       my_dialog() : dialog_base(1100) {}
//     protected:
//       bool on_command(int id, unsigned code, plat::hwnd control) override;
//       void do_data_exchange(plat::data_exchange& dx) override;
//   };
//
// A message no handler takes goes to def_window_proc, which a class may
// override to see every such message first; its default leaves the message
// to the dialog layer. The object must outlive its dialog: a modal dialog
// ends inside do_modal, a modeless one with destroy() or the destructor.
#pragma once
#include "platform/ui/dialog.h"

#include <string>

namespace plat {

// The message a class dialog posts to itself to move the focus once the
// focus change under way has finished: wparam the control, lparam nonzero to
// select the control's text. Moving the focus from inside a focus
// notification would fight the change that sent it.
constexpr unsigned wm_focus_later = wm_app + 0x3F00;

// One pass of data exchange: towards the controls (loading) or from them
// (saving). A value the user typed that cannot be taken stops the pass: a
// box says why, the focus goes to the control, and later exchanges of the
// pass are skipped.
class data_exchange {
  public:
    data_exchange(hwnd dialog, bool save) : dialog_(dialog), save_(save) {}
    hwnd dialog() const { return dialog_; }
    bool saving() const { return save_; }
    bool failed() const { return failed_; }
    // The control of the last exchange, which a range check refers to.
    int last_control() const { return last_control_; }
    void set_last_control(int id) { last_control_ = id; }
    // Shows the text, gives the focus to the last control and stops the pass.
    void fail(const std::string& text);

  private:
    hwnd dialog_;
    bool save_;
    bool failed_ = false;
    int last_control_ = 0;
};

// Edits: numbers are written with the shortest form that reads back the
// same ("%g" with the type's precision) and read as a whole number.
void ddx_text(data_exchange& dx, int id, float& value);
void ddx_text(data_exchange& dx, int id, int32_t& value);
void ddx_text(data_exchange& dx, int id, std::string& value);
// Range checks of the value just exchanged; only when saving.
void ddv_min_max(data_exchange& dx, float value, float minimum, float maximum);
void ddv_min_max(data_exchange& dx, int32_t value, int32_t minimum, int32_t maximum);
// Selection index of a list or combo box (-1 none).
void ddx_cb_index(data_exchange& dx, int id, int32_t& index);
// Index of the checked button of the radio group starting at first_id
// (-1 none); the group runs over consecutive ids that exist.
void ddx_radio(data_exchange& dx, int first_id, int32_t& index);
void ddx_check(data_exchange& dx, int id, int32_t& state);
// Position of a scroll bar control.
void ddx_scroll(data_exchange& dx, int id, int32_t& position);

class dialog_base {
  public:
    explicit dialog_base(res_id template_name, hinstance instance = nullptr);
    virtual ~dialog_base();
    dialog_base(const dialog_base&) = delete;
    dialog_base& operator=(const dialog_base&) = delete;

    // Runs the dialog modally; its end code, or -1 when it could not be made.
    intptr_t do_modal(hwnd parent);
    // Makes the dialog modeless (a child of parent when the template says
    // ws_child); false when it could not be made.
    bool create(hwnd parent);
    void destroy();
    void end_dialog(intptr_t code);

    hwnd handle() const { return window_; }
    hwnd item(int id) const { return get_dlg_item(window_, id); }
    hinstance instance() const { return instance_; }
    // Runs do_data_exchange; false when a value could not be taken.
    bool update_data(bool save);
    // Gives a control the focus (and selects its text) as soon as the
    // messages now waiting have been handled.
    void focus_later(int id, bool select_all);

    // The object that owns a dialog window, or none.
    static dialog_base* from_handle(hwnd dialog);

  protected:
    // Default: loads the members into the controls; true gives the focus
    // to the first control that takes it.
    virtual bool on_init_dialog();
    virtual void do_data_exchange(data_exchange&) {}
    // wm_command; true when handled. Unhandled commands 1 and 2 go to
    // on_ok and on_cancel.
    virtual bool on_command(int, unsigned, hwnd) { return false; }
    virtual bool on_notify(const notify_header&, intptr_t&) { return false; }
    // Default: takes the members from the controls and ends with the OK id.
    virtual void on_ok();
    // Default: ends with the cancel id.
    virtual void on_cancel();
    // wm_paint, wm_vscroll, wm_hscroll; true when handled.
    virtual bool on_paint() { return false; }
    virtual bool on_vscroll(unsigned, int, hwnd) { return false; }
    virtual bool on_hscroll(unsigned, int, hwnd) { return false; }
    virtual intptr_t on_query_drag_icon() { return 0; }
    virtual void on_destroy() {}
    // Every message, before the handlers above.
    virtual intptr_t window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam);
    // Messages no handler took; nonzero when handled here.
    virtual intptr_t def_window_proc(unsigned, uintptr_t, intptr_t) { return 0; }

  private:
    static intptr_t proc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
    void bind(hwnd dialog);
    void unbind();

    res_id template_;
    hinstance instance_;
    hwnd window_ = 0;
};

} // namespace plat

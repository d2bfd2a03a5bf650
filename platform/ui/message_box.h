// Message boxes. The buttons, icons and answers keep the classic numbers the
// library's callers test. Tests answer boxes through a handler instead of a
// person. With a user interface a box is a real modal box, on the
// user-interface thread whichever thread asks; without one it is written to
// standard error and answered with its first button.
#pragma once
#include "platform/types.h"

#include <functional>
#include <string>

namespace plat {

enum : unsigned {
    mb_ok = 0x0,
    mb_okcancel = 0x1,
    mb_abortretryignore = 0x2,
    mb_yesnocancel = 0x3,
    mb_yesno = 0x4,
    mb_retrycancel = 0x5,
    mb_iconerror = 0x10,
    mb_iconquestion = 0x20,
    mb_iconwarning = 0x30,
    mb_iconinformation = 0x40,
    // The default button: the first unless one of these names another.
    mb_defbutton2 = 0x100,
    mb_defbutton3 = 0x200,
    mb_defmask = 0xF00,
    mb_taskmodal = 0x2000,
};

enum : int {
    id_ok = 1,
    id_cancel = 2,
    id_abort = 3,
    id_retry = 4,
    id_ignore = 5,
    id_yes = 6,
    id_no = 7
};

struct message_box_request {
    hwnd owner;
    std::string text;
    std::string caption;
    unsigned style;
};

int message_box(hwnd owner, const char* text, const char* caption, unsigned style);

// The answer of a box's first button (OK, Yes, Retry or Abort).
int message_box_first_answer(unsigned style);

// Tests: every box goes to the handler, which returns the answer. Passing an
// empty function restores the normal boxes.
using message_box_handler = std::function<int(const message_box_request&)>;
void set_message_box_handler(message_box_handler handler);

// The warning beep of a refused input; tests may listen to it.
enum : unsigned { mb_beep_simple = 0xFFFFFFFF };
void message_beep(unsigned type);
using beep_handler = std::function<void(unsigned)>;
void set_beep_handler(beep_handler handler);

} // namespace plat

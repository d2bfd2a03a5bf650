// Stand-ins for the error stack's show operations while the test program is
// linked without them: each shows the stack's message in a box (answered by
// the tests' handler) and clears the stack. They are weak, so the library's
// own operations take their place wherever those are linked in.
#include "platform/ui/message_box.h"
#include "store/errors.h"

namespace {
void show_and_clear(const char* name, int code, const char* text1, const char* text2,
                    unsigned icon) {
    if (code != ERR_PASS) {
        err_clear();
        err_set(name, code, text1, text2);
    }
    char* message = nullptr;
    err_get(&message);
    plat::message_box(0, message ? message : "NO MESSAGE", "", plat::mb_ok | icon);
    err_clear();
}
} // namespace

__attribute__((weak)) void err_show_clear(const char* name, int code, const char* text1,
                                          const char* text2) {
    show_and_clear(name, code, text1, text2, plat::mb_iconerror);
}

__attribute__((weak)) void err_warn_clear(const char* name, int code, const char* text1,
                                          const char* text2) {
    show_and_clear(name, code, text1, text2, plat::mb_iconwarning);
}

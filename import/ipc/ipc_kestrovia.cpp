// The data-management link: the library "Brackwater" and its four calls,
// bound at most once per process when the link is first started. An unbound
// call makes its operation do nothing.
#include "import/ipc/ipc_internal.h"
#include "import/ipc/ipc_link.h"

#include "store/base/libraries.h"

namespace {

// Forwards calls to an optional library whose functions are looked up at run time. One record for
// the process holds the library, the function pointers and whether init has run. Starting the link
// binds the library and then calls init; the queries call into it only after that, while sending
// and closing need no more than a bound function.
struct kestrovia_binding {
    bool tried = false;
    void* library = nullptr;
    kestrovia_init_fn init = nullptr;
    kestrovia_send_pos_fn send_pos = nullptr;
    kestrovia_close_fn close = nullptr;
    kestrovia_info_fn info = nullptr;
    bool started = false;
};

kestrovia_binding& kv() {
    static kestrovia_binding b;
    return b;
}

template <class F> void bind(void* library, const char* name, F& function) {
    void* found = nullptr;
    if (load_function(0, library, name, &found, 1)) function = reinterpret_cast<F>(found);
}

} // namespace

// Returns 1 once the library is loaded, even if a function was not found; callers test their own
// pointer. A failed load is not tried again, so its box appears once.
int ipc_link_bind() {
    kestrovia_binding& b = kv();
    if (b.tried) return b.library ? 1 : 0;
    b.tried = true;
    if (!load_library(0, "Brackwater", &b.library, 1)) {
        ipc_error_box(ipc_link_load_failed);
        return 0;
    }
    bind(b.library, "initKestrovia", b.init);
    bind(b.library, "sendVTPos", b.send_pos);
    bind(b.library, "closeKestrovia", b.close);
    bind(b.library, "getKVInfo", b.info);
    return 1;
}

void ipc_link_start() {
    kestrovia_binding& b = kv();
    if (b.started) return;
    ipc_link_bind();
    if (!b.init) return;
    int own = ipc_own_slot();
    plat::hwnd window = own >= 0 ? ipc_slot_window(own) : 0;
    b.init(window, own >= 0 ? ipc_area_name(own) : "");
    b.started = true;
}

int ipc_link_ready() {
    kestrovia_binding& b = kv();
    if (!b.started || !b.info) return 0;
    char text1[kestrovia_text_size] = {};
    char text2[kestrovia_text_size] = {};
    b.info(text1, text2);
    return text1[0] ? 1 : 0;
}

// The result 1 tells that the function is bound; before the start both texts are left as they
// were.
int ipc_link_info(char* text1, char* text2) {
    kestrovia_binding& b = kv();
    if (!b.info || !text1 || !text2) return 0;
    if (b.started) b.info(text1, text2);
    return 1;
}

int ipc_link_send_pos(const void* record) {
    kestrovia_binding& b = kv();
    if (!b.send_pos || !record) return 0;
    b.send_pos(record);
    return 1;
}

void ipc_link_close() {
    if (kestrovia_binding& b = kv(); b.close) b.close();
}

// The per-thread error stack: report, trace, test and clear.
#include "store/base/error_stack.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace err_detail {

// Runs when the owning thread ends, since the stack is thread_local. Only entries below count can
// own a message, because err_clear and pop free the ones they drop.
stack::~stack() {
    for (int i = 0; i < count; ++i) std::free(entries[i].message);
}

stack& this_thread_stack() {
    thread_local stack s;
    return s;
}

std::string default_text(int code) {
    char text[128];
    std::snprintf(text, sizeof text, "HVX Error Code: %d", code);
    return text;
}

// A full stack refuses the new entry, so the earliest ones, which name the fault itself, are kept
// and the outer traces are lost.
bool push(const char* name, int code, std::optional<std::string> message, int help) {
    stack& s = this_thread_stack();
    if (s.count >= err_stack_size) return false;
    err_entry& e = s.entries[s.count];
    e.code = code;
    e.help = help;
    e.message = message ? strdup(message->c_str()) : nullptr;
    std::snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    ++s.count;
    return true;
}

bool pop() {
    stack& s = this_thread_stack();
    if (!s.count) return false;
    --s.count;
    std::free(s.entries[s.count].message);
    s.entries[s.count].message = nullptr;
    return true;
}

} // namespace err_detail

using namespace err_detail;

void err_clear() {
    stack& s = this_thread_stack();
    for (int i = 0; i < s.count; ++i) {
        std::free(s.entries[i].message);
        s.entries[i].message = nullptr;
    }
    s.count = 0;
}

// The stack is cleared first, so text1 and text2 must not point at a message obtained from
// err_get. ERR_PASS therefore only clears and pushes nothing.
void err_set(const char* name, int code, const char* text1, const char* text2) {
    err_clear();
    if (code == ERR_PASS) return;
    int help = 0;
    auto message = lookup_message(code, text1, text2, &help);
    if (!message) {
        help = 0;
        message = default_text(code);
    }
    push(name, code, std::move(message), help);
}

void err_trace(const char* name, const char* format, ...) {
    if (this_thread_stack().count >= err_stack_size) return;
    std::optional<std::string> message;
    if (format) {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        message = text;
    }
    push(name, ERR_PASS, std::move(message), 0);
}

// Entry 0 is the first one pushed, so traces added later leave the code unchanged. A trace made on
// an empty stack becomes entry 0 itself and gives ERR_PASS.
int err_code() {
    const stack& s = this_thread_stack();
    return s.count ? s.entries[0].code : 0;
}

// The message stays owned by the stack and is valid until the next err_clear or err_set on this
// thread. On an empty stack *message is not written.
int err_get(char** message) {
    const stack& s = this_thread_stack();
    if (!s.count) return 0;
    if (message) *message = s.entries[0].message;
    return s.entries[0].code;
}

int err_depth() { return this_thread_stack().count; }

const err_entry* err_entry_at(int index) {
    const stack& s = this_thread_stack();
    return index >= 0 && index < s.count ? &s.entries[index] : nullptr;
}

// Names and messages are copied into strings because err_clear frees the originals.
held_report::held_report() {
    for (int i = 0; i < err_depth(); ++i) {
        const err_entry* e = err_entry_at(i);
        entries_.push_back({e->name, e->code, e->message ? std::optional<std::string>(e->message) : std::nullopt,
                            e->help});
    }
    err_clear();
}

// Reports made since the hold are dropped, not merged. The held entries go back in their old
// order, so the code returned is that of the first held entry, or 0 if none was held.
int held_report::restore() {
    err_clear();
    for (const entry& e : entries_) err_detail::push(e.name.c_str(), e.code, e.message, e.help);
    return err_code();
}

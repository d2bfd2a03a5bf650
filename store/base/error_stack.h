// Internals shared by the error-stack files: the per-thread stack and the
// message lookup of the message file.
#pragma once
#include "store/base/errors.h"

#include <optional>
#include <string>

namespace err_detail {

struct stack {
    err_entry entries[err_stack_size];
    int count = 0;
    stack() = default;
    stack(const stack&) = delete;
    stack& operator=(const stack&) = delete;
    ~stack(); // a thread that ends with a report still on its stack frees it
};

stack& this_thread_stack();

// Pushes an entry unless the stack is full; message may be empty (none).
// Returns false when nothing was pushed.
bool push(const char* name, int code, std::optional<std::string> message, int help);

// The message-file text of a code with its two texts substituted, and the
// help flag; none when the file, the section or a line is missing.
std::optional<std::string> lookup_message(int code, const char* text1, const char* text2, int* help);

// "HVX Error Code: %d" for a code.
std::string default_text(int code);

// Removes the top entry (freeing its message); false when the stack is empty.
bool pop();

// A copy of the module settings made by err_init, taken under the module's
// lock so that any thread may show or look up messages.
struct module_settings {
    std::optional<std::string> caption;
    std::optional<std::string> app_name;
    std::optional<std::string> log_path;
    std::optional<std::string> message_file;
    plat::hwnd owner = 0;
    int show_log = 0;
};
module_settings settings();

// Substitutes the two texts for the first two "%s" of a message-file text;
// "%%" gives '%', and anything else, a third "%s" included, stays as it is.
std::string substitute(const std::string& text, const char* text1, const char* text2);

} // namespace err_detail

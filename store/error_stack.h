// Internals shared by the error-stack files: the per-thread stack and the
// message lookup of the message file.
#pragma once
#include "store/errors.h"

#include <optional>
#include <string>

namespace err_detail {

struct stack {
    err_entry entries[err_stack_size];
    int count = 0;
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

} // namespace err_detail

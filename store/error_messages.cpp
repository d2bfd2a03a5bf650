// Message-file lookup. Until the settings layer finds a message file, every
// code takes the default text.
#include "store/error_stack.h"

namespace err_detail {
std::optional<std::string> lookup_message(int, const char*, const char*, int* help) {
    if (help) *help = 0;
    return std::nullopt;
}
} // namespace err_detail

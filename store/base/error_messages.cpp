// Message-file lookup. The message file is an INI file with one section
// per code, named by the code in decimal: HELP (1 sets the help flag),
// COUNT (1 to 16 lines) and the lines STR_0 ... Its texts hold up to two
// "%s" that take the caller's two texts; nothing else in them is
// interpreted, so a stray "%d" or "%n" is shown as written.
#include "platform/sys/profile.h"
#include "store/base/error_stack.h"
#include "store/base/paths.h"

#include <cstdlib>
#include <string>

namespace err_detail {
namespace {

constexpr size_t line_limit = 255;
constexpr size_t message_extra = 1023; // room for the substituted texts

std::optional<std::string> read_line(const std::string& file, const std::string& section,
                                     const std::string& key) {
    auto v = plat::profile_value(file, section, key);
    if (v && v->size() > line_limit) v->resize(line_limit);
    return v;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string substitute(const std::string& text, const char* text1, const char* text2) {
    const char* texts[] = {text1 ? text1 : "", text2 ? text2 : ""};
    int used = 0;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == 's' && used < 2) {
                out += texts[used++];
                ++i;
                continue;
            }
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<std::string> lookup_message(int code, const char* text1, const char* text2,
                                          int* help) {
    int flag = 0;
    if (help) *help = 0;
    const auto file = settings().message_file;
    if (!file || file->empty() || path_access(file->c_str(), 4) != 0) return std::nullopt;

    const std::string section = std::to_string(code);
    auto help_value = read_line(*file, section, "HELP");
    if (!help_value || help_value->empty()) return std::nullopt;
    flag = *help_value == "1" ? 1 : 0;

    auto count_value = read_line(*file, section, "COUNT");
    const long count = count_value ? std::strtol(count_value->c_str(), nullptr, 10) : 0;
    if (count < 1 || count > 16) return std::nullopt;

    std::string joined;
    for (long i = 0; i < count; ++i) {
        auto line = read_line(*file, section, "STR_" + std::to_string(i));
        if (!line || line->empty()) return std::nullopt;
        joined += *line + "\n";
    }
    joined = unescape(joined);
    std::string message = substitute(joined, text1, text2);
    if (message.size() > joined.size() + message_extra) message.resize(joined.size() + message_extra);
    if (help) *help = flag;
    return message;
}

} // namespace err_detail

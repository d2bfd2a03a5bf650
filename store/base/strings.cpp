/*
 * Trims, compares and replaces text byte by byte. The pointer functions edit the caller's
 * characters directly, while replacement builds its result aside and copies it back. Comparison
 * and key share one trimming and upper-casing helper, which keeps them in agreement; both it and
 * str_trim take white space from the C library.
 */
#include "store/base/strings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace {

bool is_white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed_upper(const char* text) {
    std::string s(text);
    size_t b = 0, e = s.size();
    while (b < e && is_white(s[b])) ++b;
    while (e > b && is_white(s[e - 1])) --e;
    s = s.substr(b, e - b);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

char* str_trim(char* text) {
    if (!text) return text;
    size_t n = std::strlen(text);
    while (n > 0 && is_white(text[n - 1])) text[--n] = '\0';
    while (is_white(*text)) ++text;
    return text;
}

char* str_trim_inplace(char* text) {
    if (!text) return text;
    char* start = str_trim(text);
    // The ranges can overlap, hence memmove; the tail is already cut, and + 1 takes the NUL along.
    if (start != text) std::memmove(text, start, std::strlen(start) + 1);
    return text;
}

void str_trim_blanks(char* text) {
    if (!text) return;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    size_t lead = std::strspn(text, " ");
    // n is the length after the tail was cut: "  ab " gives n = 4 and lead = 2, so 3 bytes move,
    // NUL included.
    if (lead) std::memmove(text, text + lead, n - lead + 1);
}

int str_cmp_trim_nocase(const char* a, const char* b) {
    if (!a || !b) return 1;
    return trimmed_upper(a).compare(trimmed_upper(b));
}

std::string str_key_trim_nocase(const char* text) {
    return text ? trimmed_upper(text) : std::string();
}

char* str_replace_all(char* buffer, int length, const char* from, const char* to) {
    if (!buffer || !from || !*from || !to || length < 0) return buffer;
    const size_t from_len = std::strlen(from);
    std::string out;
    try {
        for (int i = 0; i < length && buffer[i];) {
            if (std::strncmp(buffer + i, from, from_len) == 0) {
                out += to;
                // The scan goes on behind the match in the old text, so inserted text is not
                // searched again and replacing "a" by "aa" ends.
                i += static_cast<int>(from_len);
            } else {
                out += buffer[i++];
            }
        }
    } catch (const std::bad_alloc&) {
        // The buffer has not been written yet, so the old text survives.
        return nullptr;
    }
    size_t n = std::min(out.size(), static_cast<size_t>(length));
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
    return buffer;
}

/*
 * Reads one line at a time from an open file by taking a block ahead, finding the line's end in
 * memory and seeking to just past it. The three readers share peek, whose saved start is the base
 * of that seek, so the file must be seekable. They differ in what they keep: the line end,
 * expanded tabs, or only a printable run. str_trim_space works on a string in memory alone.
 */
#include "graphics/plot/line_readers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

bool line_end(char c) {
    return c == '\r' || c == '\n';
}

// Reads up to n bytes from the current position without moving past them.
size_t peek(FILE* file, char* to, size_t n, long* start) {
    *start = std::ftell(file);
    return std::fread(to, 1, n, file);
}

} // namespace

char* read_text_line(char* buffer, int size, FILE* file) {
    if (!buffer || size < 1 || !file) return nullptr;
    std::string chunk(size_t(size), '\0');
    long start;
    size_t got = peek(file, chunk.data(), size_t(size), &start);
    if (got == 0) return nullptr;
    size_t end = 0;
    while (end < got && !line_end(chunk[end])) ++end;
    // For "ab\r\ncd" end is 2 and next becomes 4: the buffer gets "ab\r\n" and the file stands at
    // "c".
    size_t next = end;
    if (end < got) {
        ++next;
        if (next < got && line_end(chunk[next])) ++next; // a second CR or LF ends the same line
    }
    size_t keep = std::min(next, size_t(size - 1)); // room for the terminator
    std::memcpy(buffer, chunk.data(), keep);
    buffer[keep] = '\0';
    std::fseek(file, start + long(next), SEEK_SET);
    return buffer;
}

char* read_line_tabs(char* buffer, int size, FILE* file) {
    if (!buffer || size < 1 || !file) return nullptr;
    buffer[0] = '\0';
    // With room for the terminator alone, the file stays where it was.
    if (size == 1) return buffer;
    std::string chunk(size_t(size - 1), '\0');
    long start;
    size_t got = peek(file, chunk.data(), chunk.size(), &start);
    if (got == 0) return nullptr;
    size_t end = 0;
    while (end < got && !line_end(chunk[end])) ++end;
    size_t next = end;
    if (end < got) next += chunk[end] == '\r' ? 2 : 1;
    std::fseek(file, start + long(next), SEEK_SET);
    std::string line;
    for (size_t i = 0; i < end; ++i) {
        // In "ab\tc" the tab finds 2 columns filled and adds 6 spaces, so "c" lands in column 8;
        // at a multiple of 8 it adds a full 8.
        if (chunk[i] == '\t')
            line.append(8 - line.size() % 8, ' ');
        else
            line.push_back(chunk[i]);
    }
    // Expanded tabs may make the line longer than the buffer: cut it there.
    line.resize(std::min(line.size(), size_t(size - 1)));
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return buffer;
}

int read_printable_line(FILE* file, char* buffer, int size) {
    if (!file || !buffer || size <= 0 || size >= 65535) return 0;
    std::string chunk(size_t(size), '\0');
    long start;
    size_t got = peek(file, chunk.data(), chunk.size(), &start);
    size_t n = 0;
    while (n < got && n + 1 < size_t(size) &&
           ((chunk[n] >= 32 && chunk[n] != 127) || chunk[n] == '\t'))
        ++n;
    std::memcpy(buffer, chunk.data(), n);
    buffer[n] = '\0';
    size_t after = n;
    bool cr = false, lf = false;
    // Each of CR and LF is taken once, so "\n\n" is two line ends and the second call returns 0
    // for the empty line.
    while (after < got && ((chunk[after] == '\r' && !cr) || (chunk[after] == '\n' && !lf))) {
        (chunk[after] == '\r' ? cr : lf) = true;
        ++after;
    }
    std::fseek(file, start + long(after), SEEK_SET);
    return int(n);
}

char* str_trim_space(char* text) {
    if (!text) return text;
    size_t n = std::strlen(text);
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
    text[n] = '\0';
    size_t b = 0;
    while (b < n && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    // The extra byte brings the terminator along. For " \tab " n is 4 and b is 2, so 3 bytes move;
    // the ranges may overlap, hence memmove.
    std::memmove(text, text + b, n - b + 1);
    return text;
}

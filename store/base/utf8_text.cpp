// Walking UTF-8 one character at a time, by the bytes alone.
#include "store/base/utf8_text.h"

namespace {

// The bytes of the sequence a lead byte starts, 0 when it starts none.
size_t sequence_size(unsigned char lead) {
    // 0xC0 and 0xC1 could start only overlong forms, so they are left out here and the overlong
    // test further down needs no case for two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

utf8_character utf8_character_at(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return {1, lead};
    size_t size = sequence_size(lead);
    // The default result is one byte without a code point, so loops that step by size move on even
    // over invalid text.
    if (size == 0 || at + size > text.size()) return {};
    // Keeps the lead byte's payload: the mask is 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    char32_t code = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    bool overlong = (size == 3 && code < 0x800) || (size == 4 && code < 0x10000);
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return {};
    return {size, code};
}

std::vector<size_t> utf8_character_starts(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size(); at += utf8_character_at(text, at).size)
        starts.push_back(at);
    // With the size at the end, character i spans starts[i] to starts[i + 1], the last one
    // included; an empty text gives just 0.
    starts.push_back(text.size());
    return starts;
}

size_t utf8_character_count(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += utf8_character_at(text, at).size)
        ++count;
    return count;
}

std::string_view utf8_first_characters(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t n = 0; n < count && at < text.size(); ++n)
        at += utf8_character_at(text, at).size;
    return text.substr(0, at);
}

std::string_view utf8_whole_characters(std::string_view text, size_t limit) {
    size_t end = 0;
    for (size_t at = 0; at < text.size();) {
        at += utf8_character_at(text, at).size;
        // A character that crosses the limit is dropped whole: a two-byte character with limit 1
        // gives an empty view.
        if (at > limit) break;
        end = at;
    }
    return text.substr(0, end);
}

void utf8_append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // The lead byte takes the bits above the low six: U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Characters of UTF-8 text where a name counts characters, not bytes: a
// valid UTF-8 sequence is one character, and so is each byte that is not
// part of one (a stray continuation byte, an overlong form, a surrogate,
// anything past U+10FFFF, a sequence cut short), so that a text in another
// encoding still has one character a byte. No locale is consulted.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One character: its bytes, and its code point when it is valid UTF-8.
struct utf8_character {
    size_t size = 1;
    std::optional<char32_t> code;
};

// The character that starts at byte `at` (less than the text's size).
utf8_character utf8_character_at(std::string_view text, size_t at);

// The byte where each character starts, then the text's size.
std::vector<size_t> utf8_character_starts(std::string_view text);

// The number of characters of the text.
size_t utf8_character_count(std::string_view text);

// The first `count` characters of the text (all of it when it has fewer).
std::string_view utf8_first_characters(std::string_view text, size_t count);

// The longest start of the text of at most `limit` bytes that ends between
// two characters.
std::string_view utf8_whole_characters(std::string_view text, size_t limit);

// Appends a code point (at most U+10FFFF, no surrogate) in UTF-8.
void utf8_append(std::string& out, char32_t code);

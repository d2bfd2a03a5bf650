// The letters of Unicode text, by the toolkit's character data: the same
// answers whatever locale the process runs in.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// The lower-case form of a letter given as a Unicode code point (a letter
// without one is itself), or 0 when the code point is no letter: digits,
// marks, punctuation, symbols and spaces are none. It is always one
// character and never a capital: a capital whose lower case is more than
// one character, or that has none, gives the letter of its compatibility
// form's lower case without the marks that follow it ("İ" gives "i", the
// double-struck "ℂ" gives "c").
char32_t letter_lower(char32_t code);

// The composed form of text that is valid UTF-8, in UTF-8: a letter typed
// as a base and its combining marks becomes the one character that stands
// for both, where Unicode has one. That is Unicode normalisation form C,
// save that the letters form C leaves apart from their marks (the letters
// excluded from composition, such as U+0958, U+09DC and U+FB2A) are one
// letter too, however they were typed.
std::string text_composed(std::string_view utf8);

} // namespace plat

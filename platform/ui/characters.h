// The letters of Unicode text, by the toolkit's character data: the same
// answers whatever locale the process runs in.
#pragma once

namespace plat {

// The lower-case form of a letter given as a Unicode code point (a letter
// without one is itself), or 0 when the code point is no letter: digits,
// marks, punctuation, symbols and spaces are none.
char32_t letter_lower(char32_t code);

} // namespace plat

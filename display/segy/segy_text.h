// The text of SEG-Y files: what encoding a text header is written in, and
// whether 3200 bytes are a stanza of text cards.
#pragma once
#include <cstddef>
#include <cstdint>

enum segy_text_kind : int {
    SEGY_TEXT_EBCDIC = 0,
    SEGY_TEXT_ASCII = 1,
    SEGY_TEXT_BLANK = 2, // NUL bytes and ASCII spaces only
};

// The encoding of a text header by most of its bytes: EBCDIC when EBCDIC
// text outweighs ASCII text (EBCDIC blanks count as EBCDIC), ASCII when
// printable ASCII does (cards or free text, with line ends), blank when it
// holds nothing but NUL bytes and spaces. Text in UTF-8 with letters beyond
// ASCII is ASCII, however many of its bytes EBCDIC would read as letters,
// judged card by card: a letter may be cut where an 80-byte card or a line
// ends (its first bytes end the one, its last bytes begin the next). Bytes that are neither (a header
// of binary junk) leave it to the cards: ASCII when bytes 0 and 80 are 'C'.
segy_text_kind segy_text_encoding(const uint8_t* text, size_t size);
// Text cards in one encoding, padded or not: every byte printable in it,
// NUL, CR or a line end, and at least one that is not blank; UTF-8 with
// letters beyond ASCII is text of the ASCII kind.
bool segy_is_text_stanza(const uint8_t* text, size_t size);
// The printable EBCDIC characters: letters, digits, blank and punctuation.
bool segy_ebcdic_text(uint8_t b);

// Text headers and stanzas: encodings told by their bytes.
#include "display/segy/segy_text.h"

#include "store/base/utf8_text.h"

#include <algorithm>
#include <cstddef>

namespace {

bool ascii_text(uint8_t b) {
    return b >= 0x20 && b <= 0x7E;
}
bool ascii_line_end(uint8_t b) {
    return b == '\n' || b == '\r' || b == '\t';
}
// EBCDIC line feed, new line and carriage return.
bool ebcdic_line_end(uint8_t b) {
    return b == 0x25 || b == 0x15 || b == 0x0D || b == 0x05;
}
bool is_c(uint8_t b) {
    return b == 'C' || b == 'c';
}

// The length of a UTF-8 character from U+00A0 up at p (2 to 4 bytes, the
// shortest form, no surrogate); 0 when the bytes there are none.
size_t utf8_letter(const uint8_t* p, const uint8_t* end) {
    const utf8_character at = utf8_character_at({reinterpret_cast<const char*>(p), size_t(end - p)}, 0);
    return at.code && at.size >= 2 && *at.code >= 0xA0 ? at.size : 0;
}

constexpr ptrdiff_t card_size = 80;

bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The bytes of a UTF-8 character whose first byte is the lead; 0 for a
// byte that begins none.
ptrdiff_t letter_size(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Where a writer that cuts its lines by bytes ends a line: a card's end
// (every 80 bytes) or a line end.
bool line_cut(const uint8_t* text, const uint8_t* p, const uint8_t* end) {
    return p == end || (p - text) % card_size == 0 || *p == '\n' || *p == '\r';
}

// The bytes of a letter cut at a line's end (its first bytes, up to the
// cut) or at a line's start (its last bytes, from the cut), at p; 0 when
// the bytes there are none.
ptrdiff_t cut_letter(const uint8_t* text, const uint8_t* p, const uint8_t* end) {
    if (const ptrdiff_t size = letter_size(*p); size > 0) {
        ptrdiff_t k = 1;
        while (k < size && p + k < end && continuation(p[k])) ++k;
        return k < size && line_cut(text, p + k, end) ? k : 0;
    }
    const bool line_start = p > text && ((p - text) % card_size == 0 || p[-1] == '\n' || p[-1] == '\r');
    if (!continuation(*p) || !line_start) return 0;
    ptrdiff_t k = 1;
    while (k < 3 && p + k < end && continuation(p[k])) ++k;
    return k;
}

// Bytes that one encoding reads as text and the other does not (the
// EBCDIC blank, '@' in ASCII, counts as EBCDIC).
bool ascii_only(uint8_t b) {
    const bool a = ascii_text(b) || ascii_line_end(b), e = segy_ebcdic_text(b) || ebcdic_line_end(b);
    return b != 0x40 && a && !e;
}

bool ebcdic_only(uint8_t b) {
    const bool a = ascii_text(b) || ascii_line_end(b), e = segy_ebcdic_text(b) || ebcdic_line_end(b);
    return b == 0x40 || (e && !a);
}

// Text of the ASCII family written in UTF-8 with letters beyond ASCII:
// printable ASCII, line ends, NUL bytes and UTF-8 characters from U+00A0
// up, at least one of them, card by card: a letter may be cut where a card
// or a line ends. The header is judged as a whole: its single bytes read as
// ASCII text more than as EBCDIC (spaces, digits and capitals of ASCII over
// EBCDIC blanks), as UTF-8 text's do; EBCDIC cards, whose capitals and
// small letters may pair as UTF-8 letters and whose digits and small
// letters may look like letters cut where a card ends, read mostly as
// EBCDIC blanks.
bool utf8_text_beyond_ascii(const uint8_t* text, size_t size) {
    const uint8_t* end = text + size;
    bool beyond = false;
    size_t as_ascii = 0, as_ebcdic = 0;
    for (const uint8_t* p = text; p < end;) {
        if (ascii_text(*p) || ascii_line_end(*p) || *p == 0) {
            as_ascii += ascii_only(*p);
            as_ebcdic += ebcdic_only(*p);
            ++p;
            continue;
        }
        if (const size_t length = utf8_letter(p, end); length > 0) {
            beyond = true;
            p += length;
        } else if (const ptrdiff_t cut = cut_letter(text, p, end); cut > 0) {
            p += cut;
        } else {
            return false;
        }
    }
    return beyond && as_ascii >= as_ebcdic;
}

// Bytes that only one of the encodings reads as text. The EBCDIC blank
// (0x40) is '@' in ASCII, rare there and the most common EBCDIC byte.
struct text_counts {
    size_t ascii_only = 0, ebcdic_only = 0, ascii = 0, ebcdic = 0, filled = 0;
};

text_counts count_text(const uint8_t* text, size_t size) {
    text_counts c;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = text[i];
        if (b == 0) continue;
        ++c.filled;
        const bool a = ascii_text(b) || ascii_line_end(b),
                   e = segy_ebcdic_text(b) || ebcdic_line_end(b);
        c.ascii += a;
        c.ebcdic += e;
        c.ebcdic_only += ebcdic_only(b);
        c.ascii_only += ascii_only(b);
    }
    return c;
}

} // namespace

bool segy_ebcdic_text(uint8_t b) {
    return b == 0x40 || (b >= 0x4A && b <= 0x50) || (b >= 0x5A && b <= 0x61) ||
           (b >= 0x6A && b <= 0x6F) || (b >= 0x79 && b <= 0x7F) || (b >= 0x81 && b <= 0x89) ||
           (b >= 0x91 && b <= 0x99) || (b >= 0xA1 && b <= 0xA9) || (b >= 0xC0 && b <= 0xC9) ||
           (b >= 0xD0 && b <= 0xD9) || b == 0xE0 || (b >= 0xE2 && b <= 0xE9) ||
           (b >= 0xF0 && b <= 0xF9);
}

segy_text_kind segy_text_encoding(const uint8_t* text, size_t size) {
    if (std::all_of(text, text + size, [](uint8_t b) { return b == 0 || b == ' '; }))
        return SEGY_TEXT_BLANK;
    if (utf8_text_beyond_ascii(text, size)) return SEGY_TEXT_ASCII;
    const text_counts c = count_text(text, size);
    if (c.ebcdic_only > c.ascii_only && 2 * c.ebcdic >= c.filled) return SEGY_TEXT_EBCDIC;
    if (c.ascii_only > c.ebcdic_only && 2 * c.ascii >= c.filled) return SEGY_TEXT_ASCII;
    return size > 80 && is_c(text[0]) && is_c(text[80]) ? SEGY_TEXT_ASCII : SEGY_TEXT_EBCDIC;
}

bool segy_is_text_stanza(const uint8_t* text, size_t size) {
    const uint8_t* end = text + size;
    const auto pad = [](uint8_t b) { return b == 0 || ascii_line_end(b) || ebcdic_line_end(b); };
    const auto in_ascii = [](uint8_t b) { return ascii_text(b) || b == 0 || ascii_line_end(b); };
    const auto in_ebcdic = [](uint8_t b) {
        return segy_ebcdic_text(b) || b == 0 || ebcdic_line_end(b);
    };
    if (utf8_text_beyond_ascii(text, size)) return true;
    // Cards alone may be blank; padded ones hold some text.
    if (std::none_of(text, end, pad))
        return std::all_of(text, end, ascii_text) || std::all_of(text, end, segy_ebcdic_text);
    if (std::all_of(text, end, in_ascii))
        return std::any_of(text, end, [](uint8_t b) { return b > ' ' && ascii_text(b); });
    if (std::all_of(text, end, in_ebcdic))
        return std::any_of(text, end, [](uint8_t b) { return b != 0x40 && segy_ebcdic_text(b); });
    return false;
}

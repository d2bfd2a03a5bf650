// The encoding of a text header told by most of its bytes (UTF-8 letters
// beyond ASCII being ASCII, a letter cut where a card or a line ends), and
// stanzas of text cards padded with NUL bytes, ending in line feeds or
// written in UTF-8.
#include "display/segy/segy_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

namespace {

// EBCDIC of letters, digits, blanks, points and line feeds.
std::string ebcdic(const std::string& s) {
    std::string out;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        int e = 0x40;
        if (c >= 'A' && c <= 'I')
            e = 0xC1 + (c - 'A');
        else if (c >= 'J' && c <= 'R')
            e = 0xD1 + (c - 'J');
        else if (c >= 'S' && c <= 'Z')
            e = 0xE2 + (c - 'S');
        else if (c >= 'a' && c <= 'i')
            e = 0x81 + (c - 'a');
        else if (c >= 'j' && c <= 'r')
            e = 0x91 + (c - 'j');
        else if (c >= 's' && c <= 'z')
            e = 0xA2 + (c - 's');
        else if (c >= '0' && c <= '9')
            e = 0xF0 + (c - '0');
        else if (c == '.')
            e = 0x4B;
        else if (c == '\n')
            e = 0x25;
        else if (c == '\0')
            e = 0;
        out += static_cast<char>(e);
    }
    return out;
}

// Forty cards of 80 characters, each starting with the lead.
std::string cards(const std::string& lead, const std::string& end = "") {
    std::string s;
    for (int i = 0; i < 40; ++i) {
        std::string line =
            lead + std::to_string(i + 1) + (i < 3 ? " SEISMIC LINE 12 SURVEY DATA" : "");
        line.resize(80 - end.size(), ' ');
        s += line + end;
    }
    return s;
}

std::string padded(const std::string& text, char pad, size_t size = 3200) {
    std::string s = text;
    s.resize(size, pad);
    return s;
}

std::string junk(bool c_cards) {
    std::string s(3200, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>((i * 151 + 7) % 256);
    if (c_cards) s[0] = s[80] = 'C';
    return s;
}

// Cards of UTF-8 letters beyond ASCII (Cyrillic, two bytes each), padded
// with spaces to 80 bytes; and the same letters in Latin-1, one byte each
// (no valid UTF-8).
const std::string cyrillic = "\xD0\xA1\xD0\xB5\xD0\xB9\xD1\x81\xD0\xBC\xD0\xB8\xD0\xBA\xD0\xB0 ";
std::string utf8_cards() {
    std::string s;
    for (int i = 0; i < 40; ++i) {
        std::string line = "C" + std::to_string(i + 1) + " ";
        while (line.size() + cyrillic.size() <= 80) line += cyrillic;
        line.resize(80, ' ');
        s += line;
    }
    return s;
}

// The same letters as a writer that cuts its lines by bytes gives them:
// each card cut at byte 80 inside a letter (ending in its first byte, or
// in its first byte and a line end), or the text run on from card to card
// (cards that end and begin inside a letter).
std::string utf8_cards_cut(const std::string& end = "") {
    std::string s;
    for (int i = 0; i < 40; ++i) {
        std::string line = "C" + std::to_string(i + 1) + " ";
        while (line.size() < 80) line += cyrillic;
        while ((static_cast<unsigned char>(line[79 - end.size()]) & 0xE0) != 0xC0) line.insert(3, " ");
        s += line.substr(0, 80 - end.size()) + end;
    }
    return s;
}

std::string utf8_run_on() {
    std::string s;
    for (int i = 0; s.size() < 3200; ++i) s += "C" + std::to_string(i + 1) + " " + cyrillic + cyrillic;
    return s.substr(0, 3200);
}

// EBCDIC cards of words whose bytes pair as UTF-8 letters (a capital and
// small letters, a digit 1-4 and three small letters), each card ending in
// a digit and the next beginning with small letters: a letter cut where a
// card ends, read byte by byte.
std::string ebcdic_pairing_cards(const std::string& lead) {
    const char* words[] = {"Sei", "Jo", "Tap", "1abc", "Kl", "2def", "Vor", "Mu"};
    std::string out;
    for (int i = 0; i < 40; ++i) {
        std::string card = lead + (i ? "abc " : "");
        for (int w = 0; card.size() + std::strlen(words[w % 8]) + 1 < 79; ++w) card += std::string(words[w % 8]) + " ";
        card.resize(79, ' ');
        out += ebcdic(card + "2");
    }
    return out;
}

const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(SegyText, AHeaderIsEbcdicAsciiOrBlankByMostOfItsBytes) {
    const std::string prose =
        "Velocity model exported from the interpretation project by the model builder.\n";
    const struct {
        const char* what;
        std::string text;
        segy_text_kind kind;
    } cases[] = {
        {"EBCDIC cards", ebcdic(cards("C")), SEGY_TEXT_EBCDIC},
        {"EBCDIC blanks alone", std::string(3200, '\x40'), SEGY_TEXT_EBCDIC},
        {"EBCDIC cards padded with NUL", padded(ebcdic(cards("C").substr(0, 400)), '\0'),
         SEGY_TEXT_EBCDIC},
        {"EBCDIC lines without a C", ebcdic(cards("Line ", "\n")), SEGY_TEXT_EBCDIC},
        {"ASCII cards", cards("C"), SEGY_TEXT_ASCII},
        {"ASCII cards in lower case", cards("c"), SEGY_TEXT_ASCII},
        {"ASCII lines without a C, line-fed", cards("Line ", "\n"), SEGY_TEXT_ASCII},
        {"ASCII free text padded with NUL", padded(prose, '\0'), SEGY_TEXT_ASCII},
        {"ASCII free text padded with spaces", padded(prose + prose, ' '), SEGY_TEXT_ASCII},
        {"ASCII letters EBCDIC reads as punctuation", padded(std::string(200, 'k') + "jolly", ' '),
         SEGY_TEXT_ASCII},
        {"ASCII at-signs over spaces", padded(std::string(100, '@'), ' '), SEGY_TEXT_ASCII},
        // UTF-8 lead and continuation bytes are EBCDIC letters one by one.
        {"UTF-8 cards full of Cyrillic", utf8_cards(), SEGY_TEXT_ASCII},
        {"UTF-8 cards cut at byte 80 inside a letter", utf8_cards_cut(), SEGY_TEXT_ASCII},
        {"UTF-8 cards cut inside a letter before a line feed", utf8_cards_cut("\n"), SEGY_TEXT_ASCII},
        {"UTF-8 run on from card to card", utf8_run_on(), SEGY_TEXT_ASCII},
        {"one UTF-8 letter in NUL bytes", padded("\xC3\xA9", '\0'), SEGY_TEXT_ASCII},
        {"Latin-1 letters: no UTF-8", padded(std::string(400, '\xE9') + "\xC9", '\0'), SEGY_TEXT_EBCDIC},
        {"EBCDIC cards, lower case after upper", ebcdic(cards("Cabc ")), SEGY_TEXT_EBCDIC},
        // Judged as a whole: EBCDIC blanks outweigh the ASCII text around
        // the bytes that pair as letters.
        {"EBCDIC cards pairing as UTF-8 letters, cut after digits", ebcdic_pairing_cards(""), SEGY_TEXT_EBCDIC},
        {"the same starting with C", ebcdic_pairing_cards("Ca "), SEGY_TEXT_EBCDIC},
        {"all NUL", std::string(3200, '\0'), SEGY_TEXT_BLANK},
        {"all ASCII spaces", std::string(3200, ' '), SEGY_TEXT_BLANK},
        {"NUL and spaces", padded(std::string(1000, ' '), '\0'), SEGY_TEXT_BLANK},
        {"junk: the cards decide, C at 0 and 80", junk(true), SEGY_TEXT_ASCII},
        {"junk without them", junk(false), SEGY_TEXT_EBCDIC},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.text.size(), 3200u) << c.what;
        EXPECT_EQ(segy_text_encoding(bytes(c.text), c.text.size()), c.kind) << c.what;
    }
}

TEST(SegyText, StanzasAreTextPaddedOrNotButNeverEmptyPadding) {
    const struct {
        const char* what;
        std::string text;
        bool is_text;
    } cases[] = {
        {"ASCII cards", cards("C"), true},
        {"EBCDIC cards", ebcdic(cards("C")), true},
        {"blank ASCII cards", std::string(3200, ' '), true},
        {"blank EBCDIC cards", std::string(3200, '\x40'), true},
        {"ASCII padded with NUL", padded("((SEG: EndText))", '\0'), true},
        {"EBCDIC padded with NUL", padded(ebcdic("C EXTENDED TEXT"), '\0'), true},
        {"ASCII cards ending in line feeds", cards("C ", "\n"), true},
        {"ASCII cards ending in CR LF", cards("C ", "\r\n"), true},
        {"EBCDIC cards ending in line feeds", ebcdic(cards("C ", "\n")), true},
        {"UTF-8 cards of Cyrillic", utf8_cards(), true},
        {"UTF-8 padded with NUL", padded("C " + cyrillic, '\0'), true},
        {"UTF-8 cards cut at byte 80 inside a letter", utf8_cards_cut(), true},
        {"UTF-8 run on from card to card", utf8_run_on(), true},
        {"a UTF-8 sequence cut short inside a card", padded("C " + cyrillic.substr(0, 3), '\0'), false},
        {"a UTF-8 letter's last byte alone inside a card", padded("C " + cyrillic.substr(1), '\0'), false},
        {"NUL alone", std::string(3200, '\0'), false},
        {"blanks padded with NUL", padded(std::string(80, ' '), '\0'), false},
        {"a trace header and zeros", padded(std::string("\0\0\0\1", 4), '\0'), false},
        {"ASCII and EBCDIC letters mixed", padded("C TEXT" + ebcdic("C TEXT"), '\0'), false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.text.size(), 3200u) << c.what;
        EXPECT_EQ(segy_is_text_stanza(bytes(c.text), c.text.size()), c.is_text) << c.what;
    }
}

} // namespace

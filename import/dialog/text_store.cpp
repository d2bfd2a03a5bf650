// The ASCII text store: loading, cutting into lines, fields and columns.
#include "import/dialog/text_store.h"

#include "import/dialog/text_scan.h"

#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/utf8_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

namespace {

constexpr const char* box_caption = "User Defined ASCII";
constexpr size_t smallest_file = 10;
// The raw buffer keeps five spare bytes after the file's; the raw length is
// a 32-bit count.
constexpr size_t raw_spare = 5;
constexpr int64_t largest_file = int64_t(UINT32_MAX) - int64_t(raw_spare);

// How the cutter treats each byte of the file.
enum byte_kind : uint8_t { b_keep, b_blank, b_tab, b_drop, b_cr, b_lf };

constexpr std::array<uint8_t, 256> make_byte_kinds() {
    std::array<uint8_t, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = b_drop;
        if (c == '\t')
            k = b_tab;
        else if (c == '\r')
            k = b_cr;
        else if (c == '\n')
            k = b_lf;
        // A form feed starts a new page of a printed report: a blank, but
        // alone between blanks a field of its own (cut_lines).
        else if (c == ' ' || c == '\f')
            k = b_blank;
        // The control codes 0x14..0x1F are kept with the printable bytes.
        else if (c >= 0x14 && c <= 0x7E)
            k = b_keep;
        kinds[c] = k;
    }
    return kinds;
}
constexpr std::array<uint8_t, 256> byte_kinds = make_byte_kinds();

bool accepted(unsigned char c) {
    return byte_kinds[c] <= b_tab;
}

// Why bytes read from a file are not ASCII text, or none when they are.
const char* not_ascii_text(const char* bytes, size_t size) {
    if (std::memchr(bytes, 0, size) == nullptr) return nullptr;
    // FF FE 00 00 starts UTF-32 as well as UTF-16 text whose first
    // character is a NUL: the mark of the wider form is asked first.
    const bool utf32_mark =
        size >= 4 && (std::memcmp(bytes, "\xFF\xFE\0\0", 4) == 0 ||
                      std::memcmp(bytes, "\0\0\xFE\xFF", 4) == 0);
    if (utf32_mark)
        return "The file is UTF-32 text (it starts with a byte-order mark), not an ASCII "
               "file.\nSave it as ASCII text and select it again.";
    const bool utf16_mark =
        size >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                      (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    if (utf16_mark)
        return "The file is UTF-16 text (it starts with a byte-order mark), not an ASCII "
               "file.\nSave it as ASCII text and select it again.";
    return "The file holds NUL bytes: it is not an ASCII file.\nSave it as ASCII text and "
           "select it again.";
}

void inform(plat::hwnd owner, const char* text) {
    plat::message_box(owner, text, box_caption, plat::mb_ok | plat::mb_iconinformation);
}

void show_memory_fault(const char* routine, const char* text) {
    err_clear();
    err_show_clear(routine, ERR_MEMORY, text, nullptr);
}

// The bytes of a word outside 0x20..0x7E, the bytes that are copied as they
// stand: the high bit of each such byte is set, none when all eight lie
// there. A borrow or carry may also mark bytes after the first one marked,
// never before it, so the lowest mark is the first such byte.
uint64_t not_plain(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    uint64_t below = (x - ones * 0x20) & ~x & highs;
    uint64_t above = ((x + ones * (0x7F - 0x7E)) | x) & highs;
    return below | above;
}

// Windows-1252 characters of the bytes 0x80..0x9F; 0 where the code page
// has none. The bytes 0xA0..0xFF are U+00A0..U+00FF.
constexpr char32_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length of a valid UTF-8 character of two or more bytes at i, and the
// character; 0 when the bytes there are no such character.
size_t utf8_char(const unsigned char* in, size_t i, size_t size, char32_t& c) {
    const utf8_character at = utf8_character_at({reinterpret_cast<const char*>(in), size}, i);
    if (!at.code || at.size < 2) return 0;
    c = *at.code;
    return at.size;
}

// What a character above ASCII becomes in a stored line.
enum class wide_kind {
    dash,  // stored as '-'
    blank, // a space or an invisible mark: dropped, its place remembered
    text,  // stored as its UTF-8 bytes
};

// The characters that take no room: Unicode's default-ignorable code points
// and its format characters (the prepended concatenation marks aside, which
// are drawn), with the specials U+FFF0..U+FFFF.
bool takes_no_room(char32_t c) {
    return c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 || c == 0x17B4 ||
           c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFF) ||
           (c >= 0x13430 && c <= 0x1343F) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Dashes of word processors, PDF text and report tables: a minus sign
// before a number, a lone dash for "no value", a dash inside a name. Each is
// stored as an ASCII '-', so that it stays what it was: the sign of a
// number, a field of its own, a letter of a name. No-break and other
// spaces, the C1 controls and the characters that take no room are dropped
// as any other byte a line cannot hold is, so that "1<no-break space>500"
// stays no number.
wide_kind wide_kind_of(char32_t c) {
    if ((c >= 0x2010 && c <= 0x2014) || c == 0x2212 || c == 0xFE63 || c == 0xFF0D)
        return wide_kind::dash;
    if (c <= 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
        c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || takes_no_room(c))
        return wide_kind::blank;
    return wide_kind::text;
}

// The character at i of a byte above 0x7F: valid UTF-8 as it stands, any
// other byte a character of Windows-1252. `length` is the bytes it takes.
char32_t wide_char(const unsigned char* in, size_t i, size_t size, size_t& length) {
    char32_t c = 0;
    length = utf8_char(in, i, size, c);
    if (length > 0) return c;
    length = 1;
    return in[i] < 0xA0 ? cp1252_high[in[i] - 0x80] : char32_t(in[i]);
}

// The character at i as the cutter names it: a byte of ASCII itself, a
// character above ASCII as wide_char reads it, and a byte that is no
// character of Windows-1252 (0x81, 0x8D, 0x8F, 0x90, 0x9D) as U+DC00 plus
// the byte, so that it can still be told apart.
char32_t char_at(const unsigned char* in, size_t i, size_t size, size_t& length) {
    length = 1;
    if (in[i] <= 0x7F) return in[i];
    const char32_t c = wide_char(in, i, size, length);
    return c == 0 ? dropped_byte_base + in[i] : c;
}

// Whether the reader drops a character from a stored line: every byte
// outside TAB, the blank, the form feed, the line ends and 0x14..0x7E, and
// above ASCII every space, soft hyphen, mark that takes no room and byte
// that is no character. One test for both questions: what the cutter drops,
// and whether a cell between two TABs holds nothing but such characters and
// blanks, which makes it an empty cell.
bool reader_drops(char32_t c) {
    if (c <= 0x7F) return byte_kinds[c] == b_drop;
    return dropped_byte(c) || wide_kind_of(c) == wide_kind::blank;
}

// Writes a character as UTF-8; the bytes written.
size_t put_utf8(char* out, char32_t c) {
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// Whether the byte at p is part of text a line keeps: a kept or blank byte,
// or a byte of a character above ASCII that is neither a space nor a mark
// that takes no room.
bool text_byte(const unsigned char* in, size_t p, size_t size) {
    if (in[p] <= 0x7F) return accepted(in[p]);
    size_t lead = p;
    while (lead > 0 && p - lead < 3 && (in[lead] & 0xC0) == 0x80)
        --lead;
    // The UTF-8 character p is part of, else the byte alone as Windows-1252.
    char32_t c = 0;
    const size_t length = utf8_char(in, lead, size, c);
    size_t alone = 0;
    if (length == 0 || lead + length <= p) c = wide_char(in, p, size, alone);
    return !reader_drops(c);
}

bool utf8_mark_at(const unsigned char* in, size_t i, size_t size) {
    return i + 3 <= size && in[i] == 0xEF && in[i + 1] == 0xBB && in[i + 2] == 0xBF;
}

// Remembers a place (dropped bytes, an empty cell) at a column of the line
// being cut, with the character dropped there first.
void mark_drop(std::vector<text_drop>& drops, size_t line, size_t column, char32_t what = 0) {
    const text_drop mark{uint32_t(line), uint32_t(std::min<size_t>(column, UINT32_MAX)), what};
    if (!drops.empty() && drops.back().line == mark.line && drops.back().column == mark.column)
        return;
    drops.push_back(mark);
}

// Whether a character the reader drops is a white space of Unicode other
// than those the cutter reads itself. Such a space parts no field: between
// two words it is kept in the word, as a name holds it; alone between
// blanks it is a field of its own, empty, as every other character the
// reader drops (a mark that takes no room, a control byte, a byte that is
// no character) is there, as a reader that splits at blanks and TABs finds it.
bool dropped_space(char32_t c) {
    return c == 0x0B || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// What stands before a line's text: blanks, TABs, form feeds and characters
// the reader drops, all removed. A TAB there is an indent, unless something
// other than blanks stands between it and the line's start (or the TAB
// before it), or such a cell came before it: then it closes a cell the file
// wrote, empty, unless the lines around it are indented by as many TABs
// (cut_lines decides with lead_cells). In a lead without a TAB, a run of
// marks or form feeds ended by a blank is an empty field of its own.
struct line_lead {
    size_t end = 0;        // where the line's text starts
    char32_t dropped = 0;  // the character dropped right before the text; 0 none
    size_t tabs = 0;       // its TABs
    size_t indent = 0;     // the TABs before its first cell of dropped characters
    size_t word_cells = 0; // without a TAB: the runs of marks a blank ends
    size_t tab_cells() const { return tabs - indent; }
};

line_lead skip_lead(const unsigned char* in, size_t i, size_t size) {
    line_lead lead;
    bool filled = false; // more than blanks since the start or the last TAB
    bool marks = false;  // a run of marks since the last blank or TAB
    while (i < size) {
        if (in[i] == ' ') { // the common lead, at once
            lead.word_cells += marks;
            marks = false;
            lead.dropped = 0;
            ++i;
            continue;
        }
        size_t length = 1;
        const char32_t c = char_at(in, i, size, length);
        const uint8_t k = c <= 0x7F ? byte_kinds[c] : uint8_t(b_drop);
        const bool dropped = k == b_drop && !(i == 0 && utf8_mark_at(in, i, size));
        if (k == b_tab) {
            if (!filled && lead.indent == lead.tabs) ++lead.indent;
            ++lead.tabs;
            filled = marks = false;
        } else if (k != b_blank && !reader_drops(c)) {
            break;
        } else if (c == '\f') {
            // A form feed before a blank is a field of its own, as marks are.
            marks = true;
        } else if (k == b_blank) {
            lead.word_cells += marks;
            marks = false;
        } else if (dropped) {
            marks = true;
        }
        lead.dropped = dropped ? c : 0;
        filled = filled || dropped || c == '\f';
        i += length;
    }
    lead.end = i;
    return lead;
}

// The cells a line's lead closes with a TAB wait for the lines around them:
// the file is indented by as many TABs as its lines of text without such
// cells share, and so many of the line's TABs are its indent too; the rest
// close its cells. What the lines share is the depth of the longer of the
// runs of lines of one depth right before and right after the waiting
// lines (of two as long, the shallower): a header or an end line of another
// depth next to a section's rows, or a single deeper row, does not set it.
// A line whose lead holds fewer TABs than that keeps all its cells.
class lead_cells {
  public:
    // Whether a line with this lead changes nothing but the length of the
    // run it continues: no TAB and no cell, in a run without a TAB.
    bool idle(const line_lead& lead) {
        if ((lead.tabs | lead.word_cells | run_.depth) != 0 || run_.length == 0) return false;
        ++run_.length;
        return true;
    }
    // A line whose text follows its lead. Gives the cells it put before
    // those of this line (the lead cells of a deeper run before it).
    size_t add(std::vector<text_drop>& cells, size_t line, const line_lead& lead) {
        if (lead.tab_cells() > 0) {
            // A run between two groups of waiting lines ends here.
            if (!waiting_.empty() && run_.length > 0) settle(cells);
            if (waiting_.empty()) before_ = run_;
            const size_t put = end_run(cells);
            waiting_.push_back({cells.size(), lead.tab_cells(), lead.indent, lead.tabs});
            cells.insert(cells.end(), lead.tab_cells(), text_drop{uint32_t(line), 0});
            run_ = {};
            earlier_ = later_ = {};
            return put;
        }
        size_t put = 0;
        if (run_.length == 0 || run_.depth != lead.tabs) {
            // The run after the waiting lines ends here.
            if (!waiting_.empty() && run_.length > 0) settle(cells);
            put = end_run(cells);
            run_ = {};
            run_.depth = lead.tabs;
        }
        if (lead.tabs == 0 && lead.word_cells > 0)
            cells.insert(cells.end(), lead.word_cells, text_drop{uint32_t(line), 0});
        ++run_.length;
        if (run_.depth > 0 && run_.lines.size() < short_run) run_.lines.push_back(uint32_t(line));
        return put;
    }
    // After a line given to add: whether its TABs part its text too.
    void tabbed(bool inner_tabs) { run_.tabbed = run_.tabbed && inner_tabs; }
    void finish(std::vector<text_drop>& cells) {
        settle(cells);
        end_run(cells);
        if (indents_)
            std::erase_if(cells, [](const text_drop& c) { return c.what == indent_mark; });
    }

  private:
    static constexpr char32_t indent_mark = 1;
    // The most lines a run deeper than the runs around it may hold.
    static constexpr size_t short_run = 64;
    struct waiting {
        size_t first; // in the cells
        size_t count;
        size_t indent; // the TABs of its own indent
        size_t tabs;   // all the TABs of its lead
    };
    struct run {
        size_t depth = 0;  // lead TABs
        size_t length = 0; // lines
        bool tabbed = true; // every line's TABs part its text too
        std::vector<uint32_t> lines; // of a deeper run, up to short_run
    };
    static size_t shared_depth(const run& before, const run& after) {
        if (before.length == after.length) return std::min(before.depth, after.depth);
        return before.length > after.length ? before.depth : after.depth;
    }
    // The run that ends now becomes the later of the two before the next.
    // A run of lines parted by TABs deeper than the runs on either side of
    // it keeps the TABs it has beyond their depth as cells of its own,
    // empty, as a line deeper than the file's indent does: where the runs
    // beside it are longer (it has fewer lines than each), or where they are
    // of one depth and hold more lines together, as the rows of one section
    // around a row of another depth do. The cells it puts go before the
    // later run's.
    size_t end_run(std::vector<text_drop>& cells) {
        if (run_.length == 0) return 0;
        const size_t shared = shared_depth(earlier_, run_);
        const bool longer_sides = earlier_.length > later_.length && run_.length > later_.length;
        const bool one_depth_sides = earlier_.length > 0 && earlier_.depth == run_.depth &&
                                     earlier_.length + run_.length > later_.length;
        const bool deeper = later_.length > 0 && (longer_sides || one_depth_sides) &&
                            later_.tabbed && later_.length == later_.lines.size() &&
                            later_.depth > shared;
        const size_t put = deeper ? keep_lead_cells(cells, later_, later_.depth - shared) : 0;
        earlier_ = std::move(later_);
        later_ = std::move(run_);
        run_ = {};
        return put;
    }
    // Puts `count` cells at the start of each line of a run, whose lines
    // have no cells of their lead yet, among the cells after them.
    static size_t keep_lead_cells(std::vector<text_drop>& cells, const run& r, size_t count) {
        auto by_place = [](const text_drop& a, const text_drop& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        };
        std::vector<text_drop> lead;
        for (const uint32_t line : r.lines)
            lead.insert(lead.end(), count, text_drop{line, 0});
        const auto at = std::lower_bound(cells.begin(), cells.end(), lead.front(), by_place);
        const std::vector<text_drop> after(at, cells.end());
        cells.erase(at, cells.end());
        std::merge(after.begin(), after.end(), lead.begin(), lead.end(), std::back_inserter(cells),
                   by_place);
        return lead.size();
    }
    void settle(std::vector<text_drop>& cells) {
        if (waiting_.empty()) return;
        const size_t indent = shared_depth(before_, run_);
        for (const waiting& w : waiting_) {
            // A line whose lead is shallower than the file's indent keeps
            // its cells.
            const size_t more =
                w.tabs < indent ? 0 : std::min(w.count, indent > w.indent ? indent - w.indent : 0);
            for (size_t k = 0; k < more; ++k)
                cells[w.first + k].what = indent_mark;
            indents_ = indents_ || more > 0;
        }
        waiting_.clear();
    }
    run run_;              // the lines of text of one depth since the last other
    run before_;           // the run before the waiting lines
    run earlier_, later_;  // the two runs before run_, with no waiting line between
    bool indents_ = false; // some cells turned out an indent
    std::vector<waiting> waiting_;
};

// The file's length without a DOS end-of-file mark (0x1A) after its last
// text, nor the blanks, line ends and further marks around it.
size_t without_end_mark(const char* bytes, size_t size) {
    size_t cut = size;
    for (size_t end = size; end > 0; --end) {
        const char c = bytes[end - 1];
        if (c == '\x1A')
            cut = end - 1;
        else if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            break;
    }
    return cut;
}

// The line end bytes (CR, LF), the TABs and the bytes above 0x7F of a
// text, in one pass. The counts of a block of 255 bytes fit a byte each, so
// that the compiler counts many bytes of a block at once.
void count_ends_and_tabs(const char* text, size_t size, size_t& ends, size_t& tabs,
                         size_t& highs) {
    ends = tabs = highs = 0;
    for (size_t at = 0; at < size;) {
        const size_t block = std::min<size_t>(size - at, 255);
        uint8_t block_ends = 0, block_tabs = 0, block_highs = 0;
        for (size_t i = at; i < at + block; ++i) {
            block_ends += uint8_t((text[i] == '\n') + (text[i] == '\r'));
            block_tabs += uint8_t(text[i] == '\t');
            block_highs += uint8_t(uint8_t(text[i]) >> 7);
        }
        ends += block_ends;
        tabs += block_tabs;
        highs += block_highs;
        at += block;
    }
}

// How many bytes from i on are copied as they stand (0x20..0x7E), eight at
// a time where they can be; the word that ends the run tells where.
size_t plain_run(const unsigned char* in, size_t i, size_t size) {
    const size_t from = i;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        const uint64_t marked = not_plain(word);
        if (marked == 0) continue;
        if constexpr (text_scan::swar_ok) return i + size_t(std::countr_zero(marked)) / 8 - from;
        break;
    }
    while (i < size && in[i] >= 0x20 && in[i] <= 0x7E)
        ++i;
    return i - from;
}

// Whether the characters the reader drops from i on end where a field
// would: at a blank, TAB, form feed, line end or the end of the bytes,
// rather than at text they touch.
bool ends_alone(const unsigned char* in, size_t i, size_t size) {
    while (i < size) {
        size_t length = 1;
        const char32_t c = char_at(in, i, size, length);
        if (c <= 0x7F && byte_kinds[c] != b_drop) return byte_kinds[c] != b_keep;
        if (!reader_drops(c)) return false;
        i += length;
    }
    return true;
}

// Whether text a line keeps follows from i on, past characters the reader
// drops and form feeds: a letter, digit or sign, not a blank, TAB, comma or
// line end. A space between such text and the text before it belongs to
// the word it stands in, as a reader that parts fields at blanks, TABs or
// commas keeps it there.
bool text_follows(const unsigned char* in, size_t i, size_t size) {
    while (i < size) {
        size_t length = 1;
        const char32_t c = char_at(in, i, size, length);
        if (c <= 0x7F && byte_kinds[c] != b_drop && c != '\f')
            return byte_kinds[c] == b_keep && c != ',';
        if (c > 0x7F && !reader_drops(c)) return true;
        i += length;
    }
    return false;
}

// How a stored line with TABs (`tabs`: where their blanks start) is parted.
enum class tab_parting {
    none,   // the line has no TAB after its lead
    words,  // one word in each part, the last allowed to be empty: the same by blanks
    values, // a part holds two numbers or more: TABs and blanks both part its values
    cells,  // the TABs part its cells: a part holds several words, or none
};

tab_parting parting_of(std::string_view line, std::span<const uint32_t> tabs) {
    if (tabs.empty()) return tab_parting::none;
    tab_parting parting = tab_parting::words;
    size_t from = 0;
    for (size_t k = 0; k <= tabs.size(); ++k) {
        const size_t to = k < tabs.size() ? tabs[k] : line.size();
        const std::string_view part = line.substr(from, to - from);
        const size_t first = part.find_first_not_of(' ');
        if (first == std::string_view::npos) {
            if (k < tabs.size()) parting = tab_parting::cells;
        } else if (part.find(' ', first) < part.find_last_not_of(' ')) {
            if (numbers_among_words(part) >= 2) return tab_parting::values;
            parting = tab_parting::cells;
        }
        from = to + tab_blanks;
    }
    return parting;
}

// A line whose TABs part two numbers or more in one part is parted by its
// blanks and TABs alike, as a log aligned by blanks that an editor has
// partly turned into TABs is. Between two lines that their TABs alone part,
// it is a row of a TAB file whose cell holds more than one value: it is
// read by its TABs as they are, and that cell is no number.
class values_lines {
  public:
    // Line `line`, parted as `parting`, with its TABs; its cells, read
    // between its blanks, are the last in `cells`. The line before it, when
    // it waited, is read by its TABs or left as it is.
    void add(uint32_t line, tab_parting parting, std::span<const uint32_t> tabs,
             std::vector<text_drop>& cells, std::vector<text_drop>& tab_stops) {
        if (waiting_ && by_tabs(parting)) read_by_tabs(cells, tab_stops);
        waiting_ = parting == tab_parting::values && by_tabs(before_);
        if (waiting_) {
            line_ = line;
            tabs_.assign(tabs.begin(), tabs.end());
        }
        before_ = parting;
    }

  private:
    static bool by_tabs(tab_parting p) { return p == tab_parting::words || p == tab_parting::cells; }
    // The waiting line keeps the cells of its lead (at its start) only.
    void read_by_tabs(std::vector<text_drop>& cells, std::vector<text_drop>& tab_stops) const {
        auto from = cells.end();
        while (from != cells.begin() && std::prev(from)->line >= line_)
            --from;
        cells.erase(std::remove_if(from, cells.end(),
                                   [this](const text_drop& c) { return c.line == line_ && c.column > 0; }),
                    cells.end());
        for (const uint32_t column : tabs_)
            tab_stops.push_back({line_, column});
    }
    tab_parting before_ = tab_parting::none;
    bool waiting_ = false;
    uint32_t line_ = 0;
    std::vector<uint32_t> tabs_;
};

// Cuts the bytes into lines, one pass. A CR ends a line, and so does an LF
// that does not directly follow a CR (CR LF is one line end). A CR that is
// the file's first byte stands alone even before an LF: such a file starts
// with two empty lines, and line numbers kept in templates count them. Once
// no accepted byte follows a line end, the pass stops; a last line without
// a line end is kept. The output may be the input itself when it holds no
// TAB and no byte above 0x7F: a line never grows then, so writing never
// overtakes reading, and plain runs that have not moved are not copied. A
// line's count is of its characters, as drawn.
// Dropped bytes inside a line leave a mark in `drops`, with the character
// dropped, except a UTF-8 byte-order mark at the start of the file. A TAB
// that follows a TAB inside a line with nothing between them but blanks and
// characters the reader drops (every space, the marks that take no room,
// control bytes, bytes that are no character) leaves the place of the empty
// cell they hold in `cells`, at the start of its four blanks; so does a run
// of marks alone between blanks (ends_alone), where it began, and the cells
// of a line's lead (skip_lead, lead_cells), at the line's start.
void cut_lines(const unsigned char* in, size_t size, char* out_base,
               plat::large_vector<size_t>& offsets, uint32_t& longest,
               std::vector<text_drop>& drops, std::vector<text_drop>& cells,
               std::vector<text_drop>& tab_stops) {
    ptrdiff_t last_accepted = ptrdiff_t(size) - 1;
    // A form feed after the last text starts no line of its own.
    while (last_accepted >= 0 &&
           (!text_byte(in, size_t(last_accepted), size) || in[last_accepted] == '\f'))
        --last_accepted;

    char* out = out_base;
    longest = 0;
    offsets.push_back(0);
    // The TABs of the line being cut, and where its cells after its lead
    // (or its lead without a TAB) start in `cells`.
    std::vector<uint32_t> line_tabs;
    size_t inner_cells = 0;
    // A line whose TABs part a cell of blanks, marks or several words is
    // read by its TABs: the cells found between its blanks are none of its.
    lead_cells leads;
    values_lines values;
    bool added = false; // the line was given to `leads`
    auto settle_tabs = [&] {
        if (added) leads.tabbed(!line_tabs.empty());
        added = false;
        const std::string_view text(out_base + offsets.back(), size_t(out - out_base) - offsets.back());
        const tab_parting parting = parting_of(text, line_tabs);
        values.add(uint32_t(offsets.size() - 1), parting, line_tabs, cells, tab_stops);
        if (line_tabs.empty()) return;
        if (parting != tab_parting::values &&
            (cells.size() > inner_cells || parting == tab_parting::cells)) {
            cells.resize(inner_cells);
            for (const uint32_t column : line_tabs)
                tab_stops.push_back({uint32_t(offsets.size() - 1), column});
        }
        line_tabs.clear();
    };
    auto end_line = [&](uint32_t accepted_bytes) {
        settle_tabs();
        *out++ = '\0';
        offsets.push_back(size_t(out - out_base));
        longest = std::max(longest, accepted_bytes);
    };

    size_t i = 0;
    while (i < size) {
        const line_lead lead = skip_lead(in, i, size);
        i = lead.end;
        if (lead.dropped && i < size && byte_kinds[in[i]] == b_keep)
            mark_drop(drops, offsets.size() - 1, 0, lead.dropped);
        // The cells of a lead without a TAB are the line's own, as those
        // after it: none of them where the line's TABs part its cells.
        inner_cells = cells.size();
        added = i < size && (in[i] > 0x7F || byte_kinds[in[i]] == b_keep) && !leads.idle(lead);
        if (added) inner_cells += leads.add(cells, offsets.size() - 1, lead);
        if (lead.tabs > 0) inner_cells = cells.size();
        uint32_t count = 0;
        uint8_t k = b_drop;
        // Whether all since the line's last TAB is blanks or characters the
        // reader drops: an empty cell so far.
        bool blank_cell = false;
        auto column = [&] { return size_t(out - out_base) - offsets.back(); };
        // Whether a space at the line's end of output, before byte i, stands
        // between text written before it and text after it.
        auto inside_word = [&](size_t next) {
            return column() > 0 && out[-1] != ' ' && out[-1] != ',' && text_follows(in, next, size);
        };
        while (i < size) {
            if (const size_t run = plain_run(in, i, size)) {
                blank_cell = blank_cell && std::all_of(in + i, in + i + run,
                                                        [](unsigned char b) { return b == ' '; });
                // Where the output is the input and nothing has moved yet,
                // the run is already in place.
                if (out != reinterpret_cast<const char*>(in) + i) std::memmove(out, in + i, run);
                out += run;
                i += run;
                count += uint32_t(run);
                if (i == size) break;
            }
            unsigned char c = in[i];
            k = byte_kinds[c];
            if (k == b_drop) {
                size_t length = 1;
                const char32_t wide = char_at(in, i, size, length);
                const bool drop = reader_drops(wide);
                blank_cell = blank_cell && drop;
                if (drop && dropped_space(wide) && inside_word(i + length)) {
                    // A space inside a name is kept as the file wrote it; a
                    // number it touches names it.
                    mark_drop(drops, offsets.size() - 1, column(), wide);
                    out += wide < 0x80 ? (*out = char(wide), 1) : put_utf8(out, wide);
                    ++count;
                } else if (drop) {
                    mark_drop(drops, offsets.size() - 1, column(), wide);
                    // Marks alone between blanks (outside a TAB cell of
                    // nothing else): an empty cell where they began.
                    if (!blank_cell && column() > 0 && out[-1] == ' ' &&
                        ends_alone(in, i + length, size))
                        mark_drop(cells, offsets.size() - 1, column());
                } else {
                    // Valid UTF-8 is written back as it stood.
                    if (wide_kind_of(wide) == wide_kind::dash)
                        *out++ = '-';
                    else
                        out += put_utf8(out, wide);
                    ++count;
                }
                i += length;
                continue;
            }
            if (c == '\f' && inside_word(i + 1)) {
                mark_drop(drops, offsets.size() - 1, column(), c);
                *out++ = char(c);
                ++count;
                blank_cell = false;
            } else if (c == '\f' && !blank_cell && column() > 0 && out[-1] == ' ' &&
                       ends_alone(in, i + 1, size)) {
                // A form feed alone between blanks is a field of its own,
                // empty, as a mark there is.
                mark_drop(drops, offsets.size() - 1, column(), c);
                mark_drop(cells, offsets.size() - 1, column());
            } else if (k == b_blank) {
                *out++ = ' ';
                ++count;
            } else if (k == b_keep) {
                *out++ = char(c);
                ++count;
                blank_cell = false;
            } else if (k == b_tab) {
                // Leading TABs never reach here, so a TAB before this one
                // belongs to the line.
                if (blank_cell) mark_drop(cells, offsets.size() - 1, column());
                blank_cell = true;
                line_tabs.push_back(uint32_t(std::min<size_t>(column(), UINT32_MAX)));
                // The line is as long as it is drawn: the scroll range
                // rests on it, so a TAB counts its four blanks.
                std::memcpy(out, "    ", 4);
                out += 4;
                count += 4;
            } else if (k != b_drop) {
                break;
            }
            ++i;
        }
        if (i == size) {
            if (last_accepted >= 0) end_line(count);
            break;
        }
        end_line(count);
        if (k == b_cr && i > 0 && i + 1 < size && in[i + 1] == '\n') ++i;
        if (ptrdiff_t(i) >= last_accepted) break;
        ++i;
    }
    leads.finish(cells);
}

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
    return unsigned(c - '0') < 10;
}

// A field that is a plain decimal with its sign and nothing else, the
// common field of a data file: read as scan_double reads it, without the
// steps that other fields need.
bool plain_field(std::string_view field, double& value) {
    const char* const last = field.data() + field.size();
    const char* end = nullptr;
    double v = 0;
    if (!text_scan::signed_plain_decimal(field.data(), last, v, end) || end != last) return false;
    value = v;
    return true;
}

// The range of the n-th field between single delimiter characters.
bool locate_separated(std::string_view line, char delimiter, int32_t n, size_t& start,
                      size_t& end) {
    size_t from = 0;
    for (int32_t passed = 0; passed < n; ++passed) {
        size_t at = line.find(delimiter, from);
        if (at == std::string_view::npos) return false;
        from = at + 1;
    }
    size_t to = line.find(delimiter, from);
    start = from;
    end = to == std::string_view::npos ? line.size() : to;
    return true;
}

// The range of the n-th field of a blank-delimited line whose empty cells
// (between two TABs) stand at the given columns, if any: each cell comes
// before the word that follows its place.
bool locate_word_or_cell(std::string_view line, std::span<const text_drop> cells, int32_t n,
                         size_t& start, size_t& end) {
    size_t i = 0, m = 0;
    for (int32_t field = 0;; ++field) {
        i = text_scan::skip_blanks(line, i);
        if (m < cells.size() && cells[m].column <= i) {
            if (field == n) {
                start = end = cells[m].column;
                return true;
            }
            ++m;
            continue;
        }
        if (i == line.size()) return false;
        size_t word_start = i;
        i = text_scan::next_blank(line, i);
        if (field == n) {
            start = word_start;
            end = i;
            return true;
        }
    }
}

// Part n of a line read by its TABs, after the empty cells of its lead,
// without the blanks at its ends: an empty part is empty where it starts.
bool locate_tab_part(std::string_view line, std::span<const text_drop> lead,
                     std::span<const text_drop> stops, int32_t n, size_t& start, size_t& end) {
    if (size_t(n) < lead.size()) {
        start = end = 0;
        return true;
    }
    const size_t k = size_t(n) - lead.size();
    if (k > stops.size()) return false;
    size_t from = k == 0 ? 0 : std::min<size_t>(stops[k - 1].column + tab_blanks, line.size());
    size_t to = k < stops.size() ? stops[k].column : line.size();
    while (from < to && line[from] == ' ')
        ++from;
    while (to > from && line[to - 1] == ' ')
        --to;
    start = from;
    end = to;
    return true;
}

// The fields of a line read by its TABs, up to its last part that holds text.
int32_t filled_tab_parts(std::string_view line, std::span<const text_drop> lead,
                         std::span<const text_drop> stops) {
    int32_t filled = 0;
    const int32_t fields = int32_t(lead.size() + stops.size()) + 1;
    for (int32_t n = int32_t(lead.size()); n < fields; ++n) {
        size_t start = 0, end = 0;
        if (locate_tab_part(line, lead, stops, n, start, end) && end > start) filled = n + 1;
    }
    return filled;
}

// Field n of a text that may be the tail of a line, from a field's start on.
bool locate_within(std::string_view text, char delimiter, int32_t n, size_t& start, size_t& end) {
    if (delimiter == ' ') return locate_word_or_cell(text, {}, n, start, end);
    return locate_separated(text, delimiter, n, start, end);
}

bool all_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The fields of a line up to its last that holds more than blanks: the
// empty fields a stray or trailing separator leaves after it are none.
int32_t filled_separated(std::string_view line, char delimiter) {
    int32_t field = 0, filled = 0;
    for (size_t from = 0;; ++field) {
        const size_t to = std::min(line.find(delimiter, from), line.size());
        if (!all_blank(line.substr(from, to - from))) filled = field + 1;
        if (to == line.size()) return filled;
        from = to + 1;
    }
}

// The same by the blank: the words of a line and the empty cells before
// its last word.
int32_t filled_words(std::string_view line, std::span<const text_drop> cells) {
    int32_t field = 0, filled = 0;
    size_t m = 0;
    for (size_t i = text_scan::skip_blanks(line, 0); i < line.size();
         i = text_scan::skip_blanks(line, text_scan::next_blank(line, i))) {
        for (; m < cells.size() && cells[m].column <= i; ++m)
            ++field;
        filled = ++field;
    }
    return filled;
}

} // namespace

std::string_view text_prefix(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return text.substr(0, limit);
}

size_t text_characters(std::string_view text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

size_t character_start(std::string_view text, size_t n) {
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n-- == 0) return i;
    return text.size();
}

int numbers_among_words(std::string_view text) {
    int numbers = 0;
    for (size_t at = text.find_first_not_of(' '); at != std::string_view::npos;) {
        const size_t end = std::min(text.find(' ', at), text.size());
        double value = 0;
        numbers += field_number(text.substr(at, end - at), value);
        at = text.find_first_not_of(' ', end);
    }
    return numbers;
}

bool shows_nothing(std::string_view text, char32_t& first) {
    first = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0, length = 1; i < text.size(); i += length) {
        const char32_t c = char_at(in, i, text.size(), length);
        if (c == ' ' || c == '\t') continue;
        if (!reader_drops(c) && c >= 0x20 && c != 0x2800) return false;
        if (first == 0) first = c;
    }
    return !text.empty();
}

char line_delimiter(std::string_view line, int32_t& field_count) {
    char delimiter = ' ';
    int32_t count = 0;
    if (line.find(',') != std::string_view::npos) {
        delimiter = ',';
        count = 1 + int32_t(std::count(line.begin(), line.end(), ','));
    } else {
        bool in_word = false;
        for (char c : line) {
            if (c != ' ' && !in_word) ++count;
            in_word = c != ' ';
        }
        count = std::max(count, int32_t(1));
    }
    field_count = count;
    return count == 1 ? '\r' : delimiter;
}

bool locate_field(std::string_view line, char delimiter, int32_t n, size_t& start, size_t& end,
                  std::span<const text_drop> cells, std::span<const text_drop> stops) {
    if (n < 0 || line.empty()) return false;
    if (delimiter == ' ' && !stops.empty()) return locate_tab_part(line, cells, stops, n, start, end);
    if (delimiter == ' ') return locate_word_or_cell(line, cells, n, start, end);
    return locate_separated(line, delimiter, n, start, end);
}

size_t scan_double(std::string_view text, double& value) {
    size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A second sign is no number; the library's reader would take it.
    if (i >= text.size() || text[i] == '-' || text[i] == '+') return 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double v = 0;
    const char* plain_end = nullptr;
    if (text_scan::plain_decimal(first, last, v, plain_end)) {
        value = negative ? -v : v;
        return size_t(plain_end - text.data());
    }
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec == std::errc::invalid_argument) return 0;
    if (ec == std::errc::result_out_of_range) {
        // Too large becomes infinite, too small zero, as the C library does.
        std::string_view digits(first, size_t(ptr - first));
        size_t e = digits.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    value = negative ? -v : v;
    return size_t(ptr - text.data());
}

bool field_number(std::string_view field, double& value) {
    // Fifteen digits at most: always a finite float.
    if (plain_field(field, value)) return true;
    size_t taken = scan_double(field, value);
    return taken > 0 && std::isfinite(float(value)) && all_blank(field.substr(taken));
}

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// "d", "dd" or "ddd", then ",ddd" groups, then an optional ".d...": a number
// written with thousands separators.
bool thousands_grouped(std::string_view number) {
    const size_t point = number.find('.');
    if (point != std::string_view::npos && !all_digits(number.substr(point + 1))) return false;
    std::string_view whole = number.substr(0, point);
    size_t comma = whole.find(',');
    if (comma == 0 || comma > 3 || !all_digits(whole.substr(0, comma))) return false;
    for (whole.remove_prefix(comma); !whole.empty(); whole.remove_prefix(4))
        if (whole.size() < 4 || whole[0] != ',' || !all_digits(whole.substr(1, 3))) return false;
    return true;
}

comma_kind comma_kind_of(std::string_view word) {
    std::string_view number = word;
    if (number.starts_with('-') || number.starts_with('+')) number.remove_prefix(1);
    const size_t commas = size_t(std::count(number.begin(), number.end(), ','));
    const bool point = number.find('.') != std::string_view::npos;
    if (commas == 1 && !point) return comma_kind::decimal;
    if (thousands_grouped(number)) return comma_kind::thousands;
    // Several commas between other groups: a row of comma-separated values.
    return commas == 1 ? comma_kind::between_fields : comma_kind::none;
}

} // namespace

namespace {

// What the first comma between two digits of a word is; none without one.
comma_kind comma_in(std::string_view word) {
    for (size_t at = word.find(','); at != std::string_view::npos; at = word.find(',', at + 1)) {
        if (at == 0 || at + 1 == word.size() || !is_digit(word[at - 1]) || !is_digit(word[at + 1]))
            continue;
        return comma_kind_of(word);
    }
    return comma_kind::none;
}

} // namespace

comma_word find_comma_word(std::string_view line) {
    size_t end = 0;
    for (size_t start = 0; (start = text_scan::skip_blanks(line, end)) < line.size();) {
        end = text_scan::next_blank(line, start);
        std::string_view word = line.substr(start, end - start);
        // Semicolons part the values of a line as blanks do: "1000,5;40,2".
        for (size_t from = 0; from <= word.size();) {
            const size_t to = std::min(word.find(';', from), word.size());
            std::string_view value = word.substr(from, to - from);
            if (const comma_kind kind = comma_in(value); kind != comma_kind::none)
                return {value, kind};
            from = to + 1;
        }
    }
    return {};
}

bool text_store::PreloadAscii() {
    if (file_path_.empty()) {
        inform(owner_, "Please select a valid ASCII filename.");
        return false;
    }
    plat::file_ops& io = plat::file_layer();
    int fh = io.open(file_path_.c_str(), plat::f_read);
    if (fh < 0) {
        inform(owner_, "Please select a valid ASCII file.");
        return false;
    }
    int64_t size = io.seek(fh, 0, plat::seek_end);
    // A probe read tells a file from something that opens but cannot be
    // read, such as a folder.
    char probe[64];
    const bool readable = size >= 0 && io.seek(fh, 0, plat::seek_set) == 0 &&
                          io.read(fh, probe, sizeof probe) >= 0 &&
                          io.seek(fh, 0, plat::seek_set) == 0;
    if (!readable || size < int64_t(smallest_file)) {
        io.close(fh);
        inform(owner_, readable && size == 0
                           ? "The selected file is empty.\nPlease select a valid ASCII file."
                           : "Please select a valid ASCII file.");
        return false;
    }

    plat::large_vector<char> raw;
    try {
        if (size > largest_file) throw std::bad_alloc();
        raw.resize(size_t(size) + raw_spare);
    } catch (const std::bad_alloc&) {
        io.close(fh);
        release_text();
        show_memory_fault("PreloadAscii()", "Cannot allocate raw ASCII");
        return true;
    }
    size_t got = 0;
    while (got < size_t(size)) {
        long n = io.read(fh, raw.data() + got, size_t(size) - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    io.close(fh);
    // Text that holds NUL bytes is no ASCII text: dropping them would join
    // the digits on either side into one number.
    if (const char* refusal = not_ascii_text(raw.data(), got)) {
        inform(owner_, refusal);
        return false;
    }
    release_text();
    raw_ = std::move(raw);
    raw_size_ = got;
    raw_loaded_ = true;
    if (got < size_t(size))
        inform(owner_, "Could not read entire ASCII file\nYour data may be truncated...");
    return true;
}

void text_store::TranslateAscii() {
    if (!raw_loaded_) return;
    plat::large_vector<char> raw = std::move(raw_);
    raw_ = {};
    const char* const first = raw.data();
    const size_t size = without_end_mark(first, raw_size_);
    raw_size_ = 0;
    raw_loaded_ = false;

    // At most one line per line end byte, and one after the last.
    size_t ends = 0, tabs = 0, highs = 0;
    count_ends_and_tabs(first, size, ends, tabs, highs);
    try {
        offsets_.reserve(ends + 2);
    } catch (const std::bad_alloc&) {
        show_memory_fault("TranslateAscii()", "Cannot allocate translated ASCII header");
        return;
    }
    // Every line's zero takes the place of its line end, and the spare bytes
    // after the file hold the zero of a last line without one; so without
    // TABs and bytes above 0x7F no line grows and the lines are cut where the
    // file's bytes lie. A byte of Windows-1252 grows to at most three bytes.
    if (tabs == 0 && highs == 0) {
        text_ = std::move(raw);
    } else {
        try {
            text_.resize(size + 3 * tabs + 2 * highs + 1);
        } catch (const std::bad_alloc&) {
            offsets_ = {};
            show_memory_fault("TranslateAscii()", "Cannot allocate translated ASCII data");
            return;
        }
    }
    cut_lines(reinterpret_cast<const unsigned char*>(first), size, text_.data(), offsets_, longest_,
              drops_, cells_, tabs_);
    text_size_ = offsets_.back();
}

void text_store::release_text() {
    hints_ = {};
    drops_ = {};
    cells_ = {};
    tabs_ = {};
    text_ = {};
    text_size_ = 0;
    offsets_ = {};
    raw_ = {};
    raw_size_ = 0;
    raw_loaded_ = false;
    longest_ = 0;
}

char text_store::line_delimiter(uint32_t i, int32_t& field_count) const {
    if (i >= line_count()) {
        field_count = 1;
        return ' ';
    }
    const char delimiter = ::line_delimiter(line(i), field_count);
    if (delimiter == ',') return delimiter;
    if (!tab_stops(i).empty()) {
        // Every part the TABs make, the last only when it holds something.
        size_t start = 0, end = 0;
        const auto stops = tab_stops(i), lead = empty_cells(i);
        const int32_t parts = int32_t(lead.size() + stops.size()) + 1;
        locate_tab_part(line(i), lead, stops, parts - 1, start, end);
        field_count = std::max(parts - (end == start), 1);
    } else
        field_count += int32_t(empty_cells(i).size());
    return field_count == 1 ? '\r' : ' ';
}

int32_t text_store::most_fields(char delimiter, uint32_t first, uint32_t last) const {
    int32_t most = 1;
    last = std::min(last, line_count() == 0 ? 0 : line_count() - 1);
    for (uint32_t l = first; l <= last && l < line_count(); ++l) {
        if (delimiter == ',')
            most = std::max(most, filled_separated(line(l), delimiter));
        else if (delimiter == ' ' && !tab_stops(l).empty())
            most = std::max(most, filled_tab_parts(line(l), empty_cells(l), tab_stops(l)));
        else if (delimiter == ' ')
            most = std::max(most, filled_words(line(l), empty_cells(l)));
    }
    return most;
}

std::span<const text_drop> text_store::of_line(const std::vector<text_drop>& places, uint32_t l) {
    auto by_line = [](const text_drop& a, const text_drop& b) { return a.line < b.line; };
    auto [from, to] = std::equal_range(places.begin(), places.end(), text_drop{l, 0}, by_line);
    return {from, to};
}

std::string_view text_store::line(uint32_t i) const {
    if (i >= line_count()) return {};
    return {text_.data() + offsets_[i], offsets_[i + 1] - offsets_[i] - 1};
}

const char* text_store::line_text(uint32_t i) const {
    return i < line_count() ? text_.data() + offsets_[i] : "";
}

bool text_store::check_column(int32_t n, int32_t& bad_line, int32_t first_line,
                              int32_t last_line) const {
    if (first_line < dt_file_edge || first_line == dt_unset || last_line < dt_file_edge ||
        last_line == dt_unset) {
        bad_line = -1;
        return false;
    }
    const int32_t lines = int32_t(line_count());
    int32_t first = first_line == dt_file_edge ? 0 : first_line;
    int32_t last = last_line == dt_file_edge ? lines : std::min(last_line, lines);
    size_t start = 0, end = 0;
    for (int32_t l = first; l < last; ++l) {
        if (!locate_field(uint32_t(l), start, end, n)) {
            bad_line = l;
            return false;
        }
    }
    bad_line = 0;
    return true;
}

bool text_store::find_identifier(std::string_view text, int32_t& line_out, int32_t& start_col,
                                 int32_t& end_col) const {
    text = text.substr(0, text.find('\0'));
    if (text.empty() || text_size_ == 0) return false;
    // Lines lie back to back, each ended by a zero byte, so a match never
    // spans two lines and the first match is the first in line order.
    std::string_view all(text_.data(), text_size_);
    size_t at = all.find(text);
    if (at == std::string_view::npos) return false;
    auto next = std::upper_bound(offsets_.begin(), offsets_.end(), at);
    size_t index = size_t(next - offsets_.begin()) - 1;
    line_out = int32_t(index) + 1;
    start_col = int32_t(at - offsets_[index]);
    end_col = start_col + int32_t(text.size()) - 1;
    return true;
}

// The lines a column descriptor covers, both ends included; false when it
// covers none.
bool text_store::column_lines(const dt_descriptor& desc, line_range& range) const {
    if (desc.kind != DT_COLUMN) return false;
    const int32_t lines = int32_t(line_count());
    if (desc.line < dt_file_edge || desc.line == dt_unset || desc.end < dt_file_edge ||
        desc.end == dt_unset)
        return false;
    range.first = desc.line == dt_file_edge ? 0 : desc.line;
    range.last = desc.end == dt_file_edge ? lines - 1 : std::min(desc.end, lines - 1);
    return range.first <= range.last;
}

// Field n of a line, whole. Columns are
// read one after the other, mostly left to right: each line remembers where
// the last field found in it starts, and the next search for a later field
// of the same delimiter begins there instead of at the line's start.
bool text_store::column_field(uint32_t l, char delimiter, int32_t n,
                              std::string_view& field) const {
    constexpr uint32_t offset_bits = 24, offset_mask = (1u << offset_bits) - 1;
    if (hint_delimiter_ != delimiter || hints_.size() != line_count()) {
        hints_.assign(line_count(), 0);
        hint_delimiter_ = delimiter;
    }
    std::string_view text = line(l);
    if (n < 0 || text.empty()) return false;
    if (delimiter == ' ' && (!empty_cells(l).empty() || !tab_stops(l).empty())) {
        size_t start = 0, end = 0;
        if (!locate_field(l, delimiter, n, start, end)) return false;
        field = text.substr(start, end - start);
        return true;
    }
    uint32_t hint = hints_[l];
    int32_t from_field = int32_t(hint >> offset_bits);
    size_t from = hint & offset_mask;
    if (from_field > n || from > text.size()) from_field = 0, from = 0;
    size_t start = 0, end = 0;
    if (!locate_within(text.substr(from), delimiter, n - from_field, start, end)) return false;
    start += from;
    end += from;
    if (n < 256 && start <= offset_mask) hints_[l] = uint32_t(n) << offset_bits | uint32_t(start);
    field = text.substr(start, end - start);
    return true;
}

// The first drop at a column from first to last, both included, of line
// l; none when no byte was dropped there.
const text_drop* text_store::dropped_within(uint32_t l, size_t first, size_t last) const {
    auto at = std::lower_bound(drops_.begin(), drops_.end(), text_drop{l, uint32_t(first)},
                               [](const text_drop& a, const text_drop& b) {
                                   return a.line != b.line ? a.line < b.line : a.column < b.column;
                               });
    return at != drops_.end() && at->line == l && at->column <= last ? &*at : nullptr;
}

// The first drop against the text of a field of line l; none when the
// field is blank.
const text_drop* text_store::drop_against(uint32_t l, std::string_view field) const {
    const size_t lead = field.find_first_not_of(' ');
    if (drops_.empty() || lead == std::string_view::npos) return nullptr;
    // The text itself, blanks around it aside, and the places either side
    // of it: a byte dropped there was written against it.
    const size_t tail = field.find_last_not_of(' ');
    const size_t start = size_t(field.data() - line(l).data());
    return dropped_within(l, start + lead, start + tail + 1);
}

char32_t text_store::dropped_against(uint32_t l, std::string_view field) const {
    const text_drop* drop = drop_against(l, field);
    return drop ? drop->what : 0;
}

char32_t text_store::dropped_in_blank(uint32_t l, std::string_view field) const {
    if (drops_.empty() || field.find_first_not_of(' ') != std::string_view::npos) return 0;
    const size_t start = size_t(field.data() - line(l).data());
    const text_drop* drop = dropped_within(l, start, start + field.size());
    return drop ? drop->what : 0;
}

bool text_store::field_value(uint32_t l, std::string_view field, double& value) const {
    return field_number(field, value) && (drops_.empty() || !drop_against(l, field));
}

std::vector<float> text_store::return_value_col(long& count, const dt_descriptor& desc,
                                                char delimiter, int& nan_flag,
                                                float missing) const {
    count = 0;
    nan_flag = 0;
    std::vector<float> values;
    line_range range{};
    if (!column_lines(desc, range)) return values;
    try {
        values.reserve(size_t(range.last - range.first) + 1);
        for (int32_t l = range.first; l <= range.last; ++l) {
            std::string_view field;
            if (!column_field(uint32_t(l), delimiter, desc.start, field)) continue;
            if ((delimiter != ' ' || field.empty()) && all_blank(field)) {
                values.push_back(missing);
                continue;
            }
            double value = 0;
            if (!field_value(uint32_t(l), field, value)) {
                nan_flag = 1;
                count = long(l) + 1;
                return values;
            }
            values.push_back(float(value));
        }
    } catch (const std::bad_alloc&) {
        err_set("return_value_col()", ERR_MEMORY, "Cannot allocate value column", nullptr);
        count = 0;
        return {};
    }
    count = long(values.size());
    return values;
}

namespace {

// A label of a column: its field cut to the label's length on a character's
// boundary. A vertical tab or form feed stays only between two characters of
// a word, so one the cell or the cut left at an end is taken off.
std::string_view column_label(std::string_view field) {
    std::string_view label = text_prefix(field, text_field_limit);
    const auto page_mark = [](char c) { return c == '\v' || c == '\f'; };
    while (!label.empty() && page_mark(label.front())) label.remove_prefix(1);
    while (!label.empty() && page_mark(label.back())) label.remove_suffix(1);
    return label;
}

} // namespace

std::vector<std::string> text_store::return_label_col(long& count, const dt_descriptor& desc,
                                                      char delimiter) const {
    count = 0;
    std::vector<std::string> labels;
    line_range range{};
    if (!column_lines(desc, range)) return labels;
    try {
        for (int32_t l = range.first; l <= range.last; ++l) {
            std::string_view field;
            if (!column_field(uint32_t(l), delimiter, desc.start, field)) continue;
            labels.emplace_back(column_label(field));
        }
    } catch (const std::bad_alloc&) {
        err_set("return_label_col()", ERR_MEMORY, "Cannot allocate label column", nullptr);
        count = 0;
        return {};
    }
    count = long(labels.size());
    return labels;
}

// The ASCII text store: the file the user selected in the import dialog,
// read once and cut into printable lines, and the questions the pages, the
// preview and the reformat ask of it (delimiters, fields, columns,
// identifiers). The preview window owns one store; nothing here draws.
//
// What stays true:
// - Lines are numbered from 0 here; the pages show them numbered from 1.
// - A stored line holds only TAB-free printable text: bytes 0x14..0x7E and
//   the letters outside ASCII as UTF-8 (valid UTF-8 as the file wrote it,
//   any other byte above 0x7F read as Windows-1252), no leading blanks, each
//   TAB of the file expanded to four blanks and each form feed read as a
//   blank. Every space above ASCII, the marks that take no room (Unicode's
//   default-ignorable and format characters: the zero-width space and
//   joiners, the word joiner, the byte-order mark, the soft hyphen, the
//   direction marks and isolates, variation selectors, tags, fillers), the
//   control bytes other than TAB, form feed, 0x14..0x1F and the line ends,
//   and the bytes that are no character are dropped, with two exceptions: a
//   space above ASCII, a vertical tab or a form feed between two words is
//   kept in the word as the file wrote it (a name keeps it; a number it
//   touches is none). A cell is empty when it holds nothing but blanks and
//   such characters: where two TABs hold one between a line's fields, or a
//   TAB ends one before a line's text, the store remembers the place of the
//   empty cell (see empty_cells). A lead of blanks and TABs alone is an
//   indent, and so are as many TABs of a lead that closes cells of dropped
//   characters as the lines of text around it share (the longer run of
//   lines of one depth beside it). A run of dropped characters alone between
//   blanks (or after a blank and before a TAB or the line's end, or at the
//   line's start before a blank) is an empty cell of its own too, as a
//   reader that splits at blanks and TABs finds it. A line whose TABs part
//   a cell of several words, of blanks or of such characters alone is read
//   by its TABs (see tab_stops): its cells are what they part, each trimmed
//   at its ends; unless a cell holds two numbers or more, where the file
//   parts its values by TABs and blanks alike. A dash character (U+2212, a hyphen, an en or
//   em dash in UTF-8 or Windows-1252) is stored as '-' wherever it stands:
//   before a number it is the number's sign, alone it is a field of its own
//   ("no value" in a report table), inside a name a letter of it.
// - Where the cutter dropped any other byte from inside a line, the store
//   remembers the place: a field that touches it is no number, so that
//   "40" read from "40<degree sign>" or from "1<no-break space>500" is never
//   taken for a value the file did not write.
// - A DOS end-of-file mark (0x1A) after the last text ends the file.
// - A field is located by one delimiter: a comma separates every field (an
//   empty field between two commas is a field of its own), a blank run
//   separates the words of a blank-delimited line (an empty cell is a field
//   of its own there) and the TABs the cells of a line read by them, any
//   other delimiter (CR for a one-field line) leaves the whole line as
//   field 0.
#pragma once
#include "import/pages/dt_descriptor.h"
#include "platform/sys/large_memory.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The value a column reads for an empty field of comma-separated text.
constexpr float text_missing_value = -9999.25f;

// Longest part of a field that a column read looks at, in bytes.
constexpr size_t text_field_limit = 34;

// The longest start of a text of at most `limit` bytes that ends on a
// character boundary: a UTF-8 character is kept whole or not at all.
std::string_view text_prefix(std::string_view text, size_t limit);
// The characters of a stored text (its bytes less UTF-8 continuations), and
// the byte where character n starts (the text's size past its last).
size_t text_characters(std::string_view text);
size_t character_start(std::string_view text, size_t n);

// A byte that is no character of Windows-1252 (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) is named as this plus the byte, a code point no valid text holds.
constexpr char32_t dropped_byte_base = 0xDC00;
constexpr bool dropped_byte(char32_t c) {
    return c >= dropped_byte_base + 0x80 && c <= dropped_byte_base + 0xFF;
}

// A place in a stored line: where the file held bytes the line cannot hold
// (`what`: the first character dropped there), or where an empty cell stands.
struct text_drop {
    uint32_t line;
    uint32_t column;
    char32_t what = 0;
};

// Whether a text holds something, yet nothing a reader would see: only
// blanks, characters the reader drops (spaces, marks that take no room,
// control bytes, bytes that are no character), the control bytes it keeps
// (form feed, 0x14..0x1F) and the braille pattern blank, read as the cutter
// reads a file's bytes. `first` is then the first character other than a
// blank (as text_drop::what names it), 0 when there is none.
bool shows_nothing(std::string_view text, char32_t& first);

// The delimiter of one line and its number of fields: the comma when the
// line holds one (fields = commas + 1), else the blank (fields = words);
// CR when the line has a single field.
char line_delimiter(std::string_view line, int32_t& field_count);

// The blanks a TAB of the file becomes in a stored line.
constexpr size_t tab_blanks = 4;

// Where field n (from 0) of a line lies by the given delimiter, as the
// half-open range [start, end). An empty line has no field. With the blank
// as delimiter, `cells` are the columns of the line's empty cells between
// two TABs, in column order: each is a field of its own, empty, at its place.
// `stops`, when the line has any, are where its TABs stand (the first of
// their blanks): the line's fields are then what the TABs part, each without
// the blanks at its ends, after its lead's empty cells (`cells`, at column 0).
bool locate_field(std::string_view line, char delimiter, int32_t n, size_t& start, size_t& end,
                  std::span<const text_drop> cells = {}, std::span<const text_drop> stops = {});

// Reads a number from the start of a text the way the C library's
// string-to-double does (leading white space, a sign, decimal digits with a
// point and an exponent, "inf", "nan"), whatever the process locale says.
// Returns the characters taken, 0 when the text does not start a number.
size_t scan_double(std::string_view text, double& value);

// A field read as a number: true only when the whole field is one finite
// number that a 32-bit float holds, blanks around it aside ("12abc",
// "123,420", "00:00:01", "nan", "inf" and "1e39" are none).
bool field_number(std::string_view field, double& value);
// How many of a text's words, parted by blanks, are numbers (field_number).
int numbers_among_words(std::string_view text);

// What a comma between two digits of a blank-separated word is.
enum class comma_kind {
    none,
    decimal,        // "1500,25", "-0,5": where a decimal point would stand
    thousands,      // "1,500.0", "1,234,567": between groups of three digits
    between_fields, // "100,1.5", "1.5,2.5": between two numbers of their own
};

struct comma_word {
    std::string_view word;
    comma_kind kind = comma_kind::none;
};

// The first blank- or semicolon-separated word of a line that holds a comma
// between two digits, and what that comma is; none when there is no such word, or
// only words of several comma-separated values (a row of comma-separated
// text). Problems met on such a line name it.
comma_word find_comma_word(std::string_view line);


class text_store {
  public:
    // The file that PreloadAscii reads, and the window its boxes belong to.
    void set_file_path(std::string path) { file_path_ = std::move(path); }
    const std::string& file_path() const { return file_path_; }
    void set_owner(plat::hwnd owner) { owner_ = owner; }

    // Reads the whole file into the raw buffer. Returns true when the store
    // was emptied for the new file (the preview then resets its view);
    // false when the file was refused and the old lines stay.
    bool PreloadAscii();
    // Cuts the raw buffer into lines and releases it; nothing without one.
    void TranslateAscii();
    // Frees every line.
    void release_text();

    uint32_t line_count() const { return offsets_.empty() ? 0 : uint32_t(offsets_.size() - 1); }
    // Characters of the longest stored line, as drawn: a TAB counts the
    // four blanks it became, a UTF-8 character one.
    uint32_t longest_line() const { return longest_; }
    size_t raw_length() const { return raw_size_; }
    bool has_raw() const { return raw_loaded_; }
    // Line i without its terminator; empty past the last line.
    std::string_view line(uint32_t i) const;
    // Line i as a zero-terminated string; "" past the last line.
    const char* line_text(uint32_t i) const;

    // The delimiter and field count of line i; a blank and 1 past the last
    // line. A blank-separated line counts its empty cells as fields.
    char line_delimiter(uint32_t i, int32_t& field_count) const;

    // The most fields a line from first to last (both included, counted
    // from 0) holds by the given delimiter, up to its last field that holds
    // more than blanks: comma-separated fields by the comma, words and empty
    // cells by the blank, 1 by any other; at least 1. Empty fields that a
    // stray or trailing separator leaves at a line's end do not count.
    int32_t most_fields(char delimiter, uint32_t first, uint32_t last) const;

    // The empty cells of line i, in column order: each holds nothing but
    // blanks and characters the reader drops, between two TABs or before a
    // TAB that starts the line's text (at column 0), or a run of dropped
    // characters that are no space alone between blanks. None for most
    // lines. They are fields of the line where it is read by the blank.
    std::span<const text_drop> empty_cells(uint32_t i) const {
        return cells_.empty() ? std::span<const text_drop>() : of_line(cells_, i);
    }

    // Where the TABs of line i stand, when the line is read by them rather
    // than by its blanks: a line whose TABs part a cell of blanks, marks or
    // several words. None for a line whose TABs part its words one by one,
    // which reads the same by its blanks, and for a line without a TAB.
    std::span<const text_drop> tab_stops(uint32_t i) const {
        return tabs_.empty() ? std::span<const text_drop>() : of_line(tabs_, i);
    }

    // The delimiter field location uses; the pages set it to their section's.
    char delimiter() const { return delimiter_; }
    void set_delimiter(char d) { delimiter_ = d; }

    // Field n of line i by the given delimiter, and by the store's.
    bool locate_field(uint32_t i, char delimiter, int32_t n, size_t& start, size_t& end) const {
        return ::locate_field(line(i), delimiter, n, start, end, empty_cells(i), tab_stops(i));
    }
    bool locate_field(uint32_t i, size_t& start, size_t& end, int32_t n) const {
        return locate_field(i, delimiter_, n, start, end);
    }

    // A field of line i (a view into that line) read as a number: as
    // field_number, and no byte dropped from the file touches it.
    bool field_value(uint32_t i, std::string_view field, double& value) const;
    // The character the cutter dropped against the text of a field of line
    // i (its first, when it dropped several), blanks around the text aside;
    // 0 when it dropped none there, or the field is blank.
    char32_t dropped_against(uint32_t i, std::string_view field) const;
    // The character the cutter dropped where a blank field of line i stands
    // (a cell of nothing it keeps, such as a mark or a form feed alone); 0
    // when it dropped none there, or the field holds text.
    char32_t dropped_in_blank(uint32_t i, std::string_view field) const;
    // Whether the cutter dropped bytes from inside any line: where it did
    // not, a field's number depends on the field's text alone.
    bool dropped_any() const { return !drops_.empty(); }

    // Whether every line from first up to but not including last has field
    // n (-2: the file's first line, the line count). On failure bad_line is
    // the first line without it, or -1 for an unset range.
    bool check_column(int32_t n, int32_t& bad_line, int32_t first_line, int32_t last_line) const;

    // The first occurrence of a text (case-sensitive): line is the index of
    // the line after it, start and end its first and last column.
    bool find_identifier(std::string_view text, int32_t& line, int32_t& start_col,
                         int32_t& end_col) const;

    // The numbers of one column over the lines of a column descriptor, both
    // ends included. A line without the field is passed over; an empty
    // comma-separated field reads as `missing`. A field that is no number
    // (field_number) stops the read: nan_flag is 1, count the line's number counted from 1,
    // and the values before it come back. Otherwise count is the number of
    // values. On memory failure the error stack holds the fault and nothing
    // comes back.
    std::vector<float> return_value_col(long& count, const dt_descriptor& desc, char delimiter,
                                        int& nan_flag, float missing = text_missing_value) const;
    // The texts of one column over the same lines, each cut to 34 characters.
    std::vector<std::string> return_label_col(long& count, const dt_descriptor& desc,
                                              char delimiter) const;

  private:
    struct line_range {
        int32_t first;
        int32_t last; // included
    };
    bool column_lines(const dt_descriptor& desc, line_range& range) const;
    bool column_field(uint32_t line, char delimiter, int32_t n, std::string_view& field) const;
    const text_drop* dropped_within(uint32_t line, size_t first, size_t last) const;
    const text_drop* drop_against(uint32_t line, std::string_view field) const;
    static std::span<const text_drop> of_line(const std::vector<text_drop>& places, uint32_t line);

    std::string file_path_;
    plat::hwnd owner_ = 0;
    // Buffers are filled as soon as they are made, so they start undefined.
    plat::large_vector<char> raw_;
    size_t raw_size_ = 0;
    bool raw_loaded_ = false;
    // Every line's text followed by a zero byte, back to back; offsets_
    // holds where each line starts and, last, the end of the text.
    plat::large_vector<char> text_;
    size_t text_size_ = 0;
    plat::large_vector<size_t> offsets_;
    uint32_t longest_ = 0;
    // Where bytes were dropped from inside a line, in line and column order.
    std::vector<text_drop> drops_;
    // Where an empty cell stands between two TABs, in line and column order.
    std::vector<text_drop> cells_;
    // Where the TABs of the lines read by them stand, in line and column order.
    std::vector<text_drop> tabs_;
    char delimiter_ = ' ';
    // Per line, the last field a column read found in it (field << 24 |
    // start column), for the delimiter it was found by.
    mutable std::vector<uint32_t> hints_;
    mutable char hint_delimiter_ = 0;
};

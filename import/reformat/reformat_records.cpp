// The tops, check-shot, TVD and deviation builders of Reformat: each reads
// its page's columns from the loaded text and fills one record of the run.
//
// Depths in the file are measured below the page's datum in the page's
// unit; the records hold depths below the kelly bushing in the well's unit:
// a depth v becomes conv(v) + S with S = KB - conv(datum). Only depths move
// with the datum: horizontal survey coordinates (X, Y) and times do not.
#include "import/dialog/fenwold_dlg.h"
#include "import/reformat/reformat_records.h"
#include "import/reformat/reformat_steps.h"
#include "import/reformat/deviation.h"
#include "import/dialog/section_rows.h"
#include "store/base/dates.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/utf8_text.h"
#include "store/well/view_coords.h"
#include "platform/ui/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <strings.h>

namespace {

// Stamped into the text field of the tops, TVD and deviation records. A check-shot set carries a
// comment naming the source file instead.
constexpr const char* source_text = "FNW import";

// The data-exchange member of one of the page's lists (-1 when the page
// has none) and of one of its datums.
int32_t choice_of(dt_page& page, int combo) {
    // The page hands back a null pointer for a list it does not have. The -1 that replaces it is
    // no valid index, so the range tests of the callers refuse it like any other missing choice.
    const int32_t* value = page.choice_of(combo);
    return value ? *value : -1;
}

float datum_of(dt_page& page, int edit) {
    const float* value = page.datum_of(edit);
    return value ? *value : dt_datum_unset;
}

// Guards the indexes before they are turned into flags: -1, or any value other than the two list
// entries, counts as no choice.
bool is_unit_index(int32_t index) {
    return index == 0 || index == 1; // "Meters", "Feet"
}

// The page's unit flag (0 feet, 1 metres): its own units list, else the KB
// units of the well information page; false when neither has one chosen.
bool page_unit(CFenwoldDlg& dlg, dt_page& page, int combo, int32_t& flag) {
    int32_t index = choice_of(page, combo);
    // The fallback is tried only when the page's own choice is unusable, so a unit picked on the
    // page wins over the KB units.
    if (!is_unit_index(index)) index = choice_of(dlg.page(TAB_WELL_INFO), WINFO_KB_UNITS);
    if (!is_unit_index(index)) return false;
    // The list order is the reverse of the flag: index 0 (metres) gives flag 1 and index 1 (feet)
    // gives flag 0. Passing the index on as a flag would swap the units.
    flag = index == 0 ? 1 : 0;
    return true;
}

// Length conversion from the page's unit to the well's, and the datum
// shift that takes depths below the page's datum to depths below KB.
struct depth_rule {
    int32_t page_flag;
    int32_t well_flag;
    // Held in the well's unit, since depth() adds it after the conversion. It stays 0 where depths
    // are to be converted but not moved.
    float shift;
    // For lengths that do not depend on the datum, such as X and Y. Values that are depths below
    // the datum go through depth() instead.
    float conv(float v) const { return conv_depth_units(page_flag, v, well_flag); }
    float depth(float v) const { return conv(v) + shift; }
};

depth_rule make_rule(int32_t page_flag, int32_t well_flag, float kb, float datum) {
    depth_rule r{page_flag, well_flag, 0.0f};
    // The datum is converted first because kb is already in the well's unit. With both units in
    // feet, KB 100 and datum 90 give a shift of 10, so a depth of 500 below the datum becomes 510
    // below KB.
    r.shift = kb - r.conv(datum);
    return r;
}

// The page's columns, read together over its section: every line with
// text is a row that holds each column, or the read fails. False after a
// failed read, with the failing line (counted from 1) and field set and
// the error stack cleared.
struct page_column {
    // The id of the page control the column belongs to; the page looks up the column's descriptor
    // by it.
    int control;
    // True keeps the column as text, found afterwards in rows.labels; false reads it as numbers,
    // found in rows.numbers. Both are indexed by the column's place in the list given to
    // read_page_rows.
    bool label;
};

bool read_page_rows(CFenwoldDlg& dlg, dt_page& page, std::initializer_list<page_column> columns,
                    section_rows& rows, read_failure& failing) {
    section_request request;
    request.first_line = page.first_data_line();
    request.last_line = page.last_data_line();
    request.delimiter = page.delimiter();
    // With the whole-row rule the columns stay in step: entry i of each column comes from the same
    // line, which the builders rely on when they pair them by index.
    request.rule = row_rule::whole;
    for (const page_column& c : columns) {
        const dt_descriptor* d = page.descriptor_of(c.control);
        // A column the page has no descriptor for is still requested, with an unset start. Leaving
        // it out would move the later columns to other indexes than the callers use.
        request.columns.push_back({d ? d->start : dt_unset, c.label, text_missing_value});
    }
    rows = read_section_rows(dlg.preview(), request);
    // Both signs of failure are tested, as a fault may be reported on the error stack or in the
    // rows themselves.
    if (err_code() == 0 && rows.fault.kind == row_fault_kind::none) return true;
    err_clear();
    // The flag for an unseen name is left at its default of false here; ReformatTops sets it for a
    // name that was read but shows nothing.
    failing = {int32_t(rows.fault.line), rows.fault.field, rows.fault.text, rows.fault.dropped};
    return false;
}

// Microseconds of one-way time, as an integer; out-of-range values are
// held at the integer's limits.
int32_t one_way_micros(float value, double scale, bool two_way) {
    // A reading of 250 ms comes with scale 1e3 and gives 250000; if it is two-way, the halving
    // below makes it 125000.
    float t = float(double(value) * scale);
    if (two_way) t /= 2;
    // Must come before the clamp, which lets a NaN through, and converting a NaN to an integer is
    // undefined.
    if (std::isnan(t)) return 0;
    // The limits are doubles because a float cannot hold 2147483647: it would round up to
    // 2147483648, and a value clamped to that would not fit the integer.
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(double(t), lo, hi));
}

} // namespace

size_t trim_blanks(char* text) {
    char work[64];
    // The text is copied aside and cut to 63 characters, so a longer string comes back shortened
    // even when it has no blanks to remove.
    std::snprintf(work, sizeof work, "%s", text);
    const char* start = work;
    while (*start == ' ')
        ++start;
    size_t length = std::strlen(start);
    while (length > 0 && start[length - 1] == ' ')
        --length;
    std::memmove(text, start, length);
    // The result is never longer than the text that came in, so the terminator falls inside the
    // caller's string. Blanks alone give an empty string and length 0.
    text[length] = '\0';
    return length;
}

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The first blank-separated word of a line with a semicolon between a digit
// and the start of another number; empty when there is none.
std::string_view semicolon_word(std::string_view line) {
    for (size_t at = line.find(';'); at != std::string_view::npos; at = line.find(';', at + 1)) {
        // A semicolon at the end of the line is given a blank as its neighbour, which fails the
        // test below. So "12;" and "12;abc" are passed over, while "12;-3" and "12;.5" are taken.
        const char next = at + 1 < line.size() ? line[at + 1] : ' ';
        if (at == 0 || !digit(line[at - 1]) || !(digit(next) || next == '-' || next == '.'))
            continue;
        const size_t start = line.rfind(' ', at);
        const size_t from = start == std::string_view::npos ? 0 : start + 1;
        // In "A 10;20 B" the semicolon is at 4, the blank before it at 1 and the one after it at
        // 7, so five characters from 2 give "10;20". The min covers a word that runs to the end of
        // the line.
        return line.substr(from, std::min(line.find(' ', at), line.size()) - from);
    }
    return {};
}

} // namespace

std::string decimal_comma_note(const text_store& text, long line, const char* tag) {
    if (line < 1) return {};
    // The store counts lines from 0 and the report from 1; the test above keeps the subtraction
    // from wrapping for a line of 0.
    const comma_word found = find_comma_word(text.line(uint32_t(line - 1)));
    if (found.kind == comma_kind::none) {
        // Semicolons are looked for only when no comma word was found, so a line holding both gets
        // the comma note alone.
        const std::string_view word = semicolon_word(text.line(uint32_t(line - 1)));
        if (word.empty()) return {};
        char note[256];
        std::snprintf(note, sizeof note,
                      "%s Line %ld holds \"%.*s\": values parted by semicolons are read as one "
                      "field\n",
                      tag, line, int(std::min<size_t>(word.size(), 40)), word.data());
        return note;
    }
    const char* what = nullptr;
    switch (found.kind) {
    case comma_kind::decimal:
        what = "numbers written with a decimal comma are not read; write them with a decimal point";
        break;
    case comma_kind::thousands:
        what = "its comma is a thousands separator, which a number may not hold; write the "
               "number without it";
        break;
    case comma_kind::between_fields:
        what = "its comma stands between two fields, not inside a number";
        break;
    // Already answered above; listed so that the switch covers the kind and `what` is set whenever
    // the note is written.
    case comma_kind::none:
        return {};
    }
    char note[256];
    std::snprintf(note, sizeof note, "%s Line %ld holds \"%.*s\": %s\n", tag, line,
                  int(std::min<size_t>(found.word.size(), 40)), found.word.data(), what);
    return note;
}

namespace {

// What a character the reader drops is called in a report line.
const char* dropped_name(char32_t c) {
    // Characters with a name of their own are answered first, so that the ranges further down
    // catch only the rest: U+2009 lies within 0x2000..0x200A but is reported as a thin space, not
    // just as a space.
    switch (c) {
    case 0x00A0: return "a no-break space";
    case 0x2007: return "a figure space";
    case 0x2009: return "a thin space";
    case 0x202F: return "a narrow no-break space";
    case 0x3000: return "an ideographic space";
    case 0x200B: return "a zero-width space";
    case 0x200C: return "a zero-width non-joiner";
    case 0x200D: return "a zero-width joiner";
    case 0x2060: return "a word joiner";
    case 0xFEFF: return "a byte-order mark";
    case 0x00AD: return "a soft hyphen";
    case 0x200E: return "a left-to-right mark";
    case 0x200F: return "a right-to-left mark";
    case 0x061C: return "an Arabic letter mark";
    case 0x034F: return "a combining grapheme joiner";
    case 0x180E: return "a Mongolian vowel separator";
    case 0x2800: return "a braille pattern blank";
    case 0xFFFD: return "a replacement character";
    default: break;
    }
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
        return "a variation selector";
    if (c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F)) return "a tag character";
    if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0) return "a Hangul filler";
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return "a direction mark";
    if (dropped_byte(c)) return "a byte that is no character";
    if (c == 0x0B) return "a vertical tab";
    if (c == 0x0C) return "a form feed";
    if (c == 0x85) return "a next-line character";
    if (c == ' ') return "a blank";
    if (c < 0x20) return "a control character";
    if (c == 0x7F) return "a control character";
    if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
        c == 0x2029 || c == 0x205F)
        return "a space";
    // The last resort for a character with no case above, so the callers always have a name to
    // print.
    return "an invisible character";
}

// A field's text as a report line quotes it: without the blanks around it,
// each control byte in it written as its code ("<0x1C>"), at most 40 bytes.
std::string quoted_value(std::string_view value) {
    std::string shown;
    for (char c : value) {
        char code[8];
        std::snprintf(code, sizeof code, "<0x%02X>", unsigned(static_cast<unsigned char>(c)));
        // Control bytes are spelled out before the blanks are trimmed and the text is cut. One at
        // the edge of a field therefore stays visible, and its code takes six of the 40 bytes.
        if (static_cast<unsigned char>(c) < 0x20)
            shown += code;
        else
            shown += c;
    }
    const size_t first = shown.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    shown = shown.substr(first, shown.find_last_not_of(' ') - first + 1);
    return std::string(text_prefix(shown, 40));
}

// How a report line names a character: its byte or its code point.
std::string character_code(char32_t c) {
    char code[16];
    // Dropped bytes and ASCII print as a byte, so 0x1C gives "byte 0x1C"; other characters print
    // as a code point, so the braille blank gives "U+2800". The mask keeps the low eight bits of
    // the code, the byte itself.
    if (dropped_byte(c) || c < 0x80)
        std::snprintf(code, sizeof code, "byte 0x%02X", unsigned(c & 0xFF));
    else
        std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    return code;
}

// The first character of a field that the preview shows as nothing or as a
// blank although the reader keeps it: a control byte (0x14..0x1F) or the
// braille pattern blank. 0 when the field holds none.
char32_t unseen_character(std::string_view value) {
    for (size_t at = 0; at < value.size();) {
        const unsigned char b = static_cast<unsigned char>(value[at]);
        // Testing the raw byte is enough: in UTF-8 the bytes of a longer character are all 0x80 or
        // above, so a value below 0x20 is a character by itself.
        if (b < 0x20) return b;
        const utf8_character c = utf8_character_at(value, at);
        if (c.code && *c.code == 0x2800) return 0x2800;
        // Steps over the whole character, so that the next round does not start in the middle of
        // one.
        at += c.size;
    }
    return 0;
}

// The report line naming a character `c` of a field, and why it spoils the
// field's number.
std::string character_note(long line, std::string_view value, char32_t c, const char* why,
                           const char* tag) {
    const std::string shown = quoted_value(value);
    char note[320];
    std::snprintf(note, sizeof note, "%s Line %ld holds \"%s\" with %s (%s) %s\n", tag, line,
                  shown.c_str(), dropped_name(c), character_code(c).c_str(), why);
    return note;
}

} // namespace

std::string field_note(const text_store& text, long line, std::string_view value,
                       char32_t dropped, const char* tag) {
    // The tests run from the most specific cause to the most general, and the first that fits
    // gives the only note. An empty value also counts as blanks alone here, as the search finds
    // nothing in it.
    if (dropped && value.find_first_not_of(' ') == std::string_view::npos) {
        char note[320];
        std::snprintf(note, sizeof note,
                      "%s Line %ld holds %s (%s) alone in the cell, which the preview does not "
                      "show: the cell is empty; give it its value or remove the character\n",
                      tag, line, dropped_name(dropped), character_code(dropped).c_str());
        return note;
    }
    if (dropped)
        return character_note(line, value, dropped,
                              "against it, which the preview does not show: a number may not "
                              "touch it; remove it",
                              tag);
    if (const char32_t unseen = unseen_character(value))
        return character_note(line, value, unseen,
                              "in it, which the preview does not show as such: no number holds "
                              "it; remove it",
                              tag);
    // A cell that the line's TABs or commas part, of values meant to be parted.
    if (numbers_among_words(value) >= 2)
        return character_note(line, value, U' ',
                              "in it: a cell holds one number; part its values as the line's "
                              "other cells are parted",
                              tag);
    // Looks at the whole line rather than at `value`, so the word it quotes may stand in another
    // field than the one that failed.
    return decimal_comma_note(text, line, tag);
}

namespace {

// What a name that shows nothing is made of, for its note.
std::string unseen_name_what(char32_t first) {
    // A `first` of 0 means that no character other than a blank was found, which leaves blanks as
    // the only content.
    return first ? std::string(dropped_name(first)) + " (" + character_code(first) + ")" : "blanks";
}

} // namespace

std::string unseen_label_note(std::string_view source, std::string_view label, char32_t first) {
    char note[400];
    std::snprintf(note, sizeof note,
                  "[LOGS] The curve of %.*s has a label of %s and nothing else the preview shows "
                  "(\"%s\"): it would look nameless; give it a label in the curve cross "
                  "references\n",
                  int(source.size()), source.data(), unseen_name_what(first).c_str(),
                  quoted_value(label).c_str());
    return note;
}

std::string unseen_name_note(long line, int32_t field, std::string_view value, char32_t first,
                             const char* tag) {
    const std::string what = unseen_name_what(first);
    char note[400];
    std::snprintf(note, sizeof note,
                  "%s Line %ld, column %d holds a name of %s and nothing else the preview shows "
                  "(\"%s\"): it would look nameless; name it or remove the line\n",
                  tag, line, int(field), what.c_str(), quoted_value(value).c_str());
    return note;
}

void put_text(char* field, size_t size, const char* text) {
    // One byte is kept for the terminator, so `size` must be at least 1: with 0 the subtraction
    // would wrap to a huge length.
    const std::string_view kept = text_prefix(text, size - 1);
    std::snprintf(field, size, "%.*s", int(kept.size()), kept.data());
}

int count_top_duplicates(const tops_set& tops, size_t index) {
    int occurrence = 1;
    // Only entries before `index` are compared, so their names must be final by then. "Sand",
    // "Shale" and "SAND" get 1, 1 and 2.
    for (size_t i = 0; i < index && i < tops.tops.size(); ++i)
        if (strcasecmp(tops.tops[i].name, tops.tops[index].name) == 0) ++occurrence;
    return occurrence;
}

std::string cut_note(const char* field, std::string_view whole, std::string_view kept) {
    auto trimmed = [](std::string_view text) {
        const size_t first = text.find_first_not_of(' ');
        if (first == std::string_view::npos) return std::string_view();
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    };
    whole = trimmed(whole);
    kept = trimmed(kept);
    // Compared after trimming, so a name that lost only its outer blanks is not reported as cut.
    if (kept == whole) return "";
    return std::string(field) + " \"" + std::string(whole) + "\" cut to fit, kept: \"" +
           std::string(kept) + "\"\n";
}

// A missing unit or a failed column read returns before `tops` is touched, leaving its earlier
// content. Later failures empty it, so a partly filled set is never handed back.
int ReformatTops(CFenwoldDlg& dlg, tops_set& tops, int32_t unit_flag, float kb,
                 read_failure& failing, std::string* cuts) {
    failing = {};
    dt_page& page = dlg.page(TAB_TOPS);
    int32_t flag = 0;
    if (!page_unit(dlg, page, 1157, flag)) return REFORMAT_NO_UNIT;
    const depth_rule rule = make_rule(flag, unit_flag, kb, datum_of(page, TOPS_DATUM));

    section_rows rows;
    // The order of this list fixes the indexes below: depth is column 0 and is read as numbers,
    // the name is column 1 and is read as text.
    if (!read_page_rows(dlg, page, {{1155, false}, {1156, true}}, rows, failing))
        return REFORMAT_READ_FAILED;
    const curve_samples& depths = rows.numbers[0];
    const std::vector<std::string>& labels = rows.labels[1];
    try {
        tops = {};
        tops.units = unit_flag;
        tops.tops.assign(depths.size(), top_entry{});
    } catch (const std::bad_alloc&) {
        tops = {};
        return REFORMAT_NO_MEMORY;
    }
    for (size_t i = 0; i < depths.size(); ++i) {
        top_entry& top = tops.tops[i];
        put_text(top.name, sizeof top.name, labels[i].c_str());
        top.depth = rule.depth(depths[i]);
        // Height relative to the level KB is measured from: with KB 100, a depth of 510 gives
        // -410.
        top.elevation = kb - top.depth;
        top.state = 1;
        // Trimming comes before the empty-name test and the duplicate count, so that blanks alone
        // count as no name and outer blanks do not keep two equal names apart.
        trim_blanks(top.name);
        // `first` stays 0 when the name is empty, since shows_nothing is then not called; the note
        // built from it speaks of blanks.
        if (char32_t first = 0; top.name[0] == '\0' || shows_nothing(top.name, first)) {
            const dt_descriptor* name = page.descriptor_of(1156);
            // The line is taken from rows.lines because lines without text give no row, so `i` is
            // not the line's number. Line and column start are counted from 0 and are raised by
            // one for the report.
            failing = {rows.lines[i] + 1, name ? name->start + 1 : 2, labels[i], first, true};
            tops = {};
            return REFORMAT_READ_FAILED;
        }
        if (cuts) *cuts += cut_note("[TOPS] Top name", labels[i], top.name);
        top.occurrence = count_top_duplicates(tops, i);
    }
    time_now(&tops.time_stamp);
    put_text(tops.text, sizeof tops.text, source_text);
    return REFORMAT_DONE;
}

// Builds the set aside and adds it to the list only at the end, so a failed read or allocation
// adds no set. The KB goes unused: depths keep the page's datum, which is stored with them.
int ReformatCheckShots(CFenwoldDlg& dlg, cshot_list& list, int32_t unit_flag, float,
                       read_failure& failing) {
    failing = {};
    dt_page& page = dlg.page(TAB_CHECK_SHOTS);
    int32_t flag = 0;
    if (!page_unit(dlg, page, 1309, flag)) return REFORMAT_NO_UNIT;
    const int32_t time_unit = choice_of(page, CSHOT_TIME_UNIT);
    if (time_unit != 0 && time_unit != 1) return REFORMAT_NO_UNIT;
    // Factor to microseconds: 1e6 for the first entry of the list (seconds), 1e3 for the second
    // (milliseconds).
    const double scale = time_unit == 0 ? 1e6 : 1e3;
    // Times count as two-way unless the box is checked, and one_way_micros then halves them.
    const bool two_way = plat::is_dlg_button_checked(page.handle(), CSHOT_ONE_WAY) != plat::bst_checked;
    // Set up without make_rule, so the shift is 0 and only the unit changes.
    const depth_rule rule{flag, unit_flag, 0.0f};

    cshot_set set;
    set.id = next_cshot_id(&list);
    make_cshot_name(&list, set.name, set.id);
    set.units = unit_flag;
    set.datum1 = rule.conv(datum_of(page, 1304));
    set.datum2 = rule.conv(datum_of(page, 1305));
    time_now(&set.time_stamp1);
    char name[256] = {}, extension[256] = {};
    // Only the name and extension are asked for, so the comment does not carry the folder.
    path_split(dlg.preview().file_path().c_str(), nullptr, nullptr, name, extension);
    const std::string comment = std::string("Imported from ASCII file ") + name + extension;
    put_text(set.comment, sizeof set.comment, comment.c_str());

    section_rows rows;
    if (!read_page_rows(dlg, page, {{1308, false}, {1307, false}}, rows, failing))
        return REFORMAT_READ_FAILED;
    const curve_samples& depths = rows.numbers[0];
    const curve_samples& times = rows.numbers[1];
    const size_t n = rows.row_count();
    try {
        set.samples.assign(n, cshot_sample{});
        for (size_t i = 0; i < n; ++i) {
            set.samples[i].depth = rule.conv(depths[i]);
            set.samples[i].time = one_way_micros(times[i], scale, two_way);
        }
        // Inside the try because growing the list can run out of memory as well as filling the
        // samples.
        list.sets.push_back(std::move(set));
    } catch (const std::bad_alloc&) {
        return REFORMAT_NO_MEMORY;
    }
    return REFORMAT_DONE;
}

int ReformatTVD(CFenwoldDlg& dlg, tvd_data& tvd, int32_t unit_flag, float kb,
                read_failure& failing) {
    failing = {};
    dt_page& page = dlg.page(TAB_TVD);
    int32_t flag = 0;
    if (!page_unit(dlg, page, 1328, flag)) return REFORMAT_NO_UNIT;
    const depth_rule rule = make_rule(flag, unit_flag, kb, datum_of(page, 1326));

    section_rows rows;
    if (!read_page_rows(dlg, page, {{1322, false}, {1323, false}}, rows, failing))
        return REFORMAT_READ_FAILED;
    const curve_samples& md = rows.numbers[0];
    const curve_samples& tv = rows.numbers[1];
    const size_t n = rows.row_count();
    // Cleared only once the read has succeeded, so a missing unit or a bad row leaves the earlier
    // table in place.
    tvd = {};
    tvd.units = unit_flag;
    try {
        tvd.rows.resize(n);
    } catch (const std::bad_alloc&) {
        return REFORMAT_NO_MEMORY;
    }
    // Measured and true vertical depth both count from the page's datum, so both take the same
    // shift. With a shift of 10 in one unit, the pair 1000, 990 becomes 1010, 1000.
    for (size_t i = 0; i < n; ++i)
        tvd.rows[i] = {rule.depth(md[i]), rule.depth(tv[i])};
    time_now(&tvd.time_stamp);
    put_text(tvd.text, sizeof tvd.text, source_text);
    return REFORMAT_DONE;
}

int ReformatDeviation(CFenwoldDlg& dlg, int mode, deviation& survey, int32_t unit_flag, float kb,
                      read_failure& failing) {
    failing = {};
    // Chooses between two pages with the same flow but different control ids; any mode other than
    // the angle one is handled as X, Y, Z.
    const bool angles = mode == DEV_INCL_AZIM_MD;
    dt_page& page = dlg.page(angles ? TAB_DEV_IAD : TAB_DEV_XYZ);
    int32_t flag = 0;
    if (!page_unit(dlg, page, angles ? 1258 : 1208, flag)) return REFORMAT_NO_UNIT;
    const depth_rule rule = make_rule(flag, unit_flag, kb, datum_of(page, angles ? 1254 : 1204));

    // Columns in page order: MD, inclination, azimuth; or X, Y, Z.
    section_rows rows;
    if (!read_page_rows(dlg, page,
                        {{angles ? 1255 : 1205, false},
                         {angles ? 1256 : 1206, false},
                         {angles ? 1257 : 1207, false}},
                        rows, failing))
        return REFORMAT_READ_FAILED;
    const curve_samples* columns = rows.numbers.data();
    const size_t n = rows.row_count();

    survey = {};
    survey.units = unit_flag;
    survey.kind = angles ? DEV_INCL_AZIM_MD : DEV_XYZ;
    survey.value2 = unit_flag ? 1000.0f : 120.0f;
    try {
        survey.stations.resize(n);
    } catch (const std::bad_alloc&) {
        return REFORMAT_NO_MEMORY;
    }
    for (size_t i = 0; i < n; ++i) {
        float* v = survey.stations[i].v;
        if (angles) {
            // The record puts depth last while the page has it first. A row of MD 1000,
            // inclination 5, azimuth 90 is stored as 5, 90, 1000 plus the shift. The angles are
            // copied as read, as a change of length unit does not affect them.
            v[0] = columns[1][i];
            v[1] = columns[2][i];
            v[2] = rule.depth(columns[0][i]);
        } else {
            // X and Y change unit but take no shift, because the datum moves depths only; Z is a
            // depth and takes both.
            v[0] = rule.conv(columns[0][i]);
            v[1] = rule.conv(columns[1][i]);
            v[2] = rule.depth(columns[2][i]);
        }
    }
    time_now(&survey.time_stamp);
    put_text(survey.text, sizeof survey.text, source_text);
    return REFORMAT_DONE;
}

// Copies the survey into the types dev_2_tvd works on, runs it and copies the table back. It
// returns the result of dev_2_tvd, or 0 with a warning when memory runs out in either copy.
int reformat_dev_2_tvd(int32_t unit_flag, tvd_data& tvd, const deviation& survey) {
    dev_survey dev;
    tvd_table table;
    try {
        // The survey's own unit goes in here, while `unit_flag` is handed to dev_2_tvd separately,
        // so the two need not be equal.
        dev.unit = survey.units;
        dev.mode = survey.kind;
        dev.stations.reserve(survey.stations.size());
        for (const deviation_station& s : survey.stations)
            dev.stations.push_back({{s.v[0], s.v[1], s.v[2]}});
    } catch (const std::bad_alloc&) {
        err_warn_clear("dev_2_tvd()", ERR_MEMORY, nullptr, nullptr);
        return 0;
    }
    const int result = dev_2_tvd(unit_flag, table, dev);
    // Rows computed before a fault stay, as the warning told the user.
    tvd = {};
    // Taken from the computed table rather than from `unit_flag`, so that the unit always matches
    // the rows copied below.
    tvd.units = table.unit;
    try {
        tvd.rows.reserve(table.rows.size());
        for (const tvd_point& p : table.rows)
            tvd.rows.push_back({p.md, p.tvd});
    } catch (const std::bad_alloc&) {
        // Drops the rows copied so far: a table cut short by lack of memory could otherwise pass
        // for a complete one.
        tvd.rows.clear();
        err_warn_clear("dev_2_tvd()", ERR_MEMORY, nullptr, nullptr);
        return 0;
    }
    time_now(&tvd.time_stamp);
    put_text(tvd.text, sizeof tvd.text, source_text);
    return result;
}

// Reading numbers from the text store: each field gives the float of the
// decimal it writes, and a fixed generated log of every kind of field gives
// the same lines, columns and resampled curves as the reader has always
// given (a digest of them, taken from an earlier build).
#include "import/dialog/section_rows.h"

#include "import/reformat/log_building.h"
#include "store/base/errors.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads bytes into a store as the dialog does.
class loaded_text {
  public:
    explicit loaded_text(const std::string& bytes) {
        std::string path = dir.file("data.txt");
        fwtest::write_bytes(path, bytes);
        store.set_file_path(path);
        store.PreloadAscii();
        store.TranslateAscii();
    }
    fwtest::scratch_dir dir;
    text_store store;
};

section_request every_column(int32_t first, int32_t last, char delimiter, row_rule rule,
                             int32_t columns) {
    section_request request;
    request.first_line = first;
    request.last_line = last;
    request.delimiter = delimiter;
    request.rule = rule;
    for (int32_t c = 0; c < columns; ++c)
        request.columns.push_back({c, false, -999.25f});
    return request;
}

// The float a decimal text writes: the double nearest to it, then the
// float nearest to that.
float written_value(std::string_view text) {
    double value = 0;
    const char* first = text.data();
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), value);
    return float(value);
}

TEST(SectionRows, FieldsReadAsTheFloatOfTheDecimalTheyWrite) {
    const std::vector<std::string> fields = {
        "0", "7", "-0", "+12.5", "-.5", ".25", "5.", "007.50", "1500.0000", "-35.0000",
        "0.1", "0.3", "2.675", "16777217", "3.4028234e38", "1e-40", "1e-50", "-2.5E+3",
        "123456789012345", "1234567890123456", "0.12345678901234567890",
        "9007199254740993", "1.00000005960464477539", "4.9406564584124654e-324",
        "0.000000000000000000000000000001", "99999999999999999999999999"};
    std::string bytes;
    for (const std::string& f : fields)
        bytes += "1 " + f + "\r\n";
    loaded_text text(bytes);
    section_rows rows = read_section_rows(
        text.store, every_column(dt_file_edge, dt_file_edge, ' ', row_rule::whole, 2));
    ASSERT_EQ(rows.fault.kind, row_fault_kind::none);
    ASSERT_EQ(rows.row_count(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const float expected = written_value(fields[i]);
        EXPECT_EQ(std::memcmp(&rows.numbers[1][i], &expected, sizeof expected), 0)
            << fields[i] << " read as " << rows.numbers[1][i] << ", not " << expected;
    }
}

TEST(SectionRows, FieldsAskedInAnyOrderOrTwiceFillTheirOwnColumns) {
    // Lines of plain decimals, one with a number in exponent form, one
    // empty and one short of fields: each column holds the number of its
    // own field whatever the order of the request, and a field asked for
    // twice fills both columns.
    loaded_text text("10 1.5 -2 30\n11 2.5e0 -3 31\n\n12 3.5\n13 4.5 -5 33\n");
    const float n = -999.25f;
    struct reading {
        row_rule rule;
        std::vector<int32_t> fields;
        std::vector<std::vector<float>> numbers;
    };
    const reading readings[] = {
        {row_rule::by_key,
         {0, 3, 1, 3},
         {{10, 11, 12, 13}, {30, 31, n, 33}, {1.5f, 2.5f, 3.5f, 4.5f}, {30, 31, n, 33}}},
        {row_rule::every_line, {3, 1}, {{30, 31, n, 33}, {1.5f, 2.5f, 3.5f, 4.5f}}},
    };
    for (const reading& r : readings) {
        section_request request = every_column(dt_file_edge, dt_file_edge, ' ', r.rule, 0);
        for (int32_t field : r.fields)
            request.columns.push_back({field, false, n});
        section_rows rows = read_section_rows(text.store, request);
        EXPECT_EQ(rows.fault.kind, row_fault_kind::none);
        EXPECT_EQ(std::vector<int32_t>(rows.lines.begin(), rows.lines.end()),
                  (std::vector<int32_t>{0, 1, 3, 4}));
        ASSERT_EQ(rows.numbers.size(), r.numbers.size());
        for (size_t c = 0; c < r.numbers.size(); ++c)
            EXPECT_EQ(std::vector<float>(rows.numbers[c].begin(), rows.numbers[c].end()),
                      r.numbers[c])
                << "column " << c << " (field " << r.fields[c] << ")";
    }
}

// A cell holding nothing but blanks and characters the reader drops (spaces,
// marks that take no room, control bytes, a byte that is no character of
// Windows-1252) is an empty cell: a TAB-separated section reads as its comma
// twin by every rule (a log by its depth or by line, a tops, check-shot,
// TVD or deviation section whole), whether the cell is the first, an inner
// or the last of its row, and so does a file indented by a TAB on every
// line (a spreadsheet's empty first column), whose indent cell may hold such
// characters too. In a blank-separated section a run of such characters
// that are no space, alone between blanks, is such a cell as well, as a
// reader that splits at white space finds it; a space there parts words as
// a blank does. A first cell of blanks alone is an indent, removed with the
// line's lead, so it is no case of the first place.
TEST(SectionRows, CellsOfWhatTheReaderDropsReadAsTheirCommaTwins) {
    const std::string blanks_only[] = {"", " "};
    // Marks, controls, bytes that are no character and the form feed: a
    // field of their own alone between blanks.
    const std::string marks[] = {"\f", "\f\f", "\f\u200B", "\u200B\f",
        "\u200B", "\uFEFF", "\u200C", "\u200D", "\u2060", "\u00AD", "\xAD", "\u200E", "\u200F",
        "\x01", "\x7F", "\x81", "\x8D", "\u061C", "\u180E", "\u034F", "\uFE0F", "\U000E0001",
        "\U000E0100", "\u3164", "\uFFA0", "\u17B4", "\u2066", "\uFFF9", "\uFFFD", "\xC2\x90",
        "\u200B\u200C"};
    const std::string spaced[] = {" \u200B ", " \x81 ", "\u2009", "\xA0", "\xC2\xA0\u200B",
                                  "\u3000\u2060 ", "\x0B"};
    struct layout {
        std::string d;   // between the cells
        bool indented;   // every line starts with a TAB
        bool marks_only; // the cells may hold no blank and no space
    };
    const layout layouts[] = {{"\t", false, false}, {"\t", true, false}, {" ", false, true},
                              {"  ", false, true}};
    // place 4: the indent cell of an indented file's row.
    auto file = [](const layout& l, size_t place, const std::string& cell) {
        std::vector<std::vector<std::string>> rows = {{"1000.0", "40.1", "-48.2", "15.1"},
                                                      {"1000.5", "40.5", "-49.7", "15.8"},
                                                      {"1001.0", "42.3", "-50.2", "16.4"}};
        if (place < 4) rows[1][place] = cell;
        std::string text;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (l.indented) text += (r == 1 && place == 4 ? cell : "") + "\t";
            for (size_t c = 0; c < 4; ++c)
                text += (c > 0 ? l.d : "") + rows[r][c];
            text += "\r\n";
        }
        return text;
    };
    auto read = [](const std::string& bytes, char by, row_rule rule) {
        loaded_text text(bytes);
        return read_section_rows(text.store, every_column(dt_file_edge, dt_file_edge, by, rule, 4));
    };
    const layout comma{",", false, false};
    for (const layout& l : layouts) {
        for (const row_rule rule : {row_rule::by_key, row_rule::every_line, row_rule::whole}) {
            for (size_t place : {0u, 1u, 3u, 4u}) {
                if (place == 4 && !l.indented) continue;
                std::vector<std::string> cells(std::begin(marks), std::end(marks));
                if (!l.marks_only) cells.insert(cells.end(), std::begin(spaced), std::end(spaced));
                if (place > 0 && !l.marks_only)
                    cells.insert(cells.end(), std::begin(blanks_only), std::end(blanks_only));
                for (const std::string& cell : cells) {
                    SCOPED_TRACE("delimiter \"" + l.d + "\"" + (l.indented ? " indented" : "") +
                                 ", rule " + std::to_string(int(rule)) + ", place " +
                                 std::to_string(place) + ", cell \"" + cell + "\"");
                    // The indent cell's twin is the file as written; a
                    // cell after the first holds the same characters in
                    // its twin, a comma field of nothing the reader keeps.
                    const section_rows twin =
                        read(place == 4   ? file(comma, 0, "1000.5")
                             : place == 0 ? file(comma, place, "")
                                          : file(comma, place, cell),
                             ',', rule);
                    const section_rows tab = read(file(l, place, cell), ' ', rule);
                    EXPECT_EQ(std::vector<int32_t>(tab.lines.begin(), tab.lines.end()),
                              std::vector<int32_t>(twin.lines.begin(), twin.lines.end()));
                    for (size_t c = 0; c < 4; ++c) {
                        EXPECT_EQ(std::vector<float>(tab.numbers[c].begin(), tab.numbers[c].end()),
                                  std::vector<float>(twin.numbers[c].begin(), twin.numbers[c].end()))
                            << "column " << c;
                        EXPECT_EQ(tab.column_faults[c].kind, twin.column_faults[c].kind);
                        EXPECT_EQ(tab.column_faults[c].line, twin.column_faults[c].line);
                    }
                    EXPECT_EQ(tab.fault.kind, twin.fault.kind);
                    EXPECT_EQ(tab.fault.field, twin.fault.field);
                    EXPECT_EQ(tab.keyless, twin.keyless);
                    EXPECT_EQ(tab.first_keyless, twin.first_keyless);
                    if (place == 4) {
                        EXPECT_EQ(twin.lines.size(), 3u);
                        continue;
                    }
                    // What the twin reads: a whole section refused at the
                    // row; a log by its depth without the row, counted,
                    // where the depth is missing; else the row's null where
                    // the cell stands.
                    const bool refused = rule == row_rule::whole;
                    const bool keyless = place == 0 && rule == row_rule::by_key;
                    EXPECT_EQ(twin.fault.kind,
                              refused ? row_fault_kind::missing_field : row_fault_kind::none);
                    EXPECT_EQ(twin.keyless, keyless ? 1 : 0);
                    EXPECT_EQ(twin.lines.size(), refused ? 1u : keyless ? 2u : 3u);
                    if (!refused && !keyless) {
                        EXPECT_EQ(twin.numbers[place][1], -999.25f);
                    }
                }
            }
        }
    }
}

// A TAB or comma line is parted by its TABs or commas alone: blanks, spaces
// and marks inside a cell belong to it, trimmed at its ends, for numbers and
// names alike, on an indented line too; a blank-delimited line is parted at
// its blanks. A space above ASCII between two words of a name stays in it,
// in every kind of line, and a number it touches is none.
TEST(SectionRows, ACellIsWhatItsLinesDelimiterParts) {
    struct {
        std::string cell;
        const char* number; // what the depth cell reads, nullptr: no number
        const char* name;   // what the name cell reads by TABs and commas
        const char* word;   // ... and by blanks (its first word)
    } cases[] = {
        {"1010.0", "1010.0", "Shale", "Shale"},
        {"1010.0 \u200B", "1010.0", "Lower Shale", "Lower"},
        {"\u200B 1010.0", "1010.0", "Lower \u200E Shale", "Lower"},
        {" 1010.0 \x01 ", "1010.0", "Lower  Shale", "Lower"},
        {"1010.0 \u200E", "1010.0", "Colorado Shale \uFEFF", "Colorado"},
        {"1010.0\u200B", nullptr, "Lower\u00A0Shale", "Lower\u00A0Shale"},
        {"10\u00A010.0", nullptr, "Lower\u3000Shale", "Lower\u3000Shale"},
        {"1010.0\f", "1010.0", "Lower\u2007Shale", "Lower\u2007Shale"},
        {"10\f10.0", nullptr, "Lower\fShale", "Lower\fShale"},
        {"10\v10.0", nullptr, "Lower\vShale", "Lower\vShale"},
        {"10\xC2\x85" "10.0", nullptr, "Lower\u202FShale", "Lower\u202FShale"},
    };
    const std::pair<std::string, char> layouts[] = {
        {"\t", ' '}, {",", ','}, {"\t\t", ' '}, {"  ", ' '}};
    for (const auto& c : cases) {
        for (const auto& [d, by] : layouts) {
            const bool indented = d == "\t\t";
            const std::string sep = indented ? "\t" : d;
            const std::string lead = indented ? "\t" : "";
            SCOPED_TRACE("cell \"" + c.cell + "\", name \"" + c.name + "\", delimiter \"" + d + "\"");
            auto rows = [&](bool name) {
                loaded_text text(lead + "1000.5" + sep + "Sand\r\n" + lead +
                                 (name ? "1010.0" + sep + c.name : c.cell + sep + "Shale") +
                                 "\r\n" + lead + "1020.5" + sep + "Rock\r\n");
                section_request request = every_column(0, 2, by, row_rule::whole, 1);
                request.columns.push_back({1, true, -999.25f});
                return read_section_rows(text.store, request);
            };
            const section_rows numbers = rows(false);
            // By blanks, a cell with a blank in it is two fields.
            if (c.number && (d != "  " || c.cell.find(' ') == std::string::npos)) {
                ASSERT_EQ(numbers.fault.kind, row_fault_kind::none);
                EXPECT_EQ(numbers.numbers[0][1], written_value(c.number));
                EXPECT_EQ(numbers.labels[1][1], "Shale");
            } else {
                EXPECT_NE(numbers.fault.kind, row_fault_kind::none);
                EXPECT_EQ(numbers.fault.line, 2);
            }
            const section_rows names = rows(true);
            ASSERT_EQ(names.fault.kind, row_fault_kind::none);
            ASSERT_EQ(names.labels[1].size(), 3u);
            std::string want = d == "  " ? c.word : c.name;
            // Marks are dropped; blanks at a cell's ends are no part of it.
            for (const std::string mark : {"\u200B", "\u200E", "\uFEFF", "\x01"})
                for (size_t at; (at = want.find(mark)) != std::string::npos;)
                    want.erase(at, mark.size());
            auto trimmed = [](std::string text) {
                text.erase(text.find_last_not_of(' ') + 1);
                return text.erase(0, text.find_first_not_of(' '));
            };
            EXPECT_EQ(trimmed(names.labels[1][1]), trimmed(want));
        }
    }
}

// An indent counts as many TABs as the rows around it share: where a row's
// lead closes cells of characters the reader drops, the TABs the other rows
// lead with are its indent, and those after them close its cells, empty;
// a file whose rows lead with no TAB keeps every such cell. What the rows
// share is the longer run of lines of one depth beside the row (of two as
// long, the shallower), not a header, an end line or a single row of
// another depth next to it.
TEST(SectionRows, AnIndentIsAsDeepAsTheLinesAroundIt) {
    struct {
        std::string text;
        std::vector<float> column0; // by line, the nulls of empty cells kept
    } cases[] = {
        {"\t\t1\t2\r\n\u200B\t\t3\t4\r\n\t\t5\t6\r\n", {1, 3, 5}},
        {"\t\t1\t2\r\n\t\u200B\t3\t4\r\n\t\t5\t6\r\n", {1, 3, 5}},
        {"\t1\t2\r\n\t\u200B\t3\t4\r\n\t5\t6\r\n", {1, -999.25f, 5}},
        {"1\t2\r\n\u200B\t3\t4\r\n5\t6\r\n", {1, -999.25f, 5}},
        {"1\t2\r\n\u200B\t3\t4\r\n\t5\t6\r\n", {1, -999.25f, 5}},
        {"1\t2\r\n7\t8\r\n\u200B\t3\t4\r\n\t5\t6\r\n", {1, 7, -999.25f, 5}},
        {"\t\t~A\r\n\t\t~B\r\n\t\u200B\t3\t4\r\n\t5\t6\r\n\t7\t8\r\n\t\t~E\r\n",
         {-999.25f, 5, 7}},
        {"\t1\t2\r\n\t5\t6\r\n\t\u200B\t3\t4\r\n\t\t~E\r\n", {1, 5, -999.25f}},
        {"\t\t1\t2\r\n\t\t5\t6\r\n\t\u200B\t3\t4\r\n\t~E\r\n", {1, 5, 3}},
        // A row deeper than the longer runs either side of it keeps its
        // further TABs as cells, where its TABs part its cells.
        {"1\t2\r\n3\t4\r\n\t5\t6\r\n7\t8\r\n9\t0\r\n", {1, 3, -999.25f, 7, 9}},
        {"\t1\t2\r\n\t3\t4\r\n\t\t\t5\t6\r\n\t7\t8\r\n\t9\t0\r\n", {1, 3, -999.25f, 7, 9}},
        {"1 2\r\n3 4\r\n\t5 6\r\n7 8\r\n9 0\r\n", {1, 3, 5, 7, 9}},
        {"1\t2\r\n\t5\t6\r\n\t7\t8\r\n9\t0\r\n", {1, 5, 7, 9}},
        // ... or than the rows of one depth around it, together.
        {"1\t2\r\n\t5\t6\r\n7\t8\r\n", {1, -999.25f, 7}},
        {"\t\t~A\r\n\t\t~B\r\n\t1\t2\r\n\t3\t4\r\n\t\t5\t6\r\n\t7\t8\r\n\t\t~E\r\n",
         {1, 3, -999.25f, 7}},
        {"~A\r\n~B\r\n1\t2\r\n3\t4\r\n\t5\t6\r\n7\t8\r\n\t~E\r\n", {1, 3, -999.25f, 7}},
        {"~A\r\n\u200B\t3\t4\r\n\t5\t6\r\n", {-999.25f, 5}},
        {"~A\r\n\u200B\t3\t4\r\n\t5\t6\r\n\t7\t8\r\n", {3, 5, 7}},
        {"1 2\r\n\u200B 3 4\r\n5 6\r\n", {1, -999.25f, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        loaded_text text(c.text);
        // The section: the lines that hold no identifier.
        int32_t first = dt_unset, last = dt_unset;
        for (uint32_t l = 0; l < text.store.line_count(); ++l) {
            if (text.store.line(l).starts_with("~")) continue;
            if (first == dt_unset) first = int32_t(l);
            last = int32_t(l);
        }
        const section_rows rows = read_section_rows(
            text.store, every_column(first, last, ' ', row_rule::every_line, 2));
        EXPECT_EQ(rows.fault.kind, row_fault_kind::none);
        EXPECT_EQ(std::vector<float>(rows.numbers[0].begin(), rows.numbers[0].end()), c.column0);
    }
}

// A small generator of our own, so that the log is the same everywhere.
class sequence {
  public:
    uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state_ >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }

  private:
    uint64_t state_ = 42;
};

// One curve field in one of the ways files write numbers.
std::string curve_field(sequence& s) {
    char text[64];
    const double v = (double(s.next()) / 2147483648.0 - 1.0) * 1000.0;
    switch (s.below(12)) {
    case 0: std::snprintf(text, sizeof text, "%.0f", v); break;
    case 1: std::snprintf(text, sizeof text, "%.7g", v * 1e5); break;
    case 2: std::snprintf(text, sizeof text, "%.17g", v); break;
    case 3: std::snprintf(text, sizeof text, "%+.3f", v); break;
    case 4: std::snprintf(text, sizeof text, "%.2e", v); break;
    case 5: std::snprintf(text, sizeof text, ".%04u", s.below(10000)); break;
    case 6: std::snprintf(text, sizeof text, "-.%u", s.below(100)); break;
    case 7: std::snprintf(text, sizeof text, "%u.", s.below(1000)); break;
    case 8: std::snprintf(text, sizeof text, "%s", "-999.25"); break;
    case 9: std::snprintf(text, sizeof text, "%09.3f", v); break;
    default: std::snprintf(text, sizeof text, "%.4f", v); break;
    }
    return text;
}

// A log of 20,000 rows and 8 columns in varied spacing and line ends, a
// few rows short of fields, a blank row, one field that is no number and
// one too large for a float; then a comma-separated section with empty
// fields.
std::string generated_log() {
    sequence s;
    std::string bytes = "~A  DEPTH GR RHOB NPHI DT CALI SP RT\r\n";
    for (int i = 0; i < 20000; ++i) {
        char depth[32];
        std::snprintf(depth, sizeof depth, "%11.4f", 1000.0 + i * 0.1524);
        std::string row = depth;
        const int fields = i % 997 == 5 ? 5 : 7;
        for (int c = 0; c < fields; ++c) {
            row += s.below(9) == 0 ? "\t" : std::string(1 + s.below(3), ' ');
            if (i == 12345 && c == 3)
                row += "abc";
            else if (i == 17000 && c == 5)
                row += "1e39";
            else
                row += curve_field(s);
        }
        if (i == 777) row.clear();
        bytes += row + (s.below(4) == 0 ? "\n" : "\r\n");
    }
    bytes += "~B\n";
    for (int i = 0; i < 500; ++i) {
        std::string row;
        for (int c = 0; c < 4; ++c) {
            if (c > 0) row += ',';
            if (s.below(7) != 0) row += curve_field(s);
        }
        bytes += row + "\n";
    }
    return bytes;
}

// FNV-1a over everything read.
class digest {
  public:
    void add(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            value_ = (value_ ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
    template <class T, class A>
    void add_all(const std::vector<T, A>& values) {
        add(values.size());
        add(values.data(), values.size() * sizeof(T));
    }
    void add_rows(const section_rows& rows) {
        add_all(rows.lines);
        for (size_t c = 0; c < rows.numbers.size(); ++c) {
            add_all(rows.numbers[c]);
            add(int(rows.column_faults[c].kind));
            add(rows.column_faults[c].line);
            add(rows.column_faults[c].field);
        }
        add(int(rows.fault.kind));
    }
    uint64_t value() const { return value_; }

  private:
    uint64_t value_ = 14695981039346656037ull;
};

TEST(SectionRows, AGeneratedLogReadsAsItAlwaysHas) {
    loaded_text text(generated_log());
    const text_store& store = text.store;
    ASSERT_EQ(store.line_count(), 20502u);

    digest lines;
    for (uint32_t i = 0; i < store.line_count(); ++i) {
        const std::string_view line = store.line(i);
        lines.add(line.data(), line.size() + 1);
    }
    EXPECT_EQ(lines.value(), 2719307256382537004u) << "the stored lines";

    digest log;
    section_rows rows =
        read_section_rows(store, every_column(1, 20000, ' ', row_rule::by_key, 8));
    log.add_rows(rows);
    EXPECT_EQ(log.value(), 1973497684800157942u) << "the log section";
    EXPECT_EQ(rows.column_faults[4].line, 12347);
    EXPECT_EQ(rows.column_faults[6].line, 17002);

    digest curves;
    for (size_t c = 1; c < rows.numbers.size(); ++c)
        for (double step : {0.1524, 0.1, 0.5})
            for (bool fill : {false, true}) {
                resampled_curve r = resample_curve(
                    rows.numbers[0].data(), long(rows.numbers[0].size()), rows.numbers[c].data(),
                    long(rows.numbers[c].size()), step, -999.25f, fill);
                curves.add_all(r.samples);
                curves.add(r.first);
                curves.add(r.start_depth);
                curves.add(r.end_depth);
            }
    EXPECT_EQ(curves.value(), 5474696362986878907u) << "the resampled curves";

    digest commas;
    commas.add_rows(
        read_section_rows(store, every_column(20002, 20501, ',', row_rule::every_line, 4)));
    long count = 0;
    int nan = 0;
    std::vector<float> column = store.return_value_col(count, dt_column(20002, 2, 20501), ',', nan);
    commas.add_all(column);
    commas.add(count);
    commas.add(nan);
    EXPECT_EQ(commas.value(), 10256281352270566946u) << "the comma-separated section";
}

} // namespace

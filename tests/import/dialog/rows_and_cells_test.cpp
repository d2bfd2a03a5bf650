// Small log files through the dialog as a user drives it, each value of the
// stored well judged against the text: a null keeps only its own row,
// wherever it stands and whichever way the depths run; a TAB cell of blanks,
// or a mark alone between blanks, is an empty cell as its comma twin's is,
// and a mark in a TAB indent is part of the indent; stray separators add no
// column.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/pages/dt_logs.h"
#include "import/reformat/log_building.h"
#include "store/base/settings.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

constexpr float G = curve_null_sample;

class RowsAndCells : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        ASSERT_TRUE(write_curve_types());
        // Every new row of the cross-reference is imported.
        ASSERT_EQ(write_sys_ini_key("REFORMAT", "IMPORT_GENERAL", "1", nullptr), 1);
    }

    // The section from "~A" to "~END", depths in field 1, into a well that
    // holds only its info record; the last box's text. The curves stored
    // come back by label.
    std::string import(const std::string& text, std::map<std::string, curve_samples>& curves,
                       const std::string& resample = "") {
        std::string path = write_file("case.txt", text);
        std::string well = work_area.file("case" + std::to_string(++runs_) + ".wel");
        well_info info{};
        std::snprintf(info.identifier, sizeof info.identifier, "%s", "ROWS-1");
        info.units = 1;
        r3_handle h = well_create(well.c_str(), &info);
        EXPECT_GT(h, 0);
        well_close(h);
        std::string box;
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            d.click(IDC_UPDATE_WELL);
            std::snprintf(dlg.well_path, sizeof dlg.well_path, "%s", well.c_str());
            std::snprintf(dlg.well_identifier, sizeof dlg.well_identifier, "%s", "ROWS-1");
            auto& logs = dynamic_cast<DTlogs&>(dlg.page(TAB_LOGS));
            dialog_driver p = ident_section(dlg, TAB_LOGS, "~A", "~END");
            p.select(LOGS_DEPTH_COLUMN, 0);
            p.focus(LOGS_DEPTH_COLUMN);
            if (!resample.empty()) p.type(LOGS_RESAMPLE, resample);
            t::on_next_dialog([](dialog_driver& x) { x.accept(); });
            p.click(LOGS_XREF);
            t::run_until([&] { return !logs.xref().is_open(); });
            if (!p.checked(LOGS_IMPORT)) p.click(LOGS_IMPORT);
            d.click(plat::idc_ok);
            if (!t::boxes().empty()) box = t::boxes().back().text;
        });
        curves.clear();
        for (well_log& log : well_curves(well))
            curves[log.desc.name] = std::move(log.samples);
        return box;
    }

    int runs_ = 0;
};

const char* const updated = "The well :\nROWS-1 \nhas been updated with ASCII Data.";

// Six rows 0.5 apart; curve k (Column k+2) holds 60 + row with its nulls at
// the rows of places[k]: first, second, middle, before the last, last, and
// the two before the last. Written down-hole or up-hole, with LAS nulls or
// empty comma cells, resampled to the step or not: every curve runs from its
// first value to its last, each null a gap at its own depth and no other.
TEST_F(RowsAndCells, ANullTakesOnlyItsOwnRow) {
    const std::vector<std::vector<int>> places{{0}, {1}, {2}, {4}, {5}, {3, 4}};
    constexpr int rows = 6;
    auto is_null = [&](size_t k, int r) {
        return std::find(places[k].begin(), places[k].end(), r) != places[k].end();
    };
    for (const bool las : {true, false}) {
        for (const bool up_hole : {false, true}) {
            for (const char* resample : {"", "0.5"}) {
                SCOPED_TRACE(std::string(las ? "LAS" : "CSV") + (up_hole ? ", up-hole" : "") +
                             ", resample \"" + resample + "\"");
                std::vector<std::string> lines;
                for (int r = 0; r < rows; ++r) {
                    std::string line = std::to_string(1000.0 + r * 0.5).substr(0, 6);
                    for (size_t k = 0; k < places.size(); ++k) {
                        line += las ? "  " : ",";
                        if (!is_null(k, r)) line += std::to_string(60 + r);
                        else if (las) line += "-999.25";
                    }
                    lines.push_back(line + "\r\n");
                }
                if (up_hole) std::reverse(lines.begin(), lines.end());
                std::string text = "~A DEPTH\r\n";
                for (const std::string& line : lines)
                    text += line;
                std::map<std::string, curve_samples> curves;
                ASSERT_EQ(import(text + "~END\r\n", curves, resample), updated);
                ASSERT_EQ(curves.size(), places.size());
                for (size_t k = 0; k < places.size(); ++k) {
                    curve_samples want;
                    const int first = is_null(k, 0) ? 1 : 0;
                    const int last = is_null(k, rows - 1) ? rows - 2 : rows - 1;
                    for (int r = first; r <= last; ++r)
                        want.push_back(is_null(k, r) ? G : float(60 + r));
                    EXPECT_EQ(curves["Column " + std::to_string(k + 2)], want) << "curve " << k;
                }
            }
        }
    }
}

// A TAB cell holding only white space (a blank, two blanks, a no-break,
// figure, thin, narrow no-break or ideographic space) or characters the
// reader drops (a zero-width space, a byte-order mark, a soft hyphen, a
// direction mark, control bytes, a byte that is no character) stores what
// its comma twin stores: GR a gap on that row, SP and RT their own values.
TEST_F(RowsAndCells, TabCellsOfBlanksStoreAsTheirCommaTwins) {
    auto text = [](const std::string& d, const std::string& cell) {
        return "~A DEPTH GR SP RT\r\n1000.0" + d + "40.1" + d + "-48.2" + d + "15.1\r\n1000.5" + d +
               cell + d + "-49.7" + d + "15.8\r\n1001.0" + d + "42.3" + d + "-50.2" + d +
               "16.4\r\n~END\r\n";
    };
    std::map<std::string, curve_samples> twin;
    ASSERT_EQ(import(text(",", ""), twin), updated);
    EXPECT_EQ(twin["Column 2"], (curve_samples{40.1f, G, 42.3f}));
    EXPECT_EQ(twin["Column 3"], (curve_samples{-48.2f, -49.7f, -50.2f}));
    for (const std::string cell :
         {" ", "  ", "\xC2\xA0", "\xA0", "\u2007", "\u2009", "\u202F", "\u3000", " \u3000 ",
          // characters the reader drops that are no spaces
          "\u200B", "\uFEFF", "\xC2\xAD", "\u200F", "\x01", "\x7F", "\x81", " \u200B "}) {
        SCOPED_TRACE("cell \"" + cell + "\"");
        std::map<std::string, curve_samples> curves;
        EXPECT_EQ(import(text("\t", cell), curves), updated);
        EXPECT_EQ(curves, twin);
    }
}

// Through the dialog as well: in a blank-separated log a mark alone between
// blanks (a zero-width space, a word joiner, a byte that is no character,
// a variation selector) is GR's empty cell, as its comma twin's; in a log
// indented by a TAB on every line, a row whose indent holds such a mark
// reads as written, and GR's cell of one is empty.
TEST_F(RowsAndCells, MarksAloneAndIndentsStoreAsTheirCommaTwins) {
    auto text = [](const std::string& d, const std::string& indent, const std::string& lead,
                   const std::string& cell) {
        return "~A DEPTH GR SP RT\r\n" + indent + "1000.0" + d + "40.1" + d + "-48.2" + d +
               "15.1\r\n" + lead + indent + "1000.5" + d + cell + d + "-49.7" + d + "15.8\r\n" +
               indent + "1001.0" + d + "42.3" + d + "-50.2" + d + "16.4\r\n~END\r\n";
    };
    std::map<std::string, curve_samples> twin, written;
    ASSERT_EQ(import(text(",", "", "", ""), twin), updated);
    ASSERT_EQ(import(text(",", "", "", "40.5"), written), updated);
    EXPECT_EQ(twin["Column 2"], (curve_samples{40.1f, G, 42.3f}));
    for (const std::string mark : {"\u200B", "\u2060", "\x81", "\uFE0F", "\u200B\u200C"}) {
        SCOPED_TRACE("mark \"" + mark + "\"");
        std::map<std::string, curve_samples> blank, wide, indented, lead;
        EXPECT_EQ(import(text(" ", "", "", mark), blank), updated);
        EXPECT_EQ(blank, twin);
        EXPECT_EQ(import(text("   ", "", "", mark), wide), updated);
        EXPECT_EQ(wide, twin);
        EXPECT_EQ(import(text("\t", "\t", "", mark), indented), updated);
        EXPECT_EQ(indented, twin);
        // The indent of the middle row holds the mark: "<mark><TAB>1000.5".
        EXPECT_EQ(import(text("\t", "\t", mark, "40.5"), lead), updated);
        EXPECT_EQ(lead, written);
    }
}

// A depth cell that holds only a thin space or a zero-width space, first
// on its TAB-separated line, leaves its row without a depth as its comma
// twin's empty depth does: the row is passed over, and the result says so.
TEST_F(RowsAndCells, ARowWithoutItsDepthIsPassedOverAsItsCommaTwin) {
    auto text = [](const std::string& d, const std::string& depth) {
        return "~A DEPTH GR SP\r\n1000.0" + d + "40.1" + d + "-48.2\r\n" + depth + d + "41.2" + d +
               "-49.7\r\n1001.0" + d + "42.3" + d + "-50.2\r\n~END\r\n";
    };
    const std::string said = std::string(updated) +
                             "\n\n[LOGS] Line 3 holds no depth: its depth cell is empty, or holds "
                             "only spaces or characters the preview does not show; the line is "
                             "passed over\n";
    std::map<std::string, curve_samples> twin;
    ASSERT_EQ(import(text(",", ""), twin), said);
    EXPECT_EQ(twin["Column 2"], (curve_samples{40.1f, 42.3f})) << "1000 and 1001, a step apart";
    for (const std::string cell : {"\u2009", "\u200B", " \xA0 "}) {
        SCOPED_TRACE("depth cell \"" + cell + "\"");
        std::map<std::string, curve_samples> curves;
        EXPECT_EQ(import(text("\t", cell), curves), said);
        EXPECT_EQ(curves, twin);
    }
}

// Separators that fill no column (trailing commas on some rows, stray TABs
// at the end of one row, ",,," at the end of one row) add none: the three
// curves of each file are stored.
TEST_F(RowsAndCells, StraySeparatorsAddNoColumn) {
    const std::string rows[] = {"1000.0|40|2.1|7", "1000.5|41|2.2|8", "1001.0|42|2.3|9"};
    auto text = [&](const std::string& d, int stray_row, const std::string& stray) {
        std::string t = "~A DEPTH\r\n";
        for (int r = 0; r < 3; ++r) {
            std::string line = rows[r];
            std::replace(line.begin(), line.end(), '|', d[0]);
            t += line + (r == stray_row ? stray : "") + "\r\n";
        }
        return t + "~END\r\n";
    };
    const std::string files[] = {text(",", 1, ","), text("\t", 2, "\t\t"), text(",", 0, ",,,")};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::map<std::string, curve_samples> curves;
        EXPECT_EQ(import(file, curves), updated);
        EXPECT_EQ(curves["Column 2"], (curve_samples{40, 41, 42}));
        EXPECT_EQ(curves["Column 3"], (curve_samples{2.1f, 2.2f, 2.3f}));
        EXPECT_EQ(curves["Column 4"], (curve_samples{7, 8, 9}));
        EXPECT_EQ(curves.size(), 3u);
    }
}

} // namespace

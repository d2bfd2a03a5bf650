// Small LAS files through the dialog as a user drives it: the log section
// from "~A" to "~TOPS" with its depths in the first column, every other
// column cross-referenced as a curve of its own, Reformat into a well made
// for the case, and the well read back. Array logs of hundreds of curves
// arrive whole; every dash and sign form a file may write is refused where
// ASCII '-' is, or read as the number it writes; a form feed is a blank; a
// top's name keeps its dash.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/pages/dt_logs.h"
#include "store/base/settings.h"
#include "store/well/well_records.h"

#include <string>
#include <string_view>
#include <vector>

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

enum : int { IMPORT_TOPS = 1158, TOPS_NAME = 1156 };

constexpr int rows = 4;

// The value of curve column c (from 1) on data row r (from 0): exact in a
// float.
float value_at(int r, int c) {
    return float(r * 10 + c) + 0.25f;
}

// A LAS file of `columns` columns (the depth first) and `rows` data rows,
// the data starting on line 4 as the user counts lines; `cells` replaces
// the text of data row 1 after its depth, and `lead` comes before row 2.
std::string las_text(int columns, const std::string& cells = "", const std::string& lead = "") {
    std::string text = "~Version\r\nVERS. 2.0\r\n~A DEPTH\r\n";
    for (int r = 0; r < rows; ++r) {
        if (r == 2) text += lead;
        text += std::to_string(1000.0 + r * 0.5);
        if (r == 1 && !cells.empty()) {
            text += "  " + cells + "\r\n";
            continue;
        }
        for (int c = 1; c < columns; ++c) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "  %.2f", double(value_at(r, c)));
            text += cell;
        }
        text += "\r\n";
    }
    return text + "~TOPS\r\n1000.5,Mannville\xE2\x80\x93Upper\r\n~END\r\n";
}

class LasImport : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        ASSERT_TRUE(write_curve_types());
        // Every new row of the cross-reference is imported.
        ASSERT_EQ(write_sys_ini_key("REFORMAT", "IMPORT_GENERAL", "1", nullptr), 1);
    }

    // A well holding only its info record.
    std::string make_well(const std::string& name) {
        std::string path = work_area.file(name);
        well_info info{};
        std::snprintf(info.identifier, sizeof info.identifier, "%s", "LAS-1");
        info.units = 1;
        r3_handle h = well_create(path.c_str(), &info);
        EXPECT_GT(h, 0);
        well_close(h);
        return path;
    }

    // The text through the dialog into a new well, with the tops too when
    // asked; the last box's text. The well's path comes back in `well`.
    std::string import(const std::string& text, std::string& well, bool tops = false) {
        std::string path = write_file("case.las", text);
        well = make_well("case" + std::to_string(++runs_) + ".wel");
        std::string box;
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            d.click(IDC_UPDATE_WELL);
            std::snprintf(dlg.well_path, sizeof dlg.well_path, "%s", well.c_str());
            std::snprintf(dlg.well_identifier, sizeof dlg.well_identifier, "%s", "LAS-1");
            auto& logs = dynamic_cast<DTlogs&>(dlg.page(TAB_LOGS));
            dialog_driver p = ident_section(dlg, TAB_LOGS, "~A", "~TOPS");
            p.select(LOGS_DEPTH_COLUMN, 0);
            p.focus(LOGS_DEPTH_COLUMN);
            t::on_next_dialog([](dialog_driver& x) { x.accept(); });
            p.click(LOGS_XREF);
            t::run_until([&] { return !logs.xref().is_open(); });
            if (!p.checked(LOGS_IMPORT)) p.click(LOGS_IMPORT);
            if (tops) {
                dialog_driver tp = ident_section(dlg, TAB_TOPS, "~TOPS", "~END");
                tp.select(TOPS_NAME, 1);
                tp.focus(TOPS_NAME);
                tick(dlg, TAB_TOPS, IMPORT_TOPS);
            }
            d.click(plat::idc_ok);
            if (!t::boxes().empty()) box = t::boxes().back().text;
        });
        return box;
    }

    int runs_ = 0;
};

const char* const updated = "The well :\nLAS-1 \nhas been updated with ASCII Data.";

// Every curve column of the file is a curve of the well, under its column's
// label, holding the column's values.
void expect_every_column(const std::string& well, int columns) {
    const std::vector<well_log> logs = well_curves(well);
    ASSERT_EQ(logs.size(), size_t(columns - 1));
    std::vector<bool> seen(size_t(columns), false);
    for (const well_log& log : logs) {
        int c = 0;
        ASSERT_EQ(std::sscanf(log.desc.name, "Column %d", &c), 1) << log.desc.name;
        ASSERT_TRUE(c >= 2 && c <= columns && !seen[size_t(c - 1)]) << log.desc.name;
        seen[size_t(c - 1)] = true;
        ASSERT_EQ(log.samples.size(), size_t(rows)) << log.desc.name;
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ(log.samples[size_t(r)], value_at(r, c - 1)) << log.desc.name << " row " << r;
    }
}

TEST_F(LasImport, ArrayLogsOfHundredsOfCurvesArriveWhole) {
    for (int columns : {302, 350, 1000}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        std::string well;
        EXPECT_EQ(import(las_text(columns), well), updated);
        expect_every_column(well, columns);
    }
}

// Data row 1 is line 5 as the user counts lines; its cells after the depth
// are written in each form, and each form does what ASCII writes do.
TEST_F(LasImport, DashesAndSignsDoWhatTheirAsciiFormsDo) {
    const std::string en = "\xE2\x80\x93", minus = "\xE2\x88\x92", cp1252 = "\x96";
    struct {
        const char* name;
        std::string cells;      // in the form tested
        std::string ascii;      // the same cells written in ASCII
    } cases[] = {
        {"a lone en dash", "79.91  " + en + "  -43.15", "79.91  -  -43.15"},
        {"a lone minus sign", "79.91  " + minus + "  -43.15", "79.91  -  -43.15"},
        {"a lone Windows-1252 dash", "79.91  " + cp1252 + "  -43.15", "79.91  -  -43.15"},
        {"an en dash, a blank, a number", "79.91  " + en + " 40.0  2", "79.91  - 40.0  2"},
        {"a minus sign, a blank, a number", "79.91  " + minus + " 40.0  2", "79.91  - 40.0  2"},
        {"a Windows-1252 dash, a blank, a number", "79.91  " + cp1252 + " 40.0  2",
         "79.91  - 40.0  2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string well, ascii_well;
        const std::string box = import(las_text(4, c.cells), well);
        EXPECT_NE(box.find("@ line #5, column 3"), std::string::npos) << box;
        EXPECT_EQ(box, import(las_text(4, c.ascii), ascii_well));
        EXPECT_TRUE(well_curves(well).empty()) << "nothing written";
    }
    // A dash right before a number is its sign.
    for (const std::string& dash : {en, minus, cp1252}) {
        std::string well;
        EXPECT_EQ(import(las_text(4, dash + "40.5  " + dash + ".5  7"), well), updated);
        const std::vector<well_log> logs = well_curves(well);
        ASSERT_EQ(logs.size(), 3u);
        for (const well_log& log : logs) {
            const float want = std::string(log.desc.name) == "Column 2"   ? -40.5f
                               : std::string(log.desc.name) == "Column 3" ? -0.5f
                                                                          : 7.0f;
            EXPECT_EQ(log.samples[1], want) << log.desc.name;
        }
    }
}

TEST_F(LasImport, AFormFeedStartingALineIsABlank) {
    std::string well;
    EXPECT_EQ(import(las_text(4, "", "\f"), well), updated);
    expect_every_column(well, 4);
}

// A comma that stands where no decimal point would is named for what it is.
TEST_F(LasImport, CommasInNumbersAreNamedForWhatTheyAre) {
    struct {
        const char* cells;
        const char* note;
    } cases[] = {
        {"79,91  2  3", "Line 5 holds \"79,91\": numbers written with a decimal comma"},
        {"100,1.5  2  3", "Line 5 holds \"100,1.5\": its comma stands between two fields"},
        {"1,500.0  2  3", "Line 5 holds \"1,500.0\": its comma is a thousands separator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        std::string well;
        const std::string box = import(las_text(4, c.cells), well);
        EXPECT_NE(box.find(c.note), std::string::npos) << box;
        if (std::string_view(c.note).find("decimal comma") == std::string_view::npos) {
            EXPECT_EQ(box.find("decimal comma"), std::string::npos) << box;
        }
    }
}

TEST_F(LasImport, ATopsNameKeepsItsDash) {
    std::string well;
    EXPECT_EQ(import(las_text(4), well, true), updated);
    r3_handle h = WELL_OPEN(well.c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    auto tops = well_gettops(h, WELL_DATA_SET);
    well_close(h);
    ASSERT_TRUE(tops);
    ASSERT_EQ(tops->tops.size(), 1u);
    EXPECT_STREQ(tops->tops[0].name, "Mannville-Upper");
}

} // namespace

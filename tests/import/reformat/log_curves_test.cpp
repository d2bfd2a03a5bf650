// The log curves of a Reformat: columns of blank- and comma-separated files
// turned into curves (depth column or start and interval, either depth
// order, nulls, resampling), their descriptors, the problems reported, and
// the labels settled with and without the user, also against a well that
// already has curves.
#include "import/reformat/curve_labels.h"
#include "import/reformat/log_building.h"
#include "import/reformat/log_curves.h"
#include "import/reformat/reformat_steps.h"
#include "platform/ui/help.h"
#include "platform/ui/scroll_bar.h"
#include "resources/resources.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/well/well_file.h"
#include "tests/import/dialog/dialog_fixture.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
using namespace fwtest;
namespace t = plat::testing;
using t::dialog_driver;

// Stands in the expected tables for a depth at which a curve has no value. Only gaps between kept
// samples show it; nulls before the first or after the last kept sample are cut off with their
// depths.
constexpr float G = curve_null_sample;

crvtype_entry curve_type(const char* name, int code) {
    crvtype_entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.code = code;
    e.flags_a = 0x4;
    e.flags_b = 0x1;
    std::snprintf(e.metric_units, sizeof e.metric_units, "m-units");
    std::snprintf(e.english_units, sizeof e.english_units, "e-units");
    // The two sets differ from each other in five of their six places, so a descriptor that took
    // the wrong unit system shows up at once. The leading 9 is the same in both and is expected in
    // no descriptor: the metric set must come out as 200, 10, 150, 20, 1.5.
    const double metric[6] = {9, 200, 10, 150, 20, 1.5}, english[6] = {9, 300, 30, 250, 40, 2.5};
    std::memcpy(e.metric_values, metric, sizeof metric);
    std::memcpy(e.english_values, english, sizeof english);
    // These two come back as display[9] of the finished curve: 3 for a metric curve, 4 for an
    // imperial one. They must stay different for the descriptor test to tell them apart.
    e.attribute1 = 3;
    e.attribute2 = 4;
    return e;
}

// The type's name and the row's label are kept apart on purpose: a value that cannot be read is
// reported under "GAMMA RAY", while reports on null columns quote the label "GR".
const crvtype_entry GR = curve_type("GAMMA RAY", 5510);
const crvtype_entry RHOB = curve_type("DENSITY", 5520);
const crvtype_entry GENERAL = curve_type("GENERAL", GENERAL_CURVE_TYPE);

xref_entry row(int column, const char* label, const crvtype_entry& type, int units = 0,
               int skip = 0) {
    // The column counts from 0, but reports and dialogs show it counted from 1, so column 1
    // appears as "Column #2". A row with skip set is passed to the run like the others and yields
    // no curve.
    xref_entry r{};
    r.column = column;
    r.curve_type = type;
    std::snprintf(r.label, sizeof r.label, "%s", label);
    r.units = units;
    r.skip = skip;
    return r;
}

class LogCurves : public ::testing::Test {
  protected:
    // The run may open dialogs, which need the UI started and the resources installed first. The
    // error code outlives a single test, so it is cleared here and again in TearDown; otherwise a
    // check that it is 0 could fail on an earlier test's error.
    void SetUp() override {
        t::start_ui();
        fenwold_resources_install();
        err_clear();
    }
    void TearDown() override {
        // Both directions are checked here for each test of the fixture: a dialog that was
        // prepared for but never came, and one that came unprepared. A test that expects no dialog
        // therefore needs no check of its own.
        EXPECT_EQ(t::pending_dialog_actions(), 0u) << "a queued dialog never opened";
        EXPECT_TRUE(t::unexpected_dialogs().empty());
        reformat_state_reset(state);
        err_clear();
    }

    // Loads the text; the section runs from line `first` to the end.
    logs_page_input load(const std::string& text, int first = 0) {
        // Each call writes the same file name and refills the one store. The returned input holds
        // positions and settings, not text, so after another load an older input would be applied
        // to the newer text.
        std::string path = dir.file("log.txt");
        write_bytes(path, text);
        store.set_file_path(path);
        // A function that returns a value cannot use ASSERT, so a failed preload is recorded and
        // the steps go on. The file must be written and its path set before this, and the
        // delimiter is asked for only after the text is translated.
        EXPECT_TRUE(store.PreloadAscii());
        store.TranslateAscii();
        logs_page_input in;
        in.first_line = first;
        in.last_line = dt_file_edge;
        // Column 0 is taken as the depth column, so curve rows start at column 1 unless the test
        // turns depth_from_column off.
        in.depth_column = dt_column(first, 0, dt_file_edge);
        int32_t fields = 0;
        // The delimiter is settled from the section's first line alone. The field count is an
        // output the call requires and is not used further.
        in.delimiter = store.line_delimiter(uint32_t(first), fields);
        return in;
    }

    int run(const logs_page_input& in, const std::vector<xref_entry>& rows,
            const logs_target& target = {}) {
        // Curves, report and flags land in the fixture's state, which is not emptied here: a test
        // that runs twice must call reformat_state_reset in between. A result of 1 does not
        // promise curves, since unreadable values also return 1, with state.abort set and no
        // curves.
        return reformat_logs(store, in, rows, target, state);
    }

    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // The names come in the order of state.curves, so comparing the whole vector checks the
        // order of the curves as well as their labels.
        for (const well_log& c : state.curves)
            out.push_back(c.desc.name);
        return out;
    }

    temp_settings_root settings;
    // Members are destroyed in reverse order, so the store goes before the directory that holds
    // the file it was loaded from, and the settings root goes last.
    scratch_dir dir;
    text_store store;
    reformat_state state{};
};

TEST_F(LogCurves, CurvesEqualWhatTheTextSays) {
    // Samples are listed from the shallowest depth down, with start below end, even when the file
    // runs the other way. In the descending case the first column reads 4, 3, 2, 1 down the file
    // and is expected as 1, 2, 3, 4 from 100 to 101.5.
    struct expected_curve {
        std::vector<float> samples;
        float start, end, step;
    };
    struct {
        const char* name;
        std::string text;
        // An empty string asks for no resampling, so the depths must then be evenly spaced; the
        // uneven case passes only because it gives a step.
        const char* resample;
        bool from_column;
        std::vector<expected_curve> curves;
    } cases[] = {
        {"blanks, ascending, depth column",
         "100.0 10 2.1\n100.5 20 2.2\n101.0 30 2.3\n101.5 40 2.4\n",
         "",
         true,
         {{{10, 20, 30, 40}, 100, 101.5f, 0.5f}, {{2.1f, 2.2f, 2.3f, 2.4f}, 100, 101.5f, 0.5f}}},
        // Two nulls above and one below: the curve spans its first and last
        // kept samples whatever the order; an empty field is a null.
        {"commas, descending, nulls at both ends",
         "102.5,-999.25,-999.25\n102.0,-999.25,9\n101.5,4,8\n101.0,3,\n100.5,2,6\n100.0,1,5\n"
         "99.5,-999.25,-999.25\n",
         "",
         true,
         {{{1, 2, 3, 4}, 100, 101.5f, 0.5f}, {{5, 6, G, 8, 9}, 100, 102, 0.5f}}},
        // Rows stay whole: a line without a curve's field gives that curve
        // a gap at its depth; a line without a depth is no row at all.
        {"a line without curve fields keeps its depth", "100 10 1\n101\n102 30 3\n103 40 4\n",
         "",
         true,
         {{{10, G, 30, 40}, 100, 103, 1}, {{1, G, 3, 4}, 100, 103, 1}}},
        {"a line without a depth is passed over", "100,10,1\n,20,2\n101,30,3\n", "", true,
         {{{10, 30}, 100, 101, 1}, {{1, 3}, 100, 101, 1}}},
        {"start depth and interval, a short line keeps its place", "10 1\n20\n30 3\n", "", false,
         {{{10, 20, 30}, 1000, 1001, 0.5f}, {{1, G, 3}, 1000, 1001, 0.5f}}},
        {"start depth and interval", "10 1\n20 2\n30 3\n", "", false,
         {{{10, 20, 30}, 1000, 1001, 0.5f}, {{1, 2, 3}, 1000, 1001, 0.5f}}},
        // Values twice the depth: each window's mean is twice its centre,
        // the first sample the first value.
        {"uneven depths resampled", "0 0 7\n1 2 7\n2.5 5 7\n3 6 7\n4.5 9 7\n6 12 7\n", "1.5", true,
         {{{0, 3, 6, 9, 12}, 0, 6, 1.5f}, {{7, 7, 7, 7, 7}, 0, 6, 1.5f}}},
        // A DOS editor's end-of-file mark is no line of data.
        {"a DOS end-of-file mark", "100 10 1\r\n101 20 2\r\n\x1A", "", true,
         {{{10, 20}, 100, 101, 1}, {{1, 2}, 100, 101, 1}}},
        // Minus signs as word processors and PDF text write them: U+2212
        // and the en dash in UTF-8, the Windows-1252 en and em dashes.
        {"minus signs written as dashes",
         "100 \xE2\x88\x92" "40.000 \xE2\x80\x93" "1\n"
         "101 \x96" "41.5 \x97.5\n"
         "102 -42 \xE2\x88\x92" "0.25\n",
         "", true,
         {{{-40, -41.5f, -42}, 100, 102, 1}, {{-1, -0.5f, -0.25f}, 100, 102, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reformat_state_reset(state);
        logs_page_input in = load(c.text);
        // No null value is set in this test, yet the cases expect -999.25 to be read as a null, so
        // it has to be covered by the input's default.
        in.depth_from_column = c.from_column;
        in.resample_to = c.resample;
        // The start depth and interval are filled in for the depth-column cases too, which proves
        // that they are ignored there: those curves must start at 100 or 0, not 1000. Where they
        // do count, three rows at 0.5 run from 1000 to 1001.
        in.start_depth = "1000";
        in.sample_interval = "0.5";
        // Without a depth column the first field on a line is already a curve, so both rows move
        // one column to the left.
        int first = c.from_column ? 1 : 0;
        ASSERT_EQ(run(in, {row(first, "GR", GR), row(first + 1, "RHOB", RHOB)}), 1);
        EXPECT_STREQ(state.report, "");
        ASSERT_EQ(state.curves.size(), c.curves.size());
        for (size_t k = 0; k < c.curves.size(); ++k) {
            const well_log& log = state.curves[k];
            const expected_curve& want = c.curves[k];
            // The lengths must match before the samples are compared, because the loop below
            // indexes both vectors by the expected size.
            ASSERT_EQ(log.samples.size(), want.samples.size()) << "curve " << k;
            for (size_t i = 0; i < want.samples.size(); ++i)
                EXPECT_NEAR(log.samples[i], want.samples[i], 1e-4) << "curve " << k << " sample " << i;
            EXPECT_EQ(log.sample_count, int32_t(want.samples.size()));
            EXPECT_FLOAT_EQ(log.desc.top_depth, want.start) << "curve " << k;
            EXPECT_FLOAT_EQ(log.desc.bottom_depth, want.end) << "curve " << k;
            EXPECT_FLOAT_EQ(log.desc.step, want.step) << "curve " << k;
        }
    }
}

// A row missing at a fine step is a gap in the depths, refused as the same
// gap at a coarse step is, wherever it falls and whichever way the depths
// run; the whole file keeps every row.
TEST_F(LogCurves, ARowMissingAtAFineStepIsRefused) {
    struct {
        const char* name;
        // The depths are built in double because a float near 3000 moves in steps of about
        // 0.00024, a quarter of the 1 mm interval. Depths rounded that coarsely would look uneven
        // even in a whole file.
        double first, step;
        // The decimals must be enough to write the step exactly. With one digit fewer, 3000.001
        // would print as 3000.00 and neighbouring rows would repeat their depth.
        const char* format;
    } cases[] = {
        {"1 mm from 3000 m", 3000, 0.001, "%.3f %d\n"},
        {"0.5 mm from 1500 m", 1500, 0.0005, "%.4f %d\n"},
        {"0.5 m from 3000 m", 3000, 0.5, "%.1f %d\n"},
    };
    constexpr int rows = 50;
    for (const auto& c : cases) {
        for (const bool up_hole : {false, true}) {
            // -1 matches no row and leaves the file whole. Rows 0 and 49 are not tried, since
            // losing an end row only shortens the file and leaves no gap. Rows 1 and 48 put the
            // gap in the first step of the file, down-hole and up-hole in turn.
            for (const int missing : {-1, 1, 10, 25, 37, 48}) {
                SCOPED_TRACE(std::string(c.name) + (up_hole ? ", up-hole" : "") + ", row " +
                             std::to_string(missing) + " missing");
                std::vector<std::string> lines;
                for (int i = 0; i < rows; ++i) {
                    char line[64];
                    // The value is tied to the row number, not to the count of lines written, so
                    // dropping a row leaves its neighbours' values at their own depths.
                    std::snprintf(line, sizeof line, c.format, c.first + i * c.step, 60 + i);
                    if (i != missing) lines.push_back(line);
                }
                // The lines are reversed only after the missing row is left out, so the same depth
                // is missing in both directions and only the place of the gap in the file changes.
                if (up_hole) std::reverse(lines.begin(), lines.end());
                std::string text;
                for (const std::string& line : lines)
                    text += line;
                reformat_state_reset(state);
                ASSERT_EQ(run(load(text), {row(1, "GR", GR)}), missing < 0 ? 1 : 0);
                if (missing >= 0) {
                    // The steps before the gap give the interval; a gap in
                    // the first step is all there is before it.
                    const bool first_step = missing == (up_hole ? rows - 2 : 1);
                    // With row 1 missing, the 1 mm file starts 3000.000, 3000.002, so the interval
                    // reported is 0.0020. With row 25 missing, earlier steps have already given
                    // 0.0010. Up-hole, row 48 plays the part of row 1, because the file then
                    // starts at row 49.
                    char report[128];
                    std::snprintf(report, sizeof report,
                                  "[LOGS] Unevenly sampled depth data, approximate sample "
                                  "interval is: %.4f\n",
                                  c.step * (first_step ? 2 : 1));
                    EXPECT_STREQ(state.report, report);
                    EXPECT_TRUE(state.curves.empty());
                    continue;
                }
                EXPECT_STREQ(state.report, "");
                ASSERT_EQ(state.curves.size(), 1u);
                // The expected samples are the same for both directions, 60 to 109 by rising
                // depth, so an up-hole file must be turned round together with its values. Whole
                // numbers this small are exact in a float, which allows comparing without a
                // tolerance.
                curve_samples want;
                for (int i = 0; i < rows; ++i)
                    want.push_back(float(60 + i));
                EXPECT_EQ(state.curves[0].samples, want);
                // The step must be the float nearest to the true interval. Subtracting two depths
                // already rounded to float would not do: 3000.001 less 3000 gives about 0.000977
                // instead of 0.001.
                EXPECT_EQ(state.curves[0].desc.step, float(c.step));
            }
        }
    }
}

TEST_F(LogCurves, DescriptorsComeFromTheCurveTypeAndTheUnitSystem) {
    // This is the well's own unit flag, which ends up in desc.depth_units of the curves. It is
    // separate from the unit choice each row carries.
    state.units = 1;
    logs_page_input in = load("100 50 60 0\n100.5 51 61 -999.25\n101 52 62 87\n101.5 53 63 40\n");
    // The row's unit flag and the descriptor's unit_system run opposite ways here: the row with 0
    // must give unit_system 1 with the metric set, and the row with 1 must give unit_system 0 with
    // the English set.
    ASSERT_EQ(run(in, {row(1, "GR", GR, 0), row(2, "DT", RHOB, 1), row(3, "ANY", GENERAL, 0)}), 1);
    ASSERT_EQ(state.curves.size(), 3u);
    const well_log& metric = state.curves[0];
    EXPECT_EQ(metric.type, 5510);
    EXPECT_EQ(metric.instance, 1);
    EXPECT_EQ(metric.index_kind, 0);
    EXPECT_STREQ(metric.desc.name, "GR");
    EXPECT_STREQ(metric.desc.short_code, "");
    EXPECT_EQ(metric.desc.unit_system, 1);
    EXPECT_STREQ(metric.desc.units, "m-units");
    EXPECT_STREQ(metric.desc.second_units, "e-units");
    // The type's six values arrive shifted by one place: the leading 9 is dropped, 200 moves to
    // the front, and the sixth place, with nothing left to fill it, is 0.
    EXPECT_EQ(std::vector<float>(metric.desc.values, metric.desc.values + 6),
              (std::vector<float>{200, 10, 150, 20, 1.5f, 0}));
    EXPECT_EQ(metric.desc.display[9], 3) << "the metric decimals";
    EXPECT_EQ(metric.desc.depth_units, 1) << "the well's unit flag";
    EXPECT_EQ(metric.desc.flags1, 0x4);
    EXPECT_EQ(metric.desc.flags2, 0x1);
    EXPECT_GT(metric.time_stamp, 0);

    const well_log& imperial = state.curves[1];
    EXPECT_EQ(imperial.desc.unit_system, 0);
    EXPECT_EQ(std::vector<float>(imperial.desc.values, imperial.desc.values + 5),
              (std::vector<float>{300, 30, 250, 40, 2.5f}));
    EXPECT_EQ(imperial.desc.display[9], 4);

    // Its own scale from its samples; the gap takes no part in it.
    const well_log& general = state.curves[2];
    EXPECT_EQ(general.samples[1], G);
    // The samples 0, 87 and 40 must give a scale of 0 to 100. Had the -999.25 been counted, the
    // left edge would lie far below 0.
    EXPECT_FLOAT_EQ(general.desc.values[3], 0) << "left";
    EXPECT_FLOAT_EQ(general.desc.values[2], 100) << "right";
    EXPECT_EQ(general.desc.display[9], 1);
    EXPECT_FLOAT_EQ(general.desc.values[0], 99999.9f);
    EXPECT_FLOAT_EQ(general.desc.values[1], -99999.9f);
    EXPECT_FLOAT_EQ(general.desc.values[4], 1.0f);
    EXPECT_STREQ(general.desc.units, " ");
    EXPECT_STREQ(general.desc.second_units, " ");
}

// Result 0 marks a run that stops at once, for a bad resample step or unusable depths. A bad curve
// value, null value or start and interval gives 1, so that the run can go on to gather further
// reports. Either way state.abort is set and no curve is kept.
TEST_F(LogCurves, ProblemsAreReportedAndStopTheRunWhereTheyMust) {
    // These rows have nothing wrong with them, so in the cases that use them the report can come
    // only from the changed setting.
    const std::string even = "100 1\n100.5 2\n101 3\n";
    // Lines and columns in the reports count from 1: the depth column is column 1 and the curve
    // column 2. Where decimal commas split "100,5;2,5", the depth read is 100 again, so the first
    // complaint is a repeated depth and the comma is explained in a second line. The cases of
    // repeating and turning depths ask for resampling, to show that a resample step excuses uneven
    // depths but not their order.
    struct {
        const char* name;
        std::string text;
        // Applied after load, so that it can override what load filled in as well as the defaults.
        std::function<void(logs_page_input&)> change;
        int result;
        const char* report;
    } cases[] = {
        {"resample step not a number", even, [](auto& in) { in.resample_to = "abc"; }, 0,
         "[LOGS] Invalid Resample To Interval\n"},
        {"resample step zero", even, [](auto& in) { in.resample_to = "0"; }, 0,
         "[LOGS] Invalid Resample To Interval\n"},
        {"uneven depths", "0 1\n1 2\n2.5 3\n", [](auto&) {}, 0,
         "[LOGS] Unevenly sampled depth data, approximate sample interval is: 1.0000\n"},
        {"a word in the depth column", "100 1\n100.5 2\nabc 3\n", [](auto&) {}, 0,
         "[LOGS] Depth Values Column reformat aborted @ line 3, column 1\n"},
        {"a time in the depth column", "00:00:01 1\n00:00:02 2\n", [](auto&) {}, 0,
         "[LOGS] Depth Values Column reformat aborted @ line 1, column 1\n"},
        {"a word in a curve column", "100 1\n100.5 2\n101 3\n101.5 x\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #4, column 2\n"},
        {"a number followed by letters", "100 1\n100.5 12abc\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"},
        {"a decimal comma", "100 1\n100.5 123,420\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"123,420\": numbers written with a decimal comma are not read; "
         "write them with a decimal point\n"},
        // Decimal commas throughout: the comma splits every line, so the
        // depths repeat.
        {"decimal commas everywhere", "100,0 1,5\n100,5 2,5\n101,0 3,5\n", [](auto&) {}, 0,
         "[LOGS] Depth values turn back or repeat @ line 2\n"
         "[LOGS] Line 2 holds \"100,5\": numbers written with a decimal comma are not read; "
         "write them with a decimal point\n"},
        {"semicolons and decimal commas", "100,0;1,5\n100,5;2,5\n101,0;3,5\n", [](auto&) {}, 0,
         "[LOGS] Depth values turn back or repeat @ line 2\n"
         "[LOGS] Line 2 holds \"100,5\": numbers written with a decimal comma are not read; "
         "write them with a decimal point\n"},
        {"semicolons and decimal points", "100.0;1.5\n100.5;2.5\n101.0;3.5\n", [](auto&) {}, 0,
         "[LOGS] Depth Values Column reformat aborted @ line 1, column 1\n"
         "[LOGS] Line 1 holds \"100.0;1.5\": values parted by semicolons are read as one "
         "field\n"},
        {"a decimal comma in the depth column", "100 1\n100.5 2\n101,5 3\n", [](auto&) {}, 0,
         "[LOGS] Depth Values Column reformat aborted @ line 3, column 1\n"
         "[LOGS] Line 3 holds \"101,5\": numbers written with a decimal comma are not read; "
         "write them with a decimal point\n"},
        {"comma-separated values are no decimal commas", "100,1,2\n100.5,x,3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"},
        {"nan in a curve column", "100 1\n100.5 nan\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"},
        {"infinity in a curve column", "100 1\n100.5 -inf\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"},
        {"too large for a sample", "100 1\n100.5 1e39\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"},
        {"NaN in the depth column", "100 1\nNaN 2\n101 3\n", [](auto&) {}, 0,
         "[LOGS] Depth Values Column reformat aborted @ line 2, column 1\n"},
        {"a degree sign against a value", "100 1\n100.5 40\xC2\xB0\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"},
        // Characters the preview does not show, against a value: named.
        {"a no-break space after a row's last value", "100 1\n100.5 14.7302\xC2\xA0\n101 3\n",
         [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"14.7302\" with a no-break space (U+00A0) against it, which the "
         "preview does not show: a number may not touch it; remove it\n"},
        {"an ideographic space against a depth", "100 1\n100.5\u3000 2\n101 3\n", [](auto&) {}, 0,
         "[LOGS] Depth Values Column reformat aborted @ line 2, column 1\n"
         "[LOGS] Line 2 holds \"100.5\" with an ideographic space (U+3000) against it, which the "
         "preview does not show: a number may not touch it; remove it\n"},
        {"a zero-width space before a value", "100 1\n100.5 \u200B2\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2\" with a zero-width space (U+200B) against it, which the "
         "preview does not show: a number may not touch it; remove it\n"},
        {"a control byte after a value", "100 1\n100.5 2\x01\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2\" with a control character (byte 0x01) against it, which the "
         "preview does not show: a number may not touch it; remove it\n"},
        {"a byte that is no character", "100 1\n100.5 2\x81\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2\" with a byte that is no character (byte 0x81) against it, "
         "which the preview does not show: a number may not touch it; remove it\n"},
        // Kept, but drawn as nothing or a blank: named. Dropped since
        // Unicode calls it ignorable: named as the other dropped ones are.
        {"a braille blank after a value", "100 1\n100.5 2\u2800\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2\u2800\" with a braille pattern blank (U+2800) in it, which the "
         "preview does not show as such: no number holds it; remove it\n"},
        {"a kept control byte before a value", "100 1\n100.5 \x1C" "2\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"<0x1C>2\" with a control character (byte 0x1C) in it, which the "
         "preview does not show as such: no number holds it; remove it\n"},
        {"a variation selector after a value", "100 1\n100.5 2\uFE0F\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2\" with a variation selector (U+FE0F) against it, which the "
         "preview does not show: a number may not touch it; remove it\n"},
        {"an Arabic letter mark before a depth", "100 1\n\u061C100.5 2\n101 3\n", [](auto&) {}, 0,
         "[LOGS] Depth Values Column reformat aborted @ line 2, column 1\n"
         "[LOGS] Line 2 holds \"100.5\" with an Arabic letter mark (U+061C) against it, which "
         "the preview does not show: a number may not touch it; remove it\n"},
        // A depth cell of a dropped character alone: the depths left are
        // refused, and the line without one is named, as one to mend, not
        // one passed over.
        {"a depth cell of a zero-width space", "100,1\n100.5,2\n\u200B,3\n101.5,4\n",
         [](auto&) {}, 0,
         "[LOGS] Unevenly sampled depth data, approximate sample interval is: 0.5000\n"
         "[LOGS] Line 3 holds no depth: its depth cell is empty, or holds only spaces or "
         "characters the preview does not show; give it its depth or remove it\n"},
        {"a cell of a kept control byte alone", "100 1\n100.5 \x1C\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"<0x1C>\" with a control character (byte 0x1C) in it, which the "
         "preview does not show as such: no number holds it; remove it\n"},
        {"a vertical tab inside a value", "100 1\n100.5 2\v5\n101 3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2<0x0B>5\" with a vertical tab (byte 0x0B) against it, which the "
         "preview does not show: a number may not touch it; remove it\n"},
        {"a next-line character inside a value", "100 1\n100.5 2\xC2\x85" "5\n101 3\n",
         [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2\xC2\x85" "5\" with a next-line character (U+0085) against it, "
         "which the preview does not show: a number may not touch it; remove it\n"},
        // A TAB or comma cell of two numbers between rows their TABs or
        // commas part is one cell, which no number fills.
        {"a TAB cell of two numbers", "100\t1\n100.5\t2 5\n101\t3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2 5\" with a blank (byte 0x20) in it: a cell holds one number; "
         "part its values as the line's other cells are parted\n"},
        {"a comma cell of two numbers", "100,1\n100.5,2  5\n101,3\n", [](auto&) {}, 1,
         "[LOGS] error reading:GAMMA RAY, cannot read input curve @ line #2, column 2\n"
         "[LOGS] Line 2 holds \"2  5\" with a blank (byte 0x20) in it: a cell holds one number; "
         "part its values as the line's other cells are parted\n"},
        {"depths that repeat", "100 1\n100.5 2\n100.5 3\n101 4\n",
         [](auto& in) { in.resample_to = "0.5"; }, 0,
         "[LOGS] Depth values turn back or repeat @ line 3\n"},
        {"depths that turn back", "103 1\n102 2\n101 3\n101.5 4\n100 5\n",
         [](auto& in) { in.resample_to = "1"; }, 0,
         "[LOGS] Depth values turn back or repeat @ line 4\n"},
        {"every depth the same", "100 1\n100 2\n100 3\n", [](auto&) {}, 0,
         "[LOGS] Depth values turn back or repeat @ line 2\n"},
        {"null value not a number", even, [](auto& in) { in.null_value = "xyz"; }, 1,
         "[LOGS] Curve Data Null Value invalid\n"},
        {"every value null", "100 -5\n100.5 -5\n101 -5\n", [](auto& in) { in.null_value = "-5"; }, 1,
         "[LOGS] error reading: column 2 \"GR\", entire column MAY be NULL values\n"},
        {"a single value not null", "100 -5\n100.5 7\n101 -5\n",
         [](auto& in) { in.null_value = "-5"; }, 1,
         "[LOGS] error reading: column 2 \"GR\" holds a single value that is not NULL, on line 2; "
         "a curve needs two\n"},
        {"parameters missing", even,
         [](auto& in) {
             // The problems with the settings are gathered, not cut off at the first. The empty
             // resample step is reported here as well, although the same empty step is accepted
             // when the start depth and interval are good.
             in.depth_from_column = false;
             in.start_depth = "";
             in.sample_interval = "x";
         },
         1,
         "[LOGS] Start depth value is invalid\n[LOGS] Resample To value is invalid\n"
         "[LOGS] Sample Interval value is invalid\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The state must be emptied for each case, because the report is compared whole and a line
        // left from the case before would fail the comparison.
        reformat_state_reset(state);
        logs_page_input in = load(c.text);
        c.change(in);
        EXPECT_EQ(run(in, {row(1, "GR", GR)}), c.result);
        EXPECT_STREQ(state.report, c.report);
        EXPECT_EQ(state.abort, 1);
        EXPECT_TRUE(state.curves.empty());
        // Faults in the user's file or settings belong in the report only. The store's error code
        // must stay 0, as nothing failed in the store itself.
        EXPECT_EQ(err_code(), 0);
    }
}

// A line of curve values whose depth cell is empty, or holds only what the
// preview does not show (a thin space first on a TAB-separated line), is
// passed over as its comma twin's is, and the run's result says so.
TEST_F(LogCurves, LinesWithoutADepthArePassedOverAndNamed) {
    const char* const one =
        "[LOGS] Line 2 holds no depth: its depth cell is empty, or holds only spaces or "
        "characters the preview does not show; the line is passed over\n";
    const char* const two =
        "[LOGS] 2 lines hold no depth, the first line 2: their depth cells are empty, or hold "
        "only spaces or characters the preview does not show; the lines are passed over\n";
    // Each text leaves exactly two depths, 100 and 101, once the lines without one are passed
    // over. Two depths make a single step, which cannot be uneven, so the run succeeds and the
    // line is only noted. With more rows left, such a line can open a gap and the run is refused
    // instead.
    struct {
        const char* text;
        const char* note;
    } cases[] = {
        {"100,1\n,2\n101,3\n", one},
        {"100\t1\n\u2009\t2\n101\t3\n", one},
        {"100\t1\n\u200B\t2\n101\t3\n", one},
        {"100\t1\n \xC2\xA0 \t2\n101\t3\n", one},
        {"100,1\n,2\n\xE2\x80\x89,4\n101,3\n", two},
        {"100,1\n,\n101,3\n", ""}, // nothing but separators: no line of values
        // Alone between blanks, or leading a blank-separated line, a mark
        // is a cell of its own: the depth cell.
        {"100 1\n\u200B 2\n101 3\n", one},
        {"100 1\n\u2060\u200C  2\n101 3\n", one},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        reformat_state_reset(state);
        logs_page_input in = load(c.text);
        ASSERT_EQ(run(in, {row(1, "GR", GR)}), 1);
        EXPECT_STREQ(state.report, "");
        // The note about passed-over lines goes to state.cuts, while the report stays empty: it
        // accompanies a run that worked and must not look like a problem.
        EXPECT_EQ(state.cuts, c.note);
        ASSERT_EQ(state.curves.size(), 1u);
        EXPECT_EQ(state.curves[0].samples, (curve_samples{1, 3})) << "100 and 101 only";
    }
}

TEST_F(LogCurves, RepeatedLabelsAreNumberedAndShownForReview) {
    logs_page_input in = load("100 1 2 3 4\n100.5 1 2 3 4\n");
    // The handler must be queued before the run, since the dialog opens and closes inside the call
    // to run. The numbers are already in the labels when the dialog opens, so accepting it
    // unchanged gives GR, GR2, GR3.
    t::on_next_dialog([](dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Create New Well - Curve Labels");
        EXPECT_EQ(d.text(NWL_SOURCE_FIRST), "Column #2");
        EXPECT_EQ(d.text(NWL_SOURCE_FIRST + 2), "Column #5");
        EXPECT_EQ(d.text(NWL_LABEL_FIRST + 1), "GR2");
        EXPECT_EQ(d.text(NWL_LABEL_FIRST + 2), "GR3");
        EXPECT_EQ(d.text(NWL_SOURCE_FIRST + 3), "");
        EXPECT_FALSE(d.visible(NWL_SCROLL)) << "three curves fit";
        d.save_png("import-new-well-curve-labels");
        d.click(NWL_HELP);
        // A failed ASSERT inside the lambda leaves only the lambda, not the test. It is needed
        // here because back() on an empty list would be undefined.
        ASSERT_FALSE(t::help_calls().empty());
        EXPECT_EQ(t::help_calls().back().data, uintptr_t(NWL_HELP));
        d.accept();
    });
    // The skipped row makes no curve and is not listed.
    ASSERT_EQ(run(in, {row(1, "GR", GR), row(2, "GR", GR), row(3, "X", GR, 0, 1),
                       row(4, "GR", GR)}),
              1);
    EXPECT_STREQ(state.report, "");
    EXPECT_EQ(labels(), (std::vector<std::string>{"GR", "GR2", "GR3"}));
    // The instance is counted per curve type. The three curves share type 5510, so they need 1, 2
    // and 3 to stay distinct in a well; the skipped row uses up no number.
    EXPECT_EQ(state.curves[1].instance, 2);
    EXPECT_EQ(state.curves[2].instance, 3);

    // No dialog is queued for this run: distinct labels must pass without a review, and TearDown
    // would fail the test if one opened.
    reformat_state_reset(state);
    ASSERT_EQ(run(in, {row(1, "GR", GR), row(2, "RHOB", RHOB)}), 1) << "nothing to review";
    EXPECT_EQ(labels(), (std::vector<std::string>{"GR", "RHOB"}));

    reformat_state_reset(state);
    // Cancelled: the run ends at once, as the user asked, with no problem
    // of the file in its report.
    t::on_next_dialog([](dialog_driver& d) { d.cancel(); });
    // "GR" and "gr" count as the same label, which is what brings up the review here. Cancelling
    // it gives result 0 with both cancelled and abort set, so callers can tell the user's choice
    // from a fault in the file.
    ASSERT_EQ(run(in, {row(1, "GR", GR), row(2, "gr", GR)}), 0);
    EXPECT_STREQ(state.report, "");
    EXPECT_EQ(state.cancelled, 1);
    EXPECT_EQ(state.abort, 1);
    EXPECT_TRUE(state.curves.empty());
}

// A label the grid or the review left showing nothing would give a curve
// no name anyone can see: the run is refused, naming the curve and the
// character. A label numbered to fit is cut between characters.
TEST_F(LogCurves, LabelsThatShowNothingAreRefusedAndNumberedLabelsCutWhole) {
    logs_page_input in = load("100 1 2\n100.5 1 2\n");
    const struct {
        std::string label;
        // Only a part of the message is matched, the part that names the character. Where several
        // unseen characters follow one another, the first that is not a plain blank is named: the
        // zero-width space, ahead of the braille blank.
        const char* named;
    } unseen[] = {
        {"   ", "a label of blanks and nothing else"},
        {"\xE2\x80\x8B", "zero-width space (U+200B)"},
        {"\xE2\xA0\x80", "(U+2800)"},
        {"\f", "(byte 0x0C)"},
        {"\xEF\xBB\xBF", "(U+FEFF)"},
        {" \xE2\x80\x8B\xE2\xA0\x80 ", "zero-width space (U+200B)"},
    };
    for (const auto& u : unseen) {
        SCOPED_TRACE(u.label);
        reformat_state_reset(state);
        // The two labels differ, so no review opens and the label reaches the check as the grid
        // gave it. The result is still 1; the refusal shows in abort, the report and the missing
        // curves.
        ASSERT_EQ(run(in, {row(1, "GR", GR), row(2, u.label.c_str(), GR)}), 1);
        EXPECT_EQ(state.abort, 1);
        EXPECT_TRUE(state.curves.empty());
        const std::string report = state.report;
        EXPECT_NE(report.find("[LOGS] The curve of Column #3 has a label of"), std::string::npos)
            << report;
        EXPECT_NE(report.find(u.named), std::string::npos) << report;
        // The sound label of the first curve must not be drawn into the complaint, or the user
        // could not tell which label to mend.
        EXPECT_EQ(report.find("Column #2"), std::string::npos) << report;
    }

    // Two labels of 39 bytes ending in two-byte letters: the second is
    // numbered and keeps whole letters only.
    std::string long_label = "A";
    for (int i = 0; i < 19; ++i)
        long_label += "\xC3\xA9";
    reformat_state_reset(state);
    t::on_next_dialog([](dialog_driver& d) { d.accept(); });
    ASSERT_EQ(run(in, {row(1, long_label.c_str(), GR), row(2, long_label.c_str(), GR)}), 1);
    EXPECT_STREQ(state.report, "");
    ASSERT_EQ(labels().size(), 2u);
    EXPECT_EQ(labels()[0], long_label);
    // The number has to fit within 39 bytes, which leaves 38 for the label. The last letter takes
    // bytes 38 and 39, so cutting at 38 would keep its first half. The cut falls back to 37 bytes,
    // the "A" and 18 whole letters, and the "2" follows.
    EXPECT_EQ(labels()[1], long_label.substr(0, 37) + "2");
}

TEST_F(LogCurves, ReviewDialogScrollsWithItsKeysAndWantsUniqueLabels) {
    logs_page_input in = load("100 1 2 3 4 5 6\n100.5 1 2 3 4 5 6\n");
    t::on_next_dialog([](dialog_driver& d) {
        EXPECT_TRUE(d.visible(NWL_SCROLL));
        int low = -1, high = -1;
        plat::get_scroll_range(d.item(NWL_SCROLL), plat::sb_ctl, &low, &high);
        EXPECT_EQ(low, 0);
        // Six curves share four rows of fields, so the first curve shown can be 0, 1 or 2.
        EXPECT_EQ(high, 2);
        // Each key is handled before the next, as when a user types.
        auto press = [&d](unsigned key, int times) {
            for (int i = 0; i < times; ++i) {
                d.key(key);
                t::pump(10);
            }
        };
        d.focus(NWL_LABEL_FIRST);
        // From the first field, three presses reach the fourth, and the next one has no field to
        // go to, so the list scrolls by one while the focus stays. The fourth field then shows the
        // fifth curve, DT.
        press(plat::vk_down, 4);
        EXPECT_TRUE(d.has_focus(NWL_LABEL_FIRST + 3));
        EXPECT_EQ(d.text(NWL_SOURCE_FIRST), "Column #3") << "scrolled by one";
        EXPECT_EQ(d.text(NWL_LABEL_FIRST + 3), "DT");
        // This repeats the label of the third curve, which has scrolled up into the second field.
        // Scrolling once more moves the typed text to the third field, which shows that fields are
        // stored before they are refilled.
        d.type(NWL_LABEL_FIRST + 3, "RHOB");
        press(plat::vk_down, 1);
        EXPECT_EQ(d.text(NWL_SOURCE_FIRST), "Column #4") << "scrolled to the last row";
        EXPECT_EQ(d.text(NWL_LABEL_FIRST + 2), "RHOB") << "the typed label was kept";
        d.accept();
        // Uniqueness is checked over the whole list, not only the rows in view: the other RHOB is
        // scrolled out of sight at this moment. The dialog must stay open so that the label can be
        // mended.
        ASSERT_EQ(t::boxes().size(), 1u);
        EXPECT_EQ(t::boxes()[0].text,
                  "Please enter unique names for your curve labels.\nRHOB must be renamed!");
        EXPECT_EQ(t::boxes()[0].caption, "Create New Well");
        ASSERT_TRUE(d.is_open());
        d.focus(NWL_LABEL_FIRST + 2);
        // Two presses reach the top field and the third scrolls back by one, so the second field
        // holds the third curve again, and that is the one renamed to SONIC.
        press(plat::vk_up, 3);
        EXPECT_EQ(d.text(NWL_SOURCE_FIRST), "Column #3");
        EXPECT_TRUE(d.has_focus(NWL_LABEL_FIRST));
        d.type(NWL_LABEL_FIRST + 1, "SONIC");
        d.accept();
    });
    ASSERT_EQ(run(in, {row(1, "GR", GR), row(2, "GR", GR), row(3, "RHOB", RHOB),
                       row(4, "NPHI", RHOB), row(5, "DT", RHOB), row(6, "CALI", RHOB)}),
              1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"GR", "GR2", "SONIC", "NPHI", "RHOB", "CALI"}));
}

TEST_F(LogCurves, ReviewWithoutItsKeyHookLeavesTheHookItFound) {
    logs_page_input in = load("100 1 2\n100.5 1 2\n");
    // Installing returns 1 only while no hook is in place. With this one taken first, the review
    // cannot install its own and has to do without it.
    ASSERT_EQ(msgfilter_hook_install(0), 1) << "someone else's hook";
    t::on_next_dialog([](dialog_driver& d) {
        EXPECT_EQ(d.text(NWL_LABEL_FIRST), "") << "the rows stay empty";
        EXPECT_FALSE(d.enabled(NWL_LABEL_FIRST));
        EXPECT_EQ(t::boxes().size(), 1u) << "the refusal is shown";
        d.accept();
    });
    ASSERT_EQ(run(in, {row(1, "GR", GR), row(2, "GR", GR)}), 1);
    // The numbering is done before the dialog opens, so the labels are unique even though the
    // dialog could not show or change them.
    EXPECT_EQ(labels(), (std::vector<std::string>{"GR", "GR2"}));
    // A second install being refused is the proof that the first hook survived the review. It is
    // then removed, because the hook outlasts the test and would be in the way of later reviews.
    EXPECT_EQ(msgfilter_hook_install(0), 0) << "still installed";
    EXPECT_EQ(msgfilter_hook_remove(), 1);
}

// A well with a gamma ray (and its +10000 companion) and a density curve.
std::string make_well(const std::string& path) {
    well_info info{};
    std::snprintf(info.identifier, sizeof info.identifier, "W-1");
    info.units = 1;
    r3_handle h = well_create(path.c_str(), &info);
    EXPECT_GT(h, 0);
    struct {
        int type;
        const char* name;
    } curves[] = {{5510, "GR"}, {15510, "GR-C"}, {5520, "RHOB"}};
    for (const auto& c : curves) {
        well_log log;
        log.type = c.type;
        log.instance = 1;
        std::snprintf(log.desc.name, sizeof log.desc.name, "%s", c.name);
        log.desc.depth_units = 1;
        log.desc.top_depth = 100;
        log.desc.bottom_depth = 101;
        // Depths 100 to 101 at 0.5 make three samples, and sample_count is set to match. The top,
        // bottom, step and count have to agree with one another when these are changed.
        log.desc.step = 0.5f;
        log.samples = {1, 2, 3};
        log.sample_count = 3;
        EXPECT_EQ(well_putcurve(h, CRV_PUT_ALL, &log, WELL_DATA_SET), 0);
    }
    // The handle is closed before the path is returned, since the tests open the well again by
    // that path.
    well_close(h);
    EXPECT_EQ(err_code(), 0);
    return path;
}

std::vector<std::pair<int, int>> keys(const std::vector<well_log>& curves) {
    // Type and instance together identify a curve in a well, whatever its label. The order is
    // kept, so comparing the result also checks the order of the curves.
    std::vector<std::pair<int, int>> out;
    for (const well_log& c : curves)
        out.emplace_back(c.type, c.instance);
    return out;
}

TEST_F(LogCurves, UpdateAsksAboutLabelsTheWellHasAndOverwritesOnlyOnSave) {
    std::string well = make_well(dir.file("w1.wel"));
    logs_page_input in = load("100 7\n100.5 8\n101 9\n");
    // The target is handed a pointer into the string, so the string must stay alive and unchanged
    // as long as the target is in use.
    logs_target target{0, true, well.c_str(), "W-1"};
    const std::vector<xref_entry> rows = {row(1, "GR", GR)};

    // Overwrite: the new curve takes the old one's place once saved.
    t::on_next_dialog([](dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Update Existing Well - Curve Labels");
        EXPECT_EQ(d.count(UWL_EXISTING_LIST), 3);
        EXPECT_EQ(d.item_text(UWL_EXISTING_LIST, 0), "GR");
        EXPECT_EQ(d.text(UWL_LABEL_FIRST), "GR2");
        d.save_png("import-update-well-curve-labels");
        // The review offers GR2 because the well already has GR. Typing the old label back in is
        // what leads to the second dialog, whose handler is queued next: handlers are used in the
        // order they were queued.
        d.type(UWL_LABEL_FIRST, "GR");
        d.accept();
    });
    t::on_next_dialog([](dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Duplicate Curve Label");
        EXPECT_EQ(d.text(DUP_SOURCE), "Source Curve: Column #2");
        EXPECT_EQ(d.text(DUP_OVERWRITE), "Overwrite : GR");
        EXPECT_EQ(d.text(DUP_NEW_LABEL), "GR2");
        // Overwriting is the choice preset when the dialog opens, so the plain accept below takes
        // it, and the field for a new label stays disabled until the other choice is made.
        EXPECT_TRUE(d.checked(DUP_OVERWRITE));
        EXPECT_FALSE(d.enabled(DUP_NEW_LABEL));
        d.save_png("import-duplicate-curve-label");
        d.click(DUP_HELP);
        ASSERT_FALSE(t::help_calls().empty());
        EXPECT_TRUE(t::help_calls().back().file.ends_with("reformat.hlp"));
        EXPECT_EQ(t::help_calls().back().command, unsigned(plat::hh_help_context));
        EXPECT_EQ(t::help_calls().back().data, uintptr_t(DUP_HELP));
        d.accept();
    });
    ASSERT_EQ(run(in, rows, target), 1);
    EXPECT_STREQ(state.report, "");
    // The well's remaining curves come first and the new one last. The old GR and its companion
    // are left out of the list, so the new curve can take over instance 1.
    EXPECT_EQ(keys(state.curves), (std::vector<std::pair<int, int>>{{5520, 1}, {5510, 1}}));
    EXPECT_EQ(labels(), (std::vector<std::string>{"RHOB", "GR"}));
    // Only GR was named, yet two deletions are due: the companion goes with its main curve, or it
    // would be left behind describing a curve that no longer exists.
    auto deletions = label_set_deletions(state.labels);
    ASSERT_EQ(deletions.size(), 2u);
    EXPECT_EQ(deletions[0].type, 5510);
    EXPECT_EQ(deletions[1].type, 15510);
    EXPECT_EQ(deletions[1].instance, 1);
    // The well keeps its curves until the run is saved.
    r3_handle h = WELL_OPEN(well.c_str(), R3_MODE_READ);
    std::vector<well_log> stored;
    EXPECT_EQ(WELL_GETALLCURVE(h, CRV_GET_ALL, &stored, WELL_DATA_SET), 3);
    // The save is given nothing but the state, so the well's header and, below, its path have to
    // be put there first.
    WELL_GETINFO(h, &state.info, WELL_DATA_SET);
    well_close(h);
    // The save replaces them.
    std::snprintf(state.well_path, sizeof state.well_path, "%s", well.c_str());
    sav_well(state);
    EXPECT_EQ(err_code(), 0);
    h = WELL_OPEN(well.c_str(), R3_MODE_READ);
    // Emptied so that the comparison sees only what the second read brings back, not the three
    // curves of the first.
    stored.clear();
    WELL_GETALLCURVE(h, CRV_GET_ALL, &stored, WELL_DATA_SET);
    well_close(h);
    // The stored order differs from that of state.curves, with 5510 now first, so this check must
    // not be copied from the one before the save. The absence of 15510 shows that the deletions
    // were carried out.
    EXPECT_EQ(keys(stored), (std::vector<std::pair<int, int>>{{5510, 1}, {5520, 1}}));
    EXPECT_EQ(stored[0].samples, (curve_samples{7, 8, 9}));

    // Create New (against the saved well): the label must be new to the well.
    reformat_state_reset(state);
    t::on_next_dialog([](dialog_driver& d) {
        // The lower case and the trailing blank still count as the label GR, so the duplicate
        // dialog opens as it did for the exact spelling.
        d.type(UWL_LABEL_FIRST, "gr ");
        d.accept();
    });
    t::on_next_dialog([](dialog_driver& d) {
        d.click(DUP_CREATE_NEW);
        EXPECT_TRUE(d.enabled(DUP_NEW_LABEL));
        // The new label is checked against the other curves of the well too, again without regard
        // to case, so "rhob" is refused because of RHOB and the dialog stays open for another try.
        d.type(DUP_NEW_LABEL, "rhob");
        d.accept();
        ASSERT_TRUE(d.is_open());
        EXPECT_EQ(t::boxes().back().text,
                  "Please enter a unique curve label.\nYour well currently has a curve with this "
                  "name.");
        EXPECT_EQ(t::boxes().back().caption, "Duplicate Curve Label");
        d.type(DUP_NEW_LABEL, "GR NEW");
        d.accept();
    });
    ASSERT_EQ(run(in, rows, target), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"GR", "RHOB", "GR NEW"}));
    // The old GR stays this time, so the new curve of the same type gets instance 2, and nothing
    // is to be deleted.
    EXPECT_EQ(keys(state.curves),
              (std::vector<std::pair<int, int>>{{5510, 1}, {5520, 1}, {5510, 2}}));
    EXPECT_TRUE(label_set_deletions(state.labels).empty());
}

TEST(CurveLabels, InstancesBecomeUniquePerType) {
    std::vector<well_log> curves(4);
    // The third entry repeats 5510/1 and has to move to 2, which pushes the fourth, already at 2,
    // on to 3. Earlier curves keep their numbers, and 5520 is counted on its own.
    const std::pair<int, int> before[] = {{5510, 1}, {5520, 1}, {5510, 1}, {5510, 2}};
    for (size_t i = 0; i < curves.size(); ++i)
        std::tie(curves[i].type, curves[i].instance) = before[i];
    make_instances_unique(curves);
    EXPECT_EQ(keys(curves), (std::vector<std::pair<int, int>>{{5510, 1}, {5520, 1}, {5510, 2}, {5510, 3}}));

    char label[curve_label_size];
    // Two digits leave room for 37 of the 39 letters, so the label is shortened and not the
    // number; cutting the number could make two labels equal again.
    numbered_label(label, std::string(39, 'A').c_str(), 12);
    EXPECT_EQ(std::string(label), std::string(37, 'A') + "12") << "the number always fits";
}

TEST_F(ImportDialog, LogsPageIsReadAsShown) {
    std::string path = write_file("log.txt", "DEPTH GR\n100 1\n100.5 2\n");
    // Here run and load belong to the dialog fixture, not to LogCurves: they work on the live
    // import dialog, and the lambda gets its driver and the dialog object.
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        dt_page& page = dlg.page(TAB_LOGS);
        plat::hwnd h = page.handle();
        // The two modes are set one by one, as checking a button from code does not by itself
        // uncheck the other.
        plat::check_dlg_button(h, LOGS_COLUMN_MODE, plat::bst_unchecked);
        plat::check_dlg_button(h, LOGS_PARAMETER_MODE, plat::bst_checked);
        plat::check_dlg_button(h, LOGS_FILL_GAPS, plat::bst_checked);
        plat::set_dlg_item_text(h, LOGS_START_DEPTH, "100");
        plat::set_dlg_item_text(h, LOGS_INTERVAL, "0.5");
        plat::set_dlg_item_text(h, LOGS_RESAMPLE, "0.25");
        plat::set_dlg_item_text(h, LOGS_NULL, "-1");
        auto& desc = page.descriptors();
        desc[0].kind = DT_LINE;
        desc[0].line = 1;
        desc[1].kind = DT_BOF_EOF;
        desc[1].line = dt_file_edge;
        logs_page_input in = read_logs_page(page);
        EXPECT_FALSE(in.depth_from_column);
        EXPECT_TRUE(in.fill_gaps);
        // The fields are passed on as the text typed, not as numbers; whether they are valid is
        // settled later, by the run, which can then report it.
        EXPECT_EQ(in.start_depth, "100");
        EXPECT_EQ(in.sample_interval, "0.5");
        EXPECT_EQ(in.resample_to, "0.25");
        EXPECT_EQ(in.null_value, "-1");
        EXPECT_EQ(in.first_line, 1);
        EXPECT_EQ(in.last_line, dt_file_edge);

        // Without confirmed cross-reference rows no curve is picked.
        reformat_state state{};
        // Picking no curve is reported, but the result is 1 and not 0: it is a problem to tell the
        // user, not one that stops at once like unusable depths.
        EXPECT_EQ(ReformatLogs(dlg, state), 1);
        EXPECT_STREQ(state.report, "[LOGS] User has picked NO Curve Label selections!\n");
        // This state is local to the lambda, so no TearDown resets it and it has to be done here.
        reformat_state_reset(state);
    });
}

} // namespace

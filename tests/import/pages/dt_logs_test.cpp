// The logs page: its section filled by typing and by picks in the preview,
// the depth modes, the sampling parameters and the refusals of X-Ref.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/pages/dt_logs.h"
#include "platform/ui/window.h"

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

// Lines: 0 "WELL NAME: LOGS 1", 1 "NULL VALUE: -999.25", 2 "~A DEPTH GR RHOB NPHI",
// 3..22 data rows "1000.0  40.00  2.300  0.250", 23 "~END".
std::string logs_text() {
    std::string text = "WELL NAME: LOGS 1\r\nNULL VALUE: -999.25\r\n~A DEPTH GR RHOB NPHI\r\n";
    for (int i = 0; i < 20; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%.1f  %.2f  %.3f  %.3f\r\n", 1000.0 + i * 0.5, 40.0 + i,
                      2.3 + i * 0.001, 0.25 + i * 0.01);
        text += line;
    }
    return text + "~END\r\n";
}

class LogsPage : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        path = write_file("logs.txt", logs_text());
        ASSERT_TRUE(write_curve_types());
    }
    // Runs the steps on the logs page of the loaded file.
    void on_logs(const std::function<void(dialog_driver&, DTlogs&, CFenwoldDlg&)>& steps) {
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            settle(dlg);
            t::pick_tab(dlg.tab_control(), TAB_LOGS);
            auto* logs = dynamic_cast<DTlogs*>(&dlg.page(TAB_LOGS));
            ASSERT_NE(logs, nullptr) << "the logs tab holds the logs page";
            dialog_driver p(logs->handle());
            steps(p, *logs, dlg);
        });
    }
    // The section "~A" to "~END" typed in.
    static void type_section(dialog_driver& p) {
        p.select(LOGS_START_COMBO, DT_CHOICE_IDENT);
        p.type(LOGS_START_EDIT, "~A");
        p.select(LOGS_END_COMBO, DT_CHOICE_IDENT);
        p.type(LOGS_END_EDIT, "~END");
        p.focus(LOGS_RESAMPLE);
    }
    std::string path;
};

const dt_descriptor& depth_of(DTlogs& page) {
    return page.descriptors()[logs_depth_descriptor];
}

TEST_F(LogsPage, FilledByTypingAndPickingInThePreview) {
    on_logs([&](dialog_driver& p, DTlogs& page, CFenwoldDlg& dlg) {
        EXPECT_TRUE(p.checked(LOGS_COLUMN_MODE)) << "the page starts in column mode";
        EXPECT_FALSE(p.enabled(LOGS_START_DEPTH));
        EXPECT_FALSE(p.enabled(LOGS_INTERVAL));
        EXPECT_TRUE(p.enabled(LOGS_DEPTH_COLUMN));

        // The start typed, an end identifier that is not there refused, then
        // the end picked as a line number by dragging over line 13.
        p.select(LOGS_START_COMBO, DT_CHOICE_IDENT);
        p.type(LOGS_START_EDIT, "~A");
        p.select(LOGS_END_COMBO, DT_CHOICE_IDENT);
        p.type(LOGS_END_EDIT, "~STOP");
        p.focus(LOGS_RESAMPLE);
        t::pump();
        EXPECT_FALSE(dt_resolved(page.descriptors()[1]));
        EXPECT_TRUE(p.has_focus(LOGS_END_EDIT));
        p.select(LOGS_END_COMBO, DT_CHOICE_LINE);
        p.focus(LOGS_RESAMPLE);
        p.focus(LOGS_END_EDIT);
        plat::hwnd view = dlg.preview().handle();
        t::drag(view, px(dlg, 0), py(dlg, 12), px(dlg, 4), py(dlg, 12));
        t::pump();
        EXPECT_EQ(p.text(LOGS_END_EDIT), "13");
        EXPECT_EQ(page.descriptors()[1].line, 12);
        EXPECT_EQ(page.field_count(), 4);
        EXPECT_EQ(p.count(LOGS_DEPTH_COLUMN), 4);
        EXPECT_EQ(depth_of(page).line, 3);
        EXPECT_EQ(depth_of(page).end, 12);
        EXPECT_EQ(depth_of(page).start, 0) << "column mode selects the first column";

        // The null value picked from line 1, the resample step typed.
        p.focus(LOGS_NULL);
        t::drag(view, px(dlg, 12), py(dlg, 1), px(dlg, 18), py(dlg, 1));
        t::pump();
        EXPECT_EQ(p.text(LOGS_NULL), "-999.25");
        EXPECT_EQ(page.descriptors()[6].line, 2);
        EXPECT_TRUE(p.has_focus(LOGS_XREF)) << "the pick moved on to X-Ref";
        p.type(LOGS_RESAMPLE, "0.5");
        p.click(LOGS_FILL_GAPS);
        EXPECT_TRUE(page.fill_gaps());
        settle(dlg);
        std::string png = t::save_png(dlg.handle(), "import-logs-page");
        EXPECT_FALSE(png.empty());
    });
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "Please enter an end identifier that exists within the ASCII file.");
}

TEST_F(LogsPage, DepthModesSwitchTheirControls) {
    on_logs([&](dialog_driver& p, DTlogs& page, CFenwoldDlg& dlg) {
        type_section(p);
        p.click(LOGS_PARAMETER_MODE);
        EXPECT_EQ(page.depth_mode(), 0);
        for (int id : {LOGS_START_DEPTH, LOGS_INTERVAL, LOGS_START_DEPTH_LABEL, LOGS_INTERVAL_LABEL})
            EXPECT_TRUE(p.enabled(id)) << id;
        EXPECT_FALSE(p.enabled(LOGS_DEPTH_COLUMN));

        // A new end in parameter mode refills the list but chooses nothing.
        p.type(LOGS_END_EDIT, "~END");
        p.focus(LOGS_RESAMPLE);
        EXPECT_EQ(p.count(LOGS_DEPTH_COLUMN), 4);
        EXPECT_EQ(p.selection(LOGS_DEPTH_COLUMN), -1);
        EXPECT_EQ(depth_of(page).start, dt_unset);
        EXPECT_EQ(depth_of(page).end, 22) << "the lines follow the section";

        p.click(LOGS_COLUMN_MODE);
        EXPECT_EQ(page.depth_mode(), 1);
        EXPECT_FALSE(p.enabled(LOGS_INTERVAL));
        EXPECT_TRUE(p.enabled(LOGS_DEPTH_COLUMN));

        // A reset (a new file) goes back to column mode from parameter mode.
        p.click(LOGS_PARAMETER_MODE);
        dialog_driver main(dlg.handle());
        load(main, path);
        EXPECT_TRUE(p.checked(LOGS_COLUMN_MODE));
        EXPECT_FALSE(p.checked(LOGS_PARAMETER_MODE));
        EXPECT_FALSE(p.enabled(LOGS_INTERVAL));
        EXPECT_EQ(page.depth_mode(), 1);
    });
}

TEST_F(LogsPage, SamplingParametersAreReadAsNumbers) {
    struct sampling_case {
        const char *interval, *resample, *start;
        int result;
        float resample_step;
    };
    const sampling_case cases[] = {
        {"0.5", "", "1000", 0, 0.5f},   {"", "", "", 7, 0.0f},      {"x", "0.25", "0", 2, 0.25f},
        {"0.5", "abc", "1", 4, 0.0f},   {"0.5", "0.1", "", 1, 0.1f}, {" 2e1", "5m", "-3", 0, 5.0f},
    };
    on_logs([&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        p.click(LOGS_PARAMETER_MODE);
        for (const sampling_case& c : cases) {
            p.type(LOGS_INTERVAL, c.interval);
            p.type(LOGS_RESAMPLE, c.resample);
            p.type(LOGS_START_DEPTH, c.start);
            float start = 0, interval = 0, resample = 0;
            EXPECT_EQ(page.read_sampling_params(start, interval, resample), c.result) << c.interval;
            if (!(c.result & SAMPLING_BAD_RESAMPLE)) {
                EXPECT_EQ(resample, c.resample_step) << c.interval;
            }
        }
    });
}

TEST_F(LogsPage, CrossReferenceNeedsASectionAndADepthColumn) {
    on_logs([&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        p.click(LOGS_XREF);
        // In parameter mode a new end chooses no depth column; back in column
        // mode there is none to pass.
        type_section(p);
        p.click(LOGS_PARAMETER_MODE);
        p.type(LOGS_END_EDIT, "~END");
        p.focus(LOGS_RESAMPLE);
        p.click(LOGS_COLUMN_MODE);
        p.click(LOGS_XREF);
        EXPECT_FALSE(page.xref().is_open());

        // Parameter mode passes no depth column: one row per data column.
        p.click(LOGS_PARAMETER_MODE);
        t::on_next_dialog([](dialog_driver& x) { x.cancel(); });
        p.click(LOGS_XREF);
        t::pump(20);
        EXPECT_EQ(page.xref().depth_column, -1);
        EXPECT_EQ(page.xref().column_count, 4);
        EXPECT_FALSE(page.xref().is_open()) << "cancelled";
    });
    ASSERT_EQ(t::boxes().size(), 2u);
    EXPECT_EQ(t::boxes()[0].text, "Please select your Data Section before\nCross Referencing curves");
    EXPECT_EQ(t::boxes()[1].text,
              "Please select your Depth Values Column before\nCross Referencing curves");
    EXPECT_EQ(t::boxes()[1].caption, "User Defined ASCII");
}

} // namespace

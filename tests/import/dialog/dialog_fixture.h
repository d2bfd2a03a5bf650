// Runs the import dialog headless for a test: a temporary settings root, the
// plug-in's resources, the export called on a scratch work area, and the
// test's steps run inside the dialog once it shows. Steps get the driver and
// the dialog object; the dialog is closed afterwards if the steps left it
// open.
#pragma once
#include "import/dialog/fenwold_dlg.h"
#include "import/dialog/fenwold_export.h"
#include "platform/testing/input_driver.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "resources/resources.h"
#include "store/base/errors.h"
#include "store/well/curve_records.h"
#include "store/well/curve_types.h"
#include "store/well/well_file.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fwtest {

namespace t = plat::testing;

// A log file of `rows` depth rows with four blank-separated columns, a
// header block before it and a tops block after it:
//   line 0 "WELL NAME: TEST 7", line 1 "KB: 120.5", line 2 "~A DEPTH GR RHOB",
//   lines 3 .. 3+rows-1 data, then "~TOPS", tops lines, "~END".
inline std::string sample_log_text(int rows) {
    std::string text = "WELL NAME: TEST 7\r\nKB: 120.5\r\n~A DEPTH GR RHOB\r\n";
    for (int i = 0; i < rows; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%.1f  %.2f  %.3f  %d\r\n", 1000.0 + i * 0.5, 40.0 + i,
                      2.3 + i * 0.001, i);
        text += line;
    }
    text += "~TOPS\r\n1003.5,Upper Sand\r\n1010.0,Lower Shale\r\n~END\r\n";
    return text;
}

// The curves of a well file with their samples; none (and a failure) when
// it cannot be opened.
inline std::vector<well_log> well_curves(const std::string& well) {
    std::vector<well_log> logs;
    r3_handle h = WELL_OPEN(well.c_str(), R3_MODE_READ);
    EXPECT_GT(h, 0) << well;
    if (h <= 0) return logs;
    WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, WELL_DATA_SET);
    EXPECT_EQ(err_code(), 0);
    well_close(h);
    return logs;
}

class ImportDialog : public ::testing::Test {
  protected:
    using steps_t = std::function<void(t::dialog_driver&, CFenwoldDlg&)>;

    void SetUp() override {
        t::start_ui();
        fenwold_resources_install();
        err_clear();
    }
    void TearDown() override {
        EXPECT_EQ(t::pending_dialog_actions(), 0u) << "a queued dialog never opened";
        err_clear();
    }

    // Calls the export on `folder` and runs the steps inside the dialog.
    int run(const steps_t& steps, const std::string& folder = "") {
        std::string where = folder.empty() ? work_area.path().string() : folder;
        t::on_next_dialog([&](t::dialog_driver& d) {
            auto* dlg = dynamic_cast<CFenwoldDlg*>(plat::dialog_base::from_handle(d.handle()));
            ASSERT_NE(dlg, nullptr);
            steps(d, *dlg);
            if (d.is_open()) d.click(plat::idc_cancel);
        });
        return import_fenwold(0, where.c_str());
    }

    // The settings root's curve type list: the built-in types, then `more`.
    bool write_curve_types(const std::vector<crvtype_entry>& more = {}) const {
        std::vector<crvtype_entry> types;
        for (int i = 0; i < crvtype_builtin_count; ++i)
            types.push_back(crvtype_builtin(i));
        types.insert(types.end(), more.begin(), more.end());
        std::string list = settings.root() + "User/crvtype.prm";
        return put_curvelist(list.c_str(), types.data(), int(types.size()), 5) == 1;
    }

    std::string write_file(const std::string& name, const std::string& bytes) {
        std::string path = files.file(name);
        write_bytes(path, bytes);
        return path;
    }

    // Select ASCII..., choosing `path` in the file dialog.
    static void load(t::dialog_driver& d, const std::string& path) {
        t::on_next_file_dialog([path](t::file_dialog_driver& f) {
            std::filesystem::path p(path);
            f.enter_folder(p.parent_path().string());
            f.set_name(p.filename().string());
            f.accept();
        });
        d.click(IDC_SELECT_ASCII);
        t::pump();
    }

    // Turns a page's import box on, as the user does on the page's tab.
    static void tick(CFenwoldDlg& dlg, dt_tab tab, int box) {
        t::pick_tab(dlg.tab_control(), tab);
        t::dialog_driver(dlg.page(tab).handle()).click(box);
    }
    // Gives a page a section of lines first to last (as the user counts
    // them, from 1), which resolves its columns at the first field; the
    // driver of the page comes back.
    static t::dialog_driver line_section(CFenwoldDlg& dlg, dt_tab tab, int first, int last) {
        t::pick_tab(dlg.tab_control(), tab);
        const dt_page_layout& l = dlg.page(tab).layout();
        t::dialog_driver p(dlg.page(tab).handle());
        p.select(l.start_combo, DT_CHOICE_LINE);
        p.type(l.start_edit, std::to_string(first));
        p.select(l.end_combo, DT_CHOICE_LINE);
        p.type(l.end_edit, std::to_string(last));
        p.focus(l.start_combo);
        return p;
    }

    // Gives a page a section from the line after one identifier to the
    // line before another, which resolves its columns at the first field;
    // the driver of the page comes back.
    static t::dialog_driver ident_section(CFenwoldDlg& dlg, dt_tab tab, const char* start,
                                          const char* end) {
        t::pick_tab(dlg.tab_control(), tab);
        const dt_page_layout& l = dlg.page(tab).layout();
        t::dialog_driver p(dlg.page(tab).handle());
        p.select(l.start_combo, DT_CHOICE_IDENT);
        p.type(l.start_edit, start);
        p.select(l.end_combo, DT_CHOICE_IDENT);
        p.type(l.end_edit, end);
        p.focus(l.start_combo);
        return p;
    }

    // The preview painted once, so that its font is measured.
    static void settle(CFenwoldDlg& dlg) {
        plat::invalidate_rect(dlg.preview().handle(), nullptr, false);
        plat::update_window(dlg.preview().handle());
        t::pump(20);
    }

    // Pixel coordinates of the middle of character (line, column) of the
    // preview, lines and columns counted in the file.
    static int px(CFenwoldDlg& dlg, int column) {
        return (column - int(dlg.preview().left_column())) * dlg.preview().char_width() +
               dlg.preview().char_width() / 2;
    }
    // The top pixel row of a line, above its glyphs.
    static int ptop(CFenwoldDlg& dlg, int line) {
        return (line - int(dlg.preview().top_line())) * dlg.preview().char_height() + 1;
    }
    static int py(CFenwoldDlg& dlg, int line) {
        return (line - int(dlg.preview().top_line())) * dlg.preview().char_height() +
               dlg.preview().char_height() / 2;
    }

    temp_settings_root settings;
    scratch_dir work_area;
    scratch_dir files;
};

} // namespace fwtest

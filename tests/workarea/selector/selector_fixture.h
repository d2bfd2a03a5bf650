// The work area the selector tests open: real well files with curves and
// tops, a cross section holding two of the wells, a wavelet and two
// dictionaries, all listed in the folder's workarea.lst; and helpers to run
// the selector and act on it.
#pragma once
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "resources/resources.h"
#include "store/records/byte_order.h"
#include "store/well/curve_records.h"
#include "store/base/errors.h"
#include "store/records/record_store.h"
#include "store/base/settings.h"
#include "store/well/well_records.h"
#include "store/xsection/xsec_file.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"
#include "tests/workarea/list/wa_fixture.h"
#include "workarea/selector/wa_selector.h"
#include "workarea/selector/wa_selector_ids.h"
#include "workarea/selector/wa_selector_internal.h"
#include "workarea/selector/wa_selector_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace seltest {

namespace t = plat::testing;
using watest::entry;
using watest::field;

// The depths go into the curve's description only; they do not decide how many samples it gets.
struct curve_spec {
    const char* name;
    float top, bottom;
};

// Writes a real well file through the store, so the tests read what the program itself would
// write. A failed ASSERT leaves only this helper, not the test that called it. The elevation is
// 100.5 for every well, whatever the list says.
inline void make_well(const std::string& path, const char* id, const char* name,
                      const std::vector<curve_spec>& curves, bool tops) {
    well_info info{};
    std::snprintf(info.identifier, sizeof info.identifier, "%s", id);
    std::snprintf(info.dict_name, sizeof info.dict_name, "wcdn_twp");
    std::snprintf(info.name, sizeof info.name, "%s", name);
    info.kb = 100.5f;
    info.units = 1;
    r3_handle h = well_create(path.c_str(), &info);
    ASSERT_GT(h, 0) << path;
    int instance = 1;
    for (const curve_spec& c : curves) {
        well_log log;
        // The type is taken before the instance is counted up, so the first curve has type 5501
        // and instance 1, the second 5502 and 2.
        log.type = 5500 + instance;
        log.instance = instance++;
        std::snprintf(log.desc.name, sizeof log.desc.name, "%s", c.name);
        log.desc.top_depth = c.top;
        log.desc.bottom_depth = c.bottom;
        log.desc.step = 0.5f;
        log.desc.depth_units = 1;
        // Every curve gets the same four samples, whatever its depth range.
        log.sample_count = 4;
        log.samples = {1, 2, 3, 4};
        well_putcurve(h, CRV_PUT_ALL, &log, WELL_DATA_SET);
    }
    if (tops) {
        tops_set set;
        top_entry top{};
        std::snprintf(top.name, sizeof top.name, "Top A");
        top.depth = 1200;
        set.tops.push_back(top);
        well_puttops(h, &set, WELL_DATA_SET);
    }
    // Errors of the puts above are collected here in one check, then cleared so that they do not
    // reach the test.
    EXPECT_EQ(err_code(), 0);
    err_clear();
    well_close(h);
}

// Writes a cross section with one well record per path. The number of wells is set when the file
// is created, and the records are then filled by index from 0, so the first has the identifier
// XW-1 and the top depth 1000. An empty path gives a well without a file.
inline void make_xsec(const std::string& path, const char* name, const std::vector<std::string>& wells) {
    xsec_info info{};
    std::snprintf(info.name, sizeof info.name, "%s", name);
    info.well_count = int(wells.size());
    r3_handle h = xsec_create(path.c_str(), &info);
    ASSERT_GT(h, 0);
    for (size_t i = 0; i < wells.size(); ++i) {
        well_info w{};
        std::snprintf(w.identifier, sizeof w.identifier, "XW-%d", int(i + 1));
        w.top_depth = 1000.0f + float(i);
        w.bottom_depth = 2000.0f;
        w.units = 1;
        well_putinfo(h, &w, int(i));
        R3WRITE(h, REC_WELL_TEXT, 1, int(i), wells[i].c_str(), int(wells[i].size()), nullptr, 0);
    }
    err_clear();
    xsec_close(h);
}

// Base of the selector tests: it builds both folders anew for every test. A derived fixture that
// overrides SetUp must call this one first, since it makes the folders and files that later steps
// use.
class selector_area : public ::testing::Test {
  protected:
    void SetUp() override {
        byte_order_detect();
        t::start_ui();
        fenwold_resources_install();
        err_clear();
        // The index is global and would otherwise carry over from the test before.
        wasl_format_index = -1;
        // Both folders end in a slash, because paths are made by simply appending the file name.
        dd_dir = (dir.path() / "dd").string() + "/";
        wa_dir = (dir.path() / "wa").string() + "/";
        std::filesystem::create_directories(dd_dir);
        std::filesystem::create_directories(wa_dir);
        write_sys_ini_key("K47", "DATA_DICT_PATH", dd_dir.c_str(), nullptr);
        // The reset comes after the key is written, so that the folder is looked up from this
        // test's settings. TearDown repeats it for the next test.
        wa_dd_folder_reset();
        watest::write_dict(dd_dir + "wcdn_twp.ddx", "Township", DD_WELL);
        watest::write_dict(dd_dir + "xsec_sys.ddx", "Sections", DD_XSEC);
        make_well(wa_dir + "alpha1.wr3", "ALPHA-1", "Alpha 1", {{"GR", 1000, 1500}, {"DT", 1100, 1400}}, true);
        make_well(wa_dir + "bravo2.wr3", "BRAVO-2", "Bravo 2", {}, false);
        make_well(wa_dir + "charlie3.wr3", "CHARLIE-3", "Charlie 3", {{"RHOB", 900, 1300}}, false);
        // The second well has an empty path, which covers a cross section with a well that has no
        // file.
        make_xsec(wa_dir + "north.xs1", "North Line", {wa_dir + "alpha1.wr3", ""});
        write_list(standard_entries());
    }
    void TearDown() override {
        wa_set_items(nullptr);
        wa_dd_folder_reset();
        err_clear();
    }

    // The names are those inside the well files, not their identifiers. The elevations of Bravo 2
    // (50) and Charlie 3 (75) differ from the 100.5 in the files, so a test can tell the list's
    // values from the file's. SetUp makes no ricker.wvl, so that entry has nothing behind it.
    std::vector<std::string> standard_entries() const {
        return {
            entry("WELLNAME:", "Alpha 1", "wcdn_twp", "alpha1.wr3", field('M', "KB:", "100.5")),
            entry("WELLNAME:", "Bravo 2", "wcdn_twp", "bravo2.wr3", field('M', "KB:", "50")),
            entry("WELLNAME:", "Charlie 3", "wcdn_twp", "charlie3.wr3", field('M', "KB:", "75")),
            entry("XSECNAME:", "North Line", "xsec_sys", "north.xs1"),
            entry("WVLTNAME:", "Ricker 30", " ", "ricker.wvl"),
            entry("DADINAME:", "Township", "WELL    ", "wcdn_twp.ddx"),
            entry("DADINAME:", "Sections", "XSEC    ", "xsec_sys.ddx"),
        };
    }
    // A folder that is given must end in a slash; without one the list goes to the work area. The
    // current tag keeps opening from starting an upgrade.
    void write_list(const std::vector<std::string>& entries, const std::string& folder = "") {
        fwtest::write_bytes((folder.empty() ? wa_dir : folder) + wa_list_name,
                            watest::list_bytes(wa_tag_current, entries));
    }

    // Runs the selector; the action acts on it once it shows.
    int run(int mode, std::function<void(t::dialog_driver&)> action, int count = 100,
            const char* caption = nullptr, std::vector<std::string>* in_names = nullptr) {
        // The action must be queued before the selector is called, because the call returns only
        // once the dialog has closed.
        if (action) t::on_next_dialog(std::move(action));
        // Folder, names and count are members, so that a test can check what the selector left in
        // them after the call.
        std::snprintf(folder, sizeof folder, "%s", wa_dir.c_str());
        names.clear();
        if (in_names) names = *in_names;
        this->count = count;
        // The parameter count hides the member, so this-> is needed to pass the member that the
        // selector can change.
        return work_area_sel(0, mode, &this->count, folder, &names, caption);
    }

    static std::vector<std::string> items(t::dialog_driver& d, int id) {
        std::vector<std::string> out;
        for (int i = 0; i < d.count(id); ++i)
            out.push_back(d.item_text(id, i));
        return out;
    }
    static bool info_has(t::dialog_driver& d, const std::string& text) {
        for (const std::string& s : items(d, WASL_INFO_LIST))
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // Waits until the information list shows the text.
    static bool wait_info(t::dialog_driver& d, const std::string& text) {
        // The list may be filled after the selection changes, so messages are run until the text
        // appears or the limit of 5000 is reached; false then means it never came.
        return t::run_until([&] { return info_has(d, text); }, 5000);
    }
    // Valid only while the dialog is open.
    static wasel_state& state(t::dialog_driver& d) { return *wasel_state_of(d.handle()); }

    fwtest::temp_settings_root settings;
    fwtest::scratch_dir dir;
    std::string dd_dir, wa_dir;
    char folder[wasel_folder_size] = "";
    std::vector<std::string> names;
    int count = 0;
};

} // namespace seltest

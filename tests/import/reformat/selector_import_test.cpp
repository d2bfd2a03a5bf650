// From the work-area selector to a new well and back: "User Defined ASCII"
// chosen in the selector's import formats runs this module's own import
// dialog (loaded by name, the copy already loaded), whose Reformat writes a
// new well; the selector then lists it and picks it as the new entry.
#include "tests/import/dialog/dialog_fixture.h"

#include "store/base/settings.h"
#include "workarea/importing/wa_launchers.h"
#include "workarea/list/workarea_list.h"
#include "workarea/selector/wa_selector.h"
#include "workarea/selector/wa_selector_ids.h"

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

enum : int { EDITOR_IDENT = 102, EDITOR_FIRST_LOCATION = 120, IMPORT_TOPS = 1158 };

class SelectorImport : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        // Two levels up from the test data folder, then down into defaults: data in a/b/c gives
        // a/defaults.
        const std::filesystem::path defaults =
            std::filesystem::path(FENWOLD_TEST_DATA).parent_path().parent_path() / "defaults";
        std::filesystem::create_directories(settings.root() + "datadict");
        // Without an error_code argument copy_file throws when the source is missing or the target
        // already exists, so a bad setup fails here and not later inside a dialog.
        std::filesystem::copy_file(defaults / "dd" / "wcdn_twp.ddx", settings.root() + "datadict/wcdn_twp.ddx");
        wa_dd_folder_reset();
        wa_importing_install();
    }
    void TearDown() override {
        wa_dd_folder_reset();
        ImportDialog::TearDown();
    }
};

// Three dialogs nest here: the selector, the import dialog and the header editor. Each handler
// queues the next one just before the click that opens it, and nothing runs until work_area_sel is
// called near the end.
TEST_F(SelectorImport, UserDefinedAsciiAddsAWellThatTheSelectorPicks) {
    std::string text = write_file("well.txt", "WELL NAME: FROM SELECTOR\nKB: 88.0\n~TOPS\n1000.5,Upper Sand\n~END\n");
    std::string folder = work_area.path().string() + "/";
    char buffer[wasel_folder_size];
    std::snprintf(buffer, sizeof buffer, "%s", folder.c_str());
    // Filled inside the selector's handler while its controls still exist, and compared after the
    // selector has closed.
    std::string picked, listed_first;
    int lines = 0;
    t::on_next_dialog([&](dialog_driver& sel) {
        // The import dialog, as the selector starts it.
        t::on_next_dialog([&](dialog_driver& d) {
            // The cast gives null if some other dialog came up, and the ASSERT then leaves this
            // handler before dlg is used.
            auto* dlg = dynamic_cast<CFenwoldDlg*>(plat::dialog_base::from_handle(d.handle()));
            ASSERT_NE(dlg, nullptr);
            load(d, text);
            t::dialog_driver tops = line_section(*dlg, TAB_TOPS, 4, 4);
            tops.select(1156, 1);
            tops.focus(1156);
            tick(*dlg, TAB_TOPS, IMPORT_TOPS);
            t::pick_tab(dlg->tab_control(), TAB_WELL_INFO);
            dialog_driver winfo(dlg->page(TAB_WELL_INFO).handle());
            winfo.type(WINFO_NAME, "FROM SELECTOR");
            winfo.type(WINFO_KB, "88.0");
            t::on_next_dialog([](dialog_driver& e) {
                e.type(EDITOR_IDENT, "100/07-12-045-22W4/00");
                e.type(EDITOR_FIRST_LOCATION, "07");
                e.click(plat::idc_ok);
            });
            d.click(plat::idc_ok);
            // Reformat leaves the import dialog open, so it has to be closed before the selector
            // can go on.
            d.click(plat::idc_cancel);
        });
        sel.select(WASL_FORMAT, 5);
        sel.click(WASL_IMPORT);
        t::pump(50);
        picked = sel.text(WASL_NAME_EDIT);
        lines = sel.count(WASL_LIST_MULTI);
        sel.save_png("selector-after-ascii-import");
        // Ends the selector, which is why the call below is expected to return wasel_cancelled
        // although a well was added.
        sel.cancel();
    });
    int count = 100;
    std::vector<std::string> names;
    EXPECT_EQ(work_area_sel(0, WASEL_WELLS, &count, buffer, &names, nullptr), wasel_cancelled);
    char value[256] = "";
    // A missing key yields the empty default. The ASSERT stops there, since an empty pick would
    // otherwise match an empty value and pass.
    read_sys_ini_key("REFORMAT", "NEW_WAENTRY", "", value, sizeof value);
    ASSERT_STRNE(value, "") << "the import dialog added a well";
    EXPECT_EQ(picked, value) << "the selector picks the new entry";
    EXPECT_EQ(lines, 1);
    for (const auto& b : t::boxes())
        EXPECT_EQ(b.text.find("Cannot load"), std::string::npos) << b.text;
}

} // namespace

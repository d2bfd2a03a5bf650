// The earlier build's plug-in as its host runs it: loaded by name, its
// export opens the import dialog, a template is saved and loaded again
// through that build's own parameter-file dialogs, and the sample file is
// reformatted into a new well. The plug-in carries its own copy of the
// window layer; its dialogs and boxes reach this program's driver through
// the hooks the layer shares within a process.
#include "tests/import/dialog/sample_root_fixture.h"

#include "legacy/parmfile/parmfile_dlg.h"
#include "store/base/libraries.h"
#include "store/well/curve_records.h"
#include "store/well/well_file.h"
#include "store/well/well_records.h"

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

using import_fn = int (*)(plat::hwnd, const char*);

class EarlierHost : public SampleRoot {
  protected:
    // The plug-in loaded by name, as the host loads it.
    import_fn earlier_export() {
        void* function = nullptr;
        if (!load_library(0, "fenwold_earlier", &plugin, 0)) return nullptr;
        if (!load_function(0, plugin, "import_fenwold", &function, 0)) return nullptr;
        return reinterpret_cast<import_fn>(function);
    }
    // The sample's logs section and well name marked up on the pages.
    static void mark_up(dialog_driver& d) {
        d.select(IDC_TABS, TAB_WELL_INFO);
        d.type(WINFO_NAME, "FENWOLD DEMO 1");
        d.type(WINFO_KB, "412.75");
        d.select(IDC_TABS, TAB_LOGS);
        identifier(d, LOGS_START_COMBO, LOGS_START_EDIT, "~LOGS");
        identifier(d, LOGS_END_COMBO, LOGS_END_EDIT, "~END LOGS");
        choose(d, LOGS_DEPTH_COLUMN, 0);
        d.type(LOGS_NULL, "-999.25");
        d.focus(LOGS_DEPTH_COLUMN);
        // The columns' rows of the cross-reference grid, kept as they come.
        t::on_next_dialog([](dialog_driver& x) { x.accept(); });
        d.click(LOGS_XREF);
    }

    void* plugin = nullptr;
};

TEST_F(EarlierHost, LoadsByNameSavesAndLoadsATemplateAndReformatsTheSample) {
    import_fn run_export = earlier_export();
    ASSERT_NE(run_export, nullptr) << "libfenwold_earlier.so was not found by name";
    const std::string sample = (sample_source_root / "examples" / "workarea" / "fenwold_demo_1.txt").string();

    std::string caption, saved_title, loaded_entry;
    t::on_next_dialog([&](dialog_driver& d) {
        caption = d.caption();
        load(d, sample);
        mark_up(d);
        EXPECT_TRUE(d.checked(LOGS_COLUMN_MODE));
        t::save_png(d.handle(), "earlier-import-dialog");

        t::on_next_dialog([&](dialog_driver& s) {
            saved_title = s.caption();
            s.type(IDC_PARM_DESC, "Sample logs");
            s.save_png("earlier-save-template");
            s.click(IDC_PARM_OK);
        });
        d.click(IDC_SAVE_TEMPLATE);

        d.type(LOGS_END_EDIT, "~TOPS"); // changed, then the template brings it back
        t::on_next_dialog([&](dialog_driver& l) {
            EXPECT_EQ(l.caption(), "Load Defaults Parameter File");
            for (int i = 0; i < l.count(IDC_PARM_FILES); ++i)
                if (l.item_text(IDC_PARM_FILES, i) == "Sample logs") l.select(IDC_PARM_FILES, i);
            loaded_entry = l.text(IDC_PARM_DESC);
            l.save_png("earlier-load-template");
            l.click(IDC_PARM_OK);
        });
        t::answer_next_box(plat::id_ok);
        d.click(IDC_LOAD_TEMPLATE);
        d.select(IDC_TABS, TAB_LOGS);
        EXPECT_EQ(d.text(LOGS_END_EDIT), "~END LOGS") << "the template was not applied";
        d.click(LOGS_IMPORT);

        t::on_next_dialog([](dialog_driver& e) {
            EXPECT_EQ(e.caption(), "Well Header");
            e.type(EDITOR_IDENT, "100/07-12-045-23W4/00");
            e.click(plat::idc_ok);
        });
        d.click(plat::idc_ok);
        if (d.is_open()) d.click(plat::idc_cancel);
    });
    run_export(0, work_area.path().string().c_str());

    EXPECT_EQ(caption, "Import User Defined ASCII");
    EXPECT_EQ(saved_title, "Save Defaults Parameter File");
    EXPECT_EQ(loaded_entry, "Sample logs");
    EXPECT_TRUE(t::unexpected_dialogs().empty()) << t::unexpected_dialogs().front();
    ASSERT_FALSE(t::boxes().empty()) << "the plug-in's boxes did not reach the driver";
    EXPECT_EQ(t::boxes().front().text, "Your template was correctly loaded...");
    const std::string& said = t::boxes().back().text;
    ASSERT_NE(said.find("has been reformated to:\n"), std::string::npos) << said;
    const std::string file = said.substr(said.rfind('\n') + 1);

    r3_handle h = WELL_OPEN(work_area.file(file).c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    EXPECT_STREQ(info.name, "FENWOLD DEMO 1");
    std::vector<well_log> curves;
    WELL_GETALLCURVE(h, CRV_GET_ALL, &curves, WELL_DATA_SET);
    ASSERT_EQ(curves.size(), 4u);
    for (const well_log& log : curves) {
        EXPECT_FLOAT_EQ(log.desc.top_depth, 1500.0f);
        EXPECT_EQ(log.samples.size(), 120u);
    }
    well_close(h);
}

} // namespace

// The sample work area's README, followed step by step on its sample file:
// the steps a new user reads must write a well with the sample's curves and
// tops and list it in the work area.
#include "tests/import/dialog/sample_root_fixture.h"

#include "import/pages/dt_logs.h"
#include "import/reformat/log_building.h"
#include "store/well/curve_records.h"
#include "store/well/well_file.h"
#include "store/well/well_records.h"
#include "workarea/list/workarea_list.h"

#include <fstream>
#include <sstream>

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

const std::filesystem::path& source_root = sample_source_root;

// Binary mode keeps the bytes as they are on disk. The stream is not checked: a file that does not
// open gives an empty string, and each search for a step below then fails by name.
std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SampleReadme : public SampleRoot {};

// The work has two halves: the callback given to run() plays the user in the dialog, and the code
// after it opens the written well with the store's own routines, so the values checked come from
// the file and not from the dialog's memory.
TEST_F(SampleReadme, TheStepsOfTheReadmeWriteTheSampleWell) {
    const std::string sample = (source_root / "examples" / "workarea" / "fenwold_demo_1.txt").string();
    const std::string readme = text_of(source_root / "examples" / "workarea" / "README.md");
    // The backticks and quotes belong to the searched text, so a step must keep its markup as well
    // as its words. EXPECT lets one run report every missing step and still try the import.
    for (const char* step : {"`~LOGS`", "`~END LOGS`", "`~TOPS`", "`~END TOPS`", "`412.75`",
                             "`-999.25`", "\"GAMMA RAY\"", "\"BULK DENSITY\"",
                             "\"NEUTRON POROSITY\"", "\"SONIC\"", "\"Import Curves\"",
                             "\"Import Formation Tops\""})
        EXPECT_NE(readme.find(step), std::string::npos) << "the README no longer says " << step;

    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, sample); // step 2
        well_info_step(dlg); // step 3
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        EXPECT_EQ(winfo.item_text(WINFO_KB_UNITS, 0), "Meters");

        // An ASSERT in this callback returns from the callback only. The checks after run() still
        // execute, and the first of them stops the test if no box was shown.
        ASSERT_EQ(logs_step(dlg), 4); // step 4
        dialog_driver logs(dlg.page(TAB_LOGS).handle());
        EXPECT_TRUE(t::boxes().empty()) << "an identifier was not found";
        EXPECT_TRUE(logs.checked(LOGS_COLUMN_MODE));

        tops_step(dlg); // step 5
        dialog_driver tops(dlg.page(TAB_TOPS).handle());
        EXPECT_EQ(tops.item_text(TOPS_UNITS, tops.selection(TOPS_UNITS)), "Meters");
        // The streamed text is evaluated only when the check fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(t::boxes().empty()) << t::boxes().front().text;

        // Queued before the click on OK below, because that click is what brings up the header
        // editor this handler answers.
        t::on_next_dialog([](dialog_driver& e) { // step 6
            EXPECT_EQ(e.caption(), "Well Header");
            e.type(EDITOR_IDENT, "100/07-12-045-23W4/00");
            e.click(plat::idc_ok);
        });
        d.click(plat::idc_ok);
        EXPECT_TRUE(d.is_open());
    });

    // Step 7: the box names the new file, which the list holds.
    ASSERT_FALSE(t::boxes().empty());
    // The last box counts. The file name is what follows its final newline, so "...reformated
    // to:\nabc" gives "abc"; the ASSERT on the next line makes sure there is a newline to find.
    const std::string& said = t::boxes().back().text;
    ASSERT_NE(said.find("has been reformated to:\n"), std::string::npos) << said;
    const std::string file = said.substr(said.rfind('\n') + 1);
    EXPECT_NE(read_bytes(work_area.file("workarea.lst")).find(file), std::string::npos);

    r3_handle h = WELL_OPEN(work_area.file(file).c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    EXPECT_STREQ(info.name, "FENWOLD DEMO 1");
    EXPECT_FLOAT_EQ(info.kb, 412.75f);
    EXPECT_EQ(info.units, 1) << "metres";

    std::vector<well_log> curves;
    WELL_GETALLCURVE(h, CRV_GET_ALL, &curves, WELL_DATA_SET);
    ASSERT_EQ(curves.size(), 4u);
    for (const well_log& log : curves) {
        SCOPED_TRACE(log.desc.name);
        // The depths, step and sample count must agree: (1559.5 - 1500.0) / 0.5 + 1 = 120 samples,
        // both ends included.
        EXPECT_FLOAT_EQ(log.desc.top_depth, 1500.0f);
        EXPECT_FLOAT_EQ(log.desc.bottom_depth, 1559.5f);
        EXPECT_FLOAT_EQ(log.desc.step, 0.5f);
        EXPECT_EQ(log.samples.size(), 120u);
    }
    for (const well_log& log : curves)
        if (log.type == 5505) {
            // Sample i lies at 1500.0 + 0.5 * i, so index 36 is 1518.0 and index 37 is 1518.5,
            // where the null value must have become the store's own null sample.
            EXPECT_FLOAT_EQ(log.samples[36], 0.111f) << "NPHI at 1518.0";
            EXPECT_FLOAT_EQ(log.samples[37], curve_null_sample) << "-999.25 is no value";
        }

    auto tops = well_gettops(h, WELL_DATA_SET);
    ASSERT_TRUE(tops);
    // The exact count also guards the indexing of entries 0 and 3 below.
    ASSERT_EQ(tops->tops.size(), 4u);
    EXPECT_STREQ(tops->tops[0].name, "Colorado Shale");
    EXPECT_FLOAT_EQ(tops->tops[0].depth, 1503.5f);
    EXPECT_STREQ(tops->tops[3].name, "Mannville");
    well_close(h);
}

} // namespace

// The depth-parameter dialog of depth SEG-Y driven as a user would: the
// time curves it offers, the check-shot box following the chosen curve,
// the record it writes and the set it copies; refusals keep it open.
#include "display/seismic/segy_depth_parms_dialog.h"

#include "platform/testing/ui_driver.h"
#include "resources/resources.h"
#include "store/dialogs/dialogs.h"
#include "tests/display/seismic/display_test_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace seistest;
namespace t = plat::testing;

class SegyDepthParms : public ::testing::Test {
protected:
    void SetUp() override {
        t::start_ui();
        fenwold_resources_install();
        err_init(nullptr, 0, "Depth SEG-Y", "fenwold");
        err_clear();
        // The flags decide what the list offers: 0x2 marks a time curve, 0x100 hides it, and 0x10
        // means it takes no check shots. Of the five curves two are offered, "DT TIME" at place 0
        // and "NO FILL" at place 1. Type 5001 is left out although it has the time flag.
        time_curve = add("DT TIME", 5540, 0x2);
        add("HIDDEN", 5541, 0x2 | 0x100);
        add("SONIC T/D", 5001, 0x2);
        no_fill = add("NO FILL", 5542, 0x2 | 0x10);
        add("DEPTH LOG", 5543, 0);
        for (int id : {3, 7}) {
            cshot_set set;
            set.id = id;
            std::snprintf(set.name, sizeof set.name, "Set %d", id);
            // The number of samples equals the id, so the size of a copy tells which set it came
            // from.
            set.samples.assign(size_t(id), cshot_sample{float(id), id * 10, 0, 0});
            cshots.sets.push_back(set);
        }
        td.d.cshots = &cshots;
        td.d.chosen_cshot_id = 7;
        parms.time_curve = time_curve;
        parms.use_cshots = 1;
        // The record keeps microseconds and the dialog shows milliseconds. These 500 would be
        // 0.50, below the smallest value offered, so the field opens with 1.00.
        parms.interval = 500.0f;
        td.d.depth_parms = &parms;
    }
    void TearDown() override { err_clear(); }
    curve_node* add(const char* name, int type, int32_t flags) {
        curve_node image{};
        image.curve = new well_log;
        image.curve->type = type;
        std::strncpy(image.curve->desc.name, name, sizeof image.curve->desc.name - 1);
        image.curve->desc.flags2 = flags;
        // The node returned belongs to the list, and the tests compare the record's curve with
        // that address, not with the local image.
        return curve_append(&td.list, &image);
    }
    intptr_t run() {
        // The call returns when the dialog has closed, so a test queues its handler before calling
        // run.
        return modal_parm_dialog(SegyDepthParmDlgProc, "SEGY_DEPTH_PARM_DLG", 0, reinterpret_cast<intptr_t>(&td.d));
    }

    fwtest::temp_settings_root root;
    test_display td;
    cshot_list cshots;
    segy_depth_parms parms;
    curve_node* time_curve = nullptr;
    curve_node* no_fill = nullptr;
};

TEST_F(SegyDepthParms, TheChoicesAreWrittenToTheRecordAndTheChosenSetCopied) {
    t::on_next_dialog([](t::dialog_driver& d) {
        ASSERT_EQ(d.count(SD_TIME_CURVE), 2) << "time curves only, neither hidden nor the T/D sonic";
        EXPECT_EQ(d.item_text(SD_TIME_CURVE, 1), "NO FILL");
        EXPECT_EQ(d.selection(SD_TIME_CURVE), 0);
        EXPECT_TRUE(d.checked(SD_USE_CSHOTS));
        EXPECT_TRUE(d.enabled(SD_SETS));
        EXPECT_EQ(d.selection(SD_SETS), 1) << "the set chosen before";
        EXPECT_EQ(d.text(SD_INTERVAL), "1.00") << "raised to a millisecond";
        EXPECT_TRUE(d.checked(SD_FIRST_CHOICE));
        d.select(SD_TIME_CURVE, 1);
        EXPECT_FALSE(d.enabled(SD_USE_CSHOTS)) << "a curve without slowness fill takes no check shots";
        EXPECT_FALSE(d.checked(SD_USE_CSHOTS));
        EXPECT_FALSE(d.enabled(SD_SETS));
        // Coming back to this curve enables the box but does not check it again. The click below
        // therefore turns it on, and the list of sets opens with it.
        d.select(SD_TIME_CURVE, 0);
        EXPECT_TRUE(d.enabled(SD_USE_CSHOTS));
        d.click(SD_USE_CSHOTS);
        EXPECT_TRUE(d.enabled(SD_SETS));
        // Places follow the order in which the sets were added, so place 0 is the set with id 3.
        d.select(SD_SETS, 0);
        d.type(SD_INTERVAL, "2.5");
        d.click(SD_SECOND_CHOICE);
        keep_dialog_png(d.save_png("segy-depth-parameters"));
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(run(), plat::idc_ok);
    EXPECT_EQ(parms.time_curve, time_curve);
    // The 2.5 typed in milliseconds is stored as 2500 microseconds.
    EXPECT_EQ(parms.interval, 2500.0f);
    EXPECT_EQ(parms.use_cshots, 1);
    // The choice is counted from 0, so the second button gives 1.
    EXPECT_EQ(parms.radio_choice, 1);
    EXPECT_EQ(td.d.chosen_cshot_id, 3);
    ASSERT_TRUE(td.d.working_cshot);
    EXPECT_EQ(td.d.working_cshot->id, 3);
    EXPECT_EQ(td.d.working_cshot->samples.size(), 3u);
}

TEST_F(SegyDepthParms, ADialogWithoutACurveOrWithABadIntervalStaysOpen) {
    // With no curve in the record nothing is selected, which the list reports as -1, and OK has to
    // be refused.
    parms.time_curve = nullptr;
    parms.use_cshots = 0;
    bool stayed_without_curve = false, stayed_with_bad_interval = false;
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.selection(SD_TIME_CURVE), -1);
        EXPECT_FALSE(d.checked(SD_USE_CSHOTS));
        EXPECT_FALSE(d.enabled(SD_SETS));
        d.click(plat::idc_ok);
        stayed_without_curve = d.is_open();
        d.select(SD_TIME_CURVE, 0);
        // A curve is selected by now, so the interval alone can cause the second refusal: 9 is
        // turned down where the other test's 2.5 passes.
        d.type(SD_INTERVAL, "9");
        d.click(plat::idc_ok);
        stayed_with_bad_interval = d.is_open();
        d.cancel();
    });
    EXPECT_EQ(run(), -3);
    EXPECT_TRUE(stayed_without_curve);
    EXPECT_TRUE(stayed_with_bad_interval);
    ASSERT_GE(t::boxes().size(), 2u);
    EXPECT_NE(t::boxes()[0].text.find("Please select a time curve."), std::string::npos);
    EXPECT_NE(t::boxes()[1].text.find("Time sample interval"), std::string::npos);
    // The record is written when OK is accepted and not as the user goes along, so the curve
    // selected before the cancel has left no trace.
    EXPECT_EQ(parms.time_curve, nullptr) << "nothing written";
    EXPECT_FALSE(td.d.working_cshot);
}

TEST_F(SegyDepthParms, ASetCopyReusesTheWorkingSetAndAnUnknownIdIsRefused) {
    td.d.working_cshot = std::make_unique<cshot_set>();
    // The address is kept to show that the copy goes into the existing set. A pointer to the
    // working set held elsewhere stays good across a change of set.
    cshot_set* kept = td.d.working_cshot.get();
    int32_t id = 7;
    EXPECT_EQ(copy_cshot_set(&id, &cshots, &td.d.working_cshot), 0);
    EXPECT_EQ(td.d.working_cshot.get(), kept);
    EXPECT_EQ(kept->samples.size(), 7u);
    EXPECT_STREQ(kept->name, "Set 7");
    // The sets have ids 3 and 7, so 5 is a plausible id that matches none. A refusal returns 1 and
    // resets the caller's id to 0, which is why each pass sets it again.
    for (int32_t unknown : {5, 0, -1}) {
        id = unknown;
        EXPECT_EQ(copy_cshot_set(&id, &cshots, &td.d.working_cshot), 1) << unknown;
        EXPECT_EQ(id, 0) << unknown;
    }
    EXPECT_EQ(kept->id, 7) << "a refused copy leaves the working set";
}

} // namespace

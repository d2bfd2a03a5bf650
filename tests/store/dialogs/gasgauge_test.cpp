// The progress gauge driving a job through its parent's timer messages.
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "resources/resources.h"
#include "store/base/errors.h"
#include "store/dialogs/gasgauge.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {
using namespace plat;
namespace t = plat::testing;

// The job: one step of 10 per timer message, up to the total.
struct job_t {
    unsigned step = 10;
    unsigned stop_at = 100;
    int steps = 0;
    // Can only go from true to false: one step with the parent hidden is enough to clear it.
    bool parent_visible_during = true;
    // Stays -1 until the second start is tried, so the expected 0 cannot come from a callback that
    // never ran.
    int nested_start = -1;
    std::function<void(unsigned)> on_step;
} job;

intptr_t parent_proc(hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
    // The gauge asks for work with a timer message whose id is 0; everything else gets the default
    // handling.
    if (m != wm_timer || wp != 0) return def_window_proc(w, m, wp, lp);
    ++job.steps;
    job.parent_visible_during = job.parent_visible_during && is_window_visible(w);
    // Progress is kept in the gauge and not in the job: each message reads the value back and adds
    // a step. With steps of 10 the tenth message reaches 100 and stops the gauge.
    unsigned value = gasgauge_value(0, 0) + job.step;
    gasgauge_set_value(value);
    // Runs after the new value is set and before the stop, so the callback still finds the gauge
    // running, even at the last step.
    if (job.on_step) job.on_step(value);
    if (value >= job.stop_at) gasgauge_stop();
    return 0;
}

class Gauge : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        instance_ = fenwold_resources_install();
        register_window_class("GaugeJobWindow", parent_proc);
        parent_ =
            create_window("GaugeJobWindow", "Job", ws_visible, 0, 0, 100, 50, 0, 0, instance_, 0);
        job = job_t{};
        err_clear();
        gasgauge_setup("Reading wells", "Well file", "Curve 1", 100);
        // Makes the value count from 0 again, so the first step of each test gives 10.
        gasgauge_reset();
        gasgauge_pump_on();
    }
    void TearDown() override {
        destroy_window(parent_);
        err_clear();
    }
    hinstance instance_ = nullptr;
    hwnd parent_ = 0;
};

TEST_F(Gauge, PumpedJobRunsToTheEndAndTheGaugeClosesWithOne) {
    std::string mid_text, percent;
    job.on_step = [&](unsigned value) {
        // Acts on the fifth step only, when half of the total of 100 is done.
        if (value != 50) return;
        hwnd g = gasgauge_window(0, 0);
        t::dialog_driver d(g);
        mid_text = d.text(GASGAUGE_TEXT1) + "|" + d.text(GASGAUGE_TEXT2) + "|" + d.caption();
        percent = d.text(GASGAUGE_PERCENT);
        EXPECT_EQ(d.progress(GASGAUGE_BAR), 50);
        d.save_png("store-progress-gauge");
    };
    // The action does nothing, so only the job can end the gauge, and that gives 1.
    t::on_next_dialog([](t::dialog_driver&) {});
    EXPECT_EQ(gasgauge_start(parent_, instance_), 1);
    EXPECT_GE(job.steps, 10);
    EXPECT_LE(job.steps, 11) << "the opening asks for one step beside the first paint";
    EXPECT_FALSE(job.parent_visible_during) << "the parent hides while the gauge runs";
    EXPECT_TRUE(is_window_visible(parent_));
    EXPECT_EQ(mid_text, "Well file|Curve 1|Reading wells");
    EXPECT_EQ(percent, "50%");
    EXPECT_EQ(gasgauge_instance(nullptr, 0), nullptr) << "idle again";
    EXPECT_EQ(err_code(), 0);
}

TEST_F(Gauge, ClosingOrStoppingByTheUserEndsWithZero) {
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and could not share the list.
    for (auto act : {+[](t::dialog_driver& d) { d.close(); },
                     +[](t::dialog_driver& d) { d.click(GASGAUGE_CLOSE); }}) {
        // With pumping off the job gets no timer messages, so nothing but the user's action can
        // end the gauge.
        gasgauge_pump_off();
        gasgauge_reset();
        t::on_next_dialog(act);
        EXPECT_EQ(gasgauge_start(parent_, instance_), 0);
        EXPECT_EQ(job.steps, 0) << "pumping off: no step was asked for";
    }
}

TEST_F(Gauge, SecondStartWhileRunningReturnsAtOnce) {
    job.on_step = [&](unsigned value) {
        // Tried on the first step, while the outer start has not yet returned. The inner call must
        // give 0 and leave the outer one to finish with 1.
        if (value == 10) job.nested_start = gasgauge_start(parent_, instance_);
    };
    t::on_next_dialog([](t::dialog_driver&) {});
    EXPECT_EQ(gasgauge_start(parent_, instance_), 1);
    EXPECT_EQ(job.nested_start, 0);
}

TEST_F(Gauge, StartFailures) {
    EXPECT_EQ(gasgauge_start(parent_, nullptr), 0);
    EXPECT_EQ(err_code(), ERR_INTERNAL);
    EXPECT_STREQ(err_entry_at(0)->name, "gasgauge_start()");

    static char no_templates;
    err_clear();
    // A missing template gives a negative result, while the null instance above gives 0, the same
    // value as an end by the user.
    EXPECT_LT(gasgauge_start(parent_, &no_templates), 0);
    EXPECT_EQ(err_code(), ERR_DIALOG);
    EXPECT_TRUE(is_window_visible(parent_)) << "the parent comes back";
    EXPECT_EQ(gasgauge_instance(nullptr, 0), nullptr);
}

TEST_F(Gauge, WithoutAParentTheGaugeRunsUntilStoppedAndNeverBlocksTheNext) {
    // Without a parent there is no window to wait for, so the call returns 1 at once and the gauge
    // counts as running from then on.
    EXPECT_EQ(gasgauge_start(0, instance_), 1);
    EXPECT_EQ(gasgauge_instance(nullptr, 0), instance_);
    EXPECT_EQ(gasgauge_set_value(30), 0) << "running, but no window to show it";
    // The job never stopped it: a gauge with a parent still starts.
    t::on_next_dialog([](t::dialog_driver&) {});
    EXPECT_EQ(gasgauge_start(parent_, instance_), 1);

    EXPECT_EQ(gasgauge_start(0, instance_), 1);
    gasgauge_stop();
    EXPECT_EQ(gasgauge_instance(nullptr, 0), nullptr) << "stopping ends a gauge without a window";
}

TEST_F(Gauge, TextsAreCutAndPercentOfNoTotalDoesNothing) {
    std::string forty(40, 'x');
    // Of the 40 characters 34 are kept, and the pointer returned gives the text after the cut.
    EXPECT_EQ(std::string(gasgauge_text1(forty.c_str(), 1)), std::string(34, 'x'));
    EXPECT_STREQ(gasgauge_text2(nullptr, 1), "");
    gasgauge_total(0, 1);
    EXPECT_EQ(gasgauge_set_percent(50), 0);
    gasgauge_total(200, 1);
    // 50 percent of the total of 200 sets the value to 100.
    EXPECT_EQ(gasgauge_set_percent(50), 1);
    EXPECT_EQ(gasgauge_value(0, 0), 100u);
}

TEST_F(Gauge, MinimisedGaugeDrawsTheBarIntoItsIcon) {
    std::string full, restarted;
    // With a step of 0 parent_proc writes back the value it has just read, so the values set by
    // the test stand.
    job.step = 0; // the test moves the value itself
    job.stop_at = 1000;
    job.on_step = [&](unsigned) {
        // The pumping below may deliver further timer messages and enter this callback again; only
        // the first call may act.
        if (job.steps != 1) return;
        hwnd g = gasgauge_window(0, 0);
        t::dialog_driver d(g);
        d.minimise();
        gasgauge_set_value(150); // above the total: the bar stops at full width
        // Lets the gauge repaint its icon before the picture is taken.
        t::pump(20);
        full = t::save_icon_png(g, "store-progress-gauge-icon");
        gasgauge_set_value(10); // lower: the bar starts again from the left
        t::pump(20);
        restarted = t::save_icon_png(g, "store-progress-gauge-icon-lower");
        // The value never reaches stop_at, so the gauge must be stopped here or the start would
        // not return.
        gasgauge_stop();
    };
    t::on_next_dialog([](t::dialog_driver&) {});
    EXPECT_EQ(gasgauge_start(parent_, instance_), 1);
    ASSERT_FALSE(full.empty());
    // The bar spans x = 2 .. 29 over y = 8 .. 16 of the 32-pixel icon.
    EXPECT_EQ(t::png_pixel(full, 28, 12), rgb(255, 0, 0));
    EXPECT_EQ(t::png_pixel(full, 3, 12), rgb(255, 0, 0));
    // A value of 10 out of 100 fills about 2.8 of the bar's 28 pixels, so x = 3 is still covered
    // after the bar starts again.
    EXPECT_EQ(t::png_pixel(restarted, 3, 12), rgb(255, 0, 0));
}

} // namespace

// A well display for the trace loaders' tests: an empty curve list, a
// time-depth function and sonic of 100 us/ft from 0 to 6000 ft (10000 ft/s
// one way) at a 4 ms time step, a reference curve with a one-foot step, and
// a view 600 pixels high at 100 pixels per inch and one inch per 100 ft.
#pragma once
#include "display/lists/curve_list.h"
#include "display/seismic/well_display.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "tests/display/timedepth/td_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace seistest {

struct test_display {
    plist list{};
    std::unique_ptr<td_info> td;
    std::unique_ptr<TD_sonic> sonic;
    TD_sonic* sonic_ref = nullptr;
    well_log reference;
    well_log* reference_ref = &reference;
    std::unique_ptr<coord_vw> view;
    well_display d;

    test_display() {
        byte_order_detect();
        curve_init_cntl();
        curve_new_list(&list);
        well_log s = tdtest::constant_sonic(100.0f, 0.0f, 1.0f, 6001);
        sonic = td_init_TD_sonic(&s);
        sonic_ref = sonic.get();
        td = td_init_td_info();
        td->sample_interval = 4000;
        int32_t mode = TD_MODE_NONE;
        td_create(td.get(), sonic.get(), &mode, 0, 0, nullptr, nullptr);
        reference.desc.step = 1.0f;
        coord_set_dpi(100, 100);
        view = coord_init_vw();
        coord_set_vscale(view.get(), 0, 100.0f);
        d.curves = &list;
        d.td = td.get();
        d.sonic = &sonic_ref;
        d.reference_curve = &reference_ref;
        d.min_depth = 500.0f;
        d.max_depth = 600.0f;
        d.ref_elevation = 100.0f;
        d.view.coords = view.get();
        d.view.pixel_height = 600;
        d.view.window_top = 500.0f;
        d.view.window_bottom = 600.0f;
        d.view.scroll_height = 100;
        d.view.scroll_entries.assign(2, 100);
    }
    ~test_display() { curve_free_list(&list); }
    test_display(const test_display&) = delete;
    test_display& operator=(const test_display&) = delete;

    int count() { return plist_count(&list); }
    curve_node* last() { return curve_nth(&list, -1); }
};

// A dialog's picture copied to the folder of pictures kept for a person.
inline void keep_dialog_png(const std::string& png) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(FENWOLD_PLOT_DIR, ec);
    fs::copy_file(png, fs::path(FENWOLD_PLOT_DIR) / fs::path(png).filename(), fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << png;
}

} // namespace seistest

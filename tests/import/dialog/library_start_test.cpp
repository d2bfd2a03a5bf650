// What the library sets up when a host first enters it: the record store's
// calls into the display code lead to the display code's own routines.
#include "tests/import/dialog/dialog_fixture.h"

#include "display/bodies/xsec_geometry.h"
#include "display/seismic/segy_well_readers.h"
#include "display/timedepth/td_convert.h"
#include "store/xsection/xsec_display.h"

namespace {
using namespace fwtest;

TEST_F(ImportDialog, EnteringTheLibraryFillsTheRecordStoresDisplaySeams) {
    run([](t::dialog_driver&, CFenwoldDlg&) {});

    const xsec_display_routines* bodies = xsec_display();
    ASSERT_NE(bodies, nullptr);
    EXPECT_EQ(bodies->poly_free_tree, &poly_free_tree);
    EXPECT_EQ(bodies->get_nth_cor, &get_nth_cor);
    EXPECT_EQ(bodies->free_cor_pts, &free_cor_pts);
    EXPECT_DOUBLE_EQ(bodies->lerp(0, 0, 2, 4, 1), 2.0);

    const xsec_well_routines wells = xsec_well_display();
    EXPECT_EQ(wells.td_make_depth_trace, &td_make_depth_trace);
    EXPECT_EQ(wells.trace_amp_range, &trace_amp_range);
    EXPECT_EQ(wells.get_segy_curve, &get_segy_curve);

    // A second entry keeps them.
    run([](t::dialog_driver&, CFenwoldDlg&) {});
    EXPECT_EQ(xsec_display()->lerp, &lerp);
}

} // namespace

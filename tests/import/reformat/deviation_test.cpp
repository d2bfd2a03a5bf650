/*
 * Checks how deviation surveys become tables of measured depth against true vertical depth. A
 * small builder turns literal stations into a survey, and a table of cases runs each through
 * calc_tvd_points and compares the rows with values from geometry. Two further tests go through
 * dev_2_tvd as well: one for a repeated depth, which must stop the calculation and warn, and one
 * for the unit the table ends up with.
 */
#include "import/reformat/deviation.h"

#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using std::numbers::pi;

// Angles are in degrees: the slant cases give 30 and expect cos(pi / 6).
struct station {
    double incl, azim, md; // or X, Y, Z
};

// Values are narrowed to float here, so expected depths are compared within a tolerance.
dev_survey survey(int32_t mode, std::vector<station> stations, int32_t unit = 1) {
    dev_survey dev;
    dev.unit = unit;
    dev.mode = mode;
    for (const station& s : stations)
        dev.stations.push_back({{float(s.incl), float(s.azim), float(s.md)}});
    return dev;
}

// The rows are the expected pairs of measured and vertical depth. A station at zero depth yields
// none, so a survey starting at the surface has one row fewer than it has stations.
struct tvd_case {
    const char* name;
    dev_survey dev;
    std::vector<tvd_point> rows;
};

TEST(Deviation, TrueVerticalDepthsFromSurveys) {
    const double r = 1000; // radius of the build
    // An arc of radius r turned through angle a is r * a long and descends r * sin(a): at 30
    // degrees, 523.6 measured and 500 vertical. For X, Y, Z the measured depth is the distance
    // covered from the origin: (3, 4, 12) lies at 13, and 8 further down gives 21.
    const std::vector<tvd_case> cases = {
        {"vertical hole",
         survey(DEV_INCL_AZIM_MD, {{0, 0, 100}, {0, 0, 500}, {0, 0, 1000}}),
         {{100, 100}, {500, 500}, {1000, 1000}}},
        {"straight slant hole tied in at the surface",
         survey(DEV_INCL_AZIM_MD, {{30, 45, 0}, {30, 45, 1000}}),
         {{1000, 1000 * cos(pi / 6)}}},
        {"straight slant hole from its first station",
         survey(DEV_INCL_AZIM_MD, {{30, 45, 500}, {30, 45, 1000}}),
         {{500, 500 * cos(pi / 6)}, {1000, 1000 * cos(pi / 6)}}},
        {"constant build from vertical at the surface",
         survey(DEV_INCL_AZIM_MD,
                {{0, 0, 0}, {30, 90, r * pi / 6}, {60, 90, r * pi / 3}, {90, 90, r * pi / 2}}),
         {{float(r * pi / 6), 500},
          {float(r * pi / 3), float(r * sin(pi / 3))},
          {float(r * pi / 2), 1000}}},
        {"build below a vertical section",
         survey(DEV_INCL_AZIM_MD, {{0, 0, 500}, {20, 200, 500 + r * pi / 9}}),
         {{500, 500}, {float(500 + r * pi / 9), float(500 + r * sin(pi / 9))}}},
        {"build and turn", survey(DEV_INCL_AZIM_MD, {{30, 0, 0}, {60, 0, 100}}), {{100, 69.9057f}}},
        {"turn at constant inclination",
         survey(DEV_INCL_AZIM_MD, {{10, 0, 0}, {10, 90, 1000}}),
         {{1000, 989.812f}}},
        {"tie-in at the surface keeps its vertical start",
         survey(DEV_INCL_AZIM_MD, {{0, 0, 0}, {10, 45, 1000}}),
         {{1000, 994.931f}}},
        {"x, y, z from the origin", survey(DEV_XYZ, {{0, 0, 0}, {3, 4, 0}}), {{5, 0}}},
        {"x, y, z below the origin",
         survey(DEV_XYZ, {{3, 4, 12}, {3, 4, 20}}),
         {{13, 12}, {21, 20}}},
        {"no stations", survey(DEV_INCL_AZIM_MD, {}), {}},
    };
    for (const tvd_case& c : cases) {
        SCOPED_TRACE(c.name);
        tvd_table tvd;
        tvd.rows = {{1, 2}}; // replaced
        ASSERT_EQ(calc_tvd_points(tvd, c.dev), 1);
        EXPECT_EQ(tvd.unit, c.dev.unit);
        // Fatal on a mismatch, because the loop indexes both tables by the expected count.
        ASSERT_EQ(tvd.rows.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_NEAR(tvd.rows[i].md, c.rows[i].md, 1e-3) << "row " << i;
            EXPECT_NEAR(tvd.rows[i].tvd, c.rows[i].tvd, 2e-3) << "row " << i;
        }
    }
}

TEST(Deviation, DuplicateDepthStopsWithAWarningNamingTheDepth) {
    fwtest::temp_settings_root root; // the default message file
    err_init(nullptr, 0, "Reformat", "fenwold");
    std::vector<plat::message_box_request> boxes;
    plat::set_message_box_handler([&](const plat::message_box_request& r) {
        boxes.push_back(r);
        return plat::id_ok;
    });
    // The surface station gives no row, the first 100 gives one, and the second 100 stops the run
    // before 200.
    dev_survey dev = survey(DEV_INCL_AZIM_MD, {{0, 0, 0}, {5, 0, 100}, {6, 0, 100}, {7, 0, 200}});
    tvd_table tvd;
    EXPECT_EQ(calc_tvd_points(tvd, dev), -1);
    ASSERT_EQ(tvd.rows.size(), 1u); // the rows before the duplicate stay
    EXPECT_FLOAT_EQ(tvd.rows[0].md, 100);
    ASSERT_EQ(boxes.size(), 1u);
    // The mask keeps the icon bits, so the choice of buttons does not affect the comparison.
    EXPECT_EQ(boxes[0].style & 0xF0u, unsigned(plat::mb_iconwarning));
    EXPECT_NE(boxes[0].text.find("Bad Deviated Parameter File with duplicate depth at 100.00\n"),
              std::string::npos)
        << boxes[0].text;
    // The warning leaves no error code behind.
    EXPECT_EQ(err_code(), 0);

    // The same failure comes back as 0 here, not -1, and warns a second time.
    EXPECT_EQ(dev_2_tvd(0, tvd, dev), 0);
    EXPECT_EQ(boxes.size(), 2u);
    // The handler refers to the local vector of boxes, so it is removed before that goes out of
    // scope.
    plat::set_message_box_handler({});
    err_free();
}

// The table starts with unit 1 and must take the survey's 0. The hole is vertical, so both depths
// agree.
TEST(Deviation, TvdForASurveyImportedWithoutOne) {
    dev_survey dev = survey(DEV_INCL_AZIM_MD, {{0, 0, 100}, {0, 0, 300}}, 0);
    tvd_table tvd;
    tvd.unit = 1;
    ASSERT_EQ(dev_2_tvd(0, tvd, dev), 1);
    EXPECT_EQ(tvd.unit, 0);
    ASSERT_EQ(tvd.rows.size(), 2u);
    EXPECT_FLOAT_EQ(tvd.rows[1].tvd, 300);
}

} // namespace

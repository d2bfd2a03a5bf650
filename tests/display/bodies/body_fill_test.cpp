// Body fills: strips, trapezoids, holes for children, well columns, white
// for bodies without lithology, and outlines that do not close.
#include "display/bodies/body_build.h"
#include "display/bodies/body_fill.h"
#include "display/bodies/body_lithology.h"
#include "display/bodies/body_pattern.h"
#include "display/fills/fill_set.h"

#include "platform/testing/ui_driver.h"
#include "tests/display/bodies/body_fixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

using namespace bodytest;
using plat::point;

// Checks how the bodies of a cross section turn into fill calls and pixels. The fixture installs
// record as the pattern-fill routine, so outlines the fill code hands over collect in the shared
// calls list, and tests ask holds or calls_holding whether a device point lies inside them. The
// list grows until it is cleared, so a test that fills twice empties it in between. The tests of
// white fills and of the default routine read pixels from the fixture's bitmap instead, and the
// segment test needs neither.
struct fill_call {
    std::vector<point> points;
    int pattern;
};
std::vector<fill_call> calls;

// Copies the points, since the caller's array need not outlive the call. The fill set is ignored,
// which is why tests using this routine can pass a null one.
void record(plat::hdc, const point* points, int count, float, int pattern, const fill_set*) {
    calls.push_back({std::vector<point>(points, points + count), pattern});
}

// Even-odd test: each edge crossed to the right of the point flips the answer. A closing point
// equal to the first adds an edge of no height, which is skipped, so open and closed rings give
// the same result.
bool holds(const std::vector<point>& ring, int x, int y) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const point a = ring[i], b = ring[j];
        // The first condition also rules out horizontal edges, so the division never meets a zero
        // height.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * double(y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Counts outlines, not bodies. One body may arrive as several strips, so tests compare the count
// with zero rather than expect exactly one.
int calls_holding(int x, int y) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const fill_call& c) { return holds(c.points, x, y); }));
}

class BodyFill : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        calls.clear();
        // The call returns the routine it replaces; TearDown puts that one back so the hook does
        // not leak into later tests.
        old = body_set_pattern_fill(record);
        dc = plat::create_compatible_dc(nullptr);
        bitmap = plat::create_compatible_bitmap(dc, 700, 600);
        plat::select_object(dc, bitmap);
    }
    void TearDown() override {
        body_set_pattern_fill(old);
        plat::delete_dc(dc);
        plat::delete_object(bitmap);
        err_clear();
    }
    // Needs the body tree to be built first. Position 1.3 at depth 1250 becomes x 160 + 0.3 * 141
    // = 202 and y 300.
    body_poly* body_at(float position, float depth) {
        return body_at_point(first_body(&s.xs->polygons), &s.view, x_of(position), y_of(depth));
    }
    body_pattern_fill_fn old = nullptr;
    plat::hdc dc = nullptr;
    plat::hbitmap bitmap = nullptr;
    section s;
};

TEST_F(BodyFill, StripsAreAtMost160UnitsWide) {
    const point trap[5] = {{0, 10}, {500, 20}, {500, 90}, {0, 80}, {0, 10}};
    ASSERT_EQ(fill_strips(dc, 5, trap, 1.0f, 5, nullptr), 0);
    ASSERT_EQ(calls.size(), 4u);
    // The outline is 500 units wide: three full strips of 160 and a remainder of 20.
    const int widths[4] = {160, 160, 160, 20};
    for (size_t i = 0; i < 4; ++i) {
        auto [lo, hi] = std::minmax_element(calls[i].points.begin(), calls[i].points.end(),
                                            [](point a, point b) { return a.x < b.x; });
        EXPECT_EQ(hi->x - lo->x, widths[i]) << "strip " << i;
        EXPECT_EQ(calls[i].pattern, 5);
    }
    // At x 80 the upper chain stands at y 11.6 and the lower at 81.6, so y 50 is inside and y 5 is
    // not.
    EXPECT_TRUE(holds(calls[0].points, 80, 50));
    EXPECT_FALSE(holds(calls[0].points, 80, 5)) << "above the upper chain";
}

TEST_F(BodyFill, LongOutlinesAreCutUntilEveryStripFits) {
    // A saw-toothed upper chain of 600 points over 300 units.
    std::vector<point> ring;
    // Halving the integer gives two points at every x, so each tooth has a vertical edge. With the
    // three points added below the ring holds 603.
    for (int i = 0; i < 600; ++i) ring.push_back({i / 2, (i % 2) ? 10 : 20});
    ring.push_back({299, 100});
    ring.push_back({0, 100});
    ring.push_back(ring.front());
    ASSERT_EQ(fill_strips(dc, static_cast<int>(ring.size()), ring.data(), 1.0f, 2, nullptr), 0);
    int covered = 0;
    for (const fill_call& c : calls) {
        EXPECT_LE(c.points.size(), size_t(fill_strip_points));
        auto [lo, hi] = std::minmax_element(c.points.begin(), c.points.end(), [](point a, point b) { return a.x < b.x; });
        // Neighbouring strips must share the x they are cut at for the widths to add up to 299; a
        // lone gap or overlap would change the sum.
        covered += hi->x - lo->x;
    }
    EXPECT_EQ(covered, 299) << "the strips cover the outline side by side";
}

TEST_F(BodyFill, EachBodyTakesItsLithologysPatternAndChildrenStayHoles) {
    ASSERT_EQ(build_bodies(&s.view), 1);
    body_poly* host = body_at(1.3f, 1250);
    body_poly* lens = body_at(1.5f, 1300);
    ASSERT_TRUE(host && lens && host != lens);
    host->attribute = 5;
    lens->attribute = 9;
    body_fill(dc, host->id, &s.view, 1.0f, nullptr, 0);
    ASSERT_FALSE(calls.empty());
    for (const fill_call& c : calls) EXPECT_EQ(c.pattern, 5);
    EXPECT_GT(calls_holding(x_of(1.3f), y_of(1250)), 0);
    EXPECT_GT(calls_holding(x_of(2.5f), y_of(1330)), 0) << "beyond well 2";
    // At 1.55 the lens reaches from depth 1280 to 1330. Depth 1240, checked next, lies between it
    // and the host's upper line at about 1227.
    EXPECT_EQ(calls_holding(x_of(1.55f), y_of(1300)), 0) << "the lens is left out";
    EXPECT_GT(calls_holding(x_of(1.55f), y_of(1240)), 0) << "above the lens";
    calls.clear();
    // An id of -1 fills the whole tree, children included, instead of one body.
    body_fill(dc, -1, &s.view, 1.0f, nullptr, 0);
    EXPECT_GT(calls_holding(x_of(1.55f), y_of(1300)), 0) << "the lens is filled on its own";
}

TEST_F(BodyFill, WellColumnsAreFilledAroundTheTracks) {
    ASSERT_EQ(build_bodies(&s.view), 1);
    body_poly* host = body_at(1.3f, 1250);
    host->attribute = 5;
    const int y = y_of(1300);
    // The tracks of well 2 span x 304 to 326 and 334 to 356. So 310 is on the first track, 330 is
    // between the two, and 302, used below, is left of both.
    const int first_track = column_left[1] + 10, between = column_left[1] + 30;
    body_fill(dc, host->id, &s.view, 1.0f, nullptr, 0);
    EXPECT_GT(calls_holding(between, y), 0);
    EXPECT_EQ(calls_holding(first_track, y), 0) << "never over a track";
    EXPECT_EQ(calls_holding(column_left[1] + 2, y), 0) << "nor between the column edge and the first track";

    calls.clear();
    s.view.whole_column = 1;
    body_fill(dc, host->id, &s.view, 1.0f, nullptr, 0);
    EXPECT_GT(calls_holding(first_track, y), 0) << "whole-column mode";

    // Above the tracks (which start at y 150) a body is drawn across them.
    calls.clear();
    s.view.whole_column = 0;
    // This body's upper line meets well 3 at depth 1080, which is y 130, 20 units above the
    // tracks. Depth 1090 gives y 140, still above them, and 1110 gives y 160, beside them.
    body_poly* top = body_at(2.8f, 1150);
    top->attribute = 3;
    body_fill(dc, top->id, &s.view, 1.0f, nullptr, 0);
    EXPECT_GT(calls_holding(column_left[2] + 10, y_of(1090)), 0);
    EXPECT_EQ(calls_holding(column_left[2] + 10, y_of(1110)), 0);
}

TEST_F(BodyFill, UndefinedLithologyIsWhite) {
    ASSERT_EQ(build_bodies(&s.view), 1);
    plat::rect all{0, 0, 700, 600};
    // A grey ground makes white pixels proof of a fill rather than of an untouched bitmap.
    plat::fill_rect(dc, &all, static_cast<plat::hbrush>(plat::get_stock_object(plat::gray_brush)));
    body_poly* wedge = body_at(2.3f, 1225);
    ASSERT_EQ(wedge->attribute, poly_no_attribute);
    body_fill(dc, wedge->id, &s.view, 1.0f, nullptr, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(plat::get_pixel(dc, x_of(2.3f), y_of(1225)), plat::rgb(255, 255, 255));
    EXPECT_NE(plat::get_pixel(dc, x_of(2.3f), y_of(1120)), plat::rgb(255, 255, 255)) << "outside the wedge";
}

TEST_F(BodyFill, AnOutlineThatDoesNotCloseLeavesItsOddColumnsEmpty) {
    // Sets up an empty tree by hand instead of calling build_bodies, which would make outlines
    // from the section's lines. The pools come first because the list and init_poly draw on them.
    plist_pool_init(&s.xs->poly_pool, sizeof(body_poly), poly_pool_per_block);
    plist_pool_init(&s.xs->point_pool, sizeof(poly_point), point_pool_per_block);
    plist_init(&s.xs->poly_pool, &s.xs->polygons);
    int id = 1;
    body_poly* b = init_poly(&s.xs->point_pool, &s.xs->poly_pool, &s.xs->polygons, &id);
    b->simple = 1;
    b->attribute = 4;
    // Gives a node both its section position and the matching device coordinates; its other fields
    // keep their defaults.
    auto add = [](plist* line, float x, float depth) {
        auto* p = static_cast<poly_point*>(plist_add(line));
        *p = poly_point{};
        p->x = x;
        p->y = depth;
        p->i1 = x_of(x);
        p->i2 = y_of(depth);
    };
    // The upper line starts at x 188 and the lower at 202, and both end at 273. Columns from 188
    // up to 202 therefore have an upper edge with no lower one.
    add(&b->top, 1.2f, 1200);
    add(&b->top, 1.8f, 1150);
    add(&b->bottom, 1.3f, 1260);   // the bottom line lost its first node
    add(&b->bottom, 1.8f, 1150);
    body_fill(dc, -1, &s.view, 1.0f, nullptr, 0);
    EXPECT_EQ(err_code(), 0);
    ASSERT_FALSE(calls.empty()) << "the columns that pair up are filled";
    for (const fill_call& c : calls)
        for (const point& p : c.points) EXPECT_GE(p.x, x_of(1.3f)) << "nothing left of the lost node";
}

TEST_F(BodyFill, TheDefaultRoutineTakesTheSetsPatternAndInventsNone) {
    // Passing null brings back the built-in routine in place of record, so this test looks at
    // pixels and leaves calls alone.
    body_set_pattern_fill(nullptr);
    fill_set set;
    fill_pattern solid;
    solid.id = 4;
    solid.type = fill_solid;
    solid.blue = 200;
    set.patterns.push_back(solid);
    set.list_order = {4};
    const point left[] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    const point middle[] = {{70, 10}, {100, 10}, {100, 60}, {70, 60}};
    const point right[] = {{110, 10}, {160, 10}, {160, 60}, {110, 60}};
    // Read before anything is drawn, as the colour that both refused fills must leave behind.
    const plat::colorref paper = plat::get_pixel(dc, 85, 35);
    body_pattern_fill(dc, left, 4, 1.0f, 4, &set);
    EXPECT_EQ(plat::get_pixel(dc, 35, 35), plat::rgb(0, 0, 200)) << "the set's pattern";
    body_pattern_fill(dc, middle, 4, 1.0f, 9, &set);
    EXPECT_EQ(plat::get_pixel(dc, 85, 35), paper) << "an id the set lacks draws nothing";
    // Checked before the null set is tried, so the error expected at the end can only come from
    // that last call.
    EXPECT_EQ(err_code(), 0);
    body_pattern_fill(dc, right, 4, 1.0f, 4, nullptr);
    EXPECT_EQ(plat::get_pixel(dc, 135, 35), paper) << "no set draws nothing";
    EXPECT_EQ(err_code(), ERR_ARGUMENT) << "and says so";
}

TEST(BodyFillSegments, SegmentsRunLeftToRightAndVerticalsAreDropped) {
    // Of the four edges, the first runs right to left and is turned round to start at (0, 5), the
    // second and fourth are vertical and dropped, and the third is kept: two segments.
    const point pts[5] = {{10, 0}, {0, 5}, {0, 9}, {20, 9}, {20, 0}};
    std::vector<fill_segment> segs;
    EXPECT_EQ(pt2polyline(&segs, pts, 0, 4), 1);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].lx, 0);
    EXPECT_EQ(segs[0].rx, 10);
    EXPECT_EQ(segs[0].ly, 5);
    // A range of one point has no edge, yet it counts as success.
    EXPECT_EQ(pt2polyline(&segs, pts, 0, 0), 1);
    fill_segment fixed[2];
    EXPECT_EQ(points_to_segments(fixed, 0, 2, pts, 0, 4), 2);
    // With one of the two places already taken, the two segments no longer fit.
    EXPECT_EQ(points_to_segments(fixed, 1, 2, pts, 0, 4), -1) << "refused, not overflowed";
    fill_piece piece;
    polyline_add_point(&piece, 1, 2);
    polyline_add_point(&piece, 1, 2);
    polyline_add_point(&piece, 3, 2);
    EXPECT_EQ(piece.size(), 2u);
}

} // namespace

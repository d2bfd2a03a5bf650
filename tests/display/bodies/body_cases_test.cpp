// Small sections that once lost bodies or lithology: lines with depth
// offsets crossing, a small body on its neighbour's outline, a lens in a
// body cut by a crossing, a line without a point at a well it passes over,
// a steep segment crossed near its end, a lens from a layer's upper line to
// its lower one or touching both at its middle points, lenses whose lines
// cross, a line that goes back and forth, points without a depth or beyond any
// depth (each told once), points far past the last well, lines left of
// position 0, a depth far from
// the other lines', the same section at depth scales from near the smallest
// float to the bound, a fan of line ends
// chained at a well, and a
// line that steps straight or nearly straight down inside a gap, crossed on
// and off the step, a body folding over itself beside a well, a body
// widest where it is a sliver at a well, lines leaving one vertex at a
// hair's angle, and a face touching a steep line twice a cell apart.
#include "display/bodies/body_build.h"
#include "display/bodies/body_tree.h"

#include "platform/testing/ui_driver.h"
#include "tests/display/bodies/body_checks.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace bodytest;

class BodyCases : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_init(nullptr, 0, "Edit Cross Section", "fenwold");
        boxes.listen();
        s.clear_lines();
    }
    void TearDown() override { err_free(); }

    // Places on a grid over the wells, for the overlap check.
    static std::vector<std::pair<float, float>> grid(float from, float to) {
        std::vector<std::pair<float, float>> out;
        for (float x = 1.013f; x < 3; x += 0.0517f)
            for (float e = from + 1.3f; e < to; e += 7.9f) out.push_back({x, e});
        return out;
    }

    void expect_whole(float from, float to) {
        ASSERT_EQ(build_bodies(&s.view), 1);
        ASSERT_EQ(err_code(), 0);
        EXPECT_NEAR(covered_area(s.xs), band_area(s.xs, 1, 3), 0.05);
        for (const std::string& f : section_faults(s.xs, grid(from, to))) ADD_FAILURE() << f;
    }

    fwtest::temp_settings_root root;
    fwtest::box_recorder boxes;
    section s;
};

TEST_F(BodyCases, LinesWithOffsetsCrossAtOneNode) {
    add_shifted_line(s.xs, {{1, 1306, 38}, {2, 1148.3f, 14}, {3, 1474.5f, 10}});
    add_shifted_line(s.xs, {{1, 1410, 22}, {2, 1251.6f, -34}, {3, 1077.1f, -39}});
    add_shifted_line(s.xs, {{1, 1452.2f, -9}, {2, 1412.4f, 6}, {3, 1275.2f, -34}});
    expect_whole(1070, 1480);
    EXPECT_EQ(s.xs->body_count, 4);
    EXPECT_NEAR(covered_area(s.xs), 438.11, 0.01);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
}

TEST_F(BodyCases, ASmallBodyOnItsNeighboursOutlineKeepsItsLithology) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    add_line(s.xs, {{1.4f, 1000}, {1.5f, 1050}, {1.6f, 1000}});   // a wedge hanging from the line above
    add_line(s.xs, {{1, 1200}, {2, 1200}, {3, 1200}});
    expect_whole(1000, 1200);
    ASSERT_EQ(s.xs->body_count, 2);
    body_poly* wedge = body_around(s.xs, 1.5f, 1020);
    body_poly* layer = body_around(s.xs, 2.5f, 1100);
    ASSERT_TRUE(wedge && layer && wedge != layer);
    wedge->attribute = 7;
    layer->attribute = 8;
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(body_around(s.xs, 1.5f, 1020)->attribute, 7) << "the wedge's nodes all lie on the layer's outline";
    EXPECT_EQ(body_around(s.xs, 2.5f, 1100)->attribute, 8);
}

TEST_F(BodyCases, ALensInABodyCutByACrossingIsItsChild) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    add_line(s.xs, {{1, 1100}, {2, 1200}, {3, 1400}});
    add_line(s.xs, {{1, 1400}, {2, 1300}, {3, 1100}});
    add_line(s.xs, {{1.3f, 1250}, {1.4f, 1230}, {1.5f, 1250}});
    add_line(s.xs, {{1.3f, 1250}, {1.4f, 1270}, {1.5f, 1250}});
    add_line(s.xs, {{1, 1500}, {2, 1500}, {3, 1500}});
    expect_whole(1000, 1500);
    body_poly* lens = body_around(s.xs, 1.4f, 1250);
    body_poly* host = body_around(s.xs, 1.2f, 1250);
    ASSERT_TRUE(lens && host && lens != host);
    EXPECT_EQ(first_body(&host->children), lens);
    for (body_poly* b = first_body(&s.xs->polygons); b; b = next_body(b)) EXPECT_NE(b, lens) << "not at the top";
}

TEST_F(BodyCases, ALineWithoutAPointAtAWellBoundsItsBodies) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    corr_data* middle = add_line(s.xs, {{1, 1200}, {3, 1200}});
    add_line(s.xs, {{1, 1400}, {2, 1400}, {3, 1400}});
    expect_whole(1000, 1400);
    ASSERT_EQ(s.xs->body_count, 2);
    for (auto [b, parent] : tree_of(s.xs)) EXPECT_NEAR(area_of(b), 400, 1e-3);
    const poly_point* at_well = nullptr;
    for (const poly_point* p = first_node(&body_around(s.xs, 1.5f, 1100)->top); p; p = next_node(p))
        if (p->x == 2) at_well = p;
    ASSERT_NE(at_well, nullptr) << "the body meets well 2 on the middle line";
    EXPECT_EQ(at_well->point, nullptr) << "the line has no point there";
    EXPECT_FLOAT_EQ(float(eff_of(at_well)), 1200);
    EXPECT_EQ(at_well->i1, x_of(2));
    EXPECT_EQ(at_well->i2, y_of(1200));
    EXPECT_EQ(middle->points->next->next, nullptr) << "the section's own line is left as it was";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BodyCases, ASteepSegmentCrossedNearItsEndLinksAndFollowsAZoom) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    add_line(s.xs, {{1, 1050}, {2, 1050}, {2.5f, 1050}, {2.5002f, 1450}, {3, 1450}});
    add_line(s.xs, {{1, 1440}, {2, 1440}, {3, 1440}});
    add_line(s.xs, {{1, 1500}, {2, 1500}, {3, 1500}});
    expect_whole(1000, 1500);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    // Zoom: every point twice as far down the window.
    for (corr_data* c = s.xs->correlations; c; c = c->next)
        for (cor_pts* p = c->points; p; p = p->next) p->ints[cor_device_y_slot] *= 2;
    body_refresh_device_points(first_body(&s.xs->polygons), &s.view);
    int crossings = 0;
    for (auto [b, parent] : tree_of(s.xs))
        for (const plist* l : {&b->top, &b->bottom})
            for (const poly_point* n = first_node(l); n; n = next_node(n)) {
                if (n->point) continue;
                ++crossings;
                EXPECT_NEAR(n->i2, 2 * y_of(float(eff_of(n))), 2) << "node at " << n->x;
                EXPECT_NEAR(n->i1, x_of(n->x), 1) << "node at " << n->x;
            }
    EXPECT_GT(crossings, 0);
}

TEST_F(BodyCases, ALensFromTheUpperLineToTheLowerKeepsTheLayer) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    add_line(s.xs, {{1.5f, 1000}, {1.1f, 1100}, {1.5f, 1200}});
    add_line(s.xs, {{1.5f, 1000}, {1.9f, 1100}, {1.5f, 1200}});
    add_line(s.xs, {{1, 1200}, {2, 1200}, {3, 1200}});
    ASSERT_EQ(build_bodies(&s.view), 1);
    EXPECT_NEAR(covered_area(s.xs), 400, 1e-3);
    body_poly* lens = body_around(s.xs, 1.5f, 1100);
    body_poly* layer = body_around(s.xs, 2.5f, 1100);
    ASSERT_TRUE(lens && layer && lens != layer);
    EXPECT_NEAR(area_of(lens), 80, 1e-3);
    EXPECT_EQ(first_body(&layer->children), lens);
    for (const std::string& f : section_faults(s.xs, grid(1000, 1200))) ADD_FAILURE() << f;
}

TEST_F(BodyCases, ALineThatGoesBackAndForthIsNamed) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    std::strncpy(add_line(s.xs, {{1, 1100}, {2, 1150}, {1.5f, 1180}, {3, 1200}})->name, "Zigzag", 27);
    add_line(s.xs, {{1, 1300}, {2, 1300}, {3, 1300}});
    ASSERT_EQ(build_bodies(&s.view), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Correlation 2 (Zigzag) goes back and forth"), std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_EQ(err_code(), 0) << "a warning leaves the stack clear";
    EXPECT_EQ(s.xs->body_count, 1) << "the other lines still make their body";
    EXPECT_NEAR(covered_area(s.xs), 600, 1e-3);
}

// The lens's upper curve touches the layer's upper line at one point, its
// lower curve the lower line: the layer is whole on both sides of it.
TEST_F(BodyCases, ALensTouchingBothLinesAtItsMiddlePointsKeepsTheLayer) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    add_line(s.xs, {{1.1f, 1100}, {1.5f, 1000}, {1.9f, 1100}});
    add_line(s.xs, {{1.1f, 1100}, {1.5f, 1200}, {1.9f, 1100}});
    add_line(s.xs, {{1, 1200}, {2, 1200}, {3, 1200}});
    ASSERT_EQ(build_bodies(&s.view), 1);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_NEAR(covered_area(s.xs), 400, 1e-3);
    body_poly* lens = body_around(s.xs, 1.5f, 1100);
    body_poly* layer = body_around(s.xs, 1.05f, 1100);
    ASSERT_TRUE(lens && layer && lens != layer);
    EXPECT_EQ(body_around(s.xs, 2.5f, 1100), layer) << "one layer on both sides";
    EXPECT_NEAR(area_of(lens), 80, 1e-3);
    EXPECT_EQ(first_body(&layer->children), lens);
    for (const std::string& f : section_faults(s.xs, grid(1000, 1200))) ADD_FAILURE() << f;
}

// Two lenses in a layer whose lines cross: every area their outlines bound
// is a body inside the layer; also where the second lies level with the
// first, so that they cross at one position above and below.
TEST_F(BodyCases, LensesWhoseLinesCrossMakeTheBodiesTheyBound) {
    for (float level : {1080.0f, 1100.0f}) {
        s.clear_lines();
        add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
        add_line(s.xs, {{1.2f, 1100}, {1.4f, 1050}, {1.6f, 1100}});
        add_line(s.xs, {{1.2f, 1100}, {1.4f, 1150}, {1.6f, 1100}});
        add_line(s.xs, {{1.45f, level}, {1.55f, level - 50}, {1.8f, level}});
        add_line(s.xs, {{1.45f, level}, {1.55f, level + 70}, {1.8f, level}});
        add_line(s.xs, {{1, 1200}, {2, 1200}, {3, 1200}});
        expect_whole(1000, 1200);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
        body_poly* layer = body_around(s.xs, 2.5f, 1100);
        ASSERT_NE(layer, nullptr) << level;
        EXPECT_EQ(body_around(s.xs, 1.1f, 1100), layer) << level;
        for (float x : {1.3f, 1.5f, 1.7f}) {
            const body_poly* b = body_around(s.xs, x, level);
            EXPECT_TRUE(b && b != layer) << "a lens body at " << x << " level " << level;
        }
    }
}

// A point whose depth is no number is left out of the build, and the user
// is told which line it belongs to; the rest of the line still bounds bodies.
TEST_F(BodyCases, PointsWithoutADepthAreLeftOut) {
    const struct {
        float bad;
        const char* why;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), "has points without a depth"},
                 {std::numeric_limits<float>::infinity(), "has points without a depth"},
                 {-std::numeric_limits<float>::infinity(), "has points without a depth"},
                 {1e30f, "has points beyond 1.8e19"},
                 {-1e30f, "has points beyond 1.8e19"},
                 {std::numeric_limits<float>::max(), "has points beyond 1.8e19"}};
    for (const auto& c : cases) {
        const float bad = c.bad;
        s.clear_lines();
        s.view.warned.clear();
        boxes.boxes.clear();
        add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
        corr_data* faulty = add_line(s.xs, {{1, 1100}, {1.5f, bad}, {2, 1100}, {3, 1100}});
        std::strncpy(faulty->name, "Faulty", 27);
        add_line(s.xs, {{1, 1300}, {2, 1300}, {3, 1300}});
        ASSERT_EQ(build_bodies(&s.view), 1) << bad;
        ASSERT_EQ(boxes.boxes.size(), 1u) << bad;
        EXPECT_NE(boxes.boxes[0].text.find(std::string("Correlation 2 (Faulty) ") + c.why), std::string::npos)
            << boxes.boxes[0].text;
        EXPECT_EQ(err_code(), 0) << "a warning leaves the stack clear";
        EXPECT_EQ(s.xs->body_count, 2) << bad;
        EXPECT_NEAR(covered_area(s.xs), 600, 1e-3) << bad;
        // Told once: not again on a rebuild, or a build, while the point
        // stays; again once it was mended and came back.
        rebuild_bodies(&s.view);
        build_bodies(&s.view);
        EXPECT_EQ(boxes.boxes.size(), 1u) << bad;
        EXPECT_NEAR(covered_area(s.xs), 600, 1e-3) << bad;
        cor_pts* p = point_at(faulty, 1.5f);
        p->y = 1100;
        rebuild_bodies(&s.view);
        EXPECT_EQ(boxes.boxes.size(), 1u) << bad;
        p->y = bad;
        rebuild_bodies(&s.view);
        EXPECT_EQ(boxes.boxes.size(), 2u) << bad;
    }
}

// A point left out of the bodies in the middle of a line whose segment on
// either side of it another line crosses: the bodies' nodes there lie on
// the segment joining the points before and after it, as the builder made
// it, and link to the line without a word; the one warning is the point's,
// given once while it stays.
TEST_F(BodyCases, CrossingsBesideAPointLeftOutLinkWithoutAWord) {
    for (const float bad : {3e38f, 4e19f, std::numeric_limits<float>::quiet_NaN()}) {
        s.clear_lines();
        s.view.warned.clear();
        boxes.boxes.clear();
        add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
        add_line(s.xs, {{1, 1100}, {1.5f, bad}, {2, 1100}, {3, 1100}});
        add_line(s.xs, {{1, 1050}, {2, 1150}, {3, 1150}});
        add_line(s.xs, {{1, 1300}, {2, 1300}, {3, 1300}});
        ASSERT_EQ(build_bodies(&s.view), 1) << bad;
        EXPECT_EQ(boxes.boxes.size(), 1u) << bad;
        EXPECT_NEAR(covered_area(s.xs), 600, 1e-3) << bad;
        rebuild_bodies(&s.view);
        rebuild_bodies(&s.view);
        EXPECT_EQ(boxes.boxes.size(), 1u) << "told once, " << bad;
        for (const auto& box : boxes.boxes) EXPECT_EQ(box.text.find("DO NOT match"), std::string::npos) << box.text;
    }
}

// Seventeen line ends at a well, each within the tolerance of the next, are
// one vertex there, ten tolerances deep: the lines rounded from it are
// crossed near the well by the others, and every node of those crossings
// links to its line without a word.
TEST_F(BodyCases, AFanOfEndsChainedAtAWellLinksWithoutAWord) {
    const std::vector<std::vector<shifted>> fan = {
        {{1, 1000, 0}, {2, 1000, 0}, {3, 1000, 0}},
        {{1, 1500, 0}, {2, 1500, 0}, {3, 1500, 0}},
        {{1, 1189, 0}, {2, 1396, 0}},
        {{1, 1231, 0}, {2, 1396.00085f, 0}, {2.36000013f, 1341, 0}, {3, 1392, 0}},
        {{2, 1396.00183f, 0}, {2.69000006f, 1387, 0}, {3, 1147, 0}},
        {{2, 1396.00183f, 0}, {3, 1073, 0}},
        {{1, 1294, 0}, {2, 1396.00244f, 0}, {3, 1060, 0}},
        {{2, 1396.00269f, 0}, {2.76999998f, 1176, 0}, {3, 1374, 0}},
        {{1, 1419, 0}, {2, 1396.00281f, 0}},
        {{2, 1396.00378f, 0}, {3, 1244, 0}},
        {{1, 1344, 0}, {2, 1396.00452f, 0}, {3, 1321, 0}},
        {{1, 1057, 0}, {2, 1396.005f, 0}, {2.61000013f, 1386, 0}, {3, 1241, 0}},
        {{2, 1396.00574f, 0}, {3, 1074, 0}},
        {{1, 1371, 0}, {1.64999998f, 1221, 0}, {2, 1396.00659f, 0}, {3, 1182, 0}},
        {{1, 1418, 0}, {1.35000002f, 1170, 0}, {2, 1396.0072f, 0}},
        {{1, 1412, 0}, {1.21000004f, 1399, 0}, {2, 1396.00781f, 0}},
        {{1, 1145, 0}, {1.78999996f, 1319, 0}, {2, 1396.00891f, 0}, {2.18000007f, 1115, 0}, {3, 1078, 0}},
        {{1, 1270, 0}, {1.13f, 1065, 0}, {2, 1396.01001f, 0}, {3, 1194, 0}},
        {{2, 1396.01074f, 0}, {2.73000002f, 1435, 0}, {3, 1170, 0}},
        {{1, 1210, 0}, {1.53999996f, 1069, 0}, {2, 1240, 0}, {3, 1251, 0}},
        {{1, 1417, 0}, {2, 1392, 0}, {2.66000009f, 1065, 0}, {3, 1289, 0}},
        {{1, 1120, 0}, {2, 1204, 0}, {2.5f, 1215, 0}, {3, 1198, 0}},
    };
    for (const auto& line : fan) add_shifted_line(s.xs, line);
    expect_whole(1000, 1500);
    for (const auto& box : boxes.boxes) ADD_FAILURE() << box.text;
}

// A line running on from the last well to a position far past it: within
// 1024 wells along it still bounds the bodies, given no point at every
// whole position it passes; beyond, the point is left out with a word and
// the rest of the section builds as it would without it, its tolerance
// left as the wells make it.
TEST_F(BodyCases, APointFarPastTheLastWellIsLeftOutWithAWord) {
    const struct {
        float position;
        bool left_out;
    } cases[] = {{1000, false}, {-1000, false}, {1025, true}, {1e7f, true}, {1e19f, true}, {-1e19f, true}, {0x1p64f, true}};
    for (const auto& c : cases) {
        s.clear_lines();
        s.view.warned.clear();
        boxes.boxes.clear();
        add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
        corr_data* far = c.position > 0 ? add_line(s.xs, {{1, 1100}, {2, 1100}, {3, 1100}, {c.position, 1100}})
                                        : add_line(s.xs, {{c.position, 1100}, {1, 1100}, {2, 1100}, {3, 1100}});
        std::strncpy(far->name, "Far", 27);
        add_line(s.xs, {{1, 1300}, {1.5f, 1300.004f}, {2, 1300}, {3, 1300}});
        ASSERT_EQ(build_bodies(&s.view), 1) << c.position;
        EXPECT_EQ(err_code(), 0) << c.position;
        ASSERT_EQ(boxes.boxes.size(), c.left_out ? 1u : 0u) << c.position;
        if (c.left_out) {
            EXPECT_NE(boxes.boxes[0].text.find("(Far) has points more than 1024 wells along"), std::string::npos)
                << boxes.boxes[0].text;
        }
        EXPECT_EQ(s.xs->body_count, 2) << c.position;
        EXPECT_NEAR(covered_area(s.xs), 600.002, 1e-3) << c.position;
        // The point at 1.5 stands 4e-3 off the level, more than the
        // tolerance of a section from well 1 to well 3: its own node.
        const body_poly* lowest = body_around(s.xs, 2.5f, 1250);
        ASSERT_NE(lowest, nullptr) << c.position;
        bool bend = false;
        for (const plist* l : {&lowest->top, &lowest->bottom})
            for (const poly_point* n = first_node(l); n; n = next_node(n)) bend = bend || n->x == 1.5f;
        EXPECT_TRUE(bend) << c.position;
        rebuild_bodies(&s.view);
        EXPECT_EQ(boxes.boxes.size(), c.left_out ? 1u : 0u) << "told once, " << c.position;
    }
}

// Lines in the gaps left of position 0 (a user may draw past the first
// well either way) build the bodies they build shifted whole wells to the
// right, each point of a line a node at its own place.
TEST_F(BodyCases, ASectionLeftOfPositionZeroBuildsWhatItBuildsShiftedRight) {
    const auto build_at = [this](float shift) {
        s.clear_lines();
        const auto at = [shift](float x) { return x + shift; };
        add_line(s.xs, {{at(-2.75f), 1100}, {at(-1.5f), 1000}, {at(-0.25f), 1100}});
        add_line(s.xs, {{at(-2.75f), 1100}, {at(-1.5f), 1050}, {at(-0.75f), 1075}, {at(-0.25f), 1100}});
        add_line(s.xs, {{at(-2.75f), 1100}, {at(-2.25f), 1150}, {at(-0.25f), 1100}});
        EXPECT_EQ(build_bodies(&s.view), 1) << shift;
        EXPECT_EQ(err_code(), 0) << shift;
        std::vector<double> areas;
        for (auto [b, parent] : tree_of(s.xs)) areas.push_back(area_of(b));
        std::sort(areas.begin(), areas.end());
        return areas;
    };
    const std::vector<double> right = build_at(8);
    ASSERT_EQ(right.size(), 2u);
    const std::vector<double> left = build_at(0);
    ASSERT_EQ(left.size(), right.size());
    for (size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i], right[i], 1e-6 * right[i]) << i;
    body_poly* upper = body_around(s.xs, -1.5f, 1020);
    ASSERT_NE(upper, nullptr);
    int own_places = 0;
    for (const plist* side : {&upper->top, &upper->bottom})
        for (poly_point* n = first_node(side); n; n = next_node(n))
            own_places += n->x == -1.5f && (n->y == 1000 || n->y == 1050);
    EXPECT_EQ(own_places, 2) << "the points at -1.5 are nodes of the body between them";
}

// A line with one depth far below or above the others' (inside the bound a
// depth may have): the section's tolerance, a share of its depth range,
// makes the other lines' places one. The bodies are built all the same, and
// the line is named with its depth, once while the depth stays; a depth a
// few times the section's own is no cause.
TEST_F(BodyCases, ADepthFarFromTheOtherLinesIsNamed) {
    const struct {
        float depth;
        const char* told;   // the depth as the word gives it, or none
    } cases[] = {{1e12f, "1e+12"}, {-1e12f, "-1e+12"}, {1e19f, "1e+19"}, {1e7f, "1e+07"}, {5000, nullptr}, {-3000, nullptr}};
    for (const auto& c : cases) {
        s.clear_lines();
        s.view.warned.clear();
        boxes.boxes.clear();
        add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
        corr_data* deep = add_line(s.xs, {{1, 1100}, {2, 1100}, {2.5f, c.depth}, {3, 1100}});
        std::strncpy(deep->name, "Deep", 27);
        add_line(s.xs, {{1, 1300}, {2, 1300}, {3, 1300}});
        ASSERT_EQ(build_bodies(&s.view), 1) << c.depth;
        EXPECT_EQ(err_code(), 0) << c.depth;
        EXPECT_GT(s.xs->body_count, 0) << c.depth;
        ASSERT_EQ(boxes.boxes.size(), c.told ? 1u : 0u) << c.depth;
        if (c.told) {
            EXPECT_NE(boxes.boxes[0].text.find(std::string("Correlation 2 (Deep) has a depth of ") + c.told + ", so far"),
                      std::string::npos)
                << boxes.boxes[0].text;
        }
        rebuild_bodies(&s.view);
        rebuild_bodies(&s.view);
        EXPECT_EQ(boxes.boxes.size(), c.told ? 1u : 0u) << "told once, " << c.depth;
        // Mended, the section builds without a word; back again, it is told again.
        cor_pts* p = point_at(deep, 2.5f);
        p->y = 1100;
        rebuild_bodies(&s.view);
        EXPECT_EQ(s.xs->body_count, 2) << c.depth;
        p->y = c.depth;
        rebuild_bodies(&s.view);
        EXPECT_EQ(boxes.boxes.size(), c.told ? 2u : 0u) << c.depth;
    }
}

// Lines crossing a few tolerances apart, their depths times a power of two
// (so that every depth is the same float times the scale): the same bodies
// with their areas times the scale, down to depths near the smallest float
// and up to the bound; past it each line is named, all in one box, and bounds no body.
TEST_F(BodyCases, TheSameSectionBuildsTheSameBodiesAtEveryDepthScaleUpToTheBound) {
    const auto build_at = [this](double scale) {
        s.clear_lines();
        s.view.warned.clear();
        boxes.boxes.clear();
        for (std::vector<shifted> line : lines_crossing_a_few_tolerances_apart()) {
            for (shifted& p : line) p.depth = static_cast<float>(p.depth * scale);
            add_shifted_line(s.xs, line);
        }
        EXPECT_EQ(build_bodies(&s.view), 1) << scale;
        EXPECT_EQ(err_code(), 0) << scale;
        std::vector<std::pair<double, bool>> bodies;   // area over the scale, open
        for (auto [b, parent] : tree_of(s.xs)) bodies.push_back({area_of(b) / scale, open_in_a_gap(b)});
        return bodies;
    };
    const std::vector<std::pair<double, bool>> at_one = build_at(1);
    ASSERT_GT(at_one.size(), 8u);
    const struct {
        double scale;
        bool beyond;   // past the bound
    } cases[] = {{0x1p-135, false}, {0x1p-126, false}, {0x1p-118, false}, {0x1p-100, false}, {0x1p-66, false},
                 {0x1p-33, false},  {0x1p-10, false},  {0x1p10, false},   {0x1p33, false},   {0x1p53, false},
                 {0x1p60, true},    {0x1p100, true}};
    for (const auto& c : cases) {
        const std::vector<std::pair<double, bool>> bodies = build_at(c.scale);
        if (c.beyond) {
            EXPECT_TRUE(bodies.empty()) << c.scale;
            ASSERT_EQ(boxes.boxes.size(), 1u) << "one box for the build, " << c.scale;
            const std::string& text = boxes.boxes[0].text;
            for (size_t line = 1; line <= lines_crossing_a_few_tolerances_apart().size(); ++line)
                EXPECT_NE(text.find("Correlation " + std::to_string(line) + " has points beyond 1.8e19"), std::string::npos)
                    << text;
            continue;
        }
        EXPECT_TRUE(boxes.boxes.empty()) << c.scale;
        ASSERT_EQ(bodies.size(), at_one.size()) << c.scale;
        for (size_t i = 0; i < bodies.size(); ++i) {
            EXPECT_NEAR(bodies[i].first, at_one[i].first, 1e-9 * at_one[i].first) << c.scale << ", body " << i;
            EXPECT_EQ(bodies[i].second, at_one[i].second) << c.scale << ", body " << i;
        }
    }
}

// Between two wells, a line that steps down from 1100 to 1400 in the middle
// of the gap (straight down, or over a width as small as one float step),
// crossed by a line on the step or off it (through both flat parts as well):
// every area between the lines is a closed body, those ending on the step
// too.
struct step_case {
    const char* crossing;
    std::pair<float, float> from, to;   // the crossing line, well 1 to well 2
    std::vector<double> areas;          // of its bodies, ascending
};

TEST_F(BodyCases, ALineSteppingDownInAGapCrossedOnAndOffTheStepBoundsEveryArea) {
    const step_case cases[] = {
        {"on the step", {1, 1400}, {2, 1100}, {112.5, 112.5, 137.5, 137.5}},
        {"off the step", {1, 1050}, {2, 1450}, {3.125, 3.125, 28.125, 28.125, 218.75, 218.75}},
    };
    const std::pair<const char*, float> widths[] = {
        {"straight down", 0}, {"one float step", std::nextafter(1.5f, 2.0f) - 1.5f},
        {"1e-6", 1e-6f},      {"1e-5", 1e-5f},
        {"1e-4", 1e-4f}};
    for (const step_case& c : cases)
        for (auto [width, w] : widths) {
            const std::string what = std::string(c.crossing) + ", step " + width;
            s.clear_lines();
            boxes.boxes.clear();
            add_line(s.xs, {{1, 1000}, {2, 1000}});
            add_line(s.xs, {{1, 1100}, {1.5f, 1100}, {1.5f + w, 1400}, {2, 1400}});
            add_line(s.xs, {c.from, c.to});
            add_line(s.xs, {{1, 1500}, {2, 1500}});
            ASSERT_EQ(build_bodies(&s.view), 1) << what;
            EXPECT_EQ(err_code(), 0) << what;
            EXPECT_TRUE(boxes.boxes.empty()) << what << ": " << boxes.boxes.front().text;
            EXPECT_NEAR(covered_area(s.xs), 500, 1e-3) << what;
            std::vector<double> areas;
            for (auto [b, parent] : tree_of(s.xs)) areas.push_back(area_of(b));
            std::sort(areas.begin(), areas.end());
            ASSERT_EQ(areas.size(), c.areas.size()) << what;
            for (size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], c.areas[i], 0.05) << what << " body " << i;
            for (const std::string& f : section_faults(s.xs, grid(1000, 1500))) ADD_FAILURE() << what << ": " << f;
        }
}

// A line ending at a well on a place it shares with another line (points
// chained within the tolerance there, each line keeping its own) crosses
// that line in the gap before the well, so the body between them folds
// over itself beside the well; it is still a body of its own beside the
// layer it folds into.
TEST_F(BodyCases, ABodyFoldingOverItselfBesideAWellIsNotNestedInItsNeighbour) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    add_line(s.xs, {{1, 1400}, {2, 1400}, {3, 1400}});
    add_line(s.xs, {{1, 1300}, {1.4f, 1399.9991f}, {2, 1400.0014f}});
    add_line(s.xs, {{2, 1400.0007f}, {3, 1200}});
    add_line(s.xs, {{1, 1500}, {2, 1500}, {3, 1500}});
    expect_whole(1000, 1500);
    body_poly* wedge = body_around(s.xs, 1.2f, 1380);
    ASSERT_NE(wedge, nullptr);
    EXPECT_NEAR(area_of(wedge), 20, 0.01);
    for (auto [b, parent] : tree_of(s.xs)) EXPECT_EQ(parent, nullptr) << "body " << b->id;
}

// A line leaving another in a gap and coming back to within the tolerance
// of it well before the next well, so that the body between them is widest
// where it is thinner than the tolerance; a third line leaves the well from
// the chained place there, and the layer above ends on its point, across
// that sliver. The body is still a body of its own beside the layer.
TEST_F(BodyCases, ABodyWidestWhereItIsASliverIsNotNestedInItsNeighbour) {
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    add_line(s.xs, {{1, 1100}, {2, 1100}, {3, 1100}});
    add_line(s.xs, {{1.5f, 1100}, {1.6f, 1150}, {1.75f, 1100.0015f}, {2, 1100.0005f}});
    add_line(s.xs, {{2, 1100.0009f}, {3, 1050}});
    add_line(s.xs, {{1, 1500}, {2, 1500}, {3, 1500}});
    expect_whole(1000, 1500);
    body_poly* pocket = body_around(s.xs, 1.6f, 1120);
    ASSERT_NE(pocket, nullptr);
    EXPECT_NEAR(area_of(pocket), 6.25, 0.01);
    for (auto [b, parent] : tree_of(s.xs)) EXPECT_EQ(parent, nullptr) << "body " << b->id;
}

// Lines running along another within the tolerance, digitised densely, that
// leave it where they already lie a hair off its line: the body between
// them begins at a vertex both leave at nearly one slope, closer than the
// floats of their places can tell apart, though the grid the lines were
// rounded to parts them. It is a simple body, and the area is covered as a
// planar graph's faces cover it (the figures are GEOS's).
TEST_F(BodyCases, LinesLeavingOneVertexAtAHairsAngleBoundASimpleBody) {
    using line = std::vector<std::pair<float, float>>;
    const struct {
        std::vector<line> lines;
        double area;
    } cases[] = {
        {{{{2, 190.315521f}, {3, 190.315521f}},
          {{2, 285.473267f}, {3, 285.473267f}},
          {{1.53502274f, 224.278091f}, {2, 225.618073f}},
          {{1.53125f, 224.276566f}, {1.58729863f, 224.428574f}, {1.58732092f, 224.428497f}, {2.16403174f, 219.061874f}},
          {{1.53501451f, 224.277893f}, {1.69467235f, 224.737946f}, {3, 206.343018f}}},
         96.1981},
        {{{{2, 8778.5166f}, {3, 8778.5166f}},
          {{2, 13167.7754f}, {3, 13167.7754f}},
          {{1.76694441f, 11141.2656f}, {2, 11141.2646f}, {3, 11141.2539f}},
          {{1.76693392f, 11141.2705f}, {2, 11141.2695f}},
          {{1, 11277.5596f}, {1.81917286f, 11141.2578f}, {1.85198712f, 11141.2549f}, {1.88456535f, 11141.2549f},
           {1.91069734f, 11141.2578f}, {1.91377378f, 11141.2549f}, {1.93989146f, 11141.2578f}, {2.17348814f, 10649.6836f},
           {2.34119153f, 11141.2588f}}},
         4393.063},
    };
    for (const auto& c : cases) {
        s.clear_lines();
        for (const line& l : c.lines) {
            std::vector<shifted> points;
            for (auto [x, e] : l) points.push_back({x, e, 0});
            add_shifted_line(s.xs, points);
        }
        ASSERT_EQ(build_bodies(&s.view), 1);
        ASSERT_EQ(err_code(), 0);
        for (const std::string& f : section_faults(s.xs, {})) ADD_FAILURE() << f;
        EXPECT_NEAR(covered_area(s.xs), c.area, 1e-5 * c.area);
    }
}

// A steep line, a short line beside it and one crossing it, all within a
// tolerance or two of one place: the face beside the steep line reaches
// its leftmost position at two vertices one cell apart on it, with a vertex
// of the next column between them. The outline closes there as at a step
// down, and the area is covered (the figure is GEOS's).
TEST_F(BodyCases, AFaceTouchingASteepLineTwiceACellApartCloses) {
    add_line(s.xs, {{2, 2711.23218f}, {3, 2711.23218f}});
    add_line(s.xs, {{1.37166286f, 2341.03003f}, {1.38006604f, 2687.52271f}, {2, 2707.29834f}});
    add_line(s.xs, {{1.37358665f, 2420.55493f}, {1.37359715f, 2420.55029f}, {1.37360835f, 2420.55005f}});
    add_line(s.xs, {{1, 1813.90454f}, {1.37358332f, 2420.55371f}, {1.37360239f, 2420.55322f}, {2, 2189.22876f}});
    ASSERT_EQ(build_bodies(&s.view), 1);
    ASSERT_EQ(err_code(), 0);
    for (const std::string& f : section_faults(s.xs, {})) ADD_FAILURE() << f;
    EXPECT_NEAR(covered_area(s.xs), 244.94805, 1e-5 * 244.94805);
}

} // namespace

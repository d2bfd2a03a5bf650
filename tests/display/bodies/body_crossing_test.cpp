// Bodies of lines that cross, touch or run along each other between wells:
// every area the lines enclose is a body, none is lost, and a rebuild after
// a point moved across another line keeps what matching bodies had.
#include "display/bodies/body_build.h"
#include "display/bodies/body_graph.h"
#include "display/bodies/body_tree.h"
#include "store/xsection/xsec_correlations.h"

#include "tests/display/bodies/body_checks.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bodytest;
using line = std::initializer_list<std::pair<float, float>>;

std::vector<body_poly*> bodies_of(const xs_dat* xs) {
    std::vector<body_poly*> out;
    for (auto [b, parent] : tree_of(xs)) out.push_back(b);
    return out;
}

// Every body is a simple body running right; every node stands on a point
// of its line, or where its line crosses another, on the line between two
// of its points at the right device place.
void expect_sound(section* s, const std::string& what) {
    for (const body_poly* b : bodies_of(s->xs)) {
        EXPECT_EQ(b->simple, 1) << what << " body " << b->id;
        for (const plist* l : {&b->top, &b->bottom}) {
            float last = -1;
            for (const poly_point* p = first_node(l); p; p = next_node(p)) {
                EXPECT_GT(p->x, last) << what << " body " << b->id;
                last = p->x;
                if (p->point) {
                    EXPECT_EQ(p->point->y - p->point->shift, p->y - p->shift) << what;
                    continue;
                }
                EXPECT_NE(std::floor(p->x), p->x) << what << ": a crossing lies in a gap";
                const float depth = p->y - p->shift;
                EXPECT_NEAR(p->i1, x_of(p->x), 1) << what << " crossing at " << p->x;
                EXPECT_NEAR(p->i2, y_of(depth), 1) << what << " crossing at " << p->x;
            }
        }
    }
}

void fill_line(corr_data* c, const std::vector<std::pair<float, float>>& pts) {
    cor_pts* last = nullptr;
    for (auto [x, depth] : pts) {
        auto* p = static_cast<cor_pts*>(std::calloc(1, sizeof(cor_pts)));
        p->x = x;
        p->y = depth;
        p->ints[cor_device_x_slot] = x_of(x);
        p->ints[cor_device_y_slot] = y_of(depth);
        p->prev = last;
        (last ? last->next : c->points) = p;
        last = p;
    }
}

struct probe {
    float position, depth;
    float from, to;   // the span of the body there
};

struct arrangement {
    const char* name;
    std::vector<std::vector<std::pair<float, float>>> lines;
    int bodies;
    std::vector<probe> probes;
};

// Lines between a flat top at 1000 and a flat bottom at 1500 over three wells.
const arrangement arrangements[] = {
    {"two lines crossing in a gap",
     {{{1, 1100}, {2, 1300}, {3, 1300}}, {{1, 1300}, {2, 1100}, {3, 1100}}},
     4,
     {{1.2f, 1050, 1, 3}, {1.1f, 1200, 1, 1.5f}, {2.5f, 1200, 1.5f, 3}, {1.2f, 1400, 1, 3}}},
    {"a line crossing one that passes through the wells",
     {{{1, 1200}, {2, 1200}, {3, 1200}}, {{1, 1100}, {2, 1250}, {3, 1300}}},
     4,
     {{1.5f, 1050, 1, 3}, {1.2f, 1160, 1, 1 + 100.0f / 150}, {2.5f, 1240, 1 + 100.0f / 150, 3}, {2.5f, 1400, 1, 3}}},
    {"two lines crossing twice",
     {{{1, 1100}, {1.5f, 1300}, {2, 1100}, {3, 1100}}, {{1, 1300}, {1.5f, 1100}, {2, 1300}, {3, 1300}}},
     5,
     {{1.1f, 1200, 1, 1.25f}, {1.5f, 1200, 1.25f, 1.75f}, {2.5f, 1200, 1.75f, 3}, {1.5f, 1050, 1, 3}}},
    {"a line that ends on another between its points",
     {{{1, 1200}, {2, 1250}, {2.6f, 1238}, {3, 1220}}, {{2, 1150}, {2.3f, 1244}}},
     4,
     {{2.1f, 1200, 2, 2.3f}, {2.8f, 1150, 2, 3}, {1.5f, 1100, 1, 2}, {2.5f, 1400, 1, 3}}},
    {"lines that share a stretch",
     {{{1, 1300}, {2, 1300}, {3, 1340}}, {{1, 1400}, {2, 1300}, {2.5f, 1320}, {3, 1300}}},
     4,
     {{1.5f, 1050, 1, 3}, {1.5f, 1320, 1, 2}, {2.8f, 1320, 2.5f, 3}, {2.2f, 1400, 1, 3}}},
    {"three lines through one place",
     {{{1, 1100}, {2, 1300}, {3, 1300}}, {{1, 1300}, {2, 1100}, {3, 1100}}, {{1, 1200}, {2, 1200}, {3, 1200}}},
     6,
     {{1.1f, 1150, 1, 1.5f}, {1.1f, 1250, 1, 1.5f}, {2.5f, 1150, 1.5f, 3}, {2.5f, 1250, 1.5f, 3}}},
};

void PrintTo(const arrangement& a, std::ostream* os) { *os << a.name; }

class BodyCrossing : public ::testing::TestWithParam<arrangement> {};

TEST_P(BodyCrossing, EveryAreaIsABody) {
    const arrangement& k = GetParam();
    section s;
    s.clear_lines();
    add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
    for (const auto& pts : k.lines) fill_line(add_line(s.xs, {}), pts);
    add_line(s.xs, {{1, 1500}, {2, 1500}, {3, 1500}});

    ASSERT_EQ(build_bodies(&s.view), 1) << k.name;
    ASSERT_EQ(err_code(), 0) << k.name;
    EXPECT_EQ(s.xs->body_count, k.bodies) << k.name;
    expect_sound(&s, k.name);
    double covered = 0;
    for (const body_poly* b = first_body(&s.xs->polygons); b; b = next_body(b)) covered += area_of(b);
    EXPECT_NEAR(covered, 1000.0, 0.05) << k.name << ": the bodies cover the section";
    for (const probe& p : k.probes) {
        const body_poly* b = body_around(s.xs, p.position, p.depth);
        ASSERT_NE(b, nullptr) << k.name << " at " << p.position << "/" << p.depth;
        float from = 1e9f, to = -1e9f;
        for (const plist* l : {&b->top, &b->bottom})
            for (const poly_point* n = first_node(l); n; n = next_node(n)) {
                from = std::min(from, n->x);
                to = std::max(to, n->x);
            }
        EXPECT_NEAR(from, p.from, 1e-5) << k.name << " at " << p.position << "/" << p.depth;
        EXPECT_NEAR(to, p.to, 1e-5) << k.name << " at " << p.position << "/" << p.depth;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, BodyCrossing, ::testing::ValuesIn(arrangements));

// Random lines from well 1 to well 3 between a flat top and bottom, free to
// cross each other anywhere: the bodies always cover the section once.
TEST(BodyCrossingRandom, TangledLinesStillCoverTheSection) {
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> depth(1050, 1450), pick(0, 1);
    for (int round = 0; round < 40; ++round) {
        section s;
        s.clear_lines();
        add_line(s.xs, {{1, 1000}, {2, 1000}, {3, 1000}});
        const int lines = 2 + round % 4;
        for (int k = 0; k < lines; ++k) {
            std::vector<std::pair<float, float>> pts;
            for (int w = 1; w <= 3; ++w) {
                pts.push_back({float(w), float(depth(rng))});
                if (w < 3 && pick(rng)) pts.push_back({float(w) + 0.5f, float(depth(rng))});
            }
            fill_line(add_line(s.xs, {}), pts);
        }
        add_line(s.xs, {{1, 1500}, {2, 1500}, {3, 1500}});
        const std::string what = "round " + std::to_string(round);
        ASSERT_EQ(build_bodies(&s.view), 1) << what;
        ASSERT_EQ(err_code(), 0) << what;
        expect_sound(&s, what);
        double covered = 0;
        for (const body_poly* b = first_body(&s.xs->polygons); b; b = next_body(b)) covered += area_of(b);
        EXPECT_NEAR(covered, 1000.0, 0.5) << what;
        EXPECT_GE(s.xs->body_count, lines + 1) << what;
        rebuild_bodies(&s.view);
        EXPECT_EQ(err_code(), 0) << what;
    }
}

// Four lines crossing one another six times within one to six tolerances
// (from the tangled lines of the bench): a crossing merged with a vertex a
// tolerance away must not put a line's pieces out of the order the line
// passes the vertices in, which left an outline open and its area uncovered.
TEST(BodyCrossingRandom, CrossingsAFewTolerancesApartCloseEveryOutline) {
    section s;
    s.clear_lines();
    for (const std::vector<shifted>& l : lines_crossing_a_few_tolerances_apart()) add_shifted_line(s.xs, l);
    ASSERT_EQ(build_bodies(&s.view), 1);
    ASSERT_EQ(err_code(), 0);
    expect_sound(&s, "crossings a few tolerances apart");
    double covered = 0;
    for (const body_poly* b = first_body(&s.xs->polygons); b; b = next_body(b)) covered += area_of(b);
    EXPECT_NEAR(covered, 1000.0, 0.05);
}

// A V whose lowest point lies 1.2 depth tolerances below a nearly flat
// line, outside the cells that line passes; the line's piece between the
// centres of its cells passes the point's cell, though. Rounded again, the
// piece goes through the point: the passage closes, and the body above the
// line is cut there into 75 and 25 square feet, with no vertex left within
// half a cell of a piece it is not on.
TEST(BodyCrossingPlaces, APieceRoundedPastAPointGoesThroughIt) {
    section s;
    s.clear_lines();
    const std::vector<std::vector<shifted>> lines = {
        {{1, 1000, 0}, {2, 1000, 0}, {3, 1000, 0}},
        {{1, 1500, 0}, {2, 1500, 0}, {3, 1500, 0}},
        {{1, 1199.99854f, 0}, {1.49998498f, 1099.99854f, 0}, {2, 1199.99915f, 0}},
        {{1.49998498f, 1099.99854f, 0}, {1.74999702f, 1299.99976f, 0}, {2, 1099.99976f, 0}, {2.24999094f, 1399.99854f, 0},
         {2.50001502f, 1100.00146f, 0}, {2.75001502f, 1199.99976f, 0}, {3, 1200.00085f, 0}},
        {{2, 1099.99915f, 0}, {2.74998498f, 1100.00085f, 0}, {3, 1200, 0}},
    };
    for (const std::vector<shifted>& l : lines) add_shifted_line(s.xs, l);
    ASSERT_EQ(build_bodies(&s.view), 1);
    ASSERT_EQ(err_code(), 0);
    expect_sound(&s, "a piece rounded past a point");
    EXPECT_EQ(graph_faults(s.xs->correlations), std::vector<std::string>{});
    const auto tree = tree_of(s.xs);
    const auto bodies_of_area = [&tree](double area) {
        return std::count_if(tree.begin(), tree.end(), [area](auto bp) { return std::fabs(area_of(bp.first) - area) < 0.01; });
    };
    EXPECT_EQ(bodies_of_area(75.0019), 1);
    EXPECT_EQ(bodies_of_area(24.9976), 1);
    EXPECT_EQ(bodies_of_area(99.9999), 0);
}

// Six lines through nearly one place (from a generated star of lines):
// two of them cross a float's step past the point of one, so the crossing
// is taken at that point; past it, one runs through a third line's point
// and the two pieces that follow crossed with no vertex, and the line
// between them to well 3 bounded no body. Rounded again with their crossing
// in a cell of its own, the line parts the two bodies beside it.
TEST(BodyCrossingPlaces, LinesTakenToCrossAtAPointMeetNowhereElse) {
    section s;
    s.clear_lines();
    const std::vector<std::vector<shifted>> lines = {
        {{1, 1000, 0}, {2, 1000, 0}, {3, 1000, 0}},
        {{1, 1500, 0}, {2, 1500, 0}, {3, 1500, 0}},
        {{1, 1298.81873f, 0}, {2, 1285.5448f, 0}, {2.47545385f, 1279.23364f, 0}, {3, 1272.27087f, 0}},
        {{1, 1303.28833f, 0}, {2, 1286.98486f, 0}, {2.47549701f, 1279.23254f, 0}, {3, 1270.6814f, 0}},
        {{1, 1380.99255f, 0}, {2, 1312.02563f, 0}, {2.47549605f, 1279.23218f, 0}, {3, 1243.05884f, 0}},
        {{1, 1348.15466f, 0}, {2, 1301.44373f, 0}, {2.47549891f, 1279.23267f, 0}, {3, 1254.73267f, 0}},
        {{1, 1304.16553f, 0}, {2, 1287.26855f, 0}, {2.47544408f, 1279.23499f, 0}, {3, 1270.37158f, 0}},
        {{1, 1019.31097f, 0}, {2, 1195.46948f, 0}, {2.475492f, 1279.23145f, 0}, {3, 1371.62805f, 0}},
    };
    for (const std::vector<shifted>& l : lines) add_shifted_line(s.xs, l);
    EXPECT_EQ(graph_faults(s.xs->correlations), std::vector<std::string>{});
    ASSERT_EQ(build_bodies(&s.view), 1);
    ASSERT_EQ(err_code(), 0);
    expect_sound(&s, "lines taken to cross at a point");
    const body_poly* above = body_around(s.xs, 2.9f, 1255);   // the line runs at 1259.4 there
    const body_poly* below = body_around(s.xs, 2.9f, 1262);
    ASSERT_TRUE(above && below);
    EXPECT_NE(above, below);
    EXPECT_NEAR(area_of(above), 3.0617, 1e-3);
    EXPECT_NEAR(area_of(below), 4.1017, 1e-3);
}

// The tolerance grid rounds every place into one cell by the same borders
// a segment is tried against: a depth on a row's border belongs to the
// deeper row, and a place a hair inside a gap to one of the gap's columns,
// left of position 0 as well.
TEST(BodyCrossingPlaces, EveryPlaceLiesInTheCellItIsRoundedInto) {
    const body_graph::snap_grid grid(body_tolerance{1e-5, 1e-3});
    EXPECT_EQ(grid.columns, 100000);
    for (const float e : {1200.0f, 1200.0005f, 1199.9995f, 1200 + 1.0f / 8192, -3.5e-4f, 0.0f, 7.77e5f}) {
        const int64_t r = grid.row_of(e);
        EXPECT_LE(grid.row_top(r), e) << e;
        EXPECT_LT(e, grid.row_top(r + 1)) << e;
    }
    EXPECT_EQ(grid.row_of(1200 + 1.0f / 8192), grid.row_of(1200.0f));
    EXPECT_NE(grid.row_of(1200.0012f), grid.row_of(1200.0f));
    // Gaps either side of position 0: a column lies in its places' gap.
    for (const float x : {std::nextafter(2.0f, 3.0f), std::nextafter(3.0f, 2.0f), 2.5f, std::nextafter(0.0f, 1.0f),
                          std::nextafter(0.0f, -1.0f), -0.25f, -1.5f, std::nextafter(-1.0f, -2.0f), -1023.75f}) {
        const int64_t c = grid.column_of(x);
        const double gap = std::floor(x);
        EXPECT_GE(c, int64_t(gap) * grid.columns) << x;
        EXPECT_LT(c, int64_t(gap + 1) * grid.columns) << x;
        EXPECT_EQ(grid.gap_of(c), int64_t(gap)) << x;
        EXPECT_LE(std::fabs((double(c) + 0.5) / double(grid.columns) - x), 1e-5) << x;
    }
}

TEST(BodyCrossingRebuild, APointMovedAcrossALineAndBack) {
    section s;
    ASSERT_EQ(build_bodies(&s.view), 1);
    ASSERT_EQ(s.xs->body_count, 6);
    int lith = 11;
    for (const place& p : places) body_around(s.xs, p.position, p.depth)->attribute = lith++;

    // The second line's point at well 3 goes below the third line: the two
    // cross in the second gap.
    cor_pts* moved = point_at(s.b, 3);
    moved->y = 1400;
    moved->ints[cor_device_y_slot] = y_of(1400);
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    expect_sound(&s, "moved");
    EXPECT_EQ(s.xs->body_count, 7) << "the crossing adds a body right of it";
    struct {
        float position, depth;
        int lith;
    } after[] = {
        {1.5f, 1150, 11}, {1.5f, 1300, 12}, {1.3f, 1250, 13}, {1.5f, 1420, 14},
        {2.3f, 1225, 15},
        // The line below it now runs down to the crossing and on along the
        // third line: it keeps half its segments, and no other body as many.
        {2.8f, 1150, 16},
        {2.99f, 1390, poly_no_attribute},   // between the crossing and well 3: new
    };
    for (const auto& a : after) {
        const body_poly* b = body_around(s.xs, a.position, a.depth);
        ASSERT_NE(b, nullptr) << a.position << "/" << a.depth;
        EXPECT_EQ(b->attribute, a.lith) << a.position << "/" << a.depth;
    }

    // Moved back, every body is as it was, its lithology with it.
    moved->y = 1220;
    moved->ints[cor_device_y_slot] = y_of(1220);
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(s.xs->body_count, 6);
    lith = 11;
    for (const place& p : places)
        EXPECT_EQ(body_around(s.xs, p.position, p.depth)->attribute, lith++) << p.position << "/" << p.depth;
}

} // namespace

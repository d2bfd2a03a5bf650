// Carrying attributes over on a rebuild after one point moved a little and
// back: sections of the structures where bodies meet (two lines ending at
// one point of a third, lenses, a pinch-out on a line's point, a fan at a
// well, lines crossing) at depth scales from 0.01 to 1e6, every point of
// their lines moved by a thousandth of the depth range either way. Every
// body the move leaves as it was keeps its lithology and display
// attributes, then and once the point is back; a body the move reshaped
// that still holds half its outline keeps its own (two old bodies holding
// that half, the one on its side of it), and has it again once the point
// is back. A body the move took away or left less than half its outline
// is undefined while the point is away and has what it had once it is
// back. Where bodies really change, the old rule holds.
#include "display/bodies/body_build.h"
#include "display/bodies/body_lithology.h"

#include "platform/testing/ui_driver.h"
#include "tests/display/bodies/body_checks.h"
#include "tests/support/settings_root.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace bodytest;
using points = std::vector<shifted>;

// What a body carries over on a rebuild besides its single-gap flag,
// which the build works out.
struct carried {
    int32_t attribute;
    int32_t shown;
    float floats[3];
    bool operator==(const carried&) const = default;
};

carried given_to(int i) { return {100 + i, 40 + i, {1.5f + float(i), 2.5f + float(i), 3.5f + float(i)}}; }

carried carried_by(const body_poly* b) {
    return {b->attribute, b->attr_ints[1], {b->attr_floats[0], b->attr_floats[1], b->attr_floats[2]}};
}

void give(body_poly* b, const carried& c) {
    b->attribute = c.attribute;
    b->attr_ints[1] = c.shown;
    std::copy(std::begin(c.floats), std::end(c.floats), b->attr_floats);
}

struct named_section {
    const char* name;
    std::vector<points> lines;   // besides the flat top and bottom
};

// Depths at scale 1; the frame runs at 1000 and 1500 from well 1 to well 3.
const named_section sections[] = {
    {"two lines ending at one point of a third",
     {{{1, 1240, 0}, {1.5f, 1250, 0}, {2, 1270, 0}, {3, 1260, 0}},
      {{1, 1150, 0}, {1.5f, 1250, 0}},
      {{1, 1350, 0}, {1.5f, 1250, 0}}}},
    {"two lines leaving one point of a third",
     {{{1, 1240, 0}, {2.5f, 1250, 0}, {3, 1260, 0}},
      {{2.5f, 1250, 0}, {3, 1150, 0}},
      {{2.5f, 1250, 0}, {3, 1350, 0}}}},
    {"a lens in its layer",
     {{{1, 1300, 0}, {2, 1310, 0}, {3, 1290, 0}},
      {{1.3f, 1200, 0}, {1.5f, 1170, 0}, {1.7f, 1200, 0}},
      {{1.3f, 1200, 0}, {1.5f, 1230, 0}, {1.7f, 1200, 0}}}},
    {"a lens from line to line, its ends points of the lines",
     {{{1, 1154, 0}, {2, 1153, 0}, {3, 1163, 0}},
      {{1, 1322, 0}, {2, 1348, 0}, {3, 1336, 0}},
      {{1.47f, 1153.53f, 0}, {1.32f, 1243.88f, 0}, {1.47f, 1334.22f, 0}},
      {{1.47f, 1153.53f, 0}, {1.62f, 1243.88f, 0}, {1.47f, 1334.22f, 0}}}},
    {"a line pinching out on a point of another",
     {{{1, 1300, 0}, {2, 1310, 0}, {2.5f, 1300, 0}, {3, 1290, 0}},
      {{1, 1400, 0}, {2, 1350, 0}, {2.5f, 1300, 0}}}},
    {"two lines crossing at a point of both at the inner well",
     {{{1, 1200, 0}, {2, 1250, 0}, {3, 1300, 0}}, {{1, 1300, 0}, {2, 1250, 0}, {3, 1200, 0}}}},
    {"a line along the last stretch of another, from its point in a gap",
     {{{1, 1300, 0}, {2, 1300, 0}, {2.5f, 1250, 0}, {3, 1150, 0}},
      {{2.5f, 1250, 0}, {3, 1100, 0}},
      {{2.5f, 1250, 0}, {3, 1150, 0}}}},
    {"a fan at the inner well",
     {{{1, 1250, 0}, {2, 1250, 0}},
      {{2, 1250, 0}, {3, 1150, 0}},
      {{2, 1250, 0}, {3, 1250, 0}},
      {{2, 1250, 0}, {3, 1350, 0}}}},
    {"lines crossing",
     {{{1, 1100, 0}, {2, 1400, 0}, {3, 1200, 0}},
      {{1, 1400, 0}, {2, 1100, 0}, {3, 1300, 0}},
      {{1, 1250, 0}, {2.5f, 1260, 0}, {3, 1250, 0}}}},
};

struct sample {
    std::vector<poly_segment> outline;
    carried attrs;
};

class BodyMatch : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_init(nullptr, 0, "Edit Cross Section", "fenwold");
    }
    void TearDown() override { err_free(); }

    static void add_lines(section* s, const std::vector<points>& lines, float scale) {
        s->clear_lines();
        add_shifted_line(s->xs, {{1, 1000 * scale, 0}, {2, 1000 * scale, 0}, {3, 1000 * scale, 0}});
        for (points l : lines) {
            for (shifted& p : l) p.depth *= scale;
            add_shifted_line(s->xs, l);
        }
        add_shifted_line(s->xs, {{1, 1500 * scale, 0}, {2, 1500 * scale, 0}, {3, 1500 * scale, 0}});
    }

    static std::vector<sample> samples(const section& s) {
        std::vector<sample> out;
        for (auto [b, parent] : tree_of(s.xs)) out.push_back({poly_boundary_segments(b), carried_by(b)});
        return out;
    }

    // The number of segments of each body in the tree's order: a move that
    // keeps it moved the bodies' nodes and changed none of their lines.
    static std::vector<size_t> shape_of(const std::vector<sample>& bodies) {
        std::vector<size_t> out;
        for (const sample& b : bodies) out.push_back(b.outline.size());
        return out;
    }

    static bool same_segment(const poly_segment& a, const poly_segment& b, const body_tolerance& near_by) {
        return std::fabs(a.x0 - b.x0) <= near_by.position && std::fabs(a.x1 - b.x1) <= near_by.position &&
               std::fabs(a.e0 - b.e0) <= near_by.depth && std::fabs(a.e1 - b.e1) <= near_by.depth;
    }

    // How many of the segments of one outline the other has.
    static size_t shared(const std::vector<poly_segment>& a, const std::vector<poly_segment>& b,
                         const body_tolerance& near_by) {
        size_t n = 0;
        for (const poly_segment& s : a)
            n += std::any_of(b.begin(), b.end(), [&](const poly_segment& t) { return same_segment(s, t, near_by); });
        return n;
    }

    static bool same_outline(const std::vector<poly_segment>& a, const std::vector<poly_segment>& b,
                             const body_tolerance& near_by) {
        return a.size() == b.size() && shared(a, b, near_by) == a.size();
    }

    // Every body of the section whose outline is one of the samples' must
    // carry what that sample did.
    static void expect_kept(const section& s, const std::vector<sample>& before, const std::string& what) {
        const body_tolerance near_by = body_tolerance_of(s.xs->correlations);
        for (auto [b, parent] : tree_of(s.xs)) {
            const std::vector<poly_segment> outline = poly_boundary_segments(b);
            for (const sample& was : before) {
                if (!same_outline(outline, was.outline, near_by)) continue;
                EXPECT_TRUE(carried_by(b) == was.attrs)
                    << what << ": a body " << b->id << " as it was has lithology " << b->attribute << ", not "
                    << was.attrs.attribute;
            }
        }
    }

    // The points of every line but the flat top and bottom.
    static std::vector<cor_pts*> points_between_the_frame(const section& s) {
        std::vector<cor_pts*> out;
        for (corr_data* c = s.xs->correlations->next; c && c->next; c = c->next)
            for (cor_pts* p = c->points; p; p = p->next) out.push_back(p);
        return out;
    }

    // Moves each point of the lines between the frame up and down by a
    // thousandth of the depth range and back, rebuilding each time. While
    // the point is away, a body as it was keeps what it had, and where the
    // move changed no body's lines (each has as many segments), a body that
    // holds half of its old outline or more keeps its own; once the point
    // is back, every body as it was has what it had, also where the move
    // took it away (a line's end moved off the line it ended on is cut back
    // to where it crosses one; a crossing moved leaves the bodies around it
    // less than half their outlines).
    void move_each_point_and_back(const named_section& ns, float scale) {
        section s;
        add_lines(&s, ns.lines, scale);
        ASSERT_EQ(build_bodies(&s.view), 1) << ns.name;
        int i = 0;
        for (auto [b, parent] : tree_of(s.xs)) give(b, given_to(i++));
        const std::vector<sample> given = samples(s);
        const body_tolerance near_by = body_tolerance_of(s.xs->correlations);
        const float step = 0.5f * scale;
        const std::vector<cor_pts*> movable = points_between_the_frame(s);
        for (cor_pts* p : movable)
            for (const float by : {step, -step}) {
                const std::string what = std::string(ns.name) + " at scale " + std::to_string(scale) + ", the point at " +
                                         std::to_string(p->x) + "/" + std::to_string(p->y) + " moved by " +
                                         std::to_string(by);
                const float y = p->y;
                p->y = y + by;
                rebuild_bodies(&s.view);
                ASSERT_EQ(err_code(), 0) << what;
                expect_kept(s, given, what + " (away)");
                const std::vector<sample> moved = samples(s);
                for (size_t k = 0; k < given.size() && shape_of(moved) == shape_of(given); ++k) {
                    if (2 * shared(moved[k].outline, given[k].outline, near_by) < given[k].outline.size()) continue;
                    EXPECT_TRUE(moved[k].attrs == given[k].attrs)
                        << what << ": body " << k << " holds half its outline or more and has lithology "
                        << moved[k].attrs.attribute << ", not " << given[k].attrs.attribute;
                }
                p->y = y;
                rebuild_bodies(&s.view);
                ASSERT_EQ(err_code(), 0) << what;
                expect_kept(s, given, what + " (back)");
                ASSERT_EQ(samples(s).size(), given.size()) << what;
                // The user gives what was lost again for the next move.
                size_t k = 0;
                for (auto [b, parent] : tree_of(s.xs)) give(b, given[k++].attrs);
                if (HasFailure()) return;
            }
    }

    fwtest::temp_settings_root root;
};

TEST_F(BodyMatch, EveryBodyAsItWasKeepsItsAttributesAfterAPointMovedAndBack) {
    for (const named_section& ns : sections)
        for (const float scale : {0.01f, 1.0f, 1000.0f, 1e6f}) {
            move_each_point_and_back(ns, scale);
            if (HasFailure()) return;
        }
}

// Two lines crossing twice beside a third, flat line: each crossing leaves
// a triangle between the two and the third, whose corners are all places
// where lines cross. A point of any of the lines moved moves crossings, and
// a triangle then has less than half of its outline as it was; it keeps
// what it had, and has it once the point is back. (A body with a corner
// that is the point moved holds to the shares of its segments.)
const std::vector<points> crossings_beside_a_line = {
    {{1, 1100, 0}, {2, 1400, 0}, {3, 1200, 0}},
    {{1, 1400, 0}, {2, 1100, 0}, {3, 1300, 0}},
    {{1, 1260, 0}, {2, 1260, 0}, {3, 1260, 0}},
};
// The middles of the two triangles, at scale 1.
const std::pair<float, float> inside_the_triangles[] = {{1.5f, 1256.67f}, {2.75f, 1256.67f}};

TEST_F(BodyMatch, TrianglesBesideACrossingThatMovedAndCameBackKeepTheirAttributes) {
    for (const float scale : {0.01f, 1.0f, 1000.0f, 1e6f}) {
        section s;
        add_lines(&s, crossings_beside_a_line, scale);
        ASSERT_EQ(build_bodies(&s.view), 1);
        int i = 0;
        for (auto [b, parent] : tree_of(s.xs)) give(b, given_to(i++));
        const std::vector<sample> given = samples(s);
        const body_tolerance near_by = body_tolerance_of(s.xs->correlations);
        std::vector<sample> triangles;
        for (auto [x, e] : inside_the_triangles) {
            const body_poly* t = body_around(s.xs, x, e * scale);
            ASSERT_NE(t, nullptr);
            triangles.push_back({poly_boundary_segments(t), carried_by(t)});
            ASSERT_EQ(triangles.back().outline.size(), 3u);
        }
        const std::vector<cor_pts*> movable = points_between_the_frame(s);
        size_t under_half = 0;
        for (cor_pts* p : movable)
            for (const float by : {0.5f * scale, -0.5f * scale}) {
                const std::string what = "at scale " + std::to_string(scale) + ", the point at " + std::to_string(p->x) +
                                         "/" + std::to_string(p->y) + " moved by " + std::to_string(by);
                const float y = p->y;
                p->y = y + by;
                rebuild_bodies(&s.view);
                ASSERT_EQ(err_code(), 0) << what;
                const auto expect_triangles_kept = [&](const std::string& when) {
                    for (size_t k = 0; k < triangles.size(); ++k) {
                        const body_poly* t =
                            body_around(s.xs, inside_the_triangles[k].first, inside_the_triangles[k].second * scale);
                        ASSERT_NE(t, nullptr) << what << when;
                        EXPECT_TRUE(carried_by(t) == triangles[k].attrs)
                            << what << when << ": triangle " << k << " has lithology " << t->attribute;
                        under_half += 2 * shared(poly_boundary_segments(t), triangles[k].outline, near_by) < 3;
                    }
                };
                expect_triangles_kept(" (away)");
                p->y = y;
                rebuild_bodies(&s.view);
                ASSERT_EQ(err_code(), 0) << what;
                ASSERT_EQ(samples(s).size(), given.size()) << what;
                expect_triangles_kept(" (back)");
                expect_kept(s, given, what + " (back)");
                // The user gives what was lost again for the next move.
                size_t k = 0;
                for (auto [b, parent] : tree_of(s.xs)) give(b, given[k++].attrs);
                if (HasFailure()) return;
            }
        EXPECT_GT(under_half, 0u) << "no move left a triangle less than half its outline, at scale " << scale;
    }
}

// A line put in across a triangle: its two parts lie along other lines
// than it did, and hold less than half of its outline each, so neither is
// the triangle reshaped, though the lower one covers three quarters of it.
TEST_F(BodyMatch, PartsOfABodyAlongOtherLinesDoNotKeepItsAttributes) {
    section s;
    add_lines(&s, crossings_beside_a_line, 1);
    ASSERT_EQ(build_bodies(&s.view), 1);
    body_poly* triangle = body_around(s.xs, 1.5f, 1256.67f);
    ASSERT_NE(triangle, nullptr);
    give(triangle, given_to(1));

    add_shifted_line(s.xs, {{1, 1255, 0}, {2, 1255, 0}});
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    for (const float e : {1253.0f, 1258.0f}) {
        const body_poly* part = body_around(s.xs, 1.5f, e);
        ASSERT_NE(part, nullptr) << e;
        EXPECT_EQ(part->attribute, poly_no_attribute) << "the part at " << e;
        EXPECT_EQ(part->attr_floats[1], 0.0f) << "the part at " << e;
    }
}

// A line taken away joins the bodies on either side of it: each holds half
// of the joined outline, on its own side, and neither is its own; a line
// put in splits a body, and each part holds half of the old outline, and
// no other body as much.
TEST_F(BodyMatch, BodiesJoinedLoseTheirAttributesAndBodiesSplitKeepThem) {
    section s;
    add_lines(&s, {{{1, 1250, 0}, {3, 1250, 0}}}, 1);
    ASSERT_EQ(build_bodies(&s.view), 1);
    ASSERT_EQ(s.xs->body_count, 2);
    give(body_around(s.xs, 2, 1100), given_to(1));
    give(body_around(s.xs, 2, 1400), given_to(2));

    corr_data* middle = s.xs->correlations->next;
    s.xs->correlations->next = middle->next;
    middle->next->prev = s.xs->correlations;
    middle->next = nullptr;
    free_correlations(middle);
    --s.xs->corr_count;
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(s.xs->body_count, 1);
    const body_poly* joined = body_around(s.xs, 2, 1250);
    EXPECT_EQ(joined->attribute, poly_no_attribute);
    EXPECT_EQ(joined->attr_floats[1], 0.0f);

    give(body_around(s.xs, 2, 1250), given_to(3));
    add_shifted_line(s.xs, {{1, 1200, 0}, {3, 1300, 0}});
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(s.xs->body_count, 2);
    EXPECT_TRUE(carried_by(body_around(s.xs, 2, 1100)) == given_to(3));
    EXPECT_TRUE(carried_by(body_around(s.xs, 2, 1400)) == given_to(3));
}

// Sections where a point moved takes a body away or leaves it less than
// half its outline and points of its lines elsewhere, so that it is
// undefined while the point is away (a lens opened, a line's end cut back,
// the lines ending at a point left behind when it moves); each with the
// point moved (of which line between the frame, which of its points) a
// thousandth of the depth range down, and a place inside the body, at
// scale 1.
struct coming_back {
    const char* name;
    std::vector<points> lines;
    size_t line, point;
    bool stays;   // the body is there, reshaped, while the point is away
    std::pair<float, float> inside;
};
const coming_back bodies_coming_back[] = {
    {"a body under a bend of a line that moved",
     {{{1, 1200, 0}, {1.5f, 1150, 0}, {2, 1200, 0}, {3, 1200, 0}}, {{1, 1300, 0}, {2, 1300, 0}}},
     0, 1, true, {1.5f, 1250}},
    {"a lens opened",
     {{{1, 1300, 0}, {2, 1310, 0}, {3, 1290, 0}},
      {{1.3f, 1200, 0}, {1.5f, 1170, 0}, {1.7f, 1200, 0}},
      {{1.3f, 1200, 0}, {1.5f, 1230, 0}, {1.7f, 1200, 0}}},
     2, 2, false, {1.5f, 1200}},
    {"a wedge whose line is cut back",
     {{{1, 1156, 0}, {2, 1161, 0}, {3, 1182, 0}},
      {{1, 1323, 0}, {2, 1325, 0}, {3, 1321, 0}},
      {{2, 1243, 0}, {2.47f, 1323.12f, 0}}},
     1, 1, false, {2.2f, 1300}},
    {"a wedge between two lines ending at the point of a third",
     {{{1, 1240, 0}, {1.5f, 1250, 0}, {2, 1270, 0}, {3, 1260, 0}},
      {{1, 1150, 0}, {1.5f, 1250, 0}},
      {{1, 1350, 0}, {1.5f, 1250, 0}}},
     0, 1, false, {1.25f, 1222}},
};

cor_pts* point_of(const section& s, size_t line, size_t point) {
    corr_data* c = s.xs->correlations->next;   // past the frame's top
    for (size_t i = 0; i < line; ++i) c = c->next;
    cor_pts* p = c->points;
    for (size_t i = 0; i < point; ++i) p = p->next;
    return p;
}

// The body is undefined while the point is away (one rebuild carries over
// what half or less of a body's outline shares with no other), and has
// its attributes again once the point is back, as every other body as it
// was has its own.
TEST_F(BodyMatch, ABodyAMoveTookAwayHasItsAttributesOnceThePointIsBack) {
    for (const coming_back& k : bodies_coming_back)
        for (const float scale : {0.01f, 1.0f, 1000.0f, 1e6f}) {
                const float by = 0.5f * scale;
                const std::string what = std::string(k.name) + " at scale " + std::to_string(scale);
                section s;
                add_lines(&s, k.lines, scale);
                ASSERT_EQ(build_bodies(&s.view), 1) << what;
                int i = 0;
                for (auto [b, parent] : tree_of(s.xs)) give(b, given_to(i++));
                const std::vector<sample> given = samples(s);
                const auto [x, e] = k.inside;
                const body_poly* body = body_around(s.xs, x, e * scale);
                ASSERT_NE(body, nullptr) << what;
                const carried had = carried_by(body);

                cor_pts* p = point_of(s, k.line, k.point);
                const float y = p->y;
                p->y = y + by;
                rebuild_bodies(&s.view);
                ASSERT_EQ(err_code(), 0) << what;
                for (auto [b, parent] : tree_of(s.xs))
                    EXPECT_NE(b->attribute, had.attribute) << what << ": body " << b->id << " has it while away";
                const body_poly* between = body_around(s.xs, x, e * scale);
                const carried undefined{poly_no_attribute, 0, {}};
                if (k.stays) {
                    EXPECT_TRUE(between && carried_by(between) == undefined) << what << ": reshaped while away";
                }

                p->y = y;
                rebuild_bodies(&s.view);
                ASSERT_EQ(err_code(), 0) << what;
                expect_kept(s, given, what + " (back)");
                const body_poly* back = body_around(s.xs, x, e * scale);
                ASSERT_NE(back, nullptr) << what;
                EXPECT_TRUE(carried_by(back) == had) << what << ": has lithology " << back->attribute;
                if (HasFailure()) return;
            }
}

// Lines through a lattice, each point moved by a thousandth of the depth
// range and back in turn: every body that comes back with its very outline
// has its own attributes again, also one that a move reshaped (its
// attributes went to the reshaped body, which is gone once the point is
// back) and slivers thinner than the tolerance beside a neighbour that
// shares every segment with them within it.
TEST_F(BodyMatch, EveryBodyBackAsItWasAfterEachPointMovedAndBackHasItsOwn) {
    section s;
    s.clear_lines();
    const std::vector<points> lines = {
        {{1, 1e9f, 0}, {2, 1e9f, 0}, {3, 1e9f, 0}},
        {{1, 1.5e9f, 0}, {2, 1.5e9f, 0}, {3, 1.5e9f, 0}},
        {{1, 1.40000154e9f, 0}, {1.75000894f, 1.2999991e9f, 0}, {2, 1.2000009e9f, 0}, {2.74998498f, 1.30000026e9f, 0},
         {3, 1.40000154e9f, 0}},
        {{1, 1.19999974e9f, 0}, {1.24998498f, 1.39999974e9f, 0}, {1.74999702f, 1.20000026e9f, 0}, {2, 1.29999974e9f, 0},
         {2.2499969f, 1.3e9f, 0}, {2.5f, 1.40000154e9f, 0}, {3, 1.1000009e9f, 0}},
        {{1, 1.20000026e9f, 0}, {1.25000298f, 1.29999974e9f, 0}, {1.75000298f, 1.3000009e9f, 0}, {2, 1.1000009e9f, 0},
         {2.2500031f, 1.3000009e9f, 0}, {2.49999094f, 1.2999991e9f, 0}, {2.7500031f, 1.2e9f, 0}, {3, 1.40000026e9f, 0}},
        {{1, 1.3000009e9f, 0}, {1.24998498f, 1.1e9f, 0}, {1.50000298f, 1.20000026e9f, 0}, {2, 1.40000026e9f, 0},
         {2.25f, 1.2000009e9f, 0}, {2.75000906f, 1.30000026e9f, 0}, {3, 1.40000154e9f, 0}},
        {{1, 1.09999974e9f, 0}, {2, 1.29999846e9f, 0}, {2.4999969f, 1.09999846e9f, 0}, {2.7499969f, 1.1e9f, 0},
         {2.75000906f, 1.30000026e9f, 0}}};
    for (const points& l : lines) add_shifted_line(s.xs, l);
    ASSERT_EQ(build_bodies(&s.view), 1);
    int i = 0;
    for (auto [b, parent] : tree_of(s.xs)) give(b, given_to(i++));
    const std::vector<sample> given = samples(s);
    std::vector<cor_pts*> points_of_lines;
    for (corr_data* c = s.xs->correlations; c; c = c->next)
        for (cor_pts* p = c->points; p; p = p->next) points_of_lines.push_back(p);
    for (cor_pts* p : points_of_lines)
        for (const float by : {5e5f, -5e5f}) {
            const float y = p->y;
            p->y = y + by;
            rebuild_bodies(&s.view);
            p->y = y;
            rebuild_bodies(&s.view);
            ASSERT_EQ(err_code(), 0);
            const std::string what = "a point at " + std::to_string(p->x) + "/" + std::to_string(y) + " moved by " +
                                     std::to_string(by) + " and back";
            for (auto [b, parent] : tree_of(s.xs)) {
                for (const sample& was : given) {
                    if (poly_boundary_segments(b) != was.outline) continue;
                    EXPECT_TRUE(carried_by(b) == was.attrs) << what << ": body " << b->id << " has " << b->attribute;
                }
            }
            if (HasFailure()) return;
        }
}

// A sliver thinner than the tolerance at the last well, between two lines
// that meet there, beside a neighbour that holds every one of its
// segments within the tolerance: a line moved half a tolerance up and
// back leaves it as it was (its outline within the tolerance of its own),
// and it keeps its own lithology while the line is away and once it is
// back, not the neighbour's.
TEST_F(BodyMatch, ASliverBetweenTwoLinesKeepsItsOwnLithologyAfterALineMovedAndBack) {
    section s;
    s.clear_lines();
    add_shifted_line(s.xs, {{1, 1000, 0}, {2, 1000, 0}, {3, 1000, 0}});
    add_shifted_line(s.xs, {{1, 1500, 0}, {2, 1500, 0}, {3, 1500, 0}});
    corr_data* moved = add_shifted_line(
        s.xs, {{1, 1400.0015f, 0}, {2, 1300.0009f, 0}, {2.75f, 1300, 0}, {3, 1300.0015f, 0}});
    add_shifted_line(s.xs, {{1, 1400.0003f, 0}, {1.249991f, 1199.9997f, 0}, {1.749985f, 1400.0015f, 0}, {2, 1200.0015f, 0}});
    add_shifted_line(s.xs, {{1, 1399.9991f, 0}, {1.499997f, 1300.0009f, 0}, {2, 1100.0015f, 0}, {2.500015f, 1199.9991f, 0},
                            {2.750015f, 1199.9991f, 0}, {3, 1300.0009f, 0}});
    add_shifted_line(s.xs, {{2, 1399.9991f, 0}, {3, 1299.9997f, 0}});
    ASSERT_EQ(build_bodies(&s.view), 1);
    const body_tolerance near_by = body_tolerance_of(s.xs->correlations);
    int i = 0;
    for (auto [b, parent] : tree_of(s.xs)) give(b, given_to(i++));
    const std::vector<sample> given = samples(s);
    // The sliver: three segments, all within a tolerance of the last well.
    const auto sliver = std::find_if(given.begin(), given.end(), [&](const sample& b) {
        return b.outline.size() == 3 && std::all_of(b.outline.begin(), b.outline.end(), [&](const poly_segment& g) {
                   return g.x0 >= 3 - 2 * near_by.position && std::fabs(g.e0 - 1300) < 2 * near_by.depth;
               });
    });
    ASSERT_NE(sliver, given.end());
    const auto expect_own = [&](const char* when) {
        size_t found = 0;
        for (auto [b, parent] : tree_of(s.xs)) {
            const std::vector<poly_segment> outline = poly_boundary_segments(b);
            if (!same_outline(outline, sliver->outline, near_by)) continue;
            if (std::any_of(given.begin(), given.end(), [&](const sample& other) {
                    return &other != &*sliver && same_outline(outline, other.outline, near_by);
                }))
                continue;
            ++found;
            EXPECT_TRUE(carried_by(b) == sliver->attrs)
                << when << ": the sliver has lithology " << b->attribute << ", not " << sliver->attrs.attribute;
        }
        EXPECT_EQ(found, 1u) << when;
    };
    std::vector<float> was;
    for (cor_pts* p = moved->points; p; p = p->next) was.push_back(p->y);
    for (const float by : {0.0005f, -0.0005f}) {
        for (cor_pts* p = moved->points; p; p = p->next) p->y += by;
        rebuild_bodies(&s.view);
        expect_own(by > 0 ? "the line half a tolerance down" : "the line half a tolerance up");
        size_t k = 0;
        for (cor_pts* p = moved->points; p; p = p->next) p->y = was[k++];
        rebuild_bodies(&s.view);
        expect_own("the line back");
        ASSERT_EQ(err_code(), 0);
    }
}

// What the user cleared stays cleared: before the move, after the body
// came back (it comes back once), and while the point is away on a body the
// move left as it was.
TEST_F(BodyMatch, ABodyTheUserClearedStaysClearedAfterAMoveAndBack) {
    const coming_back& k = bodies_coming_back[0];
    section s;
    add_lines(&s, k.lines, 1);
    ASSERT_EQ(build_bodies(&s.view), 1);
    cor_pts* p = point_of(s, k.line, k.point);
    const float y = p->y;
    const auto away = [&] {
        p->y = y + 0.5f;
        rebuild_bodies(&s.view);
    };
    const auto back = [&] {
        p->y = y;
        rebuild_bodies(&s.view);
    };
    const auto [x, e] = k.inside;
    const auto clear = [&](float at_x, float at_e) {
        s.click(at_x, at_e);
        ASSERT_EQ(undefine_body_lith(&s.view), 1) << at_x << "/" << at_e;
    };
    const float below = 1400;   // in the body under the shorter line, which the move leaves as it was

    s.click(x, e);
    ASSERT_EQ(define_body_lith(&s.view, 7), 1);
    clear(x, e);
    away();
    back();
    EXPECT_EQ(body_around(s.xs, x, e)->attribute, poly_no_attribute) << "cleared before the move";

    s.click(x, e);
    ASSERT_EQ(define_body_lith(&s.view, 7), 1);
    away();
    back();
    ASSERT_EQ(body_around(s.xs, x, e)->attribute, 7) << "back after the move";
    clear(x, e);
    away();
    back();
    EXPECT_EQ(body_around(s.xs, x, e)->attribute, poly_no_attribute) << "cleared after it came back";

    s.click(x, below);
    ASSERT_EQ(define_body_lith(&s.view, 8), 1);
    away();
    ASSERT_EQ(body_around(s.xs, x, below)->attribute, 8);
    clear(x, below);
    back();
    EXPECT_EQ(body_around(s.xs, x, below)->attribute, poly_no_attribute) << "cleared while the point was away";
    EXPECT_EQ(err_code(), 0);
}

// A line put in across a triangle, moved, and taken away again: the parts
// it cuts the triangle into are not the triangle and take nothing of it,
// however the line moves; once the line is gone, the triangle is as it was
// and has what it had.
TEST_F(BodyMatch, PartsOfABodyCutInTwoTakeNothingOfItAndTheBodyJoinedAgainHasItsOwn) {
    section s;
    add_lines(&s, crossings_beside_a_line, 1);
    ASSERT_EQ(build_bodies(&s.view), 1);
    const auto [x, e] = inside_the_triangles[0];
    give(body_around(s.xs, x, e), given_to(1));

    corr_data* cut = add_shifted_line(s.xs, {{1, 1255, 0}, {2, 1255, 0}});
    for (const float at : {1255.0f, 1257.0f, 1253.0f}) {
        for (cor_pts* p = cut->points; p; p = p->next) p->y = at;
        rebuild_bodies(&s.view);
        ASSERT_EQ(err_code(), 0);
        for (const float part : {at - 2, at + 2}) {
            const body_poly* b = body_around(s.xs, x, part);
            ASSERT_NE(b, nullptr) << at << ": the part at " << part;
            EXPECT_EQ(b->attribute, poly_no_attribute) << at << ": the part at " << part;
        }
    }

    cut->prev->next = nullptr;
    free_correlations(cut);
    --s.xs->corr_count;
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    EXPECT_TRUE(carried_by(body_around(s.xs, x, e)) == given_to(1));
}

// A line taken away while a point is away joins the bodies on either side,
// and the joined body is undefined; once the line is back, each holds half
// of the joined outline, and each is its old self come back with what it
// had last, unless the user cleared the joined body: that clearing is
// carried over to both.
TEST_F(BodyMatch, BodiesJoinedWhileALineWasAwayHaveTheirOwnBackUnlessTheUserClearedTheJoinedBody) {
    section s;
    // Thin layers at the top and bottom besides: more bodies than are lost.
    add_lines(&s, {{{1, 1020, 0}, {3, 1020, 0}}, {{1, 1250, 0}, {3, 1250, 0}}, {{1, 1490, 0}, {3, 1490, 0}}}, 1);
    ASSERT_EQ(build_bodies(&s.view), 1);
    give(body_around(s.xs, 2, 1100), given_to(1));
    give(body_around(s.xs, 2, 1400), given_to(2));
    corr_data* top = s.xs->correlations->next;
    corr_data* middle = top->next;
    corr_data* bottom = middle->next;
    const auto take_away = [&] {
        top->next = bottom;
        bottom->prev = top;
        rebuild_bodies(&s.view);
        ASSERT_EQ(err_code(), 0);
        ASSERT_EQ(s.xs->body_count, 3);
        EXPECT_EQ(body_around(s.xs, 2, 1250)->attribute, poly_no_attribute);
    };
    const auto put_back = [&] {
        top->next = middle;
        bottom->prev = middle;
        rebuild_bodies(&s.view);
        ASSERT_EQ(err_code(), 0);
        ASSERT_EQ(s.xs->body_count, 4);
    };

    take_away();
    put_back();
    EXPECT_TRUE(carried_by(body_around(s.xs, 2, 1100)) == given_to(1));
    EXPECT_TRUE(carried_by(body_around(s.xs, 2, 1400)) == given_to(2));

    take_away();
    s.click(1.5f, 1250);
    ASSERT_EQ(undefine_body_lith(&s.view), 1);
    put_back();
    EXPECT_EQ(body_around(s.xs, 2, 1100)->attribute, poly_no_attribute);
    EXPECT_EQ(body_around(s.xs, 2, 1400)->attribute, poly_no_attribute);

    // Given anew and joined again: each comes back with what it had last.
    for (const auto& [e, lith] : {std::pair{1100.0f, 5}, std::pair{1400.0f, 6}}) {
        s.click(1.5f, e);
        ASSERT_EQ(define_body_lith(&s.view, lith), 1);
    }
    take_away();
    put_back();
    EXPECT_EQ(body_around(s.xs, 2, 1100)->attribute, 5);
    EXPECT_EQ(body_around(s.xs, 2, 1400)->attribute, 6);
}

} // namespace

// Body polygons: the record's layout and round trip of a whole tree, its
// limits, and the geometric tests and clean-ups.
#include "store/xsection/body_polygons.h"

#include "tests/store/xsection/xsec_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace xsectest;

using pts = std::vector<std::pair<float, float>>;   // x, value

// A polygon tree with its own pools; the store owns no release of trees
// (the display code does), so the test frees relations and pools itself.
struct tree {
    // Polygons and points differ in size, so each kind has its own pool. Lists of polygons,
    // children included, hold nodes from polys; the top and bottom lines hold nodes from points.
    plist_pool polys{}, points{};
    plist list{};
    // init_poly draws ids from this counter, so the polygons of a tree are numbered 1, 2, 3 in the
    // order add() is called.
    int next_id = 1;
    tree() {
        plist_pool_init(&polys, sizeof(body_poly), poly_pool_per_block);
        plist_pool_init(&points, sizeof(poly_point), point_pool_per_block);
        plist_init(&polys, &list);
    }
    // The relations must go first: release() finds them by walking nodes that live in the pools,
    // and those nodes are gone once the pools are freed.
    ~tree() {
        release(&list);
        plist_pool_free(&polys);
        plist_pool_free(&points);
    }
    // Frees only the malloc'd relations, at every depth. The nodes and points stay in place, since
    // the pools give them back in one go. A polygon without relations is no special case, as free
    // accepts null.
    static void release(plist* l) {
        for (auto* p = static_cast<body_poly*>(plist_first(l)); p;
             p = static_cast<body_poly*>(plist_step(PLIST_NEXT, p))) {
            std::free(p->relations);
            release(&p->children);
        }
    }
    // The top line gets correlation key key and the bottom line key + 1, so the default gives 1
    // and 2. point_total starts as the true number of points; tests that need a total at odds with
    // the lines overwrite it afterwards.
    body_poly* add(plist* into, const pts& top, const pts& bottom, int key = 1) {
        body_poly* p = init_poly(&points, &polys, into, &next_id);
        for (auto [x, y] : top) line_add(&p->top, key, x, y);
        for (auto [x, y] : bottom) line_add(&p->bottom, key + 1, x, y);
        p->point_total = static_cast<int>(top.size() + bottom.size());
        return p;
    }
    static poly_point* line_add(plist* line, int key, float x, float y, float shift = 0.0f) {
        auto* q = static_cast<poly_point*>(plist_add(line));
        *q = poly_point{key, x, y, shift, 0, 0, nullptr};
        return q;
    }
};

body_poly* first(const plist* l) { return static_cast<body_poly*>(plist_first(l)); }
body_poly* next(const body_poly* p) { return static_cast<body_poly*>(plist_step(PLIST_NEXT, const_cast<body_poly*>(p))); }

// Gives each point's effective depth, value minus shift, rather than the stored y. Points made by
// add() have shift 0, so for them the result equals the input pairs.
pts line_of(const plist* line) {
    pts out;
    for (auto* q = static_cast<poly_point*>(plist_first(line)); q;
         q = static_cast<poly_point*>(plist_step(PLIST_NEXT, q)))
        out.emplace_back(q->x, q->y - q->shift);
    return out;
}

// Lists one level only. Children need a call of their own on the polygon's children list.
std::vector<int> ids_of(const plist* l) {
    std::vector<int> out;
    for (body_poly* p = first(l); p; p = next(p)) out.push_back(p->id);
    return out;
}

// P with children C1 (which has child G) and C2; ids 1, 2, 3, 4 in that order.
void family(tree& t) {
    // Ids follow the order of the add() calls, so G must be added before C2 to get id 3. That
    // makes id order and depth-first order the same in this tree.
    body_poly* p = t.add(&t.list, {{0, 10}}, {{0, 50}});
    body_poly* c1 = t.add(&p->children, {{0.5f, 20}}, {{0.5f, 30}});
    t.add(&c1->children, {{0.6f, 22}}, {{0.6f, 28}});
    t.add(&p->children, {{1, 35}}, {{1, 45}});
}

// The record tests need the open file that the fixture supplies as handle. The geometry tests
// further down work on trees in memory and use plain TEST.
class BodyPolygonRecord : public xsec_fixture {};

TEST_F(BodyPolygonRecord, TheTreeIsStoredDepthFirstWithParentIds) {
    tree t;
    family(t);
    xsec_putpoly(handle, 4, first(&t.list));
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_XSEC_POLY, 1, 0);
    EXPECT_TRUE(s.header.empty());
    // Four bytes of polygon count, then one block per polygon. Each block here has one top and one
    // bottom point and no relations: 52 + 2 * 16 = 84 bytes, so the record takes 4 + 4 * 84 = 340.
    ASSERT_EQ(s.data.size(), 4u + 4 * 84);
    EXPECT_EQ(i32_at(s.data, 0), 4);
    // The root has parent -1. G (id 3) comes straight after its parent C1 and before C2 (id 4),
    // whose parent is again 1; a level-by-level order would swap the last two rows.
    const int want[][2] = {{-1, 1}, {1, 2}, {2, 3}, {1, 4}};   // parent, id
    for (int i = 0; i < 4; ++i) {
        size_t at = 4 + 84 * static_cast<size_t>(i);
        EXPECT_EQ(i32_at(s.data, at), want[i][0]) << i;
        EXPECT_EQ(i32_at(s.data, at + 8), want[i][1]) << i;
        EXPECT_EQ(i32_at(s.data, at + 12), poly_no_attribute) << i;
    }
}

TEST_F(BodyPolygonRecord, ABlockTakesFiftyTwoBytesPlusRelationsAndPoints) {
    tree t;
    body_poly* p = t.add(&t.list, {{0, 1}, {0.5f, 2}, {1, 3}}, {{0, 9}, {1, 8}});
    p->relation_count = 2;
    p->relations = static_cast<strat_relation*>(std::malloc(2 * sizeof(strat_relation)));
    p->relations[0] = {1.0f, 0.5f, 'T'};
    p->relations[1] = {2.0f, 0.25f, 'B'};
    p->attr_ints[1] = 6;
    p->attr_floats[2] = 1.5f;
    xsec_putpoly(handle, 1, p);
    stored s = raw_record(handle, REC_XSEC_POLY, 1, 0);
    // 52 fixed bytes, two relations of 9 and five points of 16: 52 + 18 + 80 = 150, after the
    // 4-byte polygon count.
    ASSERT_EQ(s.data.size(), 4u + 150);
    EXPECT_EQ(i32_at(s.data, 4 + 16), 2);
    // Relations start at offset 20 of the block and are packed, two floats and a char in 9 bytes
    // without the padding of the struct in memory. The second one starts at 20 + 9, and its char
    // sits at 20 + 9 + 8 = 20 + 17.
    EXPECT_EQ(f32_at(s.data, 4 + 20 + 9), 2.0f);
    EXPECT_EQ(s.data[4 + 20 + 17], 'B');
    // What follows the relations moves with their number. With two of them the integer attributes
    // start at 20 + 18 = 38, the float attributes at 46 and the point total at 58; without
    // relations each would lie 18 bytes earlier.
    EXPECT_EQ(i32_at(s.data, 4 + 42), 6);
    EXPECT_EQ(f32_at(s.data, 4 + 54), 1.5f);
    EXPECT_EQ(i32_at(s.data, 4 + 58), 5) << "point total";
    EXPECT_EQ(i32_at(s.data, 4 + 62), 3);
    // The top points start at 66, after the top count. A point takes 16 bytes with its value at
    // offset 8, so three of them end at 66 + 48 = 114, where the bottom count stands.
    EXPECT_EQ(f32_at(s.data, 4 + 66 + 16 + 8), 2.0f) << "value of the second top point";
    EXPECT_EQ(i32_at(s.data, 4 + 114), 2) << "bottom count";
    EXPECT_EQ(i32_at(s.data, 4 + 118), 2) << "bottom key";

    p->point_total = 8;   // larger than the points held: the room stays zero at the end
    xsec_putpoly(handle, 1, p);
    s = raw_record(handle, REC_XSEC_POLY, 1, 0);
    // The block is sized by point_total when that exceeds the points held. Five points are held
    // and eight claimed, so 3 * 16 = 48 spare bytes follow, from 4 + 150 = 154 to 202.
    ASSERT_EQ(s.data.size(), 4u + 150 + 48);
    EXPECT_TRUE(zero_from(s.data, 154, 202));
}

TEST_F(BodyPolygonRecord, ARoundTripGivesTheTreeBackAsWritten) {
    tree t;
    family(t);
    body_poly* c2 = next(first(&first(&t.list)->children));
    // C2 holds only two points. The total of 7 shows that the reader returns the stored number
    // instead of recounting the lines.
    c2->point_total = 7;
    xsec_putpoly(handle, 4, first(&t.list));

    tree back;
    ASSERT_EQ(xsec_getpoly(handle, &back.polys, &back.points, nullptr, &back.list), 4);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(ids_of(&back.list), std::vector<int>{1});
    body_poly* p = first(&back.list);
    EXPECT_EQ(ids_of(&p->children), (std::vector<int>{2, 4}));
    EXPECT_EQ(ids_of(&first(&p->children)->children), std::vector<int>{3});
    EXPECT_EQ(p->point_total, 2) << "point totals come back as stored";
    EXPECT_EQ(next(first(&p->children))->point_total, 7);
    EXPECT_EQ(line_of(&first(&first(&p->children)->children)->top), (pts{{0.6f, 22}}));
    auto* q = static_cast<poly_point*>(plist_first(&p->bottom));
    // The bottom key is 2 because add() gives the bottom line its default key of 1 plus one.
    EXPECT_EQ(q->corr_key, 2);
    EXPECT_EQ(q->point, nullptr);

    // And written again from what was read, the record is the same.
    stored first_write = raw_record(handle, REC_XSEC_POLY, 1, 0);
    // This overwrites the record, which is why its bytes were copied first. Comparing whole
    // records also covers fields that the checks above do not name, such as relation counts and
    // attributes.
    xsec_putpoly(handle, 4, first(&back.list));
    EXPECT_EQ(raw_record(handle, REC_XSEC_POLY, 1, 0).data, first_write.data);
}

TEST_F(BodyPolygonRecord, RecordsTheReaderCannotTakeCreateNothing) {
    tree none;
    // A missing record and a damaged one both return -1. Only the error stack tells them apart: it
    // stays empty here, while the damaged records below leave ERR_CONTENT.
    EXPECT_EQ(xsec_getpoly(handle, &none.polys, &none.points, nullptr, &none.list), -1) << "no record";
    EXPECT_EQ(err_code(), 0);

    tree t;
    family(t);
    xsec_putpoly(handle, 4, first(&t.list));
    bytes good = raw_record(handle, REC_XSEC_POLY, 1, 0).data;
    // Each case spoils one thing in a good record. Offset 0 is the polygon count, and 4 + 16 the
    // relation count of the first block. With no relations the top count is at 4 + 44, where
    // 0xffffffff reads as -1. Cutting 5 bytes leaves the last bottom point, 16 bytes long,
    // incomplete.
    struct {
        const char* what;
        bytes data;
    } cases[] = {
        {"a count of 1501", [&] { bytes b = good; put32(b, 0, 1501); return b; }()},
        {"cut inside the last block", bytes(good.begin(), good.end() - 5)},
        {"a relation count of 1501", [&] { bytes b = good; put32(b, 4 + 16, 1501); return b; }()},
        {"a negative top count", [&] { bytes b = good; put32(b, 4 + 44, 0xffffffffu); return b; }()},
    };
    for (const auto& c : cases) {
        // Stored with R3WRITE, because xsec_putpoly builds its bytes from a tree and could not
        // produce these.
        ASSERT_EQ(R3WRITE(handle, REC_XSEC_POLY, 1, 0, nullptr, 0, c.data.data(), static_cast<int>(c.data.size())), 0);
        tree back;
        EXPECT_EQ(xsec_getpoly(handle, &back.polys, &back.points, nullptr, &back.list), -1) << c.what;
        // A failed read must leave the list empty. In the cut record the first three blocks are
        // whole, yet none of their polygons may remain.
        EXPECT_EQ(plist_count(&back.list), 0) << c.what;
        EXPECT_EQ(err_code(), ERR_CONTENT) << c.what;
        // Cleared so that the next case is judged by its own error.
        err_clear();
    }
}

TEST_F(BodyPolygonRecord, TheWriterSizesFromTheTreeAndRefusesWhatTheReaderWouldNot) {
    tree t;
    family(t);
    xsec_putpoly(handle, 2, first(&t.list));   // a count that disagrees with the tree
    ASSERT_EQ(err_code(), 0);
    // The stored count is 4, the number of polygons in the tree, not the 2 that was passed in.
    EXPECT_EQ(i32_at(raw_record(handle, REC_XSEC_POLY, 1, 0).data, 0), 4);

    xsec_putpoly(handle, 0, first(&t.list));
    EXPECT_EQ(i32_at(raw_record(handle, REC_XSEC_POLY, 1, 0).data, 0), 4) << "a count of 0 writes nothing";

    tree claims;
    // Taken at its word, this total would ask for 16 bytes times a thousand million. The write
    // still succeeds, and the bound below allows room for 3000 points at most.
    claims.add(&claims.list, {{0, 1}}, {{0, 2}})->point_total = 1000000000;
    xsec_putpoly(handle, 1, first(&claims.list));
    ASSERT_EQ(err_code(), 0);
    EXPECT_LE(raw_record(handle, REC_XSEC_POLY, 1, 0).data.size(), 4u + 52 + 16 * 3000)
        << "a damaged point total does not blow up the record";

    tree big;
    pts many;
    // Dividing by 1501 keeps x rising from 0 to just below 1, so only the number of points is out
    // of the ordinary. A line this long is refused with ERR_ARGUMENT.
    for (int i = 0; i < 1501; ++i) many.emplace_back(static_cast<float>(i) / 1501.0f, 1.0f);
    big.add(&big.list, many, {{0, 2}});
    xsec_putpoly(handle, 1, first(&big.list));
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
    EXPECT_EQ(i32_at(raw_record(handle, REC_XSEC_POLY, 1, 0).data, 0), 1) << "the stored tree stays";
}

// ---- geometry ------------------------------------------------------------------------------

TEST(BodyPolygonGeometry, RemovingLoopsAndVerticalRuns) {
    // Coming back to an earlier place removes everything after its first visit: in the first case
    // the return to (1, 6) drops (2, 7) and the repeat. A vertical run keeps only its two ends, so
    // at x 1 the values 5, 6, 7, 8 become 5 and 8. In the third case the line ends where it began
    // and one point is left. A line running towards smaller x is treated no differently.
    struct {
        pts in, out;
    } cases[] = {
        {{{0, 5}, {1, 6}, {2, 7}, {1, 6}, {3, 5}}, {{0, 5}, {1, 6}, {3, 5}}},
        {{{1, 5}, {1, 6}, {1, 7}, {1, 8}, {2, 5}}, {{1, 5}, {1, 8}, {2, 5}}},
        {{{0, 1}, {1, 2}, {0, 1}, {2, 2}, {0, 1}}, {{0, 1}}},
        {{{0, 1}, {1, 2}, {2, 3}}, {{0, 1}, {1, 2}, {2, 3}}},
        {{{3, 1}, {2, 2}, {1, 3}}, {{3, 1}, {2, 2}, {1, 3}}},
        {{{3, 1}, {2, 2}, {3, 1}, {1, 3}}, {{3, 1}, {1, 3}}},
    };
    for (const auto& c : cases) {
        tree t;
        // The same points serve as top and bottom, to show that both lines are cleaned in the same
        // way.
        body_poly* p = t.add(&t.list, c.in, c.in);
        poly_remove_loops(&t.list);
        EXPECT_EQ(line_of(&p->top), c.out);
        EXPECT_EQ(line_of(&p->bottom), c.out);
    }
    // A point without a depth is at no place, so two of them close no loop.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    tree t;
    body_poly* p = t.add(&t.list, {{0, nan}, {1, 2}, {0, nan}, {2, 3}}, {{0, 5}});
    poly_remove_loops(&t.list);
    // Only the number of points is compared. NaN differs from itself, so comparing the lines with
    // == would fail even when they are right.
    EXPECT_EQ(line_of(&p->top).size(), 4u);
}

// Long lines over a few places, so that places are cut off and come back
// many times: the cut lines are those of a walk that keeps each point unless
// an earlier kept point has its place, and then cuts back to that one. Each
// place has a position of its own, so no vertical run is thinned.
TEST(BodyPolygonGeometry, LoopsCutAsAWalkBackToTheEarlierPointCutsThem) {
    std::mt19937 rng(20261218);
    // With 3 places nearly every step comes back to a kept point, and the line never holds more
    // than 3. With 40 it can grow much longer between cuts, so a single cut may remove many
    // points.
    for (int places : {3, 12, 40}) {
        std::uniform_int_distribution<int> pick(0, places - 1);
        pts in;
        for (int i = 0; i < 400; ++i) {
            const int k = pick(rng);
            // Whole numbers this small are exact in a float, so equal places compare equal. Place
            // 3, for example, is (3, 121).
            in.emplace_back(static_cast<float>(k), static_cast<float>(100 + 7 * k));
        }
        pts expected;
        // The slow but plain form of the rule, used as the reference. For places 2, 5, 1, 5 the
        // second 5 finds the first and cuts back to it, leaving 2, 5.
        for (const auto& q : in) {
            const auto at = std::find(expected.begin(), expected.end(), q);
            if (at == expected.end()) expected.push_back(q);
            else expected.erase(at + 1, expected.end());
        }
        tree t;
        body_poly* p = t.add(&t.list, in, in);
        poly_remove_loops(&t.list);
        EXPECT_EQ(line_of(&p->top), expected) << places << " places";
        EXPECT_EQ(line_of(&p->bottom), expected) << places << " places";
    }
}

TEST(BodyPolygonGeometry, FlatWithinOneTenThousandth) {
    // The first two top points are raised by this amount while the last stays on the bottom line.
    // 0.00005 is inside the limit of 0.0001 and 0.0002 is outside it.
    struct {
        float above;
        int flat;
    } cases[] = {{0.00005f, 1}, {0.0002f, 0}, {0.0f, 1}};
    for (const auto& c : cases) {
        tree t;
        body_poly* p = t.add(&t.list, {{0, 5 + c.above}, {0.5f, 6 + c.above}, {1, 5}}, {{0, 5}, {0.5f, 6}, {1, 5}});
        EXPECT_EQ(poly_is_flat(p), c.flat) << c.above;
    }
    tree t;
    // The single top point lies exactly on the bottom line, but one point spans no width, so the
    // polygon is not flat.
    EXPECT_EQ(poly_is_flat(t.add(&t.list, {{0, 5}}, {{0, 5}, {1, 5}})), 0) << "a line of one point";
}

// Deep sections: a fold of about 130 ft (a float's step there) over a line
// a thousand million feet down is flat within a depth tolerance of 1,000 ft,
// and not within 100 ft.
TEST(BodyPolygonGeometry, FlatWithinTheDepthToleranceGiven) {
    struct {
        double tolerance;
        int flat;
    } cases[] = {{1000, 1}, {100, 0}, {1e-4, 0}};
    for (const auto& c : cases) {
        tree t;
        // At x 2.7 the straight bottom line has come down to 1.3e9 - 0.2 / 0.22 * 88e6 = 1.22e9.
        // Floats of this size are 128 apart, so adding 150 lands 128 above it. The top's end
        // points equal the bottom's, so the middle point alone decides.
        body_poly* p = t.add(&t.list, {{2.5f, 1.3e9f}, {2.7f, 1.22e9f + 150}, {2.72f, 1.212e9f}}, {{2.5f, 1.3e9f}, {2.72f, 1.212e9f}});
        EXPECT_EQ(poly_is_flat(p, c.tolerance), c.flat) << c.tolerance;
    }
}

TEST(BodyPolygonGeometry, PointAboveALineRoundsToSinglePrecision) {
    // The line climbs from (0, 0) to (3, 1), so its height at x 1 is one third. As a float that is
    // slightly more than one third as a double, so on would count as above the line without
    // rounding to single precision. The last argument says whether a point exactly on the line
    // counts as above.
    poly_point a{1, 0, 0, 0, 0, 0, nullptr}, b{1, 3, 1, 0, 0, 0, nullptr};
    poly_point on{2, 1, 1.0f / 3.0f, 0, 0, 0, nullptr}, over{2, 1, 0.34f, 0, 0, 0, nullptr};
    EXPECT_EQ(point_above_line(&a, &b, &on, 0), 0);
    EXPECT_EQ(point_above_line(&a, &b, &on, 1), 1);
    EXPECT_EQ(point_above_line(&a, &b, &over, 0), 1);
    poly_point shifted = over;
    // The effective height becomes 0.34 - 0.1 = 0.24, below the line's 0.333, so even the flag
    // that accepts points on the line gives 0.
    shifted.shift = 0.1f;   // heights compare by value - shift
    EXPECT_EQ(point_above_line(&a, &b, &shifted, 1), 0);
    EXPECT_EQ(poly_same_point(&over, &shifted), 0);
}

TEST(BodyPolygonGeometry, SimpleBodiesMeetEveryWellBetweenTheirEnds) {
    // Wells stand at whole x, and a larger value is higher. Both lines need a point at each well
    // between their ends: (0, 2) without 1 fails, while an extra top point at 0.5 does no harm. An
    // end between wells is accepted only where the lines meet, as at (0.5, 15). Inside, the bottom
    // must stay under the top: at x 0.6 a vertical step up to 25 crosses the top at 20, one up to
    // 18 does not.
    struct {
        const char* what;
        pts top, bottom;
        int simple;
    } cases[] = {
        {"between two wells", {{0, 20}, {1, 22}}, {{0, 10}, {1, 12}}, 1},
        {"across three wells", {{0, 20}, {0.5f, 21}, {1, 22}, {2, 22}}, {{0, 10}, {1, 12}, {2, 12}}, 1},
        {"a well skipped", {{0, 20}, {2, 22}}, {{0, 10}, {2, 12}}, 0},
        {"open end between wells", {{0.5f, 20}, {1, 22}}, {{0.5f, 10}, {1, 12}}, 0},
        {"closed end between wells", {{0, 20}, {0.5f, 15}}, {{0, 10}, {0.5f, 15}}, 1},
        {"leaving together", {{0, 20}, {1, 22}}, {{0, 20}, {1, 22}}, 0},
        {"bottom above top inside", {{0, 20}, {0.3f, 20}, {0.6f, 20}, {1, 20}}, {{0, 10}, {0.6f, 25}, {1, 10}}, 0},
        {"a bottom step reaching the top", {{0, 20}, {0.3f, 20}, {0.6f, 20}, {1, 20}}, {{0, 10}, {0.6f, 15}, {0.6f, 25}, {1, 10}},
         0},
        {"a bottom step short of the top", {{0, 20}, {0.3f, 20}, {0.6f, 20}, {1, 20}}, {{0, 10}, {0.6f, 15}, {0.6f, 18}, {1, 10}},
         1},
        {"a top turning back over the bottom", {{0, 20}, {0.2f, 20}, {0.8f, 20}, {0.3f, 20}, {1, 20}},
         {{0, 10}, {0.3f, 25}, {0.6f, 12}, {1, 10}}, 0},
    };
    for (const auto& c : cases) {
        tree t;
        // The polygon is built from the points alone; its simple field is not set beforehand, and
        // the answer is taken from the return value.
        EXPECT_EQ(poly_is_simple_body(t.add(&t.list, c.top, c.bottom)), c.simple) << c.what;
    }
}

TEST(BodyPolygonGeometry, BestMatchSearchesChildrenBeforeSiblingsAndStopsAtOne) {
    tree t;
    body_poly* target = t.add(&t.list, {{0, 1}, {1, 2}}, {{0, 5}, {1, 6}});
    tree c;
    body_poly* half = c.add(&c.list, {{0, 1}, {1, 9}}, {{0, 5}, {1, 9}});   // 2 of 4 points
    body_poly* whole = c.add(&half->children, {{0, 1}, {1, 2}}, {{0, 5}, {1, 6}});
    body_poly* sibling = c.add(&c.list, {{0, 1}, {1, 2}}, {{0, 5}, {1, 6}});
    // Set by hand, because the search reads this field when it decides whether a candidate may
    // score.
    for (body_poly* p : {half, whole, sibling}) p->simple = 1;
    // Both are reset before every search, so that a result left by the previous one cannot pass
    // for a new one.
    float best = 0;
    body_poly* out = nullptr;
    poly_best_match(target, half, &best, &out);
    // half shares (0, 1) and (0, 5) with the target and scores 2 / 4. Its child whole and the
    // later sibling both score 1, and the child wins because it is reached first.
    EXPECT_EQ(out, whole);
    EXPECT_EQ(best, 1.0f);

    whole->simple = 0;   // a candidate that is not simple scores nothing
    best = 0;
    out = nullptr;
    poly_best_match(target, half, &best, &out);
    EXPECT_EQ(out, sibling);

    // Marked correlation points do not count in the first match.
    cor_pts marked{};
    marked.ints[cor_marker_index] = 1;
    // This marks the target's last top point, (1, 2). It leaves the count altogether, so the full
    // score is now three points out of three.
    static_cast<poly_point*>(plist_last(&target->top))->point = &marked;
    best = 0;
    out = nullptr;
    poly_best_match(target, half, &best, &out);
    EXPECT_EQ(best, 1.0f) << "three unmarked points, all matched by the sibling";
    EXPECT_EQ(out, sibling);

    // The second match counts every point and looks at the other line too.
    tree d;
    // The target's two lines exchanged: its top points lie on this bottom line and the reverse.
    // The mark set on the target above is still in place and must not matter here.
    body_poly* swapped = d.add(&d.list, {{0, 5}, {1, 6}}, {{0, 1}, {1, 2}});
    swapped->simple = 1;
    best = 0;
    out = nullptr;
    poly_best_match2(target, swapped, &best, &out);
    EXPECT_EQ(out, swapped);
    EXPECT_EQ(best, 1.0f);
}

// The second match scores boundary segments, not points: a small wedge
// whose points all lie on its larger neighbour's outline matches itself,
// even when the neighbour comes first; of two full matches the one with
// the outline closest to the polygon's wins.
TEST(BodyPolygonGeometry, SecondMatchScoresSegmentsAndTheBestWins) {
    tree t;
    // The lines meet at both ends, so the boundary has three segments: 1.4 to 1.5 and 1.5 to 1.6
    // on top, and 1.4 straight to 1.6 below.
    body_poly* wedge = t.add(&t.list, {{1.4f, 1000}, {1.5f, 1050}, {1.6f, 1000}}, {{1.4f, 1000}, {1.6f, 1000}});
    tree c;
    body_poly* layer = c.add(&c.list, {{1, 1200}, {3, 1200}},
                             {{1, 1000}, {1.4f, 1000}, {1.5f, 1050}, {1.6f, 1000}, {3, 1000}});
    // Stands before same in the list and also contains all three wedge segments, so neither the
    // order nor the share would pick same. What sets it apart is the extra outline out to x 2.
    body_poly* larger = c.add(&c.list, {{1.4f, 1000}, {1.5f, 1050}, {1.6f, 1000}, {2, 1000}},
                              {{1.4f, 1000}, {1.6f, 1000}, {2, 990}});
    body_poly* same = c.add(&c.list, {{1.4f, 1000}, {1.5f, 1050}, {1.6f, 1000}}, {{1.4f, 1000}, {1.6f, 1000}});
    for (body_poly* p : {layer, same, larger}) p->simple = 1;
    float best = 0;
    body_poly* out = nullptr;
    poly_best_match2(wedge, layer, &best, &out);
    EXPECT_EQ(out, same) << "the layer holds every point of the wedge but two of its three segments";
    EXPECT_EQ(best, 1.0f);
    // The share is that of the first polygon's segments found in the second. The layer's bottom
    // follows the wedge's top through 1.5 and has no straight piece from 1.4 to 1.6, hence 2 of 3.
    EXPECT_FLOAT_EQ(poly_segment_share(poly_boundary_segments(wedge), poly_boundary_segments(layer)), 2.0f / 3);
    EXPECT_EQ(poly_segment_share(poly_boundary_segments(wedge), poly_boundary_segments(larger)), 1.0f)
        << "the larger body holds all three too; the closer outline wins";
}

TEST(BodyPolygonGeometry, SplittingClosingAndCountingRuns) {
    tree t;
    plist line{};
    plist_init(&t.points, &line);
    cor_pts cp{};
    // The first two points have a correlation point and the other three do not. The count of
    // leading points therefore stops at 2, although the third lies at the same place as the
    // second.
    tree::line_add(&line, 1, 0, 1)->point = &cp;
    tree::line_add(&line, 1, 1, 5)->point = &cp;
    tree::line_add(&line, 1, 1, 5);
    tree::line_add(&line, 1, 1, 5);
    tree::line_add(&line, 1, 2, 6);
    int lead = 0, run = 0;
    poly_count_points(nullptr, &line, &lead, &run);
    EXPECT_EQ(lead, 2);
    EXPECT_EQ(run, 0) << "the points after the first without a correlation point differ from the first";

    // The split uses up the line: of its five points only the last, (2, 6), is left. The two new
    // polygons go to the end of t.list and take ids 1 and 2 from the tree's counter.
    poly_split_runs(&t.list, &line, &t.polys, &t.points, &t.next_id);
    EXPECT_EQ(line_of(&line), (pts{{2, 6}}));
    ASSERT_EQ(plist_count(&t.list), 2);
    EXPECT_EQ(ids_of(&t.list), (std::vector<int>{1, 2}));
    EXPECT_EQ(line_of(&first(&t.list)->top), (pts{{1, 5}}));
    EXPECT_EQ(line_of(&first(&t.list)->bottom), (pts{{1, 5}}));

    // Closing: the open polygon whose last top lies on the line's correlation
    // gets its first point; a closed polygon is left alone.
    tree u;
    // Key 7 goes to the top lines and 8 to the bottom lines. The next line also has key 7, so only
    // a top can be extended. The lines of open end apart, at 2 and 8, while those of closed meet
    // at (1, 4).
    body_poly* open = u.add(&u.list, {{0, 1}, {1, 2}}, {{0, 9}, {1, 8}}, 7);
    body_poly* closed = u.add(&u.list, {{0, 1}, {1, 4}}, {{0, 9}, {1, 4}}, 7);
    plist next_line{};
    plist_init(&u.points, &next_line);
    tree::line_add(&next_line, 7, 1.5f, 3);
    poly_close_ends(&u.list, &next_line);
    EXPECT_EQ(line_of(&open->top), (pts{{0, 1}, {1, 2}, {1.5f, 3}}));
    EXPECT_EQ(line_of(&open->bottom).size(), 2u) << "its bottom lies on another line";
    EXPECT_EQ(line_of(&closed->top).size(), 2u);
    EXPECT_EQ(poly_end_conflict(&u.list, static_cast<poly_point*>(plist_first(&next_line))), 1);
    // The nodes of both lines come from the point pools of t and u, so they are given back while
    // those trees still exist.
    plist_remove_all(&line);
    plist_remove_all(&next_line);
}

TEST(BodyPolygonGeometry, FindNearestPrefersTheBoundedPolygon) {
    tree t;
    body_poly* near = t.add(&t.list, {{0, 1}, {1.2f, 2}}, {{0, 9}, {1.2f, 8}}, 3);   // top 3, bottom 4
    body_poly* far = t.add(&t.list, {{0, 1}, {0.4f, 2}}, {{0, 9}, {0.4f, 8}}, 5);    // bottom 6
    // Now both polygons have key 4 at the bottom, and only the distance or the top key can decide
    // between them.
    static_cast<poly_point*>(plist_last(&far->bottom))->corr_key = 4;
    // The last bottom points are at 1.2 and 0.4. From x 1.0 they are 0.2 and 0.6 away, so near
    // wins; from 0.5 they are 0.7 and 0.1 away, so far does. Key 99 is on no line and rules out a
    // match on both sides.
    EXPECT_EQ(poly_find_nearest(&t.list, 4, 1.0f, 99, 0), near) << "nearest by the x of the last bottom point";
    EXPECT_EQ(poly_find_nearest(&t.list, 4, 0.5f, 99, 0), far);
    // The bottom key 4 and the top key 5 both fit far, which beats the closer polygon. With the
    // flag set the first key is looked up in the top lines instead, so 3 and 4 fit near.
    EXPECT_EQ(poly_find_nearest(&t.list, 4, 1.0f, 5, 0), far) << "bounded by both lines: at once";
    EXPECT_EQ(poly_find_nearest(&t.list, 3, 1.0f, 4, 1), near) << "flag 1 swaps top and bottom";
    EXPECT_EQ(poly_find_nearest(&t.list, 42, 1.0f, 4, 0), nullptr);
}

TEST(BodyPolygonGeometry, FlatteningMovesATreeChildrenFirst) {
    tree t;
    family(t);
    plist flat{};
    plist_init(&t.polys, &flat);
    poly_flatten_tree(first(&t.list), &t.list, &flat, 0);
    // Children go out before their parent: G, then C1, then C2 and P last. A parent thus has no
    // children left when its own turn comes.
    EXPECT_EQ(ids_of(&flat), (std::vector<int>{3, 2, 4, 1}));
    EXPECT_EQ(plist_count(&t.list), 0);
    for (body_poly* p = first(&flat); p; p = next(p)) EXPECT_EQ(plist_count(&p->children), 0);
    EXPECT_EQ(line_of(&first(&flat)->top), (pts{{0.6f, 22}})) << "the points move with the copy";
    // The tree's destructor releases only its own list, so relations held by polygons in flat have
    // to be freed here, before the pools go.
    tree::release(&flat);
}

TEST(BodyPolygonGeometry, TrimmingLooseCorrelationEnds) {
    corr_data* lines = nullptr;
    // From the left, 0.3 is dropped and trimming stops at 0.5, a point b has too. From the right,
    // 1.7 and 1.5 go and it stops at 1.0, which is at a well. The loose 0.7 lies between the kept
    // ends and stays.
    corr_data* a = add_line(&lines, "a", {{0.3f, 1}, {0.5f, 2}, {0.7f, 3}, {1.0f, 4}, {1.5f, 5}, {1.7f, 6}});
    corr_data* b = add_line(&lines, "b", {{0.2f, 1}, {0.5f, 2}, {0.8f, 3}});
    trim_corr_ends(lines);
    auto xs = [](const corr_data* c) {
        std::vector<float> out;
        for (const cor_pts* p = c->points; p; p = p->next) out.push_back(p->x);
        return out;
    };
    EXPECT_EQ(xs(a), (std::vector<float>{0.5f, 0.7f, 1.0f})) << "only the ends are trimmed";
    // values[2] has to follow the trimming: three of the six points are left.
    EXPECT_EQ(a->values[2], 3);
    EXPECT_EQ(xs(b), std::vector<float>{0.5f}) << "the point it shares with a stays";
    // The old first point at 0.2 is gone, so the new head must not point back to it.
    EXPECT_EQ(b->points->prev, nullptr);
    xsec_free_corr_list(lines);
}

TEST(BodyPolygonGeometry, RefreshingTakesValueAndShiftFromTheCorrelationPoints) {
    tree t;
    body_poly* p = t.add(&t.list, {{0, 1}}, {{0, 2}});
    cor_pts cp{};
    cp.y = 42.0f;
    cp.shift = 2.0f;
    auto* q = static_cast<poly_point*>(plist_first(&p->top));
    // Only the top point is tied to a correlation point. It takes over value 42 and shift 2, while
    // the bottom point, whose pointer is null, keeps its own value of 2.
    q->point = &cp;
    poly_refresh_points(&t.list);
    EXPECT_EQ(q->y, 42.0f);
    EXPECT_EQ(q->shift, 2.0f);
    EXPECT_EQ(static_cast<poly_point*>(plist_first(&p->bottom))->y, 2.0f);
    EXPECT_EQ(poly_starts_closed(&p->top), 0);
}

} // namespace

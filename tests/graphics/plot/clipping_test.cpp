// The clippers against boxes with inclusive bounds.
#include "graphics/plot/clipping.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using plat::point;

// Runs the polygon, polyline and line clippers on small shapes and compares the points they
// return, mostly as text such as "(0,5)(10,5)", which checks count, order and coordinates at once.
// The box is usually 0 to 10 both ways, and a point on its edge counts as inside. The order of the
// bounds differs: clip_polygon_rect and clip_box take both x bounds and then both y bounds, while
// clip_polyline_rect takes the low corner and then the high one.
std::string text(const point* p, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "(" + std::to_string(p[i].x) + "," + std::to_string(p[i].y) + ")";
    return s;
}

std::string polygon_clip(std::vector<point> in, int capacity, int* result = nullptr) {
    // At least one element is allocated, but the capacity goes to the clipper unchanged.
    std::vector<point> out(size_t(std::max(capacity, 1)));
    int n = int(in.size());
    // The count goes in as the number of input points and comes back as the number written, so it
    // can grow or drop to 0.
    int r = clip_polygon_rect(&n, in.data(), out.data(), capacity, 0, 10, 0, 10);
    if (result) *result = r;
    return text(out.data(), n);
}

TEST(PolygonClip, KeepsWhatIsInsideAndCutsAtTheEdges) {
    struct row {
        const char* what;
        std::vector<point> in;
        const char* out;
    } rows[] = {
        {"inside, unchanged", {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, "(1,1)(9,1)(9,9)(1,9)"},
        // The closing crossing comes back to the first point: the outline ends there.
        {"vertex on an edge once", {{0, 5}, {5, 1}, {5, 9}}, "(0,5)(5,1)(5,9)(0,5)"},
        {"wholly left", {{-9, 1}, {-5, 1}, {-5, 5}}, ""},
        {"across the right edge", {{5, 2}, {15, 2}, {15, 8}, {5, 8}}, "(5,2)(10,2)(10,8)(5,8)"},
        {"real vertex at the origin", {{0, 0}, {4, 0}, {0, 4}}, "(0,0)(4,0)(0,4)(0,0)"},
    };
    for (const row& r : rows) EXPECT_EQ(polygon_clip(r.in, 100), r.out) << r.what;
}

TEST(PolygonClip, AnOutlineThatOutgrowsTheRoomIsRefusedNotWrittenPast) {
    // A zig-zag across the top edge gains a point at every crossing.
    std::vector<point> zigzag;
    for (int i = 0; i < 10; ++i) zigzag.push_back({i, i % 2 ? -5 : 5});
    // Six points lie inside and ten edges cross y = 0, which makes sixteen points from an input of
    // eleven.
    zigzag.push_back({9, 9});
    int result = 0;
    // The room equals the input size, which is too small here. A refusal gives -1 and a count of
    // 0, hence the empty text.
    EXPECT_EQ(polygon_clip(zigzag, int(zigzag.size()), &result), "");
    EXPECT_EQ(result, -1);
    // The same outline passes with more room, so the capacity alone caused the refusal.
    polygon_clip(zigzag, 100, &result);
    EXPECT_EQ(result, 0);
}

TEST(PolylineClip, EmitsTheCornersAnOutlinePassesAround) {
    // No edge of this outline touches the box, yet it encloses it, so the result is the box's own
    // corners.
    const point big[5] = {{-5, -5}, {20, -5}, {20, 20}, {-5, 20}, {-5, -5}};
    int n = 0;
    point* out = clip_polyline_rect(5, big, &n, 0, 0, 10, 10);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(text(out, n), "(10,0)(10,10)(0,10)(0,0)(10,0)");
    // The clipper allocates the result and the caller has to free it.
    std::free(out);

    // The edge from (20,5) to (5,20) keeps x + y at 25 and misses the box, whose far corner sums
    // to 20. That corner must be added or the outline would cut across the box.
    const point around[4] = {{5, 5}, {20, 5}, {5, 20}, {5, 5}};
    out = clip_polyline_rect(4, around, &n, 0, 0, 10, 10);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(text(out, n).find("(10,10)"), std::string::npos) << text(out, n);
    std::free(out);

    const point outside[4] = {{20, 20}, {30, 20}, {30, 30}, {20, 20}};
    EXPECT_EQ(clip_polyline_rect(4, outside, &n, 0, 0, 10, 10), nullptr);
    // The count still held the last result, so it must be reset along with the null return.
    EXPECT_EQ(n, 0);
}

TEST(LineClip, BothFormsAgreeOnThePointsAndOnlyOneKeepsTheirOrder) {
    clip_box box{0, 10, 0, 10};
    struct row {
        point a, b;
        int result;
        const char* ordered;
    } rows[] = {
        {{-5, 5}, {15, 5}, 0, "(0,5)(10,5)"},
        {{15, 5}, {-5, 5}, 0, "(10,5)(0,5)"},
        {{-5, -5}, {15, 15}, 0, "(0,0)(10,10)"},
        {{-5, 1}, {-1, 9}, -1, "(-5,1)(-1,9)"},
        {{2, 2}, {8, 8}, 0, "(2,2)(8,8)"},
    };
    for (const row& r : rows) {
        // The clippers move the ends in place, so each form gets its own copies.
        point a = r.a, b = r.b;
        EXPECT_EQ(clip_line_cs_ordered(&a.x, &a.y, &b.x, &b.y, &box), r.result);
        point both[2] = {a, b};
        EXPECT_EQ(text(both, 2), r.ordered);
        point c = r.a, d = r.b;
        EXPECT_EQ(clip_line_cs(&c.x, &c.y, &d.x, &d.y, &box), r.result);
        // clip_line_cs may hand the ends back swapped, so either order is accepted.
        bool same = (c.x == a.x && c.y == a.y && d.x == b.x && d.y == b.y) ||
                    (c.x == b.x && c.y == b.y && d.x == a.x && d.y == a.y);
        EXPECT_TRUE(same) << text(both, 2);
    }
}

TEST(LineClip, MovedEndsRoundHalvesUp) {
    // The y bounds are wide, so x alone does the cutting.
    clip_box box{0, 10, -100, 100};
    // y at x = 0 on the line from (-1, 10) to (1, 11) is 10.5: 11.
    point a{-1, 10}, b{1, 11};
    ASSERT_EQ(clip_line_cs_ordered(&a.x, &a.y, &b.x, &b.y, &box), 0);
    EXPECT_EQ(a.y, 11);
    point c{-1, -10}, d{1, -11};
    ASSERT_EQ(clip_line_cs_ordered(&c.x, &c.y, &d.x, &d.y, &box), 0);
    // -10.5 goes up to -10; rounding away from zero would give -11.
    EXPECT_EQ(c.y, -10);
}

} // namespace

// The areas of two bodies and what they cover in common, against areas
// worked out by hand: bands crossing inside one stretch, bands that miss
// for part of it, a line with a piece straight down, bodies side by side.
#include "display/bodies/body_overlap.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using line = std::vector<std::pair<float, float>>; // position, effective depth

// Joins each two neighbouring points of a line into one piece, so a line of fewer than two points
// adds none.
std::vector<outline_piece> body(const line& top, const line& bottom) {
    std::vector<outline_piece> out;
    for (const line* l : {&top, &bottom})
        for (size_t i = 0; i + 1 < l->size(); ++i) {
            auto [x0, e0] = (*l)[i];
            auto [x1, e1] = (*l)[i + 1];
            // Puts the smaller position first. At equal positions the pair compares by depth, so a
            // piece straight down runs from the smaller depth to the greater.
            if (std::pair{x1, e1} < std::pair{x0, e0}) std::swap(x0, x1), std::swap(e0, e1);
            out.push_back({{x0, e0, x1, e1}, l == &top});
        }
    return out;
}

struct overlap_case {
    const char* name;
    std::vector<outline_piece> a, b;
    body_areas areas;
};

TEST(BodyOverlap, AreasOfTwoBodiesAndWhatTheyCoverInCommon) {
    // The top gets e1, the larger effective depth, and the bottom e0.
    const auto box = [](float x0, float x1, float e0, float e1) {
        return body({{x0, e1}, {x1, e1}}, {{x0, e0}, {x1, e0}});
    };
    const auto triangle = body({{0, 5}, {1, 10}, {2, 5}}, {{0, 5}, {2, 5}});
    // The top lies at 10 over the first unit and 14 over the second, 24 in all; cut at 12 by the
    // box it leaves 10 + 12 = 22.
    const auto step = body({{0, 10}, {1, 10}, {1, 14}, {2, 14}}, {{0, 0}, {2, 0}});
    // In the tenth-miss case the band's bottom, 12 - 10x, comes under 10 at x = 0.2; the common
    // height grows to 8 at x = 1, holds to 1.2 and falls to 0 at 2: 3.2 + 1.6 + 3.2 = 8.
    const overlap_case cases[] = {
        {"a box with itself", box(0, 2, 0, 10), box(0, 2, 0, 10), {20, 20, 20}},
        {"boxes overlapping at a corner", box(0, 2, 0, 10), box(1, 3, 5, 15), {20, 20, 5}},
        {"a triangle closing at points in the gap, with itself", triangle, triangle, {5, 5, 5}},
        {"a slanted band crossing a box's lines inside one stretch",
         box(0, 2, 0, 10),
         body({{0, 5}, {2, 15}}, {{0, -5}, {2, 5}}),
         {20, 20, 15}},
        {"a band that misses the box for a tenth of the stretch",
         box(0, 2, 0, 10),
         body({{0, 20}, {2, 0}}, {{0, 12}, {2, -8}}),
         {20, 16, 8}},
        {"a line stepping straight down, with a box", step, box(0, 2, 0, 12), {24, 24, 22}},
        {"boxes side by side", box(0, 1, 0, 10), box(1, 2, 0, 10), {10, 10, 0}},
    };
    for (const overlap_case& c : cases) {
        // Run both ways round because the common area must not depend on which body comes first.
        const body_areas ab = areas_of(c.a, c.b), ba = areas_of(c.b, c.a);
        EXPECT_NEAR(ab.first, c.areas.first, 1e-9) << c.name;
        EXPECT_NEAR(ab.second, c.areas.second, 1e-9) << c.name;
        EXPECT_NEAR(ab.common, c.areas.common, 1e-9) << c.name;
        EXPECT_NEAR(ba.common, c.areas.common, 1e-9) << c.name << ", the other way round";
    }
}

} // namespace

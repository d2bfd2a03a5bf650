// Seeded random sections of several kinds: lines crossing freely, the same
// with a depth offset on every point, flattened on one line (one offset per
// well), layers with lenses (free, with their ends on one or both lines of
// their layer, or touching them at their middle points), layers with lenses
// whose lines cross, layers with lines pinching out on others, and lines
// that step straight or nearly straight down inside a gap (0, one float
// step, 1e-6, 1e-5 or 1e-4 wide), crossed on the step or off it. Each must
// give bodies that cover the region between its lines once, with no warning;
// a rebuild without a change must keep every body's lithology, and in every
// fifth section a point of each body is moved and put back. Every tenth
// section (every third stepped one) is built again with its depths scaled from
// 0.001 to 1e6 times and must give the same bodies.
#include "display/bodies/body_build.h"

#include "platform/testing/ui_driver.h"
#include "tests/display/bodies/body_checks.h"
#include "tests/display/bodies/body_sweep.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/support/settings_root.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace bodytest;
using points = std::vector<shifted>;

enum class kind { crossing, shifted, flattened, lenses, crossing_lenses, pinch_outs, tangle, steps };
const char* const kind_names[] = {"crossing",   "shifted", "flattened", "lenses", "crossing-lenses",
                                  "pinch-outs", "tangle",  "steps"};

struct maker {
    std::mt19937 rng;
    kind k;
    float well_shift[4] = {0, 0, 0, 0};

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    bool coin() { return std::uniform_int_distribution<int>(0, 1)(rng) == 1; }

    // The offset of a point: its own (shifted), the wells' (flattened), or none.
    float shift_at(float position) {
        if (k == kind::shifted) return std::round(uniform(-40, 40) * 10) / 10;
        if (k != kind::flattened) return 0;
        const int w = std::clamp(static_cast<int>(std::floor(position)), 1, 2);
        const float t = position - static_cast<float>(w);
        return well_shift[w] + t * (well_shift[w + 1] - well_shift[w]);
    }

    points line(std::vector<std::pair<float, float>> at) {
        points out;
        for (auto [x, e] : at) out.push_back({x, e, shift_at(x)});
        return out;
    }

    std::vector<points> section() {
        for (float& s : well_shift) s = std::round(uniform(-60, 60));
        std::vector<points> lines;
        lines.push_back(line({{1, 1000}, {2, 1000}, {3, 1000}}));
        if (k == kind::lenses || k == kind::crossing_lenses || k == kind::pinch_outs) layered(&lines);
        else if (k == kind::steps) stepped(&lines);
        else tangled(&lines);
        lines.push_back(line({{1, 1500}, {2, 1500}, {3, 1500}}));
        return lines;
    }

    void tangled(std::vector<points>* lines) {
        // A tangle of forty lines has places where three lines nearly meet.
        const int n = k == kind::tangle ? 40 : 2 + static_cast<int>(rng() % 4);
        for (int i = 0; i < n; ++i) {
            std::vector<std::pair<float, float>> at;
            for (int w = 1; w <= 3; ++w) {
                at.push_back({float(w), std::round(uniform(1050, 1450) * 10) / 10});
                if (w < 3 && coin()) at.push_back({float(w) + uniform(0.1f, 0.9f), std::round(uniform(1050, 1450))});
            }
            lines->push_back(line(at));
        }
    }

    // A line from well 1 to well 3 that steps down from one depth to another
    // inside a gap, over a width from none to 1e-4, and one to three straight
    // lines crossing it: on the step (between its depths there) or off it.
    void stepped(std::vector<points>* lines) {
        const float x = float(1 + rng() % 2) + std::round(uniform(0.2f, 0.8f) * 100) / 100;
        const float widths[] = {0, std::nextafter(x, 3.0f) - x, 1e-6f, 1e-5f, 1e-4f};
        const float w = widths[rng() % 5];
        const float upper = std::round(uniform(1050, 1250)), lower = std::round(uniform(upper + 60, 1450));
        std::vector<std::pair<float, float>> step;
        for (float well : {1.0f, 2.0f, 3.0f}) {
            if (well > x && step.size() < 2) {
                step.push_back({x, upper});
                step.push_back({x + w, lower});
            }
            step.push_back({well, well < x ? upper : lower});
        }
        lines->push_back(line(step));
        const int crossings = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < crossings; ++i) {
            // Its depth at the step, and its slope: a straight line from well 1 to 3.
            const float at = coin()   ? uniform(upper + 5, lower - 5)
                             : coin() ? uniform(1020, upper - 5)
                                      : uniform(lower + 5, 1480);
            const float reach = std::min(at - 1010, 1490 - at) / std::max(x - 1, 3 - x);
            const float slope = uniform(-reach, reach);
            lines->push_back(line({{1, at - slope * (x - 1)}, {2, at + slope * (2 - x)}, {3, at + slope * (3 - x)}}));
        }
    }

    // Lines that do not cross, from well 1 to well 3, at least 60 apart.
    void layered(std::vector<points>* lines) {
        const int n = 1 + static_cast<int>(rng() % 3);
        std::vector<points> layers;
        for (int i = 1; i <= n; ++i) {
            const float base = 1000 + 500.0f * float(i) / float(n + 1);
            std::vector<std::pair<float, float>> at;
            for (int w = 1; w <= 3; ++w) at.push_back({float(w), std::round(base + uniform(-15, 15))});
            layers.push_back(line(at));
        }
        lines->insert(lines->end(), layers.begin(), layers.end());
        std::vector<points> bounds{lines->front()};
        bounds.insert(bounds.end(), layers.begin(), layers.end());
        bounds.push_back(line({{1, 1500}, {2, 1500}, {3, 1500}}));
        // At most one lens or pinch-out in a layer and gap: they do not meet.
        const int extras = 1 + static_cast<int>(rng() % 3);
        std::vector<std::pair<size_t, int>> taken;
        for (int i = 0; i < extras; ++i) {
            const size_t layer = rng() % (bounds.size() - 1);
            const int gap = coin() ? 1 : 2;
            if (std::find(taken.begin(), taken.end(), std::pair{layer, gap}) != taken.end()) continue;
            taken.push_back({layer, gap});
            if (k == kind::lenses) lens(lines, bounds[layer], bounds[layer + 1], gap);
            else if (k == kind::crossing_lenses) crossing_lenses(lines, bounds[layer], bounds[layer + 1], gap);
            else pinch_out(lines, bounds[layer], bounds[layer + 1], gap);
        }
    }

    static float depth_on(const points& l, float x) {
        for (size_t i = 0; i + 1 < l.size(); ++i)
            if (x >= l[i].position && x <= l[i + 1].position) {
                const float t = (x - l[i].position) / (l[i + 1].position - l[i].position);
                return l[i].depth + t * (l[i + 1].depth - l[i].depth);
            }
        return l.back().depth;
    }

    // A lens in the layer: free inside it, or with its ends on the layer's
    // upper line, or from the upper line to the lower one, or touching one
    // or both lines with the middle points of its curves.
    void lens(std::vector<points>* lines, const points& upper, const points& lower, int gap) {
        const float x = float(gap) + std::round(uniform(0.3f, 0.7f) * 100) / 100, w = 0.15f;
        const float top = depth_on(upper, x), bottom = depth_on(lower, x), mid = (top + bottom) / 2;
        const int touching = static_cast<int>(rng() % 5);
        if (touching == 2) {   // from line to line, bulging both ways
            lines->push_back({{x, top, 0}, {x - w, mid, 0}, {x, bottom, 0}});
            lines->push_back({{x, top, 0}, {x + w, mid, 0}, {x, bottom, 0}});
            return;
        }
        if (touching >= 3) {   // its upper curve on the upper line, and maybe its lower on the lower
            const float reach = (bottom - top) / 4;
            lines->push_back({{x - w, mid, 0}, {x, top, 0}, {x + w, mid, 0}});
            lines->push_back({{x - w, mid, 0}, {x, touching == 4 ? bottom : mid + reach, 0}, {x + w, mid, 0}});
            return;
        }
        const float left = touching == 1 ? depth_on(upper, x - w) : mid;
        const float right = touching == 1 ? depth_on(upper, x + w) : mid;
        const float reach = (bottom - top) / 4;
        lines->push_back({{x - w, left, 0}, {x, mid - reach, 0}, {x + w, right, 0}});
        lines->push_back({{x - w, left, 0}, {x, mid + reach, 0}, {x + w, right, 0}});
    }

    // Two lenses in the layer, the second shifted along and down from the
    // first so that their lines cross.
    void crossing_lenses(std::vector<points>* lines, const points& upper, const points& lower, int gap) {
        const float x = float(gap) + std::round(uniform(0.25f, 0.55f) * 100) / 100, w = 0.12f;
        const float top = depth_on(upper, x), bottom = depth_on(lower, x), mid = (top + bottom) / 2;
        const float reach = (bottom - top) / 3;
        const float dx = std::round(uniform(0.03f, 0.2f) * 100) / 100, de = std::round(uniform(-0.3f, 0.3f) * reach);
        for (auto [at, e, r] : {std::tuple{x, mid, reach}, std::tuple{x + dx, mid + de, reach * uniform(0.5f, 1.2f)}}) {
            r = std::min(r, std::min(e - top, bottom - e) * 0.9f);
            lines->push_back({{at - w, e, 0}, {at, e - r, 0}, {at + w, e, 0}});
            lines->push_back({{at - w, e, 0}, {at, e + r, 0}, {at + w, e, 0}});
        }
    }

    // A line from a well, between the layer's lines, that ends on the lower
    // line in the gap; or one that leaves the upper line's point at a well.
    void pinch_out(std::vector<points>* lines, const points& upper, const points& lower, int w) {
        const float end = float(w) + std::round(uniform(0.3f, 0.8f) * 100) / 100;
        const float start = (upper[size_t(w - 1)].depth + lower[size_t(w - 1)].depth) / 2;
        if (coin()) {
            lines->push_back({{float(w), start, 0}, {end, depth_on(lower, end), 0}});
        } else {
            const shifted& from = upper[size_t(w - 1)];
            lines->push_back({from, {float(w) + 1, (upper[size_t(w)].depth + lower[size_t(w)].depth) / 2, 0}});
        }
    }
};

// The section's lines with depths and offsets scaled.
void add_scaled(section* s, const std::vector<points>& lines, float scale) {
    s->clear_lines();
    for (const points& l : lines) {
        points scaled = l;
        for (shifted& p : scaled) {
            p.depth *= scale;
            p.shift *= scale;
        }
        add_shifted_line(s->xs, scaled);
    }
}

// Builds the section and checks what every build must hold; the bodies'
// areas in tree order, divided by the scale.
std::vector<double> expect_sound_build(section* s, maker* m, float scale, const std::string& what) {
    fwtest::box_recorder boxes;
    EXPECT_EQ(build_bodies(&s->view), 1) << what;
    EXPECT_EQ(err_code(), 0) << what;
    for (const auto& box : boxes.boxes) ADD_FAILURE() << what << ": " << box.text;
    EXPECT_NEAR(covered_area(s->xs) / scale, band_area(s->xs, 1, 3) / scale, 0.05) << what;
    std::vector<std::pair<float, float>> probes;
    for (int i = 0; i < 120; ++i) probes.push_back({m->uniform(1.001f, 2.999f), m->uniform(950, 1550) * scale});
    for (const std::string& f : section_faults(s->xs, probes)) ADD_FAILURE() << what << ": " << f;
    std::vector<double> areas;
    for (auto [b, parent] : tree_of(s->xs)) areas.push_back(area_of(b) / scale);
    return areas;
}

std::vector<int32_t> lithologies(const xs_dat* xs) {
    std::vector<int32_t> out;
    for (auto [b, parent] : tree_of(xs)) out.push_back(b->attribute);
    return out;
}

// Whether two outlines have the same segments, ends within the tolerance.
bool same_outline(const std::vector<poly_segment>& p, const std::vector<poly_segment>& q) {
    if (p.size() != q.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::fabs(p[i].x0 - q[i].x0) > 1e-5f || std::fabs(p[i].x1 - q[i].x1) > 1e-5f ||
            std::fabs(p[i].e0 - q[i].e0) > 1e-3f || std::fabs(p[i].e1 - q[i].e1) > 1e-3f)
            return false;
    return true;
}

struct round_counts {
    int moves = 0, bodies = 0, alone = 0, kept = 0;
};

// For each body, a point of its outline moved by up to 60 feet, across the
// lines near it, and put back. While it is away, a body the move left as it
// was keeps its lithology, and has it still once the point is back; a body
// the move changed has its own lithology again, none, or one it took over
// from a body of the moved section (a body split by the move may have given
// its lithology to both parts). The counts say how many bodies were left
// alone and how many had their lithology again.
void expect_moves_and_back(section* s, maker* m, const std::string& what, round_counts* counts) {
    const std::vector<int32_t> given = lithologies(s->xs);
    std::vector<cor_pts*> moved;
    for (auto [b, parent] : tree_of(s->xs))
        for (const poly_point* n = first_node(&b->top); n; n = next_node(n))
            if (n->point && std::find(moved.begin(), moved.end(), n->point) == moved.end()) {
                moved.push_back(n->point);
                break;
            }
    for (cor_pts* p : moved) {
        std::vector<std::vector<poly_segment>> before;
        for (auto [b, parent] : tree_of(s->xs)) before.push_back(poly_boundary_segments(b));
        const float y = p->y;
        const int32_t device = p->ints[cor_device_y_slot];
        p->y += std::round(m->uniform(-60, 60));
        p->ints[cor_device_y_slot] = y_of(p->y - p->shift);
        rebuild_bodies(&s->view);
        ASSERT_EQ(err_code(), 0) << what;
        std::vector<bool> alone(given.size(), false);
        std::vector<int32_t> away;
        for (auto [b, parent] : tree_of(s->xs)) {
            away.push_back(b->attribute);
            for (size_t i = 0; i < before.size(); ++i)
                if (same_outline(poly_boundary_segments(b), before[i])) {
                    alone[i] = true;
                    EXPECT_EQ(b->attribute, given[i]) << what << ": a body the move at " << p->x << "/" << y << " left alone";
                }
        }
        p->y = y;
        p->ints[cor_device_y_slot] = device;
        rebuild_bodies(&s->view);
        ASSERT_EQ(err_code(), 0) << what;
        const std::vector<int32_t> back = lithologies(s->xs);
        ASSERT_EQ(back.size(), given.size()) << what;
        ++counts->moves;
        for (size_t i = 0; i < given.size(); ++i) {
            ++counts->bodies;
            counts->alone += alone[i];
            counts->kept += back[i] == given[i];
            if (alone[i]) EXPECT_EQ(back[i], given[i]) << what << ": a point at " << p->x << "/" << y << " moved and back";
            else
                EXPECT_TRUE(back[i] == given[i] || back[i] == poly_no_attribute ||
                            std::find(away.begin(), away.end(), back[i]) != away.end())
                    << what << ": body " << i << " took " << back[i];
        }
        // The user gives the lost lithologies again for the next round.
        size_t i = 0;
        for (auto [b, parent] : tree_of(s->xs)) b->attribute = given[i++];
        if (::testing::Test::HasFailure()) return;
    }
}

void expect_sound_section(kind k, unsigned seed, round_counts* counts) {
    maker m{std::mt19937(seed), k};
    const std::vector<points> lines = m.section();
    section s;
    add_scaled(&s, lines, 1);
    const std::string what = std::string(kind_names[int(k)]) + " seed " + std::to_string(seed);
    const std::vector<double> areas = expect_sound_build(&s, &m, 1, what);
    if (::testing::Test::HasFailure()) {
        for (const points& l : lines) {
            for (const shifted& p : l) std::printf("(%g %g) ", p.position, p.depth);
            std::printf("\n");
        }
        for (auto [b, parent] : tree_of(s.xs)) {
            std::printf("body %d simple %d parent %d top:", b->id, b->simple, parent ? parent->id : -1);
            for (const poly_point* n = first_node(&b->top); n; n = next_node(n)) std::printf(" (%g %g)", n->x, n->y);
            std::printf(" bottom:");
            for (const poly_point* n = first_node(&b->bottom); n; n = next_node(n)) std::printf(" (%g %g)", n->x, n->y);
            std::printf("\n");
        }
        return;
    }

    std::vector<int32_t> given;
    int next = 100;
    for (auto [b, parent] : tree_of(s.xs)) given.push_back(b->attribute = next++);
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0) << what;
    EXPECT_EQ(lithologies(s.xs), given) << what;
    if (k != kind::tangle && seed % 5 == 0) expect_moves_and_back(&s, &m, what, counts);

    if (seed % (k == kind::steps ? 3 : 10) != 0) return;
    for (float scale : {0.001f, 0.01f, 1000.0f, 1e6f}) {
        section t;
        add_scaled(&t, lines, scale);
        const std::string at = what + " at scale " + std::to_string(scale);
        const std::vector<double> scaled = expect_sound_build(&t, &m, scale, at);
        ASSERT_EQ(scaled.size(), areas.size()) << at;
        for (size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(scaled[i], areas[i], 1e-3 * (1 + areas[i])) << at << " body " << i;
    }
}

class BodyRandom : public ::testing::TestWithParam<kind> {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_init(nullptr, 0, "Edit Cross Section", "fenwold");
    }
    void TearDown() override { err_free(); }
    fwtest::temp_settings_root root;
};

TEST_P(BodyRandom, CoverTheRegionOnceAndKeepLithologyOnARebuild) {
    const unsigned seeds = GetParam() == kind::tangle ? 20 : 300;
    // Every seed in the plain build; under the sanitizers every third (the
    // sections again at other scales, every third or tenth seed, among them).
    const bodytest::sample sampled{3};
    round_counts counts;
    unsigned run = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        if (!sampled.takes(seed)) continue;
        ++run;
        expect_sound_section(GetParam(), seed, &counts);
        if (HasFailure()) break;
    }
    std::printf("%s: %u sections, %d points moved and back; of %d bodies %d left alone by the move, %d with their "
                "lithology again\n",
                kind_names[int(GetParam())], run, counts.moves, counts.bodies, counts.alone, counts.kept);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BodyRandom,
                         ::testing::Values(kind::crossing, kind::shifted, kind::flattened, kind::lenses,
                                           kind::crossing_lenses, kind::pinch_outs, kind::tangle, kind::steps),
                         [](const ::testing::TestParamInfo<kind>& info) {
                             std::string name = kind_names[int(info.param)];
                             std::erase(name, '-');
                             return name;
                         });

} // namespace

// Seeded random sections of five kinds: lines crossing freely, the same with
// a depth offset on every point, flattened on one line (one offset per well),
// layers with lenses (free, or touching one or both lines of their layer),
// and layers with lines pinching out on others. Each must give bodies that
// cover the region between its lines once, and a rebuild without a change
// must keep every body's lithology.
#include "display/bodies/body_build.h"

#include "platform/testing/ui_driver.h"
#include "tests/display/bodies/body_checks.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/support/settings_root.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bodytest;
using points = std::vector<shifted>;

enum class kind { crossing, shifted, flattened, lenses, pinch_outs, tangle };
const char* const kind_names[] = {"crossing", "shifted", "flattened", "lenses", "pinch-outs", "tangle"};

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
        if (k == kind::lenses || k == kind::pinch_outs) layered(&lines);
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
    // upper line, or from the upper line to the lower one.
    void lens(std::vector<points>* lines, const points& upper, const points& lower, int gap) {
        const float x = float(gap) + std::round(uniform(0.3f, 0.7f) * 100) / 100, w = 0.15f;
        const float top = depth_on(upper, x), bottom = depth_on(lower, x), mid = (top + bottom) / 2;
        const int touching = static_cast<int>(rng() % 3);
        if (touching == 2) {   // from line to line, bulging both ways
            lines->push_back({{x, top, 0}, {x - w, mid, 0}, {x, bottom, 0}});
            lines->push_back({{x, top, 0}, {x + w, mid, 0}, {x, bottom, 0}});
            return;
        }
        const float left = touching == 1 ? depth_on(upper, x - w) : mid;
        const float right = touching == 1 ? depth_on(upper, x + w) : mid;
        const float reach = (bottom - top) / 4;
        lines->push_back({{x - w, left, 0}, {x, mid - reach, 0}, {x + w, right, 0}});
        lines->push_back({{x - w, left, 0}, {x, mid + reach, 0}, {x + w, right, 0}});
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

void expect_sound_section(kind k, unsigned seed) {
    maker m{std::mt19937(seed), k};
    section s;
    s.clear_lines();
    for (const points& l : m.section()) add_shifted_line(s.xs, l);
    const std::string what = std::string(kind_names[int(k)]) + " seed " + std::to_string(seed);
    fwtest::box_recorder boxes;
    ASSERT_EQ(build_bodies(&s.view), 1) << what;
    ASSERT_EQ(err_code(), 0) << what;
    for (const auto& box : boxes.boxes) ADD_FAILURE() << what << ": " << box.text;
    EXPECT_NEAR(covered_area(s.xs), band_area(s.xs, 1, 3), 0.05) << what;
    std::vector<std::pair<float, float>> probes;
    for (int i = 0; i < 120; ++i) probes.push_back({m.uniform(1.001f, 2.999f), m.uniform(950, 1550)});
    for (const std::string& f : section_faults(s.xs, probes)) ADD_FAILURE() << what << ": " << f;

    std::vector<int32_t> given;
    int next = 100;
    for (auto [b, parent] : tree_of(s.xs)) given.push_back(b->attribute = next++);
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0) << what;
    const auto after = tree_of(s.xs);
    ASSERT_EQ(after.size(), given.size()) << what;
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].first->attribute, given[i]) << what << ": body " << after[i].first->id;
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
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        expect_sound_section(GetParam(), seed);
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BodyRandom,
                         ::testing::Values(kind::crossing, kind::shifted, kind::flattened, kind::lenses, kind::pinch_outs,
                                           kind::tangle),
                         [](const ::testing::TestParamInfo<kind>& info) {
                             std::string name = kind_names[int(info.param)];
                             std::erase(name, '-');
                             return name;
                         });

} // namespace

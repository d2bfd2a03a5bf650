// Seeded sections held against GEOS's faces of the same lines (count and
// areas of the faces thicker than the tolerance, and the area covered):
//   - fans: three to five lines whose ends at the first, the inner or the
//     last well lie within 0.5 to 3 tolerances of one another (some on one
//     depth), running on to other wells, crossed by one to three lines from
//     well 1 to well 3, at depth scales from 0.01 to 1e6;
//   - shared starts: two lines from one point of a well, one stepping
//     straight or nearly straight down right after it, crossed by others;
//   - stepping off: two lines through one point (at a well or in a gap, an
//     end of both or inside one), the second running level from it for a
//     hair or more before it steps, crossed by others.
//   - eight lines crossing one another within a few tolerances, at depth
//     scales from 0.01 to 1e6;
//   - a line ending loose in a gap past a peak of another, crossing it on
//     the way;
//   - lattices: lines through a coarse lattice whose points are moved by
//     up to one and a half tolerances, and lines meeting in a gap at about
//     one place (peaks and dips, ends, ends just past a line, stars, two
//     lines leaving a third), held to closed outlines and the area covered
//     (face by face where the tolerance does not pinch a passage shut),
//     lithology left aside;
//   - stars: three to thirty lines crossing at nearly one place in a gap,
//     passing straight or with a point there, each put off the place by up
//     to 0.3, 0.9 or 1.5 tolerances, and eight lines cut down from a star
//     of thirty, held as the lattices are.
// Each must also build with no warning and no place in two bodies that are
// not nested, a rebuild must keep every body's lithology, and with a point
// moved away the section is held against the peer again; a body the move
// left as it was keeps its lithology, then and once the point is back.
//
// The plain build runs every family's whole sweep; under the sanitizers
// (FENWOLD_SANITIZE), where a section takes ten times as long, each family
// runs a sample of it, every n-th seed with n prime to the family's cycle of
// kinds and scales so that every kind at every scale is in it, and every
// section an earlier run found at fault (see sample).
#include "display/bodies/body_build.h"

#include "platform/testing/ui_driver.h"
#include "tests/display/bodies/body_checks.h"
#include "tests/display/bodies/body_peer.h"
#include "tests/display/bodies/body_sweep.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/support/settings_root.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bodytest;
using points = std::vector<shifted>;

struct maker {
    std::mt19937 rng;
    float scale = 1;

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool coin() { return pick(0, 1) == 1; }
    float depth() { return std::round(uniform(1050, 1450)) * scale; }

    // A line through the wells from one to another, with a point at each
    // and maybe one in a gap; the depth at the well named is given.
    points through(int from, int to, int well, float at) {
        points out;
        for (int w = from; w <= to; ++w) {
            out.push_back({float(w), w == well ? at : depth(), 0});
            if (w < to && coin()) out.push_back({float(w) + std::round(uniform(0.1f, 0.9f) * 100) / 100, depth(), 0});
        }
        return out;
    }

    // A flat top and bottom over the wells.
    std::vector<points> frame(int wells = 3) {
        points top, bottom;
        for (int w = 1; w <= wells; ++w) {
            top.push_back({float(w), 1000 * scale, 0});
            bottom.push_back({float(w), 1500 * scale, 0});
        }
        return {top, bottom};
    }

    void crossed(std::vector<points>* lines) {
        for (int i = pick(1, 3); i > 0; --i) lines->push_back(through(1, 3, 0, 0));
    }

    // Lines ending at the well at depths a step of none or 0.5 to 3
    // tolerances (1e-3 at scale 1) from the one before; at the inner well
    // they come from the left, go on to the right, or pass.
    std::vector<points> fan(int well) {
        std::vector<points> lines = frame();
        const double tolerance = 1e-3 * scale;
        double at = depth();
        for (int i = pick(3, 5); i > 0; --i) {
            int from = 1, to = 3;
            if (well == 1) to = coin() ? 2 : 3;
            else if (well == 3) from = coin() ? 1 : 2;
            else if (const int way = pick(-1, 1); way != 0) (way < 0 ? to : from) = 2;
            lines.push_back(through(from, to, well, float(at)));
            at += pick(0, 3) == 0 ? 0 : uniform(0.5f, 3) * tolerance;
        }
        crossed(&lines);
        return lines;
    }

    // Two lines from one point of a well; the second steps down right after
    // it or after running level into the gap, straight or over a float step
    // to 1e-4, and runs on to the last well.
    std::vector<points> shared_start() {
        std::vector<points> lines = frame();
        const int well = pick(1, 2);
        const float at = depth();
        lines.push_back(through(well, 3, well, at));
        const float widths[] = {0, std::nextafter(float(well), 3.0f) - float(well), 1e-6f, 1e-5f, 1e-4f};
        const float run = coin() ? 0 : std::round(uniform(0.1f, 0.9f) * 100) / 100;
        const float x = float(well) + run + widths[pick(0, 4)];
        const float low = std::min(at + std::round(uniform(20, 300)) * scale, 1480 * scale);
        points step{{float(well), at, 0}};
        if (run > 0) step.push_back({float(well) + run, at, 0});
        step.push_back({x, low, 0});
        for (int w = well + 1; w <= 3; ++w) step.push_back({float(w), depth(), 0});
        lines.push_back(step);
        crossed(&lines);
        return lines;
    }

    // Two lines through one point, the second running level from it for
    // none or a few float steps to a few tolerances (1e-5 in position),
    // then stepping up or down, straight or nearly, and on to the last
    // well. The point is the start of both at the first well (kind 0) or
    // the inner one (1), a point in a gap of the first line (2) or at the
    // inner well (3), which runs from the first well; or, the other way
    // round, the end of both at the last well (4). Depths at the maker's
    // scale.
    std::vector<points> stepping_off(int kind) {
        std::vector<points> lines = frame();
        const float runs[] = {0, 1e-7f, 1e-6f, 1e-5f, 3e-5f, 1e-4f, 0.01f, 0.3f};
        const float widths[] = {0, 1e-7f, 1e-6f, 1e-5f, 1e-4f, 0.05f};
        const float at = depth();
        const float run = runs[pick(0, 7)];
        const float width = widths[pick(0, 5)];
        const float to =
            std::clamp(at + std::round(uniform(20, 300)) * (coin() ? -scale : scale), 1010 * scale, 1490 * scale);
        if (kind == 4) {
            lines.push_back({{1, depth(), 0}, {2, depth(), 0}, {3, at, 0}});
            points step{{1, depth(), 0}, {2, depth(), 0}, {3 - run - width, to, 0}};
            if (run > 0) step.push_back({3 - run, at, 0});
            step.push_back({3, at, 0});
            lines.push_back(step);
        } else {
            const float x = kind == 0 ? 1 : kind == 2 ? 1.5f : 2;
            points first;
            if (kind >= 2) first.push_back({1, depth(), 0});
            first.push_back({x, at, 0});
            for (int w = int(x) + 1; w <= 3; ++w) first.push_back({float(w), depth(), 0});
            lines.push_back(first);
            points step{{x, at, 0}};
            if (run > 0) step.push_back({x + run, at, 0});
            step.push_back({x + run + width, to, 0});
            for (int w = int(x + run + width) + 1; w <= 3; ++w) step.push_back({float(w), depth(), 0});
            lines.push_back(step);
        }
        crossed(&lines);
        return lines;
    }

    // Lines through the points of a coarse lattice over the wells (every
    // quarter of a gap, every hundred feet), each point moved by none, 0.3,
    // 0.9 or 1.5 tolerances either way (in depth, and in position inside a
    // gap), so that lines touch, meet in stars, share stretches and nearly
    // miss in every mix. A line runs from a well to a later one with a point
    // at every well it passes, or begins or ends in a gap at a point of a
    // line before it there (an end in a gap that meets no line is trimmed).
    std::vector<points> lattice(int wells = 3) {
        std::vector<points> lines = frame(wells);
        const double moves[] = {0, 0.3, -0.3, 0.9, -0.9, 1.5, -1.5};
        const double tolerance = 1e-3, across = 5e-6 * (wells - 1);   // at scale 1
        const auto moved = [&](double v, double unit) { return v + moves[pick(0, 6)] * unit; };
        const auto lattice_point = [&](int k) {
            const double x = 1 + k / 4.0;
            const float depth = float(moved(1000 + 100 * pick(1, 4), tolerance) * scale);
            return shifted{float(k % 4 == 0 ? x : moved(x, across)), depth, 0};
        };
        // A point of a line before this one inside a gap, or none.
        const auto point_in_gap = [&]() -> std::optional<shifted> {
            if (lines.size() <= 2) return std::nullopt;
            const points& other = lines[size_t(pick(2, int(lines.size()) - 1))];
            std::vector<shifted> inside;
            for (const shifted& p : other)
                if (std::floor(p.position) != p.position) inside.push_back(p);
            if (inside.empty()) return std::nullopt;
            return inside[size_t(pick(0, int(inside.size()) - 1))];
        };
        for (int n = wells == 3 ? pick(3, 7) : pick(wells, 2 * wells); n > 0; --n) {
            const int from = 4 * pick(0, wells - 2), to = from + 4 * pick(1, std::min(wells - 1 - from / 4, 6));
            points line;
            for (int k = from; k <= to; ++k)
                if (k % 4 == 0 || coin()) line.push_back(lattice_point(k));
            if (pick(0, 3) == 0)
                if (const auto p = point_in_gap(); p && p->position < line[1].position && p->position > line[0].position)
                    line.front() = *p;
            if (pick(0, 3) == 0)
                if (const auto p = point_in_gap(); p && p->position > line[line.size() - 2].position &&
                                                   p->position < line.back().position)
                    line.back() = *p;
            lines.push_back(line);
        }
        return lines;
    }

    // Lines meeting in a gap at about one place, a point of the second put
    // off the place by the share of a tolerance given (in depth, and in
    // position none or as much the other way), crossed by others:
    //   apex: a line peaking at the place and one dipping to it;
    //   end:  the second line ends at the place, a point of the first, on
    //         the side it comes from;
    //   past: the second ends below the first's peak, so that it crosses
    //         the first just before its end;
    //   star: three to six lines through the place, each with a point there
    //         (moved by none or 0.3 tolerances) or passing straight;
    //   leave: two lines leaving a third at the place (a point of it, or
    //         where it passes straight) for the next well, up or down.
    //   along: the second line starts on the first in the gap (or comes
    //         from the gap's first well and touches it there) a share of
    //         0, 0.14 or 0.3 tolerances off it, runs along it for up to
    //         nearly the whole gap to a bend off it by the share given, and
    //         leaves it for the next well;
    //   bend: the first line bends at the place, the second passes it
    //         straight at about the first's slope;
    //   cross: the second passes straight across the first near its
    //         point at the place.
    enum class meeting { apex, end, past, star, leave, along, bend, cross };
    std::vector<points> meeting_at(meeting kind, double share) {
        std::vector<points> lines = frame();
        const double tolerance = 1e-3 * scale, across = 1e-5;
        const int w = pick(1, 2);
        const double x = w + 0.5, e = 1250.0 * scale, s = scale;
        const auto at = [&](double dx, double de) { return shifted{float(x + dx * across), float(e + de * tolerance), 0}; };
        const auto well = [&](int k, double de) { return shifted{float(k), float(e + de * s), 0}; };
        const double off = share * (coin() ? 1 : -1), aside = share * pick(-1, 1);
        if (kind == meeting::star) {
            const double moves[] = {0, 0.3, -0.3};
            for (int n = pick(3, 6); n > 0; --n) {
                const double rise = 20 * pick(1, 6) * (coin() ? 1 : -1);
                if (coin()) lines.push_back({well(w, -rise), well(w + 1, rise)});
                else lines.push_back({well(w, -rise), at(moves[pick(0, 2)], moves[pick(0, 2)]), well(w + 1, coin() ? rise : -rise)});
            }
        } else if (kind == meeting::leave) {
            const double rise = 20 * pick(1, 6) * (coin() ? 1 : -1);
            if (coin()) lines.push_back({well(w, -rise), at(0, 0), well(w + 1, rise)});
            else lines.push_back({well(w, -rise), well(w + 1, rise)});
            lines.push_back({at(0, 0), well(w + 1, coin() ? 100 : -100)});
            lines.push_back({at(aside, off), well(w + 1, coin() ? 150 : -150)});
        } else if (kind == meeting::along) {
            const double rise = 20 * pick(0, 6) * (coin() ? 1 : -1);
            // A place along the first line, dx in positions, de tolerances off it.
            const auto on_first = [&](double dx, double de) {
                return shifted{float(x + dx), float(e + 2 * rise * s * dx + de * tolerance), 0};
            };
            points first{well(w, -rise), well(w + 1, rise)};
            if (coin()) first.insert(first.begin() + 1, at(0, 0));
            lines.push_back(first);
            const double starts[] = {0, 0.14, 0.3};
            points second;
            if (coin()) second.push_back(well(w, coin() ? 150 : -150));
            const double start = -0.05 * pick(1, 9), run = std::min(0.05 * pick(1, 18), 0.45 - start);
            second.push_back(on_first(start, starts[pick(0, 2)] * (coin() ? 1 : -1)));
            second.push_back(on_first(start + run + aside * across, off));
            second.push_back(well(w + 1, coin() ? 150 : -150));
            lines.push_back(second);
        } else if (kind == meeting::bend || kind == meeting::cross) {
            const double rise = 20 * pick(1, 6) * (coin() ? 1 : -1);
            lines.push_back({well(w, -rise), at(0, 0), well(w + 1, coin() ? rise : -rise)});
            const double slope = kind == meeting::bend ? rise + pick(-2, 2) : -rise * pick(1, 3);
            const shifted pass = at(aside, off);
            lines.push_back({{float(w), float(pass.depth - slope * s), 0}, {float(w + 1), float(pass.depth + slope * s), 0}});
        } else {
            points first{well(w, 100), at(0, 0), well(w + 1, 100)};
            if (w == 1) first.push_back(well(3, 60));
            lines.push_back(first);
            if (kind == meeting::apex) lines.push_back({well(w, -100), at(aside, off), well(w + 1, -100)});
            else if (kind == meeting::end) lines.push_back({well(w, -100), at(aside, -share)});
            else lines.push_back({well(w, -100), at(aside, 1 + std::fabs(off))});
        }
        crossed(&lines);
        return lines;
    }

    // Lines crossing at nearly one place in a gap of a section of three to
    // five wells, each passing straight through the gap there or with a
    // point near the place (coming from a random depth at the gap's first
    // well, going on to one at its second), its pass or point put off the
    // place by up to the share of a tolerance given, in depth and in
    // position, either way; some run on over the wells beyond the gap.
    // With straight, every line passes straight.
    std::vector<points> star(int count, double share, bool straight = false) {
        const int wells = pick(3, 5);
        std::vector<points> lines = frame(wells);
        const double tolerance = 1e-3 * scale, across = 5e-6 * (wells - 1);
        const int w = pick(1, wells - 1);
        const double x = w + std::round(uniform(0.2f, 0.8f) * 100) / 100, e = std::round(uniform(1150, 1350)) * scale;
        const double lo = 1010 * scale, hi = 1490 * scale;
        const auto off = [&] { return double(uniform(-1, 1)) * share; };
        for (int n = 0; n < count; ++n) {
            const double px = x + off() * across, pe = e + off() * tolerance;
            points line;
            for (int k = w - 1; k >= 1 && pick(0, 2) == 0; --k) line.insert(line.begin(), {float(k), depth(), 0});
            if (straight || coin()) {
                const double reach = std::min(pe - lo, hi - pe) / std::max(px - w, w + 1 - px);
                const double slope = double(uniform(-1, 1)) * reach;
                line.push_back({float(w), float(pe - slope * (px - w)), 0});
                line.push_back({float(w + 1), float(pe + slope * (w + 1 - px)), 0});
            } else {
                line.push_back({float(w), depth(), 0});
                line.push_back({float(px), float(pe), 0});
                line.push_back({float(w + 1), depth(), 0});
            }
            for (int k = w + 2; k <= wells && pick(0, 2) == 0; ++k) line.push_back({float(k), depth(), 0});
            lines.push_back(line);
        }
        return lines;
    }

    // Eight lines of a star of thirty passing straight (see star).
    std::vector<points> star_cut_down(double share) {
        std::vector<points> lines = star(30, share, true);
        std::shuffle(lines.begin() + 2, lines.end(), rng);
        lines.resize(10);
        return lines;
    }
};

// The seeds 1 to last (under the sanitizers the sample of them), then the
// others, the sections found in earlier runs, in either build.
std::vector<unsigned> seeds(unsigned last, std::initializer_list<unsigned> others, sample sampled = {}) {
    std::vector<unsigned> out;
    for (unsigned seed = 1; seed <= last; ++seed)
        if (sampled.takes(seed)) out.push_back(seed);
    out.insert(out.end(), others);
    return out;
}

// What a section is held to: the peer's faces (see peer_check), and
// whether bodies keep their lithology over a rebuild and a move and back.
struct checks {
    peer_check peer;
    bool lithology = true;
};

class BodyPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_init(nullptr, 0, "Edit Cross Section", "fenwold");
        boxes.listen();
    }
    void TearDown() override { err_free(); }

    // Builds the lines and holds the bodies against the peer's faces: what
    // is wrong, one line each.
    std::vector<std::string> differences(const std::vector<points>& lines, float scale, checks check = {}) {
        section s;
        s.clear_lines();
        boxes.boxes.clear();
        float last_well = 3;
        for (const points& l : lines) {
            add_shifted_line(s.xs, l);
            for (const shifted& p : l) last_well = std::max(last_well, std::floor(p.position));
        }
        s.use_wells(int(last_well));
        std::vector<std::string> out;
        if (build_bodies(&s.view) != 1 || err_code() != 0) out.push_back("the build failed");
        for (const auto& box : boxes.boxes) out.push_back(box.text);
        add_faults(s, scale, "", check.peer, &out);
        if (!out.empty()) return out;
        std::vector<int32_t> given;
        int next = 100;
        for (auto [b, parent] : tree_of(s.xs)) given.push_back(b->attribute = next++);
        rebuild_bodies(&s.view);
        std::vector<int32_t> back;
        for (auto [b, parent] : tree_of(s.xs)) back.push_back(b->attribute);
        if (back != given && check.lithology) out.push_back("a rebuild without a change lost a lithology");
        if (out.empty()) moved_and_back(&s, scale, given, check, &out);
        return out;
    }

    // The faults of the built section and where it differs from the
    // peer's faces, each after the prefix.
    static void add_faults(const section& s, float scale, const std::string& prefix, peer_check check,
                           std::vector<std::string>* out) {
        std::vector<std::pair<float, float>> probes;
        std::mt19937 rng(7);
        const float last_well = float(s.xs->well_count);
        for (int i = 0; i < 200; ++i)
            probes.push_back({std::uniform_real_distribution<float>(1.001f, last_well - 0.001f)(rng),
                              std::uniform_real_distribution<float>(1000, 1500)(rng) * scale});
        for (const std::string& f : section_faults(s.xs, probes)) out->push_back(prefix + f);
        for (const std::string& f : graph_faults(s.xs->correlations)) out->push_back(prefix + f);
        peer p(s.xs);
        for (const std::string& d : peer_differences(&p, s.xs, 1e-5, check)) out->push_back(prefix + d);
    }

    // The first point of the first line after the frame moved 40 feet down
    // and back: the section with the point moved, and once it is back, is
    // held against the peer too, and a body the move left as it was keeps
    // its lithology while the point is away and once it is back.
    static void moved_and_back(section* s, float scale, const std::vector<int32_t>& given, checks check,
                               std::vector<std::string>* out) {
        const body_tolerance near_by = body_tolerance_of(s->xs->correlations);
        const auto same = [&near_by](const std::vector<poly_segment>& a, const std::vector<poly_segment>& b) {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (std::fabs(a[i].x0 - b[i].x0) > near_by.position || std::fabs(a[i].x1 - b[i].x1) > near_by.position ||
                    std::fabs(a[i].e0 - b[i].e0) > near_by.depth || std::fabs(a[i].e1 - b[i].e1) > near_by.depth)
                    return false;
            return true;
        };
        std::vector<std::vector<poly_segment>> before;
        for (auto [b, parent] : tree_of(s->xs)) before.push_back(poly_boundary_segments(b));
        corr_data* line = s->xs->correlations;   // the third line, or the last of fewer
        for (int k = 0; k < 2 && line->next; ++k) line = line->next;
        cor_pts* p = line->points;
        const float y = p->y;
        const int32_t device = p->ints[cor_device_y_slot];
        p->y += 40 * scale;
        p->ints[cor_device_y_slot] = y_of((p->y - p->shift) / scale);
        rebuild_bodies(&s->view);
        add_faults(*s, scale, "with the point moved: ", check.peer, out);
        // The old body a new one is: the one with its very segments, else
        // the only one within the tolerance of them (slivers thinner than
        // the tolerance lie within it of one another).
        const auto left_alone = [&](const std::vector<poly_segment>& now) {
            size_t found = before.size();
            for (size_t i = 0; i < before.size(); ++i) {
                if (now == before[i]) return i;
                if (!same(now, before[i])) continue;
                if (found < before.size()) found = before.size() + 1;
                else if (found == before.size()) found = i;
            }
            return found;
        };
        std::vector<bool> alone(before.size(), false);
        for (auto [b, parent] : tree_of(s->xs))
            if (const size_t i = left_alone(poly_boundary_segments(b)); i < before.size()) {
                alone[i] = true;
                if (b->attribute != given[i] && check.lithology)
                    out->push_back("a body the move left alone lost its lithology");
            }
        p->y = y;
        p->ints[cor_device_y_slot] = device;
        rebuild_bodies(&s->view);
        add_faults(*s, scale, "with the point back: ", check.peer, out);
        size_t i = 0;
        for (auto [b, parent] : tree_of(s->xs)) {
            if (i < given.size() && alone[i] && b->attribute != given[i] && check.lithology)
                out->push_back("a body the move left alone lost its lithology once the point was back");
            ++i;
        }
        if (i != given.size()) out->push_back("the point moved back gives other bodies");
    }

    // Adds a failure for each fault with the section's lines; false after
    // the third failed section.
    bool expect_like_peer(const std::vector<points>& lines, float scale, const std::string& what, checks check = {}) {
        const std::vector<std::string> faults = differences(lines, scale, check);
        if (faults.empty()) return true;
        std::string text;
        for (const points& l : lines) {
            for (const shifted& pt : l) {
                char at[64];
                std::snprintf(at, sizeof at, "(%.9g %.9g) ", pt.position, pt.depth);
                text += at;
            }
            text += "\n";
        }
        for (const std::string& f : faults) ADD_FAILURE() << what << ": " << f << "\n" << text;
        return ++failed < 3;
    }

    int failed = 0;
    fwtest::temp_settings_root root;
    fwtest::box_recorder boxes;
};

TEST_F(BodyPeer, LinesEndingNearOneAnotherAtAWellBoundEveryFace) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    const float scales[] = {0.01f, 1, 1000, 1e6f};
    // Past the run, a fan whose lines arrive nearly together at the last
    // well, bent by a fifth of a tolerance onto a point there.
    // Under the sanitizers every 49th seed: prime to the twelve kinds and
    // scales.
    for (unsigned seed : seeds(3000, {4226}, {49})) {
        const int well = 1 + int(seed % 3);
        const float scale = scales[seed / 3 % 4];
        maker m{std::mt19937(seed), scale};
        const std::string what = "fan at well " + std::to_string(well) + " seed " + std::to_string(seed) + " scale " +
                                 std::to_string(scale);
        if (!expect_like_peer(m.fan(well), scale, what)) return;
    }
}

TEST_F(BodyPeer, TwoLinesFromOnePointOfAWellOneSteppingAfterItBoundEveryFace) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    // Past the run, steps whose foot the moved point puts within the
    // tolerance of where another line starts at the well.
    // Under the sanitizers every tenth seed (one kind, one scale).
    for (unsigned seed : seeds(500, {5401, 6900, 9064, 10284}, {10})) {
        maker m{std::mt19937(seed), 1};
        if (!expect_like_peer(m.shared_start(), 1, "shared start seed " + std::to_string(seed))) return;
    }
}

TEST_F(BodyPeer, LinesSharingAPointOneSteppingOffItBoundEveryFace) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    const float scales[] = {0.01f, 1, 1000, 1e6f};
    // Under the sanitizers every 49th seed: prime to the twenty kinds and
    // scales.
    for (unsigned seed : seeds(3000, {}, {49})) {
        const int kind = int(seed % 5);
        const float scale = scales[seed / 5 % 4];
        maker m{std::mt19937(seed), scale};
        const std::string what = "stepping off, kind " + std::to_string(kind) + " seed " + std::to_string(seed) +
                                 " scale " + std::to_string(scale);
        if (!expect_like_peer(m.stepping_off(kind), scale, what)) return;
    }
}

// The eight lines crossing within a few tolerances: two faces beside a
// line bent through two merged crossings must not be one body.
TEST_F(BodyPeer, LinesCrossingAFewTolerancesApartBoundEveryFace) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    const std::vector<points> lines = lines_crossing_a_few_tolerances_apart();
    for (const float scale : {0.01f, 1.0f, 1000.0f, 1e6f}) {
        std::vector<points> scaled = lines;
        for (points& l : scaled)
            for (shifted& p : l) p.depth *= scale;
        expect_like_peer(scaled, scale, "eight lines at scale " + std::to_string(scale));
    }
}

// A line that runs past a peak of another and ends loose in a gap crosses
// it on the way: the wedge between the two lines up to that crossing is a
// body, as GEOS closes it, whether the loose end is the line's last or its
// first, and where it crosses at the other line's point.
TEST_F(BodyPeer, ALineEndingLoosePastAnotherClosesTheWedgeBetweenThem) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    const struct {
        const char* name;
        points loose;
    } cases[] = {
        {"ending past the peak", {{1, 1150, 0}, {1.5f, 1251.5f, 0}}},
        {"beginning past the peak", {{1.5f, 1251.5f, 0}, {2, 1150, 0}}},
        {"ending past, crossing at the peak", {{1, 1050, 0}, {1.6f, 1290, 0}}},
    };
    for (const auto& c : cases)
        for (const float scale : {0.01f, 1.0f, 1000.0f, 1e6f}) {
            std::vector<points> lines = {{{1, 1000, 0}, {2, 1000, 0}, {3, 1000, 0}},
                                         {{1, 1350, 0}, {1.5f, 1250, 0}, {2, 1350, 0}, {3, 1310, 0}},
                                         c.loose,
                                         {{1, 1500, 0}, {2, 1500, 0}, {3, 1500, 0}}};
            for (points& l : lines)
                for (shifted& p : l) p.depth *= scale;
            expect_like_peer(lines, scale, std::string(c.name) + " at scale " + std::to_string(scale));
        }
}

// Lines through a coarse lattice moved by a few tenths of a tolerance to
// one and a half: touches, stars, shared stretches and near misses, at depth
// scales from 0.01 to 1e6. Every outline closes and the closed bodies cover
// GEOS's faces, also with a point moved and once it is back. (Face by face
// they may differ: a passage thinner than the tolerance is pinched shut.)
TEST_F(BodyPeer, LinesThroughALatticeMovedByTolerancesCloseEveryOutline) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    const float scales[] = {0.01f, 1, 1000, 1e6f};
    // Past the run, a body folding over itself beside a well, and a steep
    // line passing a quarter of a tolerance beside a point, more than the
    // depth tolerance straight above it.
    // Under the sanitizers every 15th seed: prime to the four scales.
    for (unsigned seed : seeds(600, {854, 2928}, {15})) {
        const float scale = scales[seed % 4];
        maker m{std::mt19937(seed), scale};
        const std::string what = "lattice seed " + std::to_string(seed) + " scale " + std::to_string(scale);
        if (!expect_like_peer(m.lattice(), scale, what, {.peer = {.faces = false}, .lithology = false})) return;
    }
    // A line passing a point by a little less than a tolerance, outside the
    // point's cell of the tolerance: the point cuts the line, so that the
    // passage between them, thinner than the tolerance, is pinched shut
    // (GEOS leaves it open: face by face they differ), and the bodies still
    // cover GEOS's faces. In either build.
    for (unsigned seed : {524u, 1802u, 2242u, 2281u}) {
        const float scale = scales[seed % 4];
        maker m{std::mt19937(seed), scale};
        const std::string what = "lattice seed " + std::to_string(seed) + " with a passage pinched shut";
        if (!expect_like_peer(m.lattice(), scale, what, {.peer = {.faces = false}, .lithology = false})) return;
    }
}

// Long sections of 20 to 50 wells through a lattice moved by tolerances,
// every line over up to six gaps: touches, stars and near misses in every
// mix, many to a section. Among them steep lines passing a hair beside
// where others cross, pieces shorter than the tolerance beside a well,
// crossings a hair past the tolerance apart until their places are kept as
// floats, and bodies widest where they are thinner than the tolerance.
// Past the run, those two again at other scales, two lines sharing a piece
// that a crossing of bent pieces lies on, a piece straight down a hair past
// a well beside a vertex across it, steep lines leaving one point at
// nearly one slope, cut a hair to the side of it further down, and steep
// pieces with vertices further than that to the side of their ends.
TEST_F(BodyPeer, LongSectionsThroughALatticeCloseEveryOutline) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    const float scales[] = {0.01f, 1, 1000, 1e6f};
    // Past the run, sections where two crossings were read as one place, a
    // body was nested inside its neighbour, or a steep or shared piece missed
    // a vertex where its lines met.
    // Under the sanitizers every fifth seed: prime to the four scales.
    for (unsigned seed : seeds(40, {109, 159, 190, 405, 1231, 1501, 1942, 3571, 4093}, {5})) {
        const float scale = scales[seed % 4];
        const int wells = 20 + int(seed * 7 % 31);
        maker m{std::mt19937(seed), scale};
        const std::string what = std::to_string(wells) + " wells, seed " + std::to_string(seed) + " scale " +
                                 std::to_string(scale);
        if (!expect_like_peer(m.lattice(wells), scale, what, {.peer = {.faces = false}, .lithology = false})) return;
    }
}

// Stars: three to thirty lines crossing at nearly one place in a gap, some
// passing straight through, some with a point near the place, each put off
// it by up to 0.3, 0.9 or 1.5 tolerances; and eight lines of a star of
// thirty all passing straight, at depth scales from 0.01 to 1e6. Every
// outline closes and the closed bodies cover GEOS's faces, also with a
// point moved and once it is back. Past the first seeds of each, stars
// whose pieces crossed with no vertex between them (area lost, outlines
// not simple; or, at 1e6, a crossing beside a line's end taken to be that
// end while a third vertex lay between them on the other line) or whose
// crossing nodes lay off their lines (a warning).
TEST_F(BodyPeer, StarsOfLinesThroughNearlyOnePlaceCloseEveryOutline) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    const struct {
        double share;
        bool cut_down;
        std::initializer_list<unsigned> past;
    } families[] = {{0.3, false, {22, 36, 46, 52, 61, 225, 323, 1483}},
                    {0.9, false, {8, 13, 40, 42, 45, 59}},
                    {1.5, false, {8, 18, 29, 45, 88, 102, 1598}},
                    {0.9, true, {65, 90, 105, 176, 315, 421}}};
    const float scales[] = {0.01f, 1, 1000, 1e6f};
    for (const auto& f : families)
        for (unsigned seed : seeds(6, f.past)) {
            const float scale = scales[seed % 4];
            maker m{std::mt19937(seed), scale};
            const std::vector<points> lines = f.cut_down ? m.star_cut_down(f.share) : m.star(m.pick(3, 30), f.share);
            const std::string what = std::string(f.cut_down ? "eight of a star" : "star") + " off by " +
                                     std::to_string(f.share) + " seed " + std::to_string(seed) + " scale " +
                                     std::to_string(scale);
            if (!expect_like_peer(lines, scale, what, {.peer = {.faces = false}, .lithology = false})) return;
        }
}

// Lines meeting in a gap exactly, within the tolerance and just past it
// (peaks and dips, ends, ends past a peak, stars, two lines leaving a
// third): every outline closes and the bodies cover GEOS's faces; face by face too
// where two lines meet exactly (a peak and a dip more than a tolerance
// apart on steep lines leave a passage thinner than a cell of the
// tolerance grid across them, which the rounding may pinch shut), or
// a line ends past a peak by up to half a tolerance more than one (an end
// that meets no line is trimmed, so it bounds no face; one ending further
// past, or after a move, may come to lie within the tolerance of the
// other line, and a passage thinner than that is pinched shut).
TEST_F(BodyPeer, LinesMeetingInAGapNearOnePlaceCloseEveryOutline) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    using meeting = maker::meeting;
    const struct {
        meeting kind;
        const char* name;
    } kinds[] = {{meeting::apex, "apex"}, {meeting::end, "end"}, {meeting::past, "end past"}, {meeting::star, "star"},
                 {meeting::leave, "leaving a line"}};
    const double shares[] = {0, 0.2, 0.5, 0.73, 0.95, 1.2, 1.5};
    const float scales[] = {0.01f, 1, 1000, 1e6f};
    // Under the sanitizers every fifth seed: prime to the four scales, and
    // each kind and share has twelve.
    const sample sweep{5};
    unsigned seed = 0;
    for (const auto& kind : kinds)
        for (const double share : shares)
            for (int i = 0; i < 12; ++i) {
                const float scale = scales[++seed % 4];
                if (!sweep.takes(seed)) continue;
                maker m{std::mt19937(seed), scale};
                const bool faces = (kind.kind == meeting::apex && share == 0) ||
                                   ((kind.kind == meeting::end || kind.kind == meeting::leave) && share == 0) ||
                                   (kind.kind == meeting::past && share <= 0.5);
                const std::string what = std::string(kind.name) + " off by " + std::to_string(share) + " seed " +
                                         std::to_string(seed) + " scale " + std::to_string(scale);
                if (!expect_like_peer(m.meeting_at(kind.kind, share), scale, what,
                                      {.peer = {.faces = faces}, .lithology = false}))
                    return;
            }
}


// Every meeting (an end on a line, a bend beside one, a peak under a dip, a
// line running along another and leaving it, a crossing beside a point)
// with the second line off the first by 0 to 2 tolerances in steps of
// 0.05, at depth scales from 0.01 to 1e6: every outline closes, the closed
// bodies cover GEOS's faces, and no warning comes.
TEST_F(BodyPeer, EveryMeetingUpToTwoTolerancesApartClosesEveryOutline) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    using meeting = maker::meeting;
    const struct {
        meeting kind;
        const char* name;
    } kinds[] = {{meeting::end, "end"}, {meeting::bend, "bend"}, {meeting::apex, "peak"}, {meeting::along, "along"},
                 {meeting::cross, "cross"}};
    const float scales[] = {0.01f, 0.1f, 1, 10, 100, 1000, 1e4f, 1e5f, 1e6f};
    const sample sweep{16};   // prime to the nine scales; 41 shares a kind
    unsigned seed = 0;
    for (const auto& kind : kinds)
        for (int step = 0; step <= 40; ++step)
            for (const float scale : scales) {
                ++seed;
                if (!sweep.takes(seed)) continue;
                maker m{std::mt19937(seed), scale};
                const double share = 0.05 * step;
                const std::string what = std::string(kind.name) + " off by " + std::to_string(share) + " seed " +
                                         std::to_string(seed) + " scale " + std::to_string(scale);
                if (!expect_like_peer(m.meeting_at(kind.kind, share), scale, what,
                                      {.peer = {.faces = false}, .lithology = false}))
                    return;
            }
}

// A line running along another 0.3 to 0.95 tolerances off it, from a point
// alone to where it leaves with a second point within twice the tolerance
// (dense digitising), at depth scales from 0.001 to 1e7: the other line is
// cut at the leaving point as well as at the first, crowded or not, so the
// wedge the line leaves closes and no area is lost.
TEST_F(BodyPeer, ALineLeavingAnotherWithItsPointsCrowdedClosesTheWedge) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    const struct {
        float scale;
        std::vector<points> lines;
    } cases[] = {
        {1e3f,
         {{{1, 1e6f, 0}, {2, 1e6f, 0}, {3, 1e6f, 0}},
          {{1, 1.5e6f, 0}, {2, 1.5e6f, 0}, {3, 1.5e6f, 0}},
          {{1, 1.25e6f, 0}, {2, 1.26e6f, 0}, {3, 1.27e6f, 0}},
          {{1, 1.4e6f, 0}, {1.23550975f, 1252354.5f, 0}, {1.53368616f, 1255336.25f, 0}, {1.53370321f, 1255336.38f, 0},
           {2, 1.1e6f, 0}},
          {{1, 1203000, 0}, {2, 1061000, 0}, {2.11999989f, 1308000, 0}, {3, 1420000, 0}}}},
        {1,
         {{{1, 1000, 0}, {2, 1000, 0}, {3, 1000, 0}},
          {{1, 1500, 0}, {2, 1500, 0}, {3, 1500, 0}},
          {{1, 1250, 0}, {2, 1270, 0}, {3, 1290, 0}},
          {{1, 1400, 0}, {1.21277142f, 1254.25452f, 0}, {1.40975833f, 1258.19434f, 0}, {1.40977001f, 1258.19373f, 0},
           {2, 1100, 0}},
          {{1, 1233, 0}, {2, 1358, 0}, {3, 1063, 0}},
          {{1, 1252, 0}, {1.21000004f, 1396, 0}, {2, 1275, 0}, {3, 1243, 0}}}},
        {1e7f,
         {{{1, 1e10f, 0}, {2, 1e10f, 0}, {3, 1e10f, 0}},
          {{1, 1.50000005e10f, 0}, {2, 1.50000005e10f, 0}, {3, 1.50000005e10f, 0}},
          {{1, 1.24999997e10f, 0}, {2, 1.26000005e10f, 0}, {3, 1.27000003e10f, 0}},
          {{1, 1.4e10f, 0}, {1.29322517f, 1.25293169e10f, 0}, {1.55798995f, 1.25557934e10f, 0},
           {1.55800462f, 1.25557944e10f, 0}, {2, 1.10000005e10f, 0}}}},
        {1e-3f,
         {{{1, 1, 0}, {2, 1, 0}, {3, 1, 0}},
          {{1, 1.50000012f, 0}, {2, 1.50000012f, 0}, {3, 1.50000012f, 0}},
          {{1, 1.25f, 0}, {2, 1.2700001f, 0}, {3, 1.29000008f, 0}},
          {{1, 1.4000001f, 0}, {1.17981505f, 1.25359583f, 0}, {1.28265417f, 1.25565267f, 0},
           {1.28266037f, 1.25565279f, 0}, {2, 1.10000002f, 0}},
          {{1, 1.06400001f, 0}, {2, 1.35900009f, 0}, {2.24000001f, 1.35400009f, 0}, {3, 1.43600011f, 0}},
          {{1, 1.17500007f, 0}, {1.39999998f, 1.43600011f, 0}, {2, 1.34200001f, 0}, {2.69000006f, 1.14600003f, 0},
           {3, 1.10400009f, 0}}}},
    };
    for (const auto& c : cases)
        expect_like_peer(c.lines, c.scale, "leaving crowded at scale " + std::to_string(c.scale),
                         {.peer = {.faces = false}, .lithology = false});
}
// A line densely digitised along a level one a quarter tolerance above it
// leaves it within the position tolerance of the well where the level line
// ends: the level line is cut at the leaving point as well, though it
// lies within the tolerance of the level line's point at the well (the
// well a column of its own, never one place with a point in the gap), so
// the two share their pieces up to there and no sliver is left open.
TEST_F(BodyPeer, ALineLeavingAnotherBesideTheWellWhereItEndsClosesEveryOutline) {
    if (!have_peer) FAIL() << "GEOS is a test dependency: ./setup --tests";
    for (const float scale : {0.001f, 1.0f, 1000.0f})
        for (const float leave : {1.99999046f, 1.999995f, 1.99999f, 1.9999925f}) {
            std::vector<points> lines = maker{std::mt19937(1), scale}.frame();
            lines.push_back({{1, 1250 * scale, 0}, {1.5f, 1250 * scale, 0}, {2, 1250 * scale, 0}});
            points along{{1, 1100 * scale, 0}};
            for (int i = 0; i < 400; ++i) along.push_back({1.25f + 5.6e-6f * float(i), (1250 - 0.24e-3f) * scale, 0});
            along.push_back({leave, (1250 - 0.24e-3f) * scale, 0});
            along.push_back({2, 1100 * scale, 0});
            lines.push_back(along);
            lines.push_back({{1, 1166 * scale, 0}, {1.21f, 1194 * scale, 0}, {2, 1108 * scale, 0}, {3, 1078 * scale, 0}});
            expect_like_peer(lines, scale,
                             "leaving at " + std::to_string(leave) + " beside the well, scale " + std::to_string(scale),
                             {.peer = {.faces = false}, .lithology = false});
        }
}

} // namespace

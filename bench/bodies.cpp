// Building a cross section's bodies from tangled lines: 100 to 1,600 lines
// (doubling) from well 1 to well 3 between a flat top and bottom, each through a
// random depth at every well and, for every other line, a point in each
// gap, so that nearly every pair of lines crosses. In the same run:
//   - bodies: build_bodies, the whole build (copies, crossings, faces,
//     outlines, nesting, links to the points, relations);
//   - rebuild: rebuild_bodies of the built section, which also matches
//     every new body with the old one by their boundary segments;
//   - peer:   GEOS (when built with it) nodes the same lines by a unary
//     union and polygonizes them into faces, which is the faces alone;
//   - limit:  every crossing found by the same sweep the builder uses, over
//     the same segments, and nothing else: no build can do less.
// Each time is the best of three (of one from 800 lines); the number of
// bodies and faces is printed, and the outlines of the build that are no
// closed body (open).
//
// Then long lines: one line of 2,500 to 100,000 points (a digitised
// horizon) from well 1 to well 3 between the same top and bottom, its depth
// a random walk in steps of up to five feet, crossed by a straight line
// across the middle of the section: the build, a move of one of its points
// with the rebuild, and GEOS's faces of the same lines; one run each.
//
// Then lines of many crossings, doubling in points, beside GEOS's faces of
// the same lines, with the growth of the build's time per doubling:
//   - random: one line of random depths from well 1 to well 3 crossing two
//     level lines (about as many bodies as points);
//   - zigzag: a line zigzagging across a level line at every point;
//   - steep: two nearly vertical lines in the first gap, 0.8 position
//     tolerances apart, from near the top to near the bottom.
//
// Usage: bench_bodies [--no-peer] [--long | --crossings [--only=SHAPE]]
// [counts...]; --no-peer leaves GEOS out (for profiling the builder alone);
// --long runs only the long lines, --crossings only the lines of many
// crossings (--only=random, zigzag or steep: that shape alone), the counts
// then their numbers of points.
#include "bench/best_of.h"
#include "display/bodies/body_build.h"
#include "display/bodies/body_walk.h"
#include "display/bodies/xsec_geometry.h"
#include "display/bodies/xsec_view.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string_view>
#include <tuple>
#include <vector>

#ifdef FENWOLD_BENCH_GEOS
#include <geos_c.h>
#endif

namespace {

// Sections of 800 lines and more take seconds a build: one run each.
constexpr int runs = 3;
constexpr int one_run_from = 800;

double seconds_of(int lines, const std::function<void()>& work) {
    return best_of(lines < one_run_from ? runs : 1, work);
}

using line = std::vector<std::pair<float, float>>;

std::vector<line> tangled(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> depth(1010, 1490), inside(0.2f, 0.8f);
    std::vector<line> lines{{{1, 1000}, {2, 1000}, {3, 1000}}};
    for (int i = 0; i < n; ++i) {
        line l;
        for (int w = 1; w <= 3; ++w) {
            l.push_back({float(w), depth(rng)});
            if (w < 3 && i % 2) l.push_back({float(w) + inside(rng), depth(rng)});
        }
        lines.push_back(l);
    }
    lines.push_back({{1, 1500}, {2, 1500}, {3, 1500}});
    return lines;
}

// A long wiggly line of n points over three wells (a point at every well),
// and a straight line across it, between a flat top and bottom.
std::vector<line> long_line(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> step(-5, 5);
    const int half = n / 2;   // points in each gap, the first well's included
    line l;
    float depth = 1250;
    for (int i = 0; i <= 2 * half; ++i) {
        l.push_back({i == half ? 2.0f : 1 + float(i) / float(half), depth});
        depth = std::clamp(depth + step(rng), 1010.0f, 1490.0f);
    }
    l.back().first = 3;
    return {{{1, 1000}, {2, 1000}, {3, 1000}}, l, {{1, 1200}, {3, 1300}}, {{1, 1500}, {2, 1500}, {3, 1500}}};
}

// One line of n random depths from well 1 to well 3 crossing two level lines.
std::vector<line> random_depths(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> depth(1010, 1490);
    line l;
    for (int i = 0; i <= n; ++i) l.push_back({i == n / 2 ? 2.0f : 1 + 2 * float(i) / float(n), depth(rng)});
    l.back().first = 3;
    return {{{1, 1000}, {2, 1000}, {3, 1000}}, l, {{1, 1200}, {3, 1200}}, {{1, 1300}, {3, 1300}},
            {{1, 1500}, {2, 1500}, {3, 1500}}};
}

// A line of n points zigzagging across a level line at 1250.
std::vector<line> zigzag(int n) {
    line l;
    for (int i = 0; i <= n; ++i) l.push_back({i == n / 2 ? 2.0f : 1 + 2 * float(i) / float(n), i % 2 ? 1240.0f : 1260.0f});
    l.back().first = 3;
    return {{{1, 1000}, {2, 1000}, {3, 1000}}, l, {{1, 1250}, {3, 1250}}, {{1, 1500}, {2, 1500}, {3, 1500}}};
}

// Two lines of n points each, nearly vertical in the first gap (from 1.5
// to 1.51 while they fall from 1010 to 1490), 0.8 position tolerances
// (of a section from well 1 to well 3, 1e-5) apart.
std::vector<line> steep_pair(int n) {
    std::vector<line> lines{{{1, 1000}, {2, 1000}, {3, 1000}}};
    for (const float aside : {0.0f, 8e-6f}) {
        line l{{1, 1005}};
        for (int i = 0; i < n; ++i)
            l.push_back({1.5f + aside + 0.01f * float(i) / float(n), 1010 + 480 * float(i) / float(n)});
        l.push_back({2, 1495});
        l.push_back({3, 1495});
        lines.push_back(l);
    }
    lines.push_back({{1, 1500}, {2, 1500}, {3, 1500}});
    return lines;
}

// A section of three wells 60 units wide, 140 apart, one unit per foot.
struct section {
    xs_dat* xs = new xs_dat{};
    xsec_view view;

    explicit section(const std::vector<line>& lines) {
        xs->well_count = 3;
        view.xs = xs;
        for (int k = 0; k < 3; ++k) view.columns.push_back({100 + 200 * k, 160 + 200 * k, {}});
        corr_data* last_line = nullptr;
        for (const line& l : lines) {
            auto* c = static_cast<corr_data*>(std::calloc(1, sizeof(corr_data)));
            cor_pts* last = nullptr;
            for (auto [x, e] : l) {
                auto* p = static_cast<cor_pts*>(std::calloc(1, sizeof(cor_pts)));
                p->x = x;
                p->y = e;
                p->ints[cor_device_x_slot] = xsec_position_to_x(&view, x);
                p->ints[cor_device_y_slot] = static_cast<int>(e) - 950;
                p->prev = last;
                (last ? last->next : c->points) = p;
                last = p;
            }
            c->prev = last_line;
            (last_line ? last_line->next : xs->correlations) = c;
            last_line = c;
            ++xs->corr_count;
        }
    }
    ~section() { free_cross_section(&xs); }
    section(const section&) = delete;
    section& operator=(const section&) = delete;
};

// The outlines of the tree that are no closed body.
int open_outlines(const body_poly* first) {
    int open = 0;
    for (const body_poly* b = first; b; b = body_walk::next_body(b))
        open += (b->simple != 1) + open_outlines(body_walk::first_body(&b->children));
    return open;
}

struct segment {
    float x0, e0, x1, e1;
};

std::vector<segment> segments_of(const std::vector<line>& lines) {
    std::vector<segment> out;
    for (const line& l : lines)
        for (size_t i = 0; i + 1 < l.size(); ++i) out.push_back({l[i].first, l[i].second, l[i + 1].first, l[i + 1].second});
    return out;
}

// The crossings of the segments by a sweep along the positions.
size_t crossings_by_sweep(const std::vector<segment>& segs) {
    std::vector<size_t> order(segs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return segs[a].x0 < segs[b].x0; });
    std::vector<size_t> active;
    size_t found = 0;
    for (size_t j : order) {
        std::erase_if(active, [&](size_t i) { return segs[i].x1 < segs[j].x0; });
        const segment& b = segs[j];
        for (size_t i : active) {
            const segment& a = segs[i];
            if (std::max(a.e0, a.e1) < std::min(b.e0, b.e1) || std::max(b.e0, b.e1) < std::min(a.e0, a.e1)) continue;
            const double ax = double(a.x1) - a.x0, ae = double(a.e1) - a.e0;
            const double bx = double(b.x1) - b.x0, be = double(b.e1) - b.e0;
            const double d = ax * be - ae * bx;
            if (d == 0) continue;
            const double wx = double(b.x0) - a.x0, we = double(b.e0) - a.e0;
            const double t = (wx * be - we * bx) / d, u = (wx * ae - we * ax) / d;
            if (t > 1e-6 && t < 1 - 1e-6 && u > 1e-6 && u < 1 - 1e-6) ++found;
        }
        active.push_back(j);
    }
    return found;
}

#ifdef FENWOLD_BENCH_GEOS
size_t geos_faces(GEOSContextHandle_t h, const std::vector<line>& lines) {
    std::vector<GEOSGeometry*> parts;
    for (const line& l : lines) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(l.size()), 2);
        for (size_t i = 0; i < l.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), l[i].first, l[i].second);
        parts.push_back(GEOSGeom_createLineString_r(h, seq));
    }
    // The well edges at the first and last well close the region.
    for (float w : {1.0f, 3.0f}) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
        GEOSCoordSeq_setXY_r(h, seq, 0, w, 1000);
        GEOSCoordSeq_setXY_r(h, seq, 1, w, 1500);
        parts.push_back(GEOSGeom_createLineString_r(h, seq));
    }
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);
    const GEOSGeometry* one[] = {noded};
    GEOSGeometry* faces = GEOSPolygonize_r(h, one, 1);
    const size_t n = faces ? static_cast<size_t>(GEOSGetNumGeometries_r(h, faces)) : 0;
    GEOSGeom_destroy_r(h, faces);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, all);
    return n;
}
#endif

// The peer's time to make faces of the same lines, one run; -1 without it.
double peer_seconds(const std::vector<line>& lines, bool with_peer) {
    double peer = -1;
#ifdef FENWOLD_BENCH_GEOS
    if (with_peer) {
        GEOSContextHandle_t geos = GEOS_init_r();
        peer = seconds_of(one_run_from, [&] { geos_faces(geos, lines); });
        GEOS_finish_r(geos);
    }
#endif
    (void)lines;
    (void)with_peer;
    return peer;
}

// The long-line series: one run each.
void run_long_lines(const std::vector<int>& counts, bool with_peer) {
    std::printf("bodies of one long line crossed by another over three wells, one run each\n");
    std::printf("  %7s %8s %5s %10s %10s %10s %10s\n", "points", "bodies", "open", "bodies ms", "rebuild ms", "moved ms",
                "peer ms");
    for (int n : counts) {
        const std::vector<line> lines = long_line(n, 20261217u + unsigned(n));
        section s(lines);
        const double build = seconds_of(one_run_from, [&] { build_bodies(&s.view); });
        const int bodies = s.xs->body_count;
        const int open = open_outlines(body_walk::first_body(&s.xs->polygons));
        const double rebuild = seconds_of(one_run_from, [&] { rebuild_bodies(&s.view); });
        cor_pts* p = s.xs->correlations->next->points;
        for (int i = 0; i < n / 3 && p->next; ++i) p = p->next;
        const double moved = seconds_of(one_run_from, [&] {
            p->y += 3;
            p->ints[cor_device_y_slot] += 3;
            rebuild_bodies(&s.view);
        });
        const double peer = peer_seconds(lines, with_peer);
        std::printf("  %7d %8d %5d %10.1f %10.1f %10.1f %10.1f\n", n, bodies, open, build * 1e3, rebuild * 1e3, moved * 1e3,
                    peer * 1e3);
        std::fflush(stdout);
    }
}

// The series of lines of many crossings: one run each, with the growth of
// the build's time from the size before.
void run_crossings(const std::vector<int>& counts, bool with_peer, std::string_view only) {
    struct shape {
        const char* name;
        std::function<std::vector<line>(int)> make;
        std::vector<int> sizes;
    };
    const shape shapes[] = {
        {"random", [](int n) { return random_depths(n, 20261217u + unsigned(n)); }, {12500, 25000, 50000, 100000}},
        {"zigzag", zigzag, {10000, 20000, 40000, 80000}},
        {"steep", steep_pair, {8000, 16000, 32000, 64000}},
    };
    std::printf("bodies of lines of many crossings, one run each\n");
    std::printf("  %-7s %7s %8s %5s %10s %10s %7s %7s\n", "lines", "points", "bodies", "open", "bodies ms", "peer ms",
                "ratio", "growth");
    for (const shape& sh : shapes) {
        if (!only.empty() && only != sh.name) continue;
        double before = -1;
        for (int n : counts.empty() ? sh.sizes : counts) {
            const std::vector<line> lines = sh.make(n);
            section s(lines);
            const double build = seconds_of(one_run_from, [&] { build_bodies(&s.view); });
            const int open = open_outlines(body_walk::first_body(&s.xs->polygons));
            const double peer = peer_seconds(lines, with_peer);
            std::printf("  %-7s %7d %8d %5d %10.1f %10.1f %7.2f %7.2f\n", sh.name, n, s.xs->body_count, open, build * 1e3,
                        peer * 1e3, peer > 0 ? build / peer : -1, before > 0 ? build / before : -1);
            std::fflush(stdout);
            before = build;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    bool with_peer = true, long_only = false, crossings_only = false;
    std::string_view only;   // one shape of the lines of many crossings
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--no-peer") with_peer = false;
        else if (std::string_view(argv[i]) == "--long") long_only = true;
        else if (std::string_view(argv[i]) == "--crossings") crossings_only = true;
        else if (std::string_view(argv[i]).starts_with("--only=")) only = std::string_view(argv[i]).substr(7);
        else counts.push_back(std::atoi(argv[i]));
    }
    xsec_geometry_register();
    err_init(nullptr, 0, "Edit Cross Section", "fenwold");
    const std::vector<int> long_points = {2500, 5000, 10000, 20000, 50000, 100000};
    if (crossings_only) {
        run_crossings(counts, with_peer, only);
        err_free();
        return 0;
    }
    if (long_only) {
        run_long_lines(counts.empty() ? long_points : counts, with_peer);
        err_free();
        return 0;
    }
    const bool whole_run = counts.empty();
    if (whole_run) counts = {100, 200, 400, 800, 1600};
#ifdef FENWOLD_BENCH_GEOS
    GEOSContextHandle_t geos = GEOS_init_r();
#endif
    std::printf("bodies of tangled lines over three wells, best of %d (one run from %d lines)\n", runs, one_run_from);
    std::printf("  %5s %8s %8s %5s %10s %10s %10s %10s\n", "lines", "crossings", "bodies", "open", "bodies ms",
                "rebuild ms", "peer ms", "limit ms");
    for (int n : counts) {
        const std::vector<line> lines = tangled(n, 20261215u + unsigned(n));
        int bodies = 0;
        const double build = seconds_of(n, [&] {
            section s(lines);
            build_bodies(&s.view);
            bodies = s.xs->body_count;
        });
        section built(lines);
        build_bodies(&built.view);
        const int open = open_outlines(body_walk::first_body(&built.xs->polygons));
        const double rebuild = seconds_of(n, [&] { rebuild_bodies(&built.view); });
        size_t crossings = 0;
        const std::vector<segment> segs = segments_of(lines);
        const double limit = seconds_of(n, [&] { crossings = crossings_by_sweep(segs); });
        double peer = -1;
#ifdef FENWOLD_BENCH_GEOS
        size_t faces = 0;
        if (with_peer) peer = seconds_of(n, [&] { faces = geos_faces(geos, lines); });
        if (with_peer)
            std::printf("  %5d %8zu %8d %5d %10.1f %10.1f %10.1f %10.1f   (peer's faces: %zu)\n", n, crossings, bodies, open,
                        build * 1e3, rebuild * 1e3, peer * 1e3, limit * 1e3, faces);
        else
            std::printf("  %5d %8zu %8d %5d %10.1f %10.1f %10s %10.1f\n", n, crossings, bodies, open, build * 1e3,
                        rebuild * 1e3, "(left out)", limit * 1e3);
#else
        std::printf("  %5d %8zu %8d %5d %10.1f %10.1f %10s %10.1f\n", n, crossings, bodies, open, build * 1e3,
                    rebuild * 1e3, "(no GEOS)", limit * 1e3);
#endif
        (void)peer;
        (void)with_peer;
    }
#ifdef FENWOLD_BENCH_GEOS
    GEOS_finish_r(geos);
#endif
    if (whole_run) run_long_lines(long_points, with_peer);
    if (whole_run) run_crossings({}, with_peer, {});
    err_free();
    return 0;
}

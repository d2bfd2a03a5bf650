// The faces GEOS's polygonizer finds for a section's lines, to hold the
// builder's bodies against: the lines (effective depths) and the stretches
// of each well that close bodies there (between two neighbouring places of
// lines at the well where one is an end: a line arrives and none leaves, or
// the other way round; points within the tolerance are one place) are noded by a unary union and polygonized. Faces are
// measured in units of the section's tolerances, so that a face thinner
// than the tolerance (nothing left of it when taken in by half a unit)
// can be told apart whatever the section's scale. The lines compared must
// have a point at every well they pass.
#pragma once
#include "display/bodies/body_tolerance.h"
#include "display/bodies/xsec_view.h"

#include "tests/display/bodies/body_checks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#ifdef FENWOLD_TESTS_GEOS
#include <geos_c.h>
#endif

namespace bodytest {

// A face or body: its outline's area (holes not taken off) in position times
// effective depth, and whether it is thicker than the tolerance.
struct face_size {
    double area = 0;
    double net = 0;       // the area with holes taken off
    bool thin = false;    // thinner than the tolerance
    bool thick = false;   // thicker than four tolerances
};

#ifdef FENWOLD_TESTS_GEOS
inline constexpr bool have_peer = true;

class peer {
public:
    explicit peer(const xs_dat* xs) : xs_(xs), near_by_(body_tolerance_of(xs->correlations)), h_(GEOS_init_r()) {}
    ~peer() { GEOS_finish_r(h_); }
    peer(const peer&) = delete;
    peer& operator=(const peer&) = delete;

    // GEOS's faces of the section's lines; with snapped, the lines are
    // noded by snap rounding to the grid of the section's tolerances (one
    // cell a tolerance in position by one in depth), so that lines passing
    // within half a cell of a point or a crossing go through it.
    std::vector<face_size> faces(bool snapped = false) {
        const double sx = snapped ? near_by_.position : 1, se = snapped ? near_by_.depth : 1;
        std::vector<GEOSGeometry*> parts;
        for (const corr_data* c = xs_->correlations; c; c = c->next) {
            std::vector<std::pair<double, double>> at;
            for (const cor_pts* p = c->points; p; p = p->next) at.push_back({p->x / sx, double(p->y - p->shift) / se});
            if (at.size() >= 2) parts.push_back(line_of(at));
        }
        for (const auto& [x, e0, e1] : well_stretches()) parts.push_back(line_of({{x / sx, e0 / se}, {x / sx, e1 / se}}));
        GEOSGeometry* all =
            GEOSGeom_createCollection_r(h_, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
        GEOSGeometry* noded = snapped ? GEOSUnaryUnionPrec_r(h_, all, 1.0) : GEOSUnaryUnion_r(h_, all);
        const GEOSGeometry* one[] = {noded};
        GEOSGeometry* polygons = GEOSPolygonize_r(h_, one, 1);
        std::vector<face_size> out;
        for (int i = 0; polygons && i < GEOSGetNumGeometries_r(h_, polygons); ++i) {
            const GEOSGeometry* face = GEOSGetGeometryN_r(h_, polygons, i);
            std::vector<std::pair<double, double>> ring = points_of(GEOSGetExteriorRing_r(h_, face));
            for (auto& [x, e] : ring) x *= sx, e *= se;
            GEOSGeometry* outline = GEOSGeom_createPolygon_r(h_, ring_of(ring), nullptr, 0);
            out.push_back(size_of(outline));
            GEOSArea_r(h_, face, &out.back().net);
            out.back().net *= sx * se;
            GEOSGeom_destroy_r(h_, outline);
        }
        GEOSGeom_destroy_r(h_, polygons);
        GEOSGeom_destroy_r(h_, noded);
        GEOSGeom_destroy_r(h_, all);
        return out;
    }

    // The built bodies of the tree, closed or not.
    std::vector<face_size> bodies() {
        std::vector<face_size> out;
        for (auto [b, parent] : tree_of(xs_)) {
            std::vector<std::pair<double, double>> ring;
            for (const poly_point* p = first_node(&b->top); p; p = next_node(p)) ring.push_back({p->x, eff_of(p)});
            std::vector<std::pair<double, double>> bottom;
            for (const poly_point* p = first_node(&b->bottom); p; p = next_node(p)) bottom.push_back({p->x, eff_of(p)});
            ring.insert(ring.end(), bottom.rbegin(), bottom.rend());
            ring.push_back(ring.front());
            face_size size{area_of(b), true, false};
            if (ring.size() >= 4) {
                GEOSGeometry* outline = GEOSGeom_createPolygon_r(h_, ring_of(ring), nullptr, 0);
                size = size_of(outline);
                size.area = area_of(b);
                GEOSGeom_destroy_r(h_, outline);
            }
            out.push_back(size);
        }
        return out;
    }

private:
    GEOSCoordSequence* sequence(const std::vector<std::pair<double, double>>& at) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(at.size()), 2);
        for (size_t i = 0; i < at.size(); ++i) GEOSCoordSeq_setXY_r(h_, seq, static_cast<unsigned>(i), at[i].first, at[i].second);
        return seq;
    }
    GEOSGeometry* line_of(const std::vector<std::pair<double, double>>& at) {
        return GEOSGeom_createLineString_r(h_, sequence(at));
    }
    GEOSGeometry* ring_of(const std::vector<std::pair<double, double>>& at) {
        return GEOSGeom_createLinearRing_r(h_, sequence(at));
    }

    // The area, and whether anything is left of the outline taken in by half
    // a unit (not thin) or two (thick), with positions and depths in units of
    // their tolerances.
    face_size size_of(const GEOSGeometry* outline) {
        face_size out;
        GEOSArea_r(h_, outline, &out.area);
        const std::vector<std::pair<double, double>> at = points_of(GEOSGetExteriorRing_r(h_, outline));
        std::vector<std::pair<double, double>> scaled;
        for (auto [x, e] : at) scaled.push_back({x / near_by_.position, e / near_by_.depth});
        GEOSGeometry* ring = ring_of(scaled);
        GEOSGeometry* in_units = GEOSGeom_createPolygon_r(h_, ring, nullptr, 0);
        const auto left_taken_in_by = [&](double units) {
            GEOSGeometry* inner = GEOSBuffer_r(h_, in_units, -units, 2);
            const bool left = inner && !GEOSisEmpty_r(h_, inner);
            GEOSGeom_destroy_r(h_, inner);
            return left;
        };
        out.thin = !left_taken_in_by(0.5);
        out.thick = left_taken_in_by(2);
        GEOSGeom_destroy_r(h_, in_units);
        return out;
    }
    std::vector<std::pair<double, double>> points_of(const GEOSGeometry* ring) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h_, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h_, seq, &n);
        std::vector<std::pair<double, double>> out(n);
        for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_getXY_r(h_, seq, i, &out[i].first, &out[i].second);
        return out;
    }

    struct stretch {
        double x, e0, e1;
    };
    // At each well, the stretches between neighbouring places of lines
    // where one of them is an end, and the stretch joining points of one
    // place: points within the tolerance of each other, or linked by a chain
    // of such, are one place.
    std::vector<stretch> well_stretches() const {
        struct end {
            bool arrives = false, leaves = false;
        };
        std::map<std::pair<double, double>, end> at;
        for (const corr_data* c = xs_->correlations; c; c = c->next)
            for (const cor_pts* p = c->points; p && p->next; p = p->next) {
                const cor_pts* q = p->next;
                end& a = at[{p->x, double(p->y - p->shift)}];
                end& b = at[{q->x, double(q->y - q->shift)}];
                if (p->x < q->x) a.leaves = b.arrives = true;
                if (p->x > q->x) b.leaves = a.arrives = true;
            }
        struct place {
            double x, e0, e1;
            end e;
        };
        std::vector<place> places;
        for (const auto& [xe, e] : at) {
            if (std::floor(xe.first) != xe.first) continue;
            if (!places.empty() && places.back().x == xe.first && xe.second - places.back().e1 <= near_by_.depth) {
                places.back().e1 = xe.second;
                places.back().e.arrives |= e.arrives;
                places.back().e.leaves |= e.leaves;
            } else {
                places.push_back({xe.first, xe.second, xe.second, e});
            }
        }
        std::vector<stretch> out;
        const auto dead = [](const place& p) { return !(p.e.arrives && p.e.leaves); };
        for (size_t i = 0; i < places.size(); ++i) {
            if (places[i].e1 > places[i].e0) out.push_back({places[i].x, places[i].e0, places[i].e1});
            if (i + 1 < places.size() && places[i + 1].x == places[i].x && (dead(places[i]) || dead(places[i + 1])))
                out.push_back({places[i].x, places[i].e1, places[i + 1].e0});
        }
        return out;
    }

    const xs_dat* xs_;
    body_tolerance near_by_;
    GEOSContextHandle_t h_;
};
#else
inline constexpr bool have_peer = false;
#endif

// The faces of one list without a like face in the other: a face larger
// than twice the slack with no face of the other list within the slack of
// its area (each taken once), and a face thicker than the thick ones
// beyond the count of faces of the other not thinner than the tolerance.
inline std::vector<std::string> unmatched(std::vector<face_size> mine, std::vector<face_size> theirs, double slack,
                                          const std::string& what) {
    std::vector<std::string> out;
    std::vector<bool> taken(theirs.size(), false);
    std::sort(mine.begin(), mine.end(), [](const face_size& a, const face_size& b) { return a.area > b.area; });
    for (const face_size& f : mine) {
        if (f.area <= 2 * slack) continue;
        size_t best = theirs.size();
        for (size_t i = 0; i < theirs.size(); ++i)
            if (!taken[i] && std::fabs(theirs[i].area - f.area) <= slack &&
                (best == theirs.size() || std::fabs(theirs[i].area - f.area) < std::fabs(theirs[best].area - f.area)))
                best = i;
        if (best < theirs.size()) taken[best] = true;
        else out.push_back(what + " of " + std::to_string(f.area) + " has no like face");
    }
    const auto count = [](const std::vector<face_size>& l, bool face_size::*flag, bool want) {
        return std::count_if(l.begin(), l.end(), [&](const face_size& f) { return f.*flag == want; });
    };
    if (count(mine, &face_size::thick, true) > count(theirs, &face_size::thin, false))
        out.push_back(std::to_string(count(mine, &face_size::thick, true)) + " thick " + what + "s where the other finds " +
                      std::to_string(count(theirs, &face_size::thin, false)) + " faces not thinner than the tolerance");
    return out;
}

// Where the section's bodies differ from the peer's faces, one line each:
// faces and bodies without a like one on the other side (areas within the
// share of the section's area; left out when the check says so), and the closed top-level bodies not
// covering the faces' whole area (their holes taken off: a face inside
// another is a hole of it).
// What a section is held against: GEOS's faces plain or snapped, and
// whether face by face or only the area the closed bodies cover.
struct peer_check {
    bool snapped = false;
    bool faces = true;
};

template <class Peer>
std::vector<std::string> peer_differences(Peer* p, const xs_dat* xs, double share, peer_check check = {}) {
    const std::vector<face_size> faces = p->faces(check.snapped);
    const std::vector<face_size> bodies = p->bodies();
    double total = 0;   // a face inside another is a hole of it
    for (const face_size& f : faces) total += f.net;
    const double slack = share * total;
    std::vector<std::string> out;
    if (std::fabs(covered_area(xs) - total) > slack)
        out.push_back("the bodies cover " + std::to_string(covered_area(xs)) + " of " + std::to_string(total));
    if (!check.faces) return out;
    for (const std::string& d : unmatched(faces, bodies, slack, "the peer's face")) out.push_back(d);
    for (const std::string& d : unmatched(bodies, faces, slack, "body")) out.push_back(d);
    return out;
}

} // namespace bodytest

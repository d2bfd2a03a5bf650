// Bodies of a curve fill: the walk down the rows that opens, cuts and closes
// them, the crossing of the two boundaries between two rows, and the three
// fills of each closed body.
#include "display/curvefills/crvfill_draw.h"

#include "display/fills/fill_draw.h"
#include "graphics/plot/plot_lines.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>

namespace {

constexpr int missing = -9999;
// Pieces of an outline handed to the clipper and fill_polygon at once, and
// how far one piece starts after the last (they overlap by half).
constexpr int chunk_points = 32000;
constexpr int chunk_step = 16000;

bool present(const crvfill_rows& r, int h) {
    return r.a[h] != missing && r.b[h] != missing;
}

// A crossing between rows h - 1 and h, only where both rows have both
// boundaries: a missing sample has no line to meet.
std::optional<plat::point> crossing_before(const crvfill_rows& r, int h) {
    if (h < 2 || !present(r, h - 1) || !present(r, h)) return std::nullopt;
    plat::point p = crvfill_cross(r.b[h - 1], r.y[h - 1], r.b[h], r.y[h], r.a[h - 1], r.y[h - 1], r.a[h], r.y[h]);
    if (p.x == -1 && p.y == -1) return std::nullopt;
    return p;
}

// One pass of a body: clipped to the box moved by shift, moved back and
// held inside the track, then filled. False when fill_polygon reported.
bool fill_pass(plat::hdc dc, const std::vector<plat::point>& outline, const clip_box& box, int shift,
               int track_left, int track_right, float scale, int32_t pattern, const fill_set* set,
               std::vector<plat::point>* out) {
    int n = 0;
    // The clipper says when its output would not fit; the buffer then grows
    // and the clip runs again, so nothing is cut short or written past.
    for (;;) {
        n = static_cast<int>(outline.size());
        if (clip_polygon_rect(&n, outline.data(), out->data(), static_cast<int>(out->size()), box.xmin + shift,
                              box.xmax + shift, box.ymin, box.ymax) == 0)
            break;
        if (out->size() > outline.size() * 16) return true;
        out->resize(out->size() * 2);
    }
    if (n <= 2) return true;
    for (int i = 0; i < n; ++i) {
        plat::point& p = (*out)[static_cast<size_t>(i)];
        p.x -= shift;
        if (shift > 0) p.x = std::min(p.x, track_right);
        if (shift < 0) p.x = std::max(p.x, track_left);
    }
    fill_polygon(dc, n, out->data(), scale, pattern, set, 0);
    return err_code() == 0;
}

} // namespace

plat::point crvfill_cross(int b0, int y0, int b1, int y1, int a0, int a0y, int a1, int a1y) {
    (void)a0y;
    (void)a1y; // both boundaries share the rows of B
    if (y0 == y1) return {-1, -1};
    const float dy = static_cast<float>(y1 - y0);
    const float sa = static_cast<float>(a1 - a0) / dy;
    const float sb = static_cast<float>(b1 - b0) / dy;
    if (sa == sb) return {-1, -1};
    const float fy0 = static_cast<float>(y0);
    const float y = (static_cast<float>(a0) - fy0 * sa + fy0 * sb - static_cast<float>(b0)) / (sb - sa);
    const float x = static_cast<float>(b0) + sb * (y - fy0);
    return {static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f)};
}

int crvfill_body_limit(const crvfill_rows& rows) {
    if (rows.count() < 2) return 500;
    const int d = std::abs(rows.y[2] - rows.y[1]);
    if (d == 0) return 500;
    return std::max(2, 300 / d);
}

void crvfill_outbody(plat::hdc dc, const clip_box& clip, const crvfill_rows& rows, int first, int end,
                     std::vector<plat::point> body, int track_left, int track_right, float pattern_scale,
                     int32_t pattern, const fill_set* set) {
    if (body.empty() || first < 1 || end > rows.count() + 1) return;
    std::vector<plat::point> clipped;
    try {
        for (int h = end - 1; h >= first; --h) body.push_back({rows.a[h], rows.y[h]});
        const plat::point start = body.front();
        body.push_back(start);
        // The clipper adds at most one point an edge crossed, four edges.
        clipped.resize(std::min(body.size(), size_t(chunk_points)) * 2 + 16);
    } catch (const std::bad_alloc&) {
        err_set("crvfill_outbody", ERR_MEMORY, "body outline", nullptr);
        return;
    }
    clip_box box;
    clip_to_printable(dc, &clip, &box);
    const int width = track_right - track_left;
    const int total = static_cast<int>(body.size());
    for (int start = 0;; start += chunk_step) {
        const int n = std::min(chunk_points, total - start);
        const std::vector<plat::point> piece(body.begin() + start, body.begin() + start + n);
        for (int shift : {0, width, -width}) {
            if (shift != 0 && width <= 0) continue;
            if (!fill_pass(dc, piece, box, shift, track_left, track_right, pattern_scale, pattern, set, &clipped)) {
                err_trace("crvfill_outbody", "Error calling fill_polygon");
                return;
            }
        }
        if (start + n >= total) break;
    }
}

void crvfill_buildbdy(plat::hdc dc, const clip_box& clip, const crvfill_entry& fill, const crvfill_rows& rows,
                      int track_left, int track_right, float pattern_scale, const fill_set* set) {
    const int n = rows.count();
    if (n < 1) return;
    const int limit = crvfill_body_limit(rows);
    std::vector<plat::point> body;
    int first = 0;           // the open body's first sample, 0 for none
    bool cut = false;        // the open body has spanned its limit
    bool strict = false;     // the last sample added lay strictly inside
    auto finish = [&](int end) {
        crvfill_outbody(dc, clip, rows, first, end, std::move(body), track_left, track_right, pattern_scale,
                        fill.pattern, set);
        body.clear();
        if (err_code()) {
            err_trace("crvfill_buildbdy", "Error calling outbody");
            return false;
        }
        return true;
    };
    try {
        body.reserve(510);
        for (int h = 1; h <= n; ++h) {
            const bool inside = present(rows, h) && rows.b[h] >= rows.a[h] && !cut;
            if (inside) {
                // A body that opens where the boundaries cross starts on the crossing.
                if (first == 0)
                    if (auto p = crossing_before(rows, h); p && rows.b[h - 1] < rows.a[h - 1]) body.push_back(*p);
                body.push_back({rows.b[h], rows.y[h]});
                if (first == 0) first = h;
                strict = rows.a[h] != rows.b[h];
                if (h - first > limit) cut = true;
                continue;
            }
            const bool was_cut = cut;
            if (first != 0 && body.size() > 1) {
                if (strict && !cut)
                    if (auto p = crossing_before(rows, h)) body.push_back(*p);
                if (!finish(h)) return;
            }
            body.clear();
            first = 0;
            cut = false;
            strict = false;
            // A cut body goes on from its last sample, which opens the next.
            if (was_cut) h -= 2;
        }
        if (first != 0 && body.size() > 1) {
            if (strict) body.push_back({rows.a[n], body.back().y});
            finish(n);
        }
    } catch (const std::bad_alloc&) {
        err_set("crvfill_buildbdy", ERR_MEMORY, "body points", nullptr);
    }
}

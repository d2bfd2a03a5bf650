/*
 * Draws sample values as horizontal lines from the middle of the track, either as one polyline in
 * a single pen or as separate lines in changing colours. Both drawers place samples through
 * curve_place, clip to the overlap of track and clip rectangle, and skip zero, null and non-finite
 * values. Each puts the earlier pen back before deleting its own, since a GDI pen must not be
 * deleted while selected.
 */
#include "display/curves/spikes.h"

#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int spike_chunk = 4998;

bool is_spike(float v) {
    return v != 0 && v != null_sample && std::isfinite(v);
}

clip_box spike_box(const curve_place& at, const curve_window& w) {
    return {std::max(at.left(), w.clip.left), std::min(at.right(), w.clip.right), std::max(at.top(), w.clip.top),
            std::min(at.bottom(), w.clip.bottom)};
}

} // namespace

void draw_spikes(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                 const pen_words& pen_settings) {
    curve_place at(curve, w, s);
    if (!at.usable()) return;
    const clip_box box = spike_box(at, w);
    const int centre = (at.left() + at.right()) / 2;
    plat::hpen pen = plat::create_pen(pen_settings.style, pen_width_for_device(dc, pen_settings.width),
                                      pen_settings.colour);
    plat::hgdiobj before = plot_use_pen(dc, pen);
    std::vector<plat::point> points{{centre, at.y(at.first())}};
    const float* v = curve->samples.data();
    for (int i = at.first(); i <= at.last(); ++i) {
        const int y = at.y(i);
        // Each sample adds a point on the centre line, and a spike goes out and back to it, so the
        // polyline continues downwards from the centre.
        points.push_back({centre, y});
        if (is_spike(v[i])) {
            points.push_back({at.x(v[i]), y});
            points.push_back({centre, y});
        }
        // The last point is kept to start the next chunk, so the line has no break. A sample adds
        // at most three points, so a chunk never exceeds 5001.
        if (int(points.size()) > spike_chunk) {
            plot_line_styled(dc, points.data(), int(points.size()), &box);
            points.erase(points.begin(), points.end() - 1);
        }
    }
    plot_line_styled(dc, points.data(), int(points.size()), &box);
    plot_use_pen(dc, before);
    plat::delete_object(pen);
}

void draw_spikes_coloured(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                          const colour_set& set, int pen_style, int pen_width) {
    curve_place at(curve, w, s);
    if (!at.usable()) return;
    std::vector<plat::colorref> colours =
        set.two_colour == 1 ? std::vector<plat::colorref>{set.positive, set.negative} : set.colours;
    // Leaves before any pen is made, as pens[0] and the remainder by pens.size() need at least
    // one.
    if (colours.empty()) return;
    const int width = pen_width_for_device(dc, pen_width);
    std::vector<plat::hpen> pens;
    for (plat::colorref c : colours) pens.push_back(plat::create_pen(pen_style, width, c));
    const clip_box box = spike_box(at, w);
    const int centre = (at.left() + at.right()) / 2;
    auto line = [&](plat::point a, plat::point b) {
        const plat::point p[2] = {a, b};
        plot_line_styled(dc, p, 2, &box);
    };
    plat::hgdiobj before = plot_use_pen(dc, pens[0]);
    line({centre, at.y(at.first())}, {centre, at.y(at.last())});
    const float* v = curve->samples.data();
    // Counts the spikes above the window so that colours stay with their spikes when the view
    // scrolls: with 3 colours and 7 earlier spikes, drawing starts at colour 1.
    size_t position = size_t(std::count_if(v, v + at.first(), is_spike)) % pens.size();
    for (int i = at.first(); i <= at.last(); ++i) {
        if (!is_spike(v[i])) continue;
        if (set.two_colour == 1) {
            plot_use_pen(dc, pens[v[i] > 0 ? 0 : 1]);
        } else {
            plot_use_pen(dc, pens[position]);
            position = (position + 1) % pens.size();
        }
        line({centre, at.y(i)}, {at.x(v[i]), at.y(i)});
    }
    plot_use_pen(dc, before);
    for (plat::hpen p : pens) plat::delete_object(p);
}

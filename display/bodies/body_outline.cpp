// A body's outline as device pieces: one polyline per well gap it covers,
// and rectangles across the well columns it crosses.
#include "display/bodies/body_fill.h"

#include "graphics/plot/clipping.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

const poly_point* node_at(const plist* line, bool first) {
    return static_cast<const poly_point*>(first ? plist_first(line) : plist_last(line));
}
const poly_point* step(const poly_point* p, int direction) {
    return static_cast<const poly_point*>(plist_step(direction, const_cast<poly_point*>(p)));
}

// A whole-number position is a well, counted from 1: position 2 is columns[1], and 2.4 lies in the
// gap between columns[1] and columns[2].
bool on_well(float position) { return std::floor(position) == position; }

// The top line in order, then the bottom line from its end backwards.
std::vector<const poly_point*> outline_nodes(const body_poly* body) {
    std::vector<const poly_point*> nodes;
    for (const poly_point* p = node_at(&body->top, true); p; p = step(p, PLIST_NEXT)) nodes.push_back(p);
    for (const poly_point* p = node_at(&body->bottom, false); p; p = step(p, PLIST_PREV)) nodes.push_back(p);
    return nodes;
}

int device_y(const poly_point* node, const xsec_view* view) { return node->i2 - view->scroll_y; }

// Draws the nodes that one gap received, in ring order. The caller must pass at least one node,
// since front() and back() are read without a check.
fill_piece gap_piece(const std::vector<const poly_point*>& nodes, int gap, const xsec_view* view, int adjust) {
    const int left_well = gap + 1;
    fill_piece piece;
    auto x_of = [&](const poly_point* n) {
        // Between wells a node has a device x of its own; at a well, x comes from the column edge
        // facing this gap. So a node at position 2 is drawn at columns[1].left in gap 0, and at
        // columns[1].right + adjust in gap 1.
        if (!on_well(n->x)) return n->i1 - view->scroll_x;
        const xs_column& c = view->columns[static_cast<size_t>(n->x) - 1];
        return (static_cast<int>(n->x) == left_well ? c.right + adjust : c.left) - view->scroll_x;
    };
    for (const poly_point* n : nodes) polyline_add_point(&piece, x_of(n), device_y(n, view));
    // Where the body runs on through a well, the ring enters and leaves the gap at that same well,
    // and this last edge goes down the column's side. A piece whose ends lie elsewhere is left as
    // its nodes have it.
    if (on_well(nodes.back()->x) && nodes.back()->x == nodes.front()->x && !piece.empty())
        piece.push_back(piece.front());
    return piece;
}

fill_piece rectangle(int left, int top, int right, int bottom) {
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
}

void close_outline(fill_piece* piece) {
    if (piece->size() > 1 && (piece->back().x != piece->front().x || piece->back().y != piece->front().y))
        piece->push_back(piece->front());
}

// The piece clipped to the plot box; a closed piece is closed again (the
// clipper hands back an outline that starts at its second point). A piece
// left open by a damaged outline stays open.
fill_piece clipped(const fill_piece& piece, const plat::rect& box) {
    // Taken before clipping, because the clipped points no longer tell whether the piece was
    // closed.
    const bool closed = piece.size() > 2 && piece.front().x == piece.back().x && piece.front().y == piece.back().y;
    int n = 0;
    plat::point* out = clip_polyline_rect(static_cast<int>(piece.size()), piece.data(), &n, box.left, box.top,
                                          box.right, box.bottom);
    fill_piece result;
    // Without a result from the clipper the piece becomes empty, and close_outline leaves it so.
    if (out) result.assign(out, out + n);
    std::free(out);
    if (closed) close_outline(&result);
    return result;
}

} // namespace

void polyline_add_point(fill_piece* piece, int x, int y) {
    // Nodes that fall on the same pixel in a row give one point. The comparison is with the last
    // point alone, so a later return to the start is kept.
    if (!piece->empty() && piece->back().x == x && piece->back().y == y) return;
    piece->push_back({x, y});
}

// Finds the depths where the two lines meet the well, sorts them and fills between them in pairs:
// 10, 40, 60, 90 gives 10 to 40 and 60 to 90. Here well counts from 0 and must be a valid index
// into the view's columns.
void body_well_rects(int whole_column, int well, fill_pieces* pieces, const plist* top, const plist* bottom,
                     const xsec_view* view, int adjust) {
    const float position = static_cast<float>(well + 1);
    std::vector<int> ys;
    for (const plist* line : {top, bottom})
        for (const poly_point* p = node_at(line, true); p; p = step(p, PLIST_NEXT))
            if (p->x == position) ys.push_back(device_y(p, view));
    // A bubble sort keeps nodes of one depth in their order; the lines are short.
    for (size_t i = 0; i + 1 < ys.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size() - i; ++j)
            if (ys[j] > ys[j + 1]) std::swap(ys[j], ys[j + 1]);
    // With 10, 40, 90 the 40 goes, leaving one span from 10 to 90. A single depth makes no pair
    // and draws nothing.
    if (ys.size() > 2 && ys.size() % 2) ys.erase(ys.end() - 2);   // the last takes the place before it
    const xs_column& column = view->columns[static_cast<size_t>(well)];
    const int sx = view->scroll_x, sy = view->scroll_y;
    for (size_t i = 0; i + 1 < ys.size(); i += 2) {
        const int y1 = ys[i], y2 = ys[i + 1];
        if (whole_column) {
            pieces->push_back(rectangle(column.left - sx, y1, column.right + adjust - sx, y2));
            continue;
        }
        size_t tracks = view->first_track_only ? std::min<size_t>(1, column.tracks.size()) : column.tracks.size();
        for (size_t t = 0; t < tracks; ++t) {
            const xs_track_box& k = column.tracks[t];
            const int left = k.left - sx, right = k.right + adjust - sx;
            const int ttop = k.top - sy, tbottom = k.bottom - sy;
            if (y1 < ttop) pieces->push_back(rectangle(left, y1, right, std::min(y2, ttop)));
            if (tbottom < y2) pieces->push_back(rectangle(left, std::max(y1, tbottom), right, y2));
            if (!view->first_track_only && !view->no_well_columns && t + 1 < tracks)
                pieces->push_back(rectangle(right, y1, column.tracks[t + 1].left - sx, y2));
        }
    }
}

fill_pieces body_outline_pieces(int whole_column, const body_poly* body, const xsec_view* view, int adjust) {
    try {
        const std::vector<const poly_point*> nodes = outline_nodes(body);
        const int wells = xsec_well_count(view);
        // With no wells, wells - 1 would turn into a huge size; the max keeps the list empty.
        std::vector<std::vector<const poly_point*>> gaps(static_cast<size_t>(std::max(wells - 1, 0)));
        for (const poly_point* n : nodes) {
            // Gap g lies between positions g + 1 and g + 2. A node at 2.4 goes to gap 1; one at 2
            // goes to gap 1 and, by the second test, to gap 0, so that both pieces reach the well.
            // At the last well only the second test applies.
            const int g = static_cast<int>(std::floor(n->x)) - 1;
            if (g >= 0 && g < wells - 1) gaps[static_cast<size_t>(g)].push_back(n);
            if (on_well(n->x) && n->x > 1 && g - 1 < wells - 1 && g - 1 >= 0)
                gaps[static_cast<size_t>(g - 1)].push_back(n);
        }
        fill_pieces pieces;
        for (size_t g = 0; g < gaps.size(); ++g)
            if (!gaps[g].empty()) pieces.push_back(gap_piece(gaps[g], static_cast<int>(g), view, adjust));
        if (!view->no_well_columns)
            for (int w = 0; w < wells; ++w) body_well_rects(whole_column, w, &pieces, &body->top, &body->bottom, view, adjust);
        // Clipping comes last so that it covers gap pieces and well rectangles alike. A piece left
        // empty by it keeps its place in the list.
        for (fill_piece& piece : pieces) piece = clipped(piece, view->plot_box);
        return pieces;
    } catch (const std::bad_alloc&) {
        // Pieces already built are dropped; the empty result looks like that of a body with
        // nothing to draw, and the error set here tells them apart.
        err_set("body_outline_pieces", ERR_MEMORY, "", nullptr);
        return {};
    }
}

/*
 * Draws vertical XOR lines at a track's edges and makes scale track records that stand in no track
 * list. Both line functions end in one helper that selects the single process-wide pen, so
 * rubber_band_pen_create has to run before they draw. A ruler starts from the default scale
 * record, which must therefore exist by then.
 */
#include "display/lists/track_ruler.h"

#include "display/lists/track_list.h"
#include "store/base/errors.h"

#include <new>

namespace {

plat::hpen rubber_pen = nullptr;

// A ruler is never narrower than this, in device units.
constexpr int ruler_min_width = 50;

void xor_line(plat::hdc dc, int x, int top, int bottom) {
    plat::move_to(dc, x, top, nullptr);
    plat::line_to(dc, x, bottom);
}

// The pen and the mix mode are put back before returning; an XOR mode left on the device context
// would affect whatever is drawn next.
void rubber_lines(plat::hdc dc, const track_node* t, int left, int right) {
    if (!dc || !t) return;
    const int rop = plat::set_rop2(dc, plat::r2_xorpen);
    plat::hgdiobj old = plat::select_object(dc, rubber_pen);
    xor_line(dc, left, t->top, t->bottom);
    xor_line(dc, right, t->top, t->bottom);
    plat::select_object(dc, old);
    plat::set_rop2(dc, rop);
}

} // namespace

void rubber_band_pen_create() {
    if (!rubber_pen) rubber_pen = plat::create_pen(plat::ps_solid, 2, 0xFF0000);
}

void rubber_band_pen_delete() {
    if (rubber_pen) plat::delete_object(rubber_pen);
    // Clearing the handle makes a second delete harmless and lets the pen be created again.
    rubber_pen = nullptr;
}

void track_rubber_band(plat::hdc dc, const coord_vw* /*view*/, const track_node* t) {
    if (t) rubber_lines(dc, t, t->left, t->right);
}

void track_rubber_band_at(plat::hdc dc, const coord_vw* /*view*/, const track_node* t, coord_point left,
                          coord_point right) {
    rubber_lines(dc, t, left.x, right.x);
}

track_node* track_init_ruler(const track_area* area, const coord_vw* view) {
    // The default scale record is widened to a ruler's least width, so that
    // later scale tracks match the ruler; the ruler keeps a copy of its own,
    // which outlives the defaults.
    const float least = coord_dev_to_inch_x(view, ruler_min_width, 0);
    track_widen_def_d(least);
    // The copied node still points at the default record's settings, so those pointers must be
    // replaced before the ruler is handed out.
    auto* ruler = new (std::nothrow) track_node(*track_default_d());
    track_def_d* own = nullptr;
    if (ruler) {
        const track_def_d* def = track_default_d()->scale_settings;
        own = def ? new (std::nothrow) track_def_d(*def) : new (std::nothrow) track_def_d{};
    }
    // Reached when either allocation failed; deleting the node leaves the default's settings
    // alone, since track_node has no destructor.
    if (!own) {
        delete ruler;
        err_set("track_init_ruler", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    // Zeroed settings, used when the default record has none, get their width here.
    if (own->width < least) own->width = least;
    ruler->kind = TRACK_DEPTH;
    ruler->curve_settings = nullptr;
    ruler->scale_settings = own;
    ruler->left = area ? area->origin_x : 0;
    ruler->top = area ? area->origin_y : 0;
    ruler->right = ruler->left + coord_inch_to_dev_x(own->width);
    ruler->bottom = area ? area->unset[1] : -999;
    return ruler;
}

void track_free_ruler(track_node* ruler) {
    if (!ruler) return;
    delete ruler->scale_settings;
    delete ruler->curve_settings;
    delete ruler;
}

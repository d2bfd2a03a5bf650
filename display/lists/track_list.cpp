// Track lists: the pool, the default records, the area, and the layout of
// the row. A track's settings records are its own (made with new, released
// only by track_remove, track_free_list and track_free_defaults), so copying
// a track record never shares them.
#include "display/lists/track_list.h"

#include "display/lists/track_ruler.h"
#include "store/base/errors.h"

#include <new>

namespace {

// Shared by the lists that track_new_list sets up, so track_init_cntl has to run before the first
// of them.
plist_pool track_pool;
track_node default_c{};
track_node default_d{};

constexpr int per_block = 5;
// Touching tracks share an edge when the gap between them is at most this.
constexpr float touching_gap = 0.001f;

track_node* next_of(track_node* t) {
    return static_cast<track_node*>(plist_step(PLIST_NEXT, t));
}
track_node* prev_of(track_node* t) {
    return static_cast<track_node*>(plist_step(PLIST_PREV, t));
}
track_node* first_of(plist* list) {
    return static_cast<track_node*>(plist_first(list));
}

// Nulling the pointers makes a second call harmless, and lets the default records be used again
// after track_free_defaults.
void free_settings(track_node* t) {
    delete t->curve_settings;
    delete t->scale_settings;
    t->curve_settings = nullptr;
    t->scale_settings = nullptr;
}

int dev(float inches) {
    return coord_inch_to_dev_x(inches);
}

// Fills an element as a new track of the kind the flag asks for: a copy of
// the default record with its own copy of the default settings. false when
// the settings cannot be had (the element is then left zero).
bool make_track(track_node* t, int scale) {
    *t = scale ? default_d : default_c;
    // The struct copy brought the default's own pointers along. Left in place, they would let
    // free_settings on this track delete the records of the default.
    t->curve_settings = nullptr;
    t->scale_settings = nullptr;
    if (scale) {
        t->kind = TRACK_DEPTH;
        // With no default set yet, the track still gets a value-initialised record of its own, so
        // a finished track has settings for its kind.
        t->scale_settings = default_d.scale_settings ? new (std::nothrow) track_def_d(*default_d.scale_settings)
                                                     : new (std::nothrow) track_def_d{};
        if (t->scale_settings) return true;
    } else {
        t->kind = TRACK_CURVE;
        t->curve_settings = default_c.curve_settings ? new (std::nothrow) track_def_c(*default_c.curve_settings)
                                                     : new (std::nothrow) track_def_c{};
        if (t->curve_settings) return true;
    }
    *t = track_node{};
    return false;
}

// The track a placed track follows: the one before it, or the base of an
// overlay before it (an overlay without a base stops being one).
track_node* placed_after(track_node* t) {
    track_node* p = prev_of(t);
    if (p && p->overlay) {
        if (p->base_track) return p->base_track;
        // This writes to the neighbour: laying out one track can turn the overlay before it into
        // an ordinary track.
        p->overlay = 0;
    }
    return p;
}

// Moves t and the whole tail after it, overlays included, so an overlay in the tail keeps its
// offset from a base that moves with it. d may be negative.
void shift_from(track_node* t, int d) {
    for (; t; t = next_of(t)) {
        t->left += d;
        t->right += d;
    }
}

// Sets no positions: callers follow it with track_layout in TRACK_PLACED mode, which needs the
// element already in its final place. If the settings cannot be had, the element is taken out
// again before returning null.
track_node* new_track_before(plist* list, track_node* nearest, int scale, const char* name) {
    auto* t = static_cast<track_node*>(plist_add(list));
    if (!t) {
        err_set(name, ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    if (!make_track(t, scale)) {
        plist_remove(list, t);
        err_set(name, ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    if (nearest) plist_move(t, PLIST_BEFORE, nearest, list);
    return t;
}

} // namespace

int track_init_cntl() {
    if (!plist_pool_init(&track_pool, sizeof(track_node), per_block)) {
        err_set("track_init_cntl", 3000001, nullptr, nullptr);
        return 1;
    }
    default_c = track_node{};
    default_d = track_node{};
    rubber_band_pen_create();
    return 0;
}

// Settings records come from new, not from the pool, so track_free_list has to walk the lists
// while their elements still exist.
void track_free_cntl() {
    plist_pool_free(&track_pool);
    rubber_band_pen_delete();
}

// The new record is obtained before the old one is deleted, so a failure keeps the former default.
// Tracks already made hold their own copies and do not change.
void track_set_def_c(float width, float gap) {
    auto* s = new (std::nothrow) track_def_c{};
    if (!s) {
        err_set("track_set_def_c", ERR_MEMORY, nullptr, nullptr);
        return;
    }
    s->width = width;
    s->gap = gap;
    for (track_grid& g : s->grids) g = {1, 1, 1, 4, {1, 1}, 0.0f, 0.0f};
    delete default_c.curve_settings;
    delete default_c.scale_settings;
    default_c = track_node{};
    default_c.kind = TRACK_CURVE;
    default_c.curve_settings = s;
}

void track_set_def_d(float width, float gap) {
    auto* s = new (std::nothrow) track_def_d{};
    if (!s) {
        err_set("track_set_def_d", ERR_MEMORY, nullptr, nullptr);
        return;
    }
    *s = {width, gap, 0.2f, 0.1f, 1, 1, 0, nullptr};
    delete default_d.curve_settings;
    delete default_d.scale_settings;
    default_d = track_node{};
    default_d.kind = TRACK_DEPTH;
    default_d.scale_settings = s;
}

void track_widen_def_d(float least) {
    if (default_d.scale_settings && default_d.scale_settings->width < least) default_d.scale_settings->width = least;
}

void track_free_defaults() {
    free_settings(&default_c);
    free_settings(&default_d);
}

const track_node* track_default_c() {
    return &default_c;
}
const track_node* track_default_d() {
    return &default_d;
}

track_area* track_init_area(int x, int y) {
    auto* area = new (std::nothrow) track_area{};
    if (!area) {
        err_set("track_init_area", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    if (!track_new_list(&area->tracks)) {
        err_trace("track_init_area", "Error allocating track linked list");
        delete area;
        return nullptr;
    }
    area->origin_x = x;
    area->origin_y = y;
    // Points into the same object, so a byte copy of an area would still refer to the list of the
    // first one.
    area->track_list = &area->tracks;
    area->unset[0] = area->unset[1] = -999;
    return area;
}

void track_free_area(track_area* area) {
    if (!area) return;
    track_free_list(&area->tracks);
    delete area;
}

// Moves no track by itself: the origin is read when a track with nothing before it is placed.
void track_area_set_origin(track_area* area, int x, int y) {
    if (!area) return;
    area->origin_x = x;
    area->origin_y = y;
}

coord_point track_area_origin(const track_area* area) {
    return area ? coord_point{area->origin_x, area->origin_y} : coord_point{0, 0};
}

plist* track_new_list(plist* list) {
    if (!plist_init(&track_pool, list)) {
        err_set("track_new_list", 3000002, nullptr, nullptr);
        return nullptr;
    }
    return list;
}

void track_free_list(plist* list) {
    if (!list) return;
    // Settings go first because the walk needs the elements, which plist_clear gives up.
    for (track_node* t = first_of(list); t; t = next_of(t)) free_settings(t);
    plist_clear(list);
}

float track_width_inches(const track_node* t) {
    if (!t) return 0;
    // Every kind but TRACK_CURVE, time tracks included, keeps its size in the scale settings.
    if (t->kind != TRACK_CURVE) return t->scale_settings ? t->scale_settings->width : 0;
    return t->curve_settings ? t->curve_settings->width : 0;
}

float track_gap_inches(const track_node* t) {
    if (!t) return 0;
    if (t->kind != TRACK_CURVE) return t->scale_settings ? t->scale_settings->gap : 0;
    return t->curve_settings ? t->curve_settings->gap : 0;
}

// Places t and shifts its followers; t must be in the list in every mode. TRACK_PLACED takes the
// left edge from the track before and pushes followers right by width plus gap. TRACK_LEAVING runs
// before t is unlinked and pulls them back by the same amount, leaving t's own edges alone.
// TRACK_RESIZED expects the new size already in the settings and keeps the left edge of a track
// that is no overlay.
void track_layout(track_area* area, track_node* t, int mode) {
    if (!area || !t) return;
    const int w = dev(track_width_inches(t));
    const int g = dev(track_gap_inches(t));
    if (mode == TRACK_PLACED) {
        if (track_node* p = placed_after(t)) {
            t->left = p->right + dev(track_gap_inches(p));
            t->top = p->top;
        } else {
            t->left = area->origin_x;
            t->top = area->origin_y;
        }
        // A placed track has no bottom yet; callers that need one set it afterwards, as track_move
        // does.
        t->bottom = -1;
    }
    if (mode != TRACK_LEAVING) {
        if (t->overlay && t->base_track) t->left = t->base_track->left + t->overlay_offset;
        t->right = t->left + w;
    }
    // An overlay takes no room in the row, so nothing after it shifts. For the same reason the
    // overlays directly behind t are passed over when looking for the first track to shift.
    if (t->overlay) return;
    track_node* next = next_of(t);
    while (next && next->overlay) next = next_of(next);
    if (!next) return;
    int d = w + g;
    if (mode == TRACK_LEAVING) d = -d;
    // The old width is already overwritten, so the shift comes from where the next track stands
    // now. With left 100, new width 80, gap 10 and next->left 160, d is 30 and next moves to 190.
    if (mode == TRACK_RESIZED) d = t->left + w + g - next->left;
    shift_from(next, d);
}

track_node* track_append(track_area* area, int scale) {
    if (!area) return nullptr;
    track_node* t = new_track_before(&area->tracks, nullptr, scale, "track_append");
    if (t) track_layout(area, t, TRACK_PLACED);
    return t;
}

namespace {

// track_insert and overlay_track_insert; reuse is the empty overlay the
// latter may move instead of making a new track.
track_node* insert_at(track_area* area, int scale, int x, int y, track_node* reuse, bool overlays,
                      const char* name) {
    if (!area) return nullptr;
    plist* list = &area->tracks;
    track_node* nearest = nullptr;
    track_node* found = track_find_at(list, x, y, &nearest);
    // True for an empty list or an x past the last track, since a nearest track chosen for a gap
    // lies to the right of x. The new track goes at the end.
    if (!nearest || x > nearest->right) {
        track_node* t = new_track_before(list, nullptr, scale, name);
        if (t) track_layout(area, t, TRACK_PLACED);
        return t;
    }
    track_node* before = prev_of(nearest);
    if (overlays && before && before->overlay && before->base_track) before = before->base_track;
    // A hit on a track that has one before it returns that track and makes nothing, so callers
    // compare the list count to tell. With tracks at 0-100 and 120-220, x 150 returns the second
    // and x 110 makes one between them. When nearest is the first track, the new one goes in front
    // of it.
    if (before && (x >= nearest->left || x <= before->left)) return found;
    track_node* t = nullptr;
    if (overlays && reuse && reuse->overlay && reuse->curve_count == 0 && reuse != nearest) {
        // No TRACK_LEAVING pass is needed, because an overlay held no room in the row. Its overlay
        // flag is cleared before the layout below so that it now gets room like any other track.
        plist_move(reuse, PLIST_BEFORE, nearest, list);
        reuse->overlay = 0;
        reuse->base_track = nullptr;
        t = reuse;
    } else {
        t = new_track_before(list, nearest, scale, name);
    }
    if (t) track_layout(area, t, TRACK_PLACED);
    return t;
}

} // namespace

track_node* track_insert(track_area* area, int scale, int x, int y) {
    return insert_at(area, scale, x, y, nullptr, false, "track_insert");
}

track_node* overlay_track_insert(track_area* area, int scale, int x, int y, track_node* track) {
    return insert_at(area, scale, x, y, track, true, "overlay_track_insert");
}

void track_remove(track_area* area, track_node* t) {
    if (!area || !t) return;
    // The layout reads t's width and its followers, so it has to come before the settings are
    // freed and the element is unlinked. The caller's pointer to t must not be used afterwards.
    track_layout(area, t, TRACK_LEAVING);
    free_settings(t);
    plist_remove(&area->tracks, t);
}

void track_move(track_area* area, track_node* t, track_node* other, int after) {
    if (!area || !t || !other || t == other) return;
    const int bottom = t->bottom;
    // Followers are found from the old place, so this runs before plist_move. The overlay flag is
    // cleared between the two layouts: an overlay leaves no gap to close, but takes room where it
    // lands. The bottom is saved because placing resets it to -1.
    track_layout(area, t, TRACK_LEAVING);
    plist_move(t, after ? PLIST_AFTER : PLIST_BEFORE, other, &area->tracks);
    t->overlay = 0;
    t->base_track = nullptr;
    track_layout(area, t, TRACK_PLACED);
    t->bottom = bottom;
}

void track_set_size(track_area* area, track_node* t, int /*unused*/, float width, float gap) {
    if (!area || !t) return;
    if (t->kind != TRACK_CURVE && t->scale_settings) {
        t->scale_settings->width = width;
        t->scale_settings->gap = gap;
    } else if (t->kind == TRACK_CURVE && t->curve_settings) {
        t->curve_settings->width = width;
        t->curve_settings->gap = gap;
    }
    // Runs even when the size is unchanged, which lines the followers up again with this track's
    // right edge and gap.
    track_layout(area, t, TRACK_RESIZED);
}

void track_set_bottom(plist* list, track_node* track, int bottom) {
    if (track) {
        track->bottom = bottom;
        return;
    }
    if (!list) return;
    for (track_node* t = first_of(list); t; t = next_of(t)) t->bottom = bottom;
}

// The walk relies on left edges rising along the list and stops at the first track reaching x, so
// on a shared edge the earlier track wins. In a gap, nearest is the track to the right; past the
// end it is the last, before the start the first, and for an empty list null. With tracks at 0-100
// and 110-160, x 105 finds none and nearest is the second.
track_node* track_find_at(plist* list, int x, int /*y*/, track_node** nearest) {
    track_node* first = list ? first_of(list) : nullptr;
    track_node* near = first;
    track_node* found = nullptr;
    if (first && x > first->left) {
        track_node* t = first;
        track_node* last = first;
        while (t && t->left <= x) {
            if (x <= t->right) {
                found = t;
                break;
            }
            last = t;
            t = next_of(t);
        }
        near = found ? found : t ? t : last;
    }
    if (nearest) *nearest = near;
    return found;
}

track_node* track_find_edge(plist* list, int x, int y, int* side) {
    track_node* t = track_find_at(list, x, y, nullptr);
    if (!t) return nullptr;
    int s = 0;
    // Edges are caught within one device unit inside the track: for 100-200, x 100 or 101 is left
    // and 199 or 200 is right. On a very narrow track left wins.
    if (x <= t->left + 1) s = TRACK_LEFT_EDGE;
    else if (x >= t->right - 1) s = TRACK_RIGHT_EDGE;
    else return nullptr;
    if (s == TRACK_LEFT_EDGE) {
        track_node* p = prev_of(t);
        // On a shared edge the drag belongs to the curve track before, as its right edge.
        if (p && p->kind == TRACK_CURVE && track_gap_inches(p) <= touching_gap) {
            t = p;
            s = TRACK_RIGHT_EDGE;
        }
    }
    if (side) *side = s;
    return t;
}

track_node* track_nth(plist* list, int n) {
    if (!list) return nullptr;
    if (n == -1) return static_cast<track_node*>(plist_last(list));
    track_node* t = first_of(list);
    for (int i = 0; t && i < n; ++i) t = next_of(t);
    // Below -1 the loop does not run and t is still the first track, hence this check. An n past
    // the end gives null.
    return n < -1 ? nullptr : t;
}

int track_find_offset(plist* list, const track_node* track) {
    int i = 0;
    for (track_node* t = list ? first_of(list) : nullptr; t; t = next_of(t), ++i)
        if (t == track) return i;
    // A miss also sets an error, so this is no quiet test for membership.
    err_set("track_find_offset", ERR_INTERNAL, nullptr, nullptr);
    return -1;
}

int track_is_curve(const track_node* t) {
    return t && t->kind == TRACK_CURVE;
}
int track_has_depth_scale(const track_node* t) {
    return t && (t->kind == TRACK_DEPTH || t->kind == TRACK_DEPTH_TIME);
}
int track_has_time_scale(const track_node* t) {
    return t && (t->kind == TRACK_TIME || t->kind == TRACK_DEPTH_TIME);
}

// Gives the largest curve count less one, an overlay counting its bases too: 3 curves over a base
// with 2 make 5, so 4. Tracks without curves give -1 and an empty list -2.
int track_header_rows(plist* list) {
    const int tracks = list ? plist_count(list) : 0;
    int most = -1;
    for (track_node* t = list ? first_of(list) : nullptr; t; t = next_of(t)) {
        int sum = t->curve_count;
        // The chain of bases is followed at most once round the list, so a
        // base chain that loops back cannot hold the walk.
        const track_node* b = t->overlay ? t->base_track : nullptr;
        for (int hops = 0; b && hops < tracks; ++hops) {
            sum += b->curve_count;
            b = b->base_track;
        }
        if (sum > most) most = sum;
    }
    return most - 1;
}

// Track membership of curves. curve_move does whatever can fail (taking a
// slot away, making a new track) before it touches a count, so a failure
// returns with the tracks and counts untouched.
#include "display/lists/curve_tracks.h"

#include "store/base/errors.h"
#include "store/well/curve_records.h"

#include <cstdlib>
#include <cstring>

namespace {

// The slot arrays of a node, made together so that all or none exist.
struct slot_arrays {
    track_node** tracks = nullptr;
    int32_t* header_rows = nullptr;
    float* x_scales = nullptr;

    bool make(int n) {
        tracks = static_cast<track_node**>(std::calloc(n, sizeof *tracks));
        header_rows = static_cast<int32_t*>(std::calloc(n, sizeof *header_rows));
        x_scales = static_cast<float*>(std::calloc(n, sizeof *x_scales));
        if (tracks && header_rows && x_scales) return true;
        free_all();
        return false;
    }
    void free_all() {
        std::free(tracks);
        std::free(header_rows);
        std::free(x_scales);
        *this = {};
    }
};

void take_arrays(curve_node* n, const slot_arrays& a, int count) {
    slot_arrays old{n->tracks, n->header_rows, n->x_scales};
    old.free_all();
    n->tracks = a.tracks;
    n->header_rows = a.header_rows;
    n->x_scales = a.x_scales;
    n->track_count = count;
}

void count_in(track_node* t, bool log) {
    ++t->curve_count;
    if (log) ++t->log_count;
}

void count_out(track_node* t, bool log) {
    --t->curve_count;
    if (log) --t->log_count;
}

bool slot_valid(const curve_node* n) {
    return n->tracks && n->current_slot >= 0 && n->current_slot < n->track_count;
}

track_node* next_track(track_node* t) {
    return static_cast<track_node*>(plist_step(PLIST_NEXT, t));
}
track_node* prev_track(track_node* t) {
    return static_cast<track_node*>(plist_step(PLIST_PREV, t));
}

curve_node* next_curve(curve_node* n) {
    return static_cast<curve_node*>(plist_step(PLIST_NEXT, n));
}

// The header band's row count after a change: 1 when it is what rows held,
// 2 when it changed (stored through rows).
int rows_after(track_area* area, int* rows) {
    const int now = track_header_rows(&area->tracks);
    const int before = rows ? *rows : now;
    if (rows) *rows = now;
    return now == before ? 1 : 2;
}

// A curve track of its own at x for a curve that shares its track T: false
// when nothing moved (the x gave an existing track), -1 on failure.
int move_to_new_track(curve_node* node, track_node* T, int x, int y, track_area* area) {
    const int before = plist_count(&area->tracks);
    track_node* nt = track_insert(area, 0, x, y);
    if (!nt) return -1;
    if (plist_count(&area->tracks) == before || !track_is_curve(nt)) return 0;
    nt->bottom = T->bottom;
    if (node->saved_track && nt->curve_settings) {
        track_layout(area, T, TRACK_RESIZED);
        std::memcpy(nt->curve_settings, static_cast<const char*>(node->saved_track) + sizeof(int32_t),
                    sizeof(track_def_c));
    }
    track_set_size(area, nt, 0, track_width_inches(nt), track_gap_inches(nt));
    if (track_node* p = prev_track(nt)) track_set_size(area, p, 0, track_width_inches(p), track_gap_inches(p));
    const bool log = curve_is_log(node);
    count_out(T, log);
    node->tracks[node->current_slot] = nt;
    count_in(nt, log);
    return 1;
}

} // namespace

void curve_init_track(plist* list, track_area* area) {
    if (!list || !area) return;
    for (auto* n = static_cast<curve_node*>(plist_first(list)); n; n = next_curve(n)) {
        if (!n->curve || n->curve->type == CURVE_TD_SONIC) continue;
        slot_arrays a;
        if (!a.make(1)) {
            err_set("curve_init_track", ERR_MEMORY, nullptr, nullptr);
            return;
        }
        track_node* t = track_append(area, 0);
        if (!t) {
            a.free_all();
            err_trace("curve_init_track", nullptr);
            return;
        }
        a.tracks[0] = t;
        take_arrays(n, a, 1);
        count_in(t, curve_is_log(n));
    }
}

int curve_adjust_track(curve_node* node, track_node* track) {
    if (!node || !slot_valid(node)) {
        err_set("curve_adjust_track", ERR_ARGUMENT, "The curve has no such track slot", nullptr);
        return -1;
    }
    const int slot = node->current_slot;
    if (track) {
        node->tracks[slot] = track;
        return 0;
    }
    // The removed slot's track keeps its settings: a track gives them up
    // only when it leaves its list (track_remove, track_free_list), so a
    // track emptied here is never left in a list without them.
    const int count = node->track_count - 1;
    slot_arrays a;
    if (count > 0) {
        if (!a.make(count)) {
            err_set("curve_adjust_track", ERR_MEMORY, nullptr, nullptr);
            return -1;
        }
        for (int from = 0, to = 0; from < node->track_count; ++from) {
            if (from == slot) continue;
            a.tracks[to] = node->tracks[from];
            if (node->header_rows) a.header_rows[to] = node->header_rows[from];
            if (node->x_scales) a.x_scales[to] = node->x_scales[from];
            ++to;
        }
    }
    take_arrays(node, a, count);
    node->current_slot = 0;
    return 0;
}

int curve_move(void* /*unused*/, curve_node* node, int x, int y, track_area* area, int* rows) {
    if (!node || !area || !slot_valid(node) || !node->tracks[node->current_slot]) {
        err_set("curve_move", ERR_ARGUMENT, "The curve has no such track slot", nullptr);
        return -1;
    }
    if (!node->curve) {
        err_set("curve_move", ERR_ARGUMENT, "The curve node holds no curve", nullptr);
        return -1;
    }
    track_node* T = node->tracks[node->current_slot];
    const bool log = curve_is_log(node);
    if (x == CURVE_REMOVE_X) {
        if (curve_adjust_track(node, nullptr) != 0) {
            err_trace("curve_move", nullptr);
            return -1;
        }
        node->active = 0;
        count_out(T, log);
        if (T->curve_count <= 0) track_remove(area, T);
        return rows_after(area, rows);
    }
    track_node* nearest = nullptr;
    track_node* found = track_find_at(&area->tracks, x, y, &nearest);
    const bool alone = T->curve_count <= 1;
    const bool gap_after_T = !found && nearest && x < nearest->left && prev_track(nearest) == T;
    if (alone && (nearest == T || gap_after_T)) return 0;
    if (found == T) return 0;
    if (found && track_is_curve(found)) {
        count_out(T, log);
        if (T->curve_count <= 0) track_remove(area, T);
        node->tracks[node->current_slot] = found;
        count_in(found, log);
        return rows_after(area, rows);
    }
    if (found) nearest = next_track(found) ? next_track(found) : found;
    if (alone) {
        // The curve's own track goes where it was dropped, curve and all.
        track_node* p = prev_track(nearest);
        if (x > nearest->right) track_move(area, T, nearest, 1);
        else if (x < nearest->left && (!p || x > p->right)) track_move(area, T, nearest, 0);
    } else if (move_to_new_track(node, T, x, y, area) < 0) {
        err_trace("curve_move", nullptr);
        return -1;
    }
    return rows_after(area, rows);
}

void curve_make_active(curve_node* node, plist* list) {
    if (!node) return;
    for (int s = 0; node->tracks && s < node->track_count; ++s) {
        const track_node* t = node->tracks[s];
        if (!t || t->curve_count <= 1) continue;
        for (auto* n = static_cast<curve_node*>(list ? plist_first(list) : nullptr); n; n = next_curve(n))
            if (curve_in_track(n, t)) n->active = 0;
    }
    node->active = 1;
}

curve_node* curve_find_active(const track_node* track, plist* list) {
    if (!track || !list) return nullptr;
    for (auto* n = static_cast<curve_node*>(plist_first(list)); n; n = next_curve(n)) {
        if (!curve_in_track(n, track)) continue;
        if (track->curve_count == 1 || (track->curve_count > 1 && n->active)) return n;
    }
    return nullptr;
}

// Curve lists: the pool, node release and the lookups. A node without a
// curve is listed like any other but matches no lookup by curve.
#include "display/lists/curve_list.h"

#include "store/base/errors.h"
#include "store/editing/edit_curve_records.h"
#include "store/well/curve_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// curve_init_cntl must set this up before curve_new_list binds a list to it. Empty the lists with
// curve_free_list before curve_free_cntl, which does not release the buffers their nodes own.
plist_pool curve_pool;
constexpr int per_block = 5;
// First display flag word: the bits that carry a curve's drawing style.
constexpr int32_t style_bits = 0x7FFF;

curve_node* next_of(curve_node* n) {
    return static_cast<curve_node*>(plist_step(PLIST_NEXT, n));
}
// A null list reads as an empty one, so the lookups built on this need no test of their own.
curve_node* first_of(plist* list) {
    return list ? static_cast<curve_node*>(plist_first(list)) : nullptr;
}

// What every node owns, reversed or not.
void release_own(curve_node* n) {
    std::free(n->tracks);
    std::free(n->header_rows);
    std::free(n->x_scales);
    std::free(n->marker_line);
}

// What the node a reversed node was made from owns besides.
void release_shared(curve_node* n) {
    // The curves, wavelet record, texts 3-5 and the editor's records, made
    // as the editor's curve records make them.
    edwel_free_node(n);
    std::free(n->fills);
    std::free(n->fill_extra);
    std::free(n->text1);
    std::free(n->text2);
    std::free(n->saved_track);
}

// A node whose reverse is 1 skips the shared buffers and does not even read through them, so it
// can be released before or after its original. Resetting the node afterwards clears the freed
// pointers, so a second release finds nothing to free.
void release(curve_node* n) {
    release_own(n);
    if (n->reverse != 1) release_shared(n);
    *n = curve_node{};
}

bool is_seismic(int type) {
    return type == CURVE_SEISMIC || type == CURVE_PRESTACK || type == CURVE_SEISMIC_KIND;
}

// The curve is tested before match runs, so a match may use its argument freely. A null track
// matches no node, because curve_in_track answers 0 for it.
template <class Match> curve_node* first_in_track(const track_node* track, plist* list, Match match) {
    for (curve_node* n = first_of(list); n; n = next_of(n))
        if (n->curve && curve_in_track(n, track) && match(*n->curve)) return n;
    return nullptr;
}

} // namespace

int curve_init_cntl() {
    if (!plist_pool_init(&curve_pool, sizeof(curve_node), per_block)) {
        err_set("curve_init_cntl", 3000001, nullptr, nullptr);
        return 1;
    }
    return 0;
}

void curve_free_cntl() {
    plist_pool_free(&curve_pool);
}

plist* curve_new_list(plist* list) {
    if (!plist_init(&curve_pool, list)) {
        err_set("curve_new_list", 3000002, nullptr, nullptr);
        return nullptr;
    }
    return list;
}

void curve_free_list(plist* list) {
    if (!list) return;
    // Stepping on from a node just released works only while the list links lie outside the
    // curve_node fields, which release resets.
    for (curve_node* n = first_of(list); n; n = next_of(n)) release(n);
    plist_clear(list);
}

// The copy is shallow: the node takes over the image's buffers, and the caller must not free them
// or append the same image again as a second owner. Without an image the node starts out empty. A
// null list is reported as ERR_MEMORY too.
curve_node* curve_append(plist* list, const curve_node* image) {
    auto* n = list ? static_cast<curve_node*>(plist_add(list)) : nullptr;
    if (!n) {
        err_set("curve_append", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    *n = image ? *image : curve_node{};
    return n;
}

void curve_delete(plist* list, curve_node* node) {
    if (!list || !node) return;
    // The buffers go first, while the element still belongs to the list. Reversed nodes made from
    // this one still point at its shared buffers, so they must not be used after it is deleted.
    release(node);
    plist_remove(list, node);
}

int curve_is_log(const curve_node* node) {
    // Logarithmic is the default: a curve with flags2 at 0 counts as logarithmic.
    return node && node->curve && !(node->curve->desc.flags2 & CURVE_LINEAR);
}

int curve_in_track(const curve_node* node, const track_node* track) {
    if (!node || !track || !node->tracks) return 0;
    for (int i = 0; i < node->track_count; ++i)
        if (node->tracks[i] == track) return 1;
    return 0;
}

curve_node* curve_nth(plist* list, int n) {
    if (!list) return nullptr;
    if (n == -1) return static_cast<curve_node*>(plist_last(list));
    if (n < -1) return nullptr;
    curve_node* c = first_of(list);
    // For n = 2 this steps twice from the first node, and a shorter list ends the loop with null.
    for (int i = 0; c && i < n; ++i) c = next_of(c);
    return c;
}

curve_node* curve_find_in_track(int type, const track_node* track, plist* list) {
    return first_in_track(track, list, [&](const well_log& c) { return c.type == type; });
}

curve_node* curve_find_by_id(int type, int instance, const track_node* track, plist* list) {
    return first_in_track(track, list,
                          [&](const well_log& c) { return c.type == type && c.instance == instance; });
}

curve_node* curve_find_by_name(const char* name, const track_node* track, plist* list) {
    if (!name) return nullptr;
    const std::string_view wanted(name);
    return first_in_track(track, list, [&](const well_log& c) {
        // strnlen stops at the end of the field, so a name that fills it without a terminator is
        // still read within bounds. The comparison is exact, including case.
        return std::string_view(c.desc.name, strnlen(c.desc.name, sizeof c.desc.name)) == wanted;
    });
}

curve_node* curve_find_seismic_in_track(const track_node* track, plist* list) {
    curve_node* last = nullptr;
    // Unlike first_in_track, this runs to the end of the list, so a later seismic node replaces an
    // earlier one.
    for (curve_node* n = first_of(list); n; n = next_of(n))
        if (n->curve && is_seismic(n->curve->type) && curve_in_track(n, track)) last = n;
    return last;
}

int track_is_overlaid(const track_node* track, plist* tracks) {
    if (!track || !tracks) return 0;
    for (auto* t = static_cast<track_node*>(plist_first(tracks)); t;
         t = static_cast<track_node*>(plist_step(PLIST_NEXT, t)))
        if (t->overlay && t->base_track == track) return 1;
    return 0;
}

track_node* track_find_overlay_at(plist* tracks, int x, plist* curves) {
    if (!tracks) return nullptr;
    std::vector<track_node*> candidates;
    for (auto* t = static_cast<track_node*>(plist_first(tracks)); t;
         t = static_cast<track_node*>(plist_step(PLIST_NEXT, t))) {
        // Both edges count as inside, so two overlays that share an edge can both hold x.
        if (!t->overlay || x < t->left || x > t->right) continue;
        if (t->curve_count > 1 || (curve_find_seismic_in_track(t, curves) && track_is_overlaid(t, tracks)))
            candidates.push_back(t);
    }
    if (candidates.empty()) return nullptr;
    // The sort is stable, so among equal left edges the overlay later in the list wins: lefts 10,
    // 40, 40 give the third.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const track_node* a, const track_node* b) { return a->left < b->left; });
    return candidates.back();
}

int curve_is_synthetic(int type) {
    switch (type) {
    case CURVE_SYNTHETIC:
    case CURVE_WAVELET:
    case CURVE_EXPLODED:
    case CURVE_PHASE_PANEL:
    case CURVE_FREQ_PANEL:
    case CURVE_GATHER:
        return 1;
    default:
        return 0;
    }
}

int curve_has_no_style(const curve_node* node) {
    // Bits above the low 15 are ignored, so flags1 of 0x8000 still counts as no style. A node
    // without a curve answers 0.
    return node && node->curve && (node->curve->desc.flags1 & style_bits) == 0;
}

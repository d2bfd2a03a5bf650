// Curve lists of a log display: the curves of one display as pooled
// curve_node elements, and the lookups the drawers and the display's owner
// make in them. All curve lists draw from one process-wide pool of the
// display's thread.
//
// How a node's buffers are made, so that one release fits them all: the
// three curves (curve, companion, time copy) are `new well_log` and the
// wavelet record `new p9_wavelet`, as the well editor's records make them;
// every other buffer (fills, fill extra, tracks, x scales, header rows,
// texts, saved track, marker line) comes from the C allocator (malloc,
// calloc, strdup). A reversed node's curves, fills, wavelet record and texts
// are those of the node it was made from: it releases only its own tracks,
// header rows, x scales and marker line, so those shared buffers are freed
// once, by their owner.
#pragma once
#include "display/lists/track_node.h"
#include "store/editing/curve_node.h"

// Curve types the lists know by number.
constexpr int CURVE_TD_SONIC = 5001;
constexpr int CURVE_SYNTHETIC = 5002;
constexpr int CURVE_WAVELET = 5004;
constexpr int CURVE_SEISMIC = 5005;
constexpr int CURVE_EXPLODED = 5025;
constexpr int CURVE_PHASE_PANEL = 5026;
constexpr int CURVE_FREQ_PANEL = 5027;
constexpr int CURVE_GATHER = 5028;
constexpr int CURVE_PRESTACK = 5035;
constexpr int CURVE_SEISMIC_KIND = 5036;

// Second display flag word of a curve: set for a linear scale.
constexpr int32_t CURVE_LINEAR = 0x1;

// The pool: 0, or 1 with 3000001; curve_free_cntl frees it with every block.
int curve_init_cntl();
void curve_free_cntl();
// Binds the header to the pool; none with 3000002.
plist* curve_new_list(plist* list);
// Releases every node and empties the list.
void curve_free_list(plist* list);
// A new node at the tail holding a copy of the image; none with 1000002.
curve_node* curve_append(plist* list, const curve_node* image);
// Releases what the node owns and gives its element back to the pool.
void curve_delete(plist* list, curve_node* node);

// 1 when the node's curve is drawn on a logarithmic scale (a node without a
// curve counts as linear).
int curve_is_log(const curve_node* node);
// 1 when the node shows the track in one of its slots.
int curve_in_track(const curve_node* node, const track_node* track);

// 0 first, -1 last, else the n-th from 0; none past the end.
curve_node* curve_nth(plist* list, int n);
// The first node of the type (and instance, or mnemonic) shown in the track.
curve_node* curve_find_in_track(int type, const track_node* track, plist* list);
curve_node* curve_find_by_id(int type, int instance, const track_node* track, plist* list);
curve_node* curve_find_by_name(const char* name, const track_node* track, plist* list);
// The last seismic node (5005, 5035, 5036) shown in the track.
curve_node* curve_find_seismic_in_track(const track_node* track, plist* list);
// 1 when an overlay of the list lies on the track.
int track_is_overlaid(const track_node* track, plist* tracks);
// The overlay at x that answers for clicks there: of the overlays holding x
// that show several curves, or a seismic curve and lie under another
// overlay, the one with the largest left edge; none if none.
track_node* track_find_overlay_at(plist* tracks, int x, plist* curves);
int curve_is_synthetic(int type);
int curve_has_no_style(const curve_node* node);

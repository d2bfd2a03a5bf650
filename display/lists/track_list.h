// Track lists of a log display: the tracks stand side by side from left to
// right inside a track_area, each placed from its width and gap in inches
// converted to device units. Every change (append, insert, move, resize,
// remove) lays the row out again, so what must stay true after each call is:
// a track that is no overlay starts one gap to the right of the track before
// it that is no overlay (the first at the area's origin), and an overlay
// starts at its base track's left plus its offset.
//
// All track lists draw their elements from one process-wide pool, and a new
// track copies one of two process-wide default records (one for curve
// tracks, one for scale tracks), each with its own copy of the default
// settings. The display's thread owns all of it; nothing here is locked.
#pragma once
#include "display/lists/track_node.h"
#include "store/well/view_coords.h"

// Layout modes of track_layout.
constexpr int TRACK_PLACED = 1;   // just linked in: place it, push the rest right
constexpr int TRACK_RESIZED = 0;  // its width or gap changed: follow it with the rest
constexpr int TRACK_LEAVING = -1; // about to go: pull the rest left

// Sides reported by track_find_edge.
constexpr int TRACK_LEFT_EDGE = 0;
constexpr int TRACK_RIGHT_EDGE = 1;

// Pool, default records and the rubber-band pen. 0, or 1 with 3000001.
int track_init_cntl();
void track_free_cntl();
// Resets the default curve or scale record with new settings of that width
// and gap (inches); 1000002 when the settings cannot be had.
void track_set_def_c(float width, float gap);
void track_set_def_d(float width, float gap);
// Raises the default scale record's width to at least that many inches.
void track_widen_def_d(float least);
void track_free_defaults();
// The default records as they stand (for the display's owner and tests).
const track_node* track_default_c();
const track_node* track_default_d();

// A new area with an empty track list; none with 1000002 (or a trace when
// the list cannot be made). track_free_area releases the list and the area.
track_area* track_init_area(int x, int y);
void track_free_area(track_area* area);
void track_area_set_origin(track_area* area, int x, int y);
coord_point track_area_origin(const track_area* area);

plist* track_new_list(plist* list);
// Frees every track's settings records and removes every track.
void track_free_list(plist* list);

// New tracks: a curve track for scale 0, a scale track otherwise. Each
// returns the track, or none with 1000002 and the list as it was.
track_node* track_append(track_area* area, int scale);
// In the gap at device x; an x inside a track (but the first) gives that
// track and adds nothing.
track_node* track_insert(track_area* area, int scale, int x, int y);
// As track_insert, taking the place of an overlay before the gap by its base
// track, and reusing the given track when it is an empty overlay.
track_node* overlay_track_insert(track_area* area, int scale, int x, int y, track_node* track);
void track_remove(track_area* area, track_node* track);
// Moves the track before (after = 0) or after (after = 1) the other track.
void track_move(track_area* area, track_node* track, track_node* other, int after);
void track_set_size(track_area* area, track_node* track, int unused, float width, float gap);
// The bottom of one track, or of every track for none.
void track_set_bottom(plist* list, track_node* track, int bottom);
void track_layout(track_area* area, track_node* track, int mode);

// The track whose left <= x <= right, or none; nearest gets that track, else
// the first track right of x, else the last (none for an empty list).
track_node* track_find_at(plist* list, int x, int y, track_node** nearest);
// The track whose left or right edge lies within one unit of x (side 0 or 1);
// a left edge touching a curve track before it is that track's right edge.
track_node* track_find_edge(plist* list, int x, int y, int* side);
// 0 first, -1 last, else the n-th from 0; none past the end.
track_node* track_nth(plist* list, int n);
// The 0-based position of the track; -1 with 1000005 when it is not listed.
int track_find_offset(plist* list, const track_node* track);
int track_is_curve(const track_node* track);
int track_has_depth_scale(const track_node* track);
int track_has_time_scale(const track_node* track);
// The most curves any track's header band must hold, counting an overlay's
// curves with those of the tracks it lies on, minus one (-2 for no track).
int track_header_rows(plist* list);

// Width and gap (inches) from the settings a track of its kind carries;
// 0 when it carries none.
float track_width_inches(const track_node* track);
float track_gap_inches(const track_node* track);

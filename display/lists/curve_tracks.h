// Which tracks a curve is shown in. A node's slots (track count of them)
// each name a track, with a header row and an x scale; a track counts the
// curves shown in it and, apart, those on a logarithmic scale. Every change
// here keeps the three slot arrays track count long and both counts exact,
// and a change that fails leaves the node, the tracks and the counts as
// they were.
#pragma once
#include "display/lists/curve_list.h"
#include "display/lists/track_list.h"

// curve_move's x that takes the curve out of its current track.
constexpr int CURVE_REMOVE_X = -999;

// Gives each node (but a T/D sonic, or a node without a curve) one slot in
// a new curve track at the right of the area; 1000002 on the first node
// whose arrays cannot be had.
void curve_init_track(plist* list, track_area* area);
// With a track: the current slot shows that track. Without: the current
// slot goes and the current slot becomes 0. 0, or -1 with 1000004 (no such
// slot) or 1000002 (the node as it was).
int curve_adjust_track(curve_node* node, track_node* track);
// Drags the current slot's curve to the track or gap at device x, y (x of
// CURVE_REMOVE_X takes it out). -1 on failure (nothing changed), 0 when
// nothing moves, 1 when it moved and the header band keeps its row count
// (stored through rows), 2 when that count changed.
int curve_move(void* unused, curve_node* node, int x, int y, track_area* area, int* rows);
// The node answers for the tracks it shares with other curves.
void curve_make_active(curve_node* node, plist* list);
// The node that answers for the track: the one shown there alone, or the
// active one of several; none if none.
curve_node* curve_find_active(const track_node* track, plist* list);

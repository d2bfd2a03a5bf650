// The standalone ruler of a log display and the rubber-band lines of a
// track being dragged or resized.
#pragma once
#include "display/lists/track_node.h"
#include "platform/gdi/gdi.h"
#include "store/well/view_coords.h"

// The rubber-band pen (solid, 2 units, blue), made and deleted with the
// track pool.
void rubber_band_pen_create();
void rubber_band_pen_delete();

// XOR lines at the track's edges, or at the two x positions given, from the
// track's top to its bottom; drawing the same lines again removes them.
void track_rubber_band(plat::hdc dc, const coord_vw* view, const track_node* track);
void track_rubber_band_at(plat::hdc dc, const coord_vw* view, const track_node* track, coord_point left,
                          coord_point right);

// A scale track record outside the area's list, with its own scale settings
// (a copy of the default ones, at least 50 device units wide), standing at
// the area's origin down to the bottom the area keeps for rulers. None with
// 1000002. track_free_ruler releases it.
track_node* track_init_ruler(const track_area* area, const coord_vw* view);
void track_free_ruler(track_node* ruler);

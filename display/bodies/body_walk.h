// Steps through a body tree and the node lines of its bodies (pooled lists
// of body_poly and poly_point).
#pragma once
#include "store/xsection/body_polygons.h"

namespace body_walk {

inline body_poly* first_body(const plist* list) { return static_cast<body_poly*>(plist_first(list)); }
inline body_poly* next_body(const body_poly* b) {
    return static_cast<body_poly*>(plist_step(PLIST_NEXT, const_cast<body_poly*>(b)));
}
inline poly_point* first_node(const plist* line) { return static_cast<poly_point*>(plist_first(line)); }
inline poly_point* last_node(const plist* line) { return static_cast<poly_point*>(plist_last(line)); }
inline poly_point* step(const poly_point* p, int direction) {
    return static_cast<poly_point*>(plist_step(direction, const_cast<poly_point*>(p)));
}
inline poly_point* next_node(const poly_point* p) { return step(p, PLIST_NEXT); }

} // namespace body_walk

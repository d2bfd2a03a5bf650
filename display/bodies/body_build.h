// Building a cross section's bodies from its correlation lines: the areas
// the lines and the wells enclose become closed bodies, each a simple
// polygon between consecutive wells with a top line (the greater effective
// depths) and a bottom line, both running with increasing position, nodes at
// wells carrying the well position, and bodies nested inside another in its
// children. A rebuild carries lithology and display attributes over from
// the old body that shares the largest part of the boundary segments
// (counted against the more segments of the two bodies, ends matched within
// the section's tolerance): above one half, or one half when no other old
// body shares as much; of old bodies sharing as much, the one lying on the
// new body's side of more of the shared segments (on its top line where the
// new body has them on its top line) is the match when no other lies so on
// as many, and at one half only a body on the new body's side of all they
// share; old bodies sharing as much that carry the same attributes are no
// tie (the parts of a body split by a move, joined again). Where no old body holds more than half, a body that runs along
// the same lines in the same order as one old body, with its points of
// lines where that body had them (only places where lines cross moved),
// and more than half of the area of each common to both, is that body
// reshaped by a move and keeps what it had. An old body that holds
// segments of the new one only from across them is its neighbour and no
// match. A body left undefined so, or matched with an old body that the
// rebuild before left undefined and the user has given nothing since, that
// is, by the same rule, a body an earlier rebuild lost (no body of the tree
// after it took its attributes, or only the body reshaped) come back takes
// what that body had, as does a body with the very segments of a lost
// body whatever old body shares them within the tolerance, unless the user
// gave that old body something since; a body the user cleared carries its
// clearing over. Lenses that touch the lines of their layer only at
// their ends or from one side are bodies of their own inside the layer.
// Points of lines at one well within the section's tolerance of each other
// (or chained by such) meet at one node, as places in one cell of the
// section's tolerance grid do (snap rounding, body_graph.h). A
// line that steps straight down inside a gap closes the bodies that begin or
// end on the step there, as a well does. A line that goes back and forth
// (turns twice) is left out, and a point without a depth (no number, or an
// infinite one) or beyond body_place_bound either way (its position beyond
// body_position_bound), with a warning that
// names the line (those of one build in one box); the view keeps the
// warnings of its last build or rebuild, so that each is given once while
// its cause stays.
#pragma once
#include "display/bodies/xsec_view.h"

#include <memory>

// Builds the section's body tree afresh from its lines; 1, or 0 with the
// fault on the stack when the lines cannot be copied.
int build_bodies(xsec_view* view);
// Builds a new tree and carries the attributes of the old one over.
void rebuild_bodies(xsec_view* view);

// The bodies the (trimmed, numbered) lines enclose, nested into the list.
void trace_bodies(const corr_data* lines, plist* bodies, xsec_view* view);
// Places every outline of the first list into the tree of the second: each
// goes into the children of the smallest outline that holds it; of equal
// ones, and among outlines that begin at one place, the smaller id first.
// The depth tolerance is the section's (body_tolerance).
void nest_bodies(plist* outlines, plist* bodies, double depth_tolerance);

// 1 when the node lies inside the body, -1 when on its outline, else 0.
int point_in_body(const poly_point* node, const body_poly* body);
// For each closed new body, the old body it matches best: above one half
// (or one half with no other as good, or no other as good on the new body's
// side of as many shared segments, and on its side of all it shares), or
// else the old body it is reshaped from (same lines and points of lines,
// mostly the same area); old bodies sharing segments only from across them
// are not matches;
// its lithology, single-gap flag, display attributes and relation codes come
// over; otherwise the body is undefined (lithology -2, no relations, display
// attributes 2 to 4 cleared). Stops at the first fault on the stack.
void transfer_body_attrs(body_poly* new_first, body_poly* old_first, const xsec_view* view);

// What the matching needs of an old tree, kept while the tree itself is
// released: each closed body's boundary segments, its lithology, single-gap
// flag, display attributes and relation codes.
struct old_bodies;
struct old_bodies_release {
    void operator()(old_bodies* kept) const;
};
using kept_bodies = std::unique_ptr<old_bodies, old_bodies_release>;
// The old tree's bodies as the matching needs them; none, with the fault
// on the stack, when memory runs out.
kept_bodies keep_old_bodies(const body_poly* old_first, const xsec_view* view);
// transfer_body_attrs from the bodies kept of the old tree, where a body
// left undefined takes what a lost body of an earlier tree of the section
// had when it is that body come back (the same lines, its points of lines in
// the same places, more than half the area of each common to both, and no
// other lost body so, or it has the very segments of a lost body); the old
// bodies whose attributes no new body took, or only one that is not them as
// they were, are lost bodies then, the view holding at most as many as the
// new tree or the old one has bodies, the oldest going first.
void transfer_kept_attrs(body_poly* new_first, old_bodies& old, xsec_view* view);
// The user gave the body with this id a lithology or cleared it: from now
// on its being undefined is the user's, and a rebuild carries it over as
// any other attribute (a body the rebuild left undefined carries nothing,
// and one matched with it may take what a lost body had).
void body_given_by_user(xsec_view* view, int32_t id);

// A cross section as its window shows it: the section itself (correlation
// lines, body tree and pools, in xs_dat) and the display state the body code
// works with: each well's column and log tracks in device units, the scroll
// offsets, the plot box, the three well-column switches, the last click,
// the selected body, the bodies earlier rebuilds lost and the warnings of
// the last build (kept for later rebuilds only, never written with the
// section).
//
// Positions along the section are floats: well k (counting from 1) stands
// at position k, and a point between wells k and k + 1 at a fraction between
// them. A position whose floor equals itself lies on a well.
//
// The fields of a correlation point that the body code reads and writes
// live in its carried slots (the record keeps them, see xsec_records.h):
// its relation type and its device x and y in three of its ints, its ten
// lithology slots in its shorts; the number number_correlations gives a
// line in the first of its values.
#pragma once
#include "platform/ui/messages.h"
#include "store/xsection/xsec_section.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int corr_number_slot = 0;     // corr_data::values
constexpr int cor_relation_slot = 1;    // cor_pts::ints
constexpr int cor_device_x_slot = 2;
constexpr int cor_device_y_slot = 3;
constexpr int cor_lith_slot_count = 10; // cor_pts::shorts, 0 = free

// Relation types of correlation points: tops and bases.
constexpr bool relation_is_top(int type) { return type == 3 || type == 4 || type == 7; }
constexpr bool relation_is_base(int type) { return type == 5 || type == 6 || type == 8; }

struct xs_track_box {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

struct xs_column {
    int32_t left = 0, right = 0;          // device x of the well's column
    std::vector<xs_track_box> tracks;     // its log tracks, left to right
};

// The bodies of the section's earlier trees whose attributes no body of the
// tree after them took (body_build.h): held here, in memory only, for later
// rebuilds.
struct lost_bodies;
struct lost_bodies_release {
    void operator()(lost_bodies* lost) const;
};

struct xsec_view {
    xs_dat* xs = nullptr;                 // not owned
    std::vector<xs_column> columns;       // one per well, well 1 first
    int32_t scroll_x = 0, scroll_y = 0;   // subtracted from device points
    plat::rect plot_box;
    int whole_column = 0;                 // a well column is one rectangle
    int first_track_only = 0;             // only a well's first track counts
    int no_well_columns = 0;              // bodies stop at the columns
    int32_t cursor_x = 0, cursor_y = 0;   // the last click, in window units
    int32_t selected_body = -1;
    int32_t next_body_id = 1;             // running id of new bodies
    std::unique_ptr<lost_bodies, lost_bodies_release> lost;   // none until a rebuild loses a body
    // The warnings of the last build or rebuild that lines or points were
    // left out, each told once while its cause stays (body_build.h).
    std::vector<std::string> warned;
};

inline int xsec_well_count(const xsec_view* view) { return static_cast<int>(view->columns.size()); }

// The section position of a device x: k inside well k's column, k plus
// (x - r) / (l - r + 1) between the right edge r of well k and the left edge
// l of well k + 1; -1 left of the first column, wells + 1 right of the last.
float xsec_x_to_position(const xsec_view* view, int x);
// The device x of a position in a gap, the inverse of xsec_x_to_position:
// r + (position - k) * (l - r + 1) between well k's right edge r and the
// next well's left edge l; a well's own position gives its column's middle.
int32_t xsec_position_to_x(const xsec_view* view, float position);

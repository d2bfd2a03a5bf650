// A cross section of three wells as its window shows it, for the body
// tests: columns 60 units wide with two log tracks each (from y 150 to 500), depths 1000 to 1500
// drawn 1 unit per foot from y 50, and correlation lines that enclose
//   - between the shallowest two lines in the first gap, a body that ends
//     at well 2, where a line starting there splits the second gap;
//   - two bodies running from well 1 to well 3;
//   - a lens inside the second of them (a child body);
//   - a wedge that pinches out on a line in the second gap.
#pragma once
#include "display/bodies/xsec_geometry.h"
#include "display/bodies/xsec_view.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace bodytest {

constexpr int column_left[3] = {100, 300, 500};
constexpr int column_width = 60;

inline int y_of(float depth) { return static_cast<int>(std::lround(50 + (depth - 1000))); }

// The left of the column of well k (from 1): the columns above, and as
// many more at the same spacing for a longer section.
inline int left_of_well(int k) { return column_left[0] + (k - 1) * (column_left[1] - column_left[0]); }

// The device x of a position: inside a column its middle, in a gap the
// inverse of xsec_x_to_position. A position far past the wells stands at
// the edge of a window a hundred thousand wells wide.
inline int x_of(float position) {
    position = std::clamp(position, -1e5f, 1e5f);
    const int k = static_cast<int>(std::floor(position));
    const int right = left_of_well(k) + column_width;
    if (std::floor(position) == position) return left_of_well(k) + column_width / 2;
    const int left = left_of_well(k + 1);
    return static_cast<int>(std::lround(right + (position - static_cast<float>(k)) * static_cast<float>(left - right + 1)));
}

inline corr_data* add_line(xs_dat* xs, std::initializer_list<std::pair<float, float>> pts, int relation = 0) {
    auto* c = static_cast<corr_data*>(std::calloc(1, sizeof(corr_data)));
    cor_pts* last = nullptr;
    for (auto [x, depth] : pts) {
        auto* p = static_cast<cor_pts*>(std::calloc(1, sizeof(cor_pts)));
        p->x = x;
        p->y = depth;
        p->ints[cor_relation_slot] = relation;
        p->ints[cor_device_x_slot] = x_of(x);
        p->ints[cor_device_y_slot] = y_of(depth);
        p->prev = last;
        (last ? last->next : c->points) = p;
        last = p;
    }
    corr_data** at = &xs->correlations;
    corr_data* prev = nullptr;
    while (*at) {
        prev = *at;
        at = &(*at)->next;
    }
    c->prev = prev;
    *at = c;
    ++xs->corr_count;
    return c;
}

inline cor_pts* point_at(corr_data* line, float x) {
    for (cor_pts* p = line->points; p; p = p->next)
        if (p->x == x) return p;
    return nullptr;
}

struct section {
    xs_dat* xs = new xs_dat{};
    xsec_view view;
    corr_data *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr, *g = nullptr;

    section() {
        xsec_geometry_register();
        view.xs = xs;
        use_wells(3);
        a = add_line(xs, {{1, 1050}, {2, 1100}, {3, 1080}}, 3);
        b = add_line(xs, {{1, 1200}, {2, 1250}, {2.6f, 1238}, {3, 1220}}, 5);
        c = add_line(xs, {{1, 1350}, {2, 1400}, {3, 1380}}, 4);
        d = add_line(xs, {{1, 1480}, {2, 1490}, {3, 1470}}, 6);
        e = add_line(xs, {{1.4f, 1300}, {1.55f, 1280}, {1.7f, 1310}});
        f = add_line(xs, {{1.4f, 1300}, {1.55f, 1330}, {1.7f, 1310}});
        g = add_line(xs, {{2, 1170}, {2.6f, 1238}});
    }
    ~section() {
        free_cross_section(&xs);
        err_clear();
    }
    section(const section&) = delete;
    section& operator=(const section&) = delete;

    // A column for each of the wells, and a plot wide enough for them.
    void use_wells(int wells) {
        xs->well_count = wells;
        view.columns.clear();
        for (int k = 1; k <= wells; ++k) {
            const int left = left_of_well(k);
            xs_column col;
            col.left = left;
            col.right = left + column_width;
            col.tracks = {{left + 4, left + 26, 150, 500}, {left + 34, left + 56, 150, 500}};
            view.columns.push_back(col);
        }
        view.plot_box = {0, 0, left_of_well(wells + 1), 600};
    }

    // Takes the lines away, for a test that draws its own.
    void clear_lines() {
        free_correlations(xs->correlations);
        xs->correlations = nullptr;
        xs->corr_count = 0;
        a = b = c = d = e = f = g = nullptr;
    }

    // Where a click at this position and depth lands, in window units.
    void click(float position, float depth) {
        view.cursor_x = x_of(position) - view.scroll_x;
        view.cursor_y = y_of(depth) - view.scroll_y;
    }
};

inline body_poly* first_body(const plist* list) { return static_cast<body_poly*>(plist_first(list)); }
inline body_poly* next_body(const body_poly* b) {
    return static_cast<body_poly*>(plist_step(PLIST_NEXT, const_cast<body_poly*>(b)));
}
inline poly_point* first_node(const plist* line) { return static_cast<poly_point*>(plist_first(line)); }
inline poly_point* next_node(const poly_point* p) {
    return static_cast<poly_point*>(plist_step(PLIST_NEXT, const_cast<poly_point*>(p)));
}

// A place inside each of the section's six bodies, one a body.
struct place {
    float position, depth;
};
inline constexpr place places[] = {{1.5f, 1150}, {1.5f, 1300}, {1.3f, 1250}, {1.5f, 1420}, {2.3f, 1225}, {2.8f, 1150}};

} // namespace bodytest

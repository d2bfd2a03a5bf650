// The page the one-pass display pictures are drawn on: a title, the tracks
// and their ruler, the curve pass and the header band above the tracks, with
// depths from top_m at the tracks' top down to bottom_m at their bottom.
// Every size is in units of 96 an inch times k.
#pragma once
#include "tests/display/support/sample_well_fixture.h"

#include "display/curves/curve_draw.h"
#include "display/curves/curve_headers.h"
#include "display/lists/curve_list.h"
#include "display/lists/track_list.h"
#include "display/lists/track_ruler.h"
#include "display/tracks/plot_select.h"
#include "display/tracks/track_draw.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_text.h"
#include "store/well/view_coords.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fwtest::one_pass {

constexpr int page_w = 760, page_h = 980;
constexpr int band_top = 34, top_y = 112, bottom_y = 960;
constexpr double top_m = 1498, bottom_m = 1562;

// The lists a page's display is made of: the track area at the page's
// tracks, the curve list and the depth ruler, with the lists' control
// blocks. A test appends and sizes its tracks, then calls finish_tracks.
class display_lists {
  public:
    // Curve tracks are made curve_width inches wide, curve_gap apart.
    display_lists(float curve_width, float curve_gap) {
        track_init_cntl();
        curve_init_cntl();
        track_set_def_c(curve_width, curve_gap);
        track_set_def_d(0.7f, 0.1f);
        area_ = track_init_area(coord_inch_to_dev_x(0.9f), coord_inch_to_dev_y(top_y / 96.0f));
        curve_new_list(&curves_);
    }
    ~display_lists() {
        track_free_ruler(ruler_);
        curve_free_list(&curves_);
        track_free_area(area_);
        track_free_defaults();
        curve_free_cntl();
        track_free_cntl();
    }
    display_lists(const display_lists&) = delete;
    display_lists& operator=(const display_lists&) = delete;

    plist* curves() { return &curves_; }
    plist* tracks() { return &area_->tracks; }
    const track_node* ruler() const { return ruler_; }
    track_node* track(int n) { return track_nth(tracks(), n); }

    // The tracks end at the page's bottom; the ruler stands left of them.
    void finish_tracks() {
        track_set_bottom(&area_->tracks, nullptr, coord_inch_to_dev_y(bottom_y / 96.0f));
        coord_vw view;
        ruler_ = track_init_ruler(area_, &view);
        ruler_->left = coord_inch_to_dev_x(0.15f);
        ruler_->right = area_->origin_x - coord_inch_to_dev_x(0.05f);
        ruler_->bottom = track(0)->bottom;
    }
    // Shows a node in one track.
    static void place(curve_node* node, track_node* t) {
        node->track_count = 1;
        node->tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
        node->x_scales = static_cast<float*>(std::calloc(1, sizeof(float)));
        node->header_rows = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
        node->tracks[0] = t;
        ++t->curve_count;
    }

  protected:
    track_area* area_ = nullptr;
    plist curves_{};
    track_node* ruler_ = nullptr;
};

// What the tracks and curves were drawn in, for what is drawn over them.
struct page_frame {
    plat::rect page{};
    coord_vw view;
    double ref_depth = 0; // the depth at the page's top
};

inline void title(plat::hdc dc, int k, const char* text) {
    plat::hgdiobj before = plot_use_font(dc, display_font(17 * k, 700), plat::rgb(0, 0, 0));
    plot_text_out(dc, 12 * k, 8 * k, text, -1);
    plot_end_font(dc, before);
}

// The white page, the title, the grid pens, the tracks with their ruler and
// the curve pass; ca brings what the curves need beyond the page (pattern
// set, colour-raster value). The grid pens stay until draw_header_band.
inline page_frame draw_tracks_and_curves(plat::hdc dc, int k, const char* title_text, plist* tracks,
                                         const track_node* ruler, plist* curves, curve_draw_args ca) {
    page_frame f;
    f.page = {0, 0, page_w * k, page_h * k};
    // As wide as the metafile's landscape page, so none of it stays black.
    white_page(dc, {0, 0, page_h * 16 / 9 * k, page_h * k});
    title(dc, k, title_text);
    const pen_words grid[5] = {{plat::ps_solid, plat::rgb(0, 0, 0), 6},
                               {plat::ps_solid, plat::rgb(110, 110, 110), 3},
                               {plat::ps_solid, plat::rgb(200, 200, 200), 1},
                               {plat::ps_solid, plat::rgb(150, 150, 150), 2},
                               {plat::ps_solid, plat::rgb(215, 215, 215), 1}};
    grid_pens_create(dc, grid);

    // One device unit a world unit, depths from top_m at the tracks' top.
    f.view.vscale[1] = float((bottom_y - top_y) * k / (bottom_m - top_m));
    f.view.vscale[0] = float(f.view.vscale[1] / 3.28084);
    f.ref_depth = top_m - top_y * k / double(f.view.vscale[1]);
    scale_style styles[3] = {{50, 50, 10, 0, 0, 0, 0}, {5, 5, 1, 0, 0, 0, 0}, {0.1f, 0.1f, 0.01f, 0, 0, 0, 0}};

    track_draw_args ta;
    ta.area = f.page;
    ta.ref_unit = 1;
    ta.ref_depth = float(f.ref_depth);
    ta.display_unit = 1;
    ta.elevation = 412.75f;
    ta.styles = styles;
    EXPECT_EQ(track_draw_area(dc, &f.view, tracks, ta), 0);
    EXPECT_EQ(track_draw_ruler(dc, &f.view, ruler, ta, styles[1], false), 0);

    ca.area = f.page;
    ca.ref_unit = 1;
    ca.ref_depth = float(f.ref_depth);
    ca.display_unit = 1;
    EXPECT_EQ(curve_draw(dc, &f.view, curves, ca), 0);
    return f;
}

// The header band above the tracks; the grid pens are released.
inline void draw_header_band(plat::hdc dc, int k, const page_frame& f, plist* curves) {
    int layout[6];
    curve_header_layout(dc, layout);
    const plat::rect band{0, band_top * k, f.page.right, top_y * k - 2 * k};
    curve_draw_headers(dc, &f.view, band, curves, layout, 0, 0, 0, 0);
    grid_pens_delete();
}

} // namespace fwtest::one_pass

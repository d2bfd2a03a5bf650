// A cross section of three wells with its bodies built, lithologies given by
// clicks and a child body left as a hole, drawn on a device context and
// written as a metafile that LibreOffice reads back; then the same section
// with lines that cross and touch between the wells. The pictures stay under
// the build folder (plots/bodies*.png, plots/crossing*.png) for a person to
// compare.
#include "display/bodies/body_build.h"
#include "display/bodies/body_fill.h"
#include "display/bodies/body_lithology.h"
#include "display/bodies/body_pattern.h"
#include "display/fills/fill_set.h"

#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "platform/sys/process.h"
#include "platform/testing/ui_driver.h"
#include "tests/display/bodies/body_fixture.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/support/real_readers.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"
#include "tests/graphics/support/seeded_fonts.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace bodytest;
using plat::point;

constexpr int page_w = 700, page_h = 600;

struct lith_place {
    float position, depth;
    int lithology;   // -2: left undefined
};
constexpr lith_place liths[] = {
    {1.5f, 1150, 1}, {1.3f, 1250, 2}, {1.5f, 1420, 3}, {1.5f, 1300, 4}, {2.8f, 1150, 5}, {2.3f, 1225, -2},
};

// A pattern set of solid colours, one per lithology.
fill_set solid_patterns() {
    const plat::colorref colours[] = {plat::rgb(250, 220, 90), plat::rgb(120, 150, 110), plat::rgb(110, 160, 220),
                                      plat::rgb(200, 120, 80), plat::rgb(170, 110, 170), plat::rgb(240, 170, 60)};
    fill_set set;
    int id = 1;
    for (plat::colorref c : colours) {
        fill_pattern p;
        p.id = id;
        p.type = fill_solid;
        p.red = plat::get_r(c);
        p.green = plat::get_g(c);
        p.blue = plat::get_b(c);
        set.patterns.push_back(p);
        set.list_order.push_back(id++);
    }
    return set;
}

plat::colorref colour_of(const fill_set& set, int lithology) {
    if (lithology < 0) return plat::rgb(255, 255, 255);
    const fill_pattern* p = fill_find(&set, lithology);
    return plat::rgb(p->red, p->green, p->blue);
}

void draw_section(plat::hdc dc, section& s, const fill_set& set) {
    plot_ctx& ctx = plot_current();
    const point paper[5] = {{0, 0}, {page_w - 1, 0}, {page_w - 1, page_h - 1}, {0, page_h - 1}, {0, 0}};
    body_fill_solid(dc, paper, 5, plat::rgb(255, 255, 255));
    body_fill(dc, -1, &s.view, 1.0f, &set, 0);
    const clip_box page{0, page_w - 1, 0, page_h - 1};
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, plat::rgb(0, 0, 0));
    plat::hgdiobj old = plat::select_object(dc, pen);
    ctx.state.pen = pen;
    for (const xs_column& c : s.view.columns) {
        const clip_box column{c.left, c.right, 40, 560};
        draw_rect_outline(dc, &page, &column, pen);
        for (const xs_track_box& t : c.tracks) {
            const clip_box track{t.left, t.right, t.top, t.bottom};
            draw_rect_outline(dc, &page, &track, pen);
        }
    }
    for (const corr_data* line = s.xs->correlations; line; line = line->next) {
        std::vector<point> pts;
        for (const cor_pts* p = line->points; p; p = p->next)
            pts.push_back({p->ints[cor_device_x_slot], p->ints[cor_device_y_slot]});
        plot_polyline(dc, pts.data(), static_cast<int>(pts.size()), &page);
    }
    plat::select_object(dc, old);
    ctx.state.pen = nullptr;
    plat::delete_object(pen);
}

std::string svg_colour(plat::colorref c) {
    return "rgb(" + std::to_string(plat::get_r(c)) + "," + std::to_string(plat::get_g(c)) + "," +
           std::to_string(plat::get_b(c)) + ")";
}

// Gives the bodies their lithologies by clicks, draws the section on a
// device and as a metafile that LibreOffice turns into SVG and PNG, and
// checks each body's colour in both.
void picture(section& s, const std::vector<lith_place>& places, const std::string& name) {
    ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE))
        << "LibreOffice (" FENWOLD_SOFFICE ") is a test dependency: ./setup --tests";
    plat::testing::start_ui();
    fwtest::temp_settings_root root;
    fwtest::scratch_dir dir;
    fwtest::box_recorder boxes;
    boxes.listen();
    const fill_set set = solid_patterns();
    for (const lith_place& l : places) {
        if (l.lithology < 0) continue;
        s.click(l.position, l.depth);
        ASSERT_EQ(define_body_lith(&s.view, l.lithology), 1) << l.position << "/" << l.depth;
    }
    EXPECT_TRUE(boxes.boxes.empty());

    fs::path plots = FENWOLD_PLOT_DIR;
    fs::create_directories(plots);
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(dc, page_w, page_h);
    plat::select_object(dc, bitmap);
    plot_current() = plot_ctx{};
    draw_section(dc, s, set);
    EXPECT_EQ(err_code(), 0);
    EXPECT_TRUE(plat::save_dc_png(dc, (plots / (name + "-device.png")).string().c_str()));
    for (const lith_place& l : places)
        EXPECT_EQ(plat::get_pixel(dc, x_of(l.position), y_of(l.depth)), colour_of(set, l.lithology))
            << name << " " << l.position << "/" << l.depth;
    if (name == "bodies") {
        EXPECT_EQ(plat::get_pixel(dc, column_left[1] + 30, y_of(1300)), colour_of(set, 2)) << "between the tracks";
        EXPECT_EQ(plat::get_pixel(dc, column_left[1] + 15, y_of(1300)), plat::rgb(255, 255, 255))
            << "a track stays clear";
    }
    plat::delete_dc(dc);
    plat::delete_object(bitmap);

    // The same drawing as a metafile, 7 x 6 inches of it on a page of the
    // 16:9 shape LibreOffice shows a metafile in, so that none is cut off.
    std::string cgm = (plots / (name + ".cgm")).string();
    cgm_page_setup(&cgm_current(), 32.0 / 3.0, 6, 1000);
    plot_ctx& ctx = plot_current();
    ctx = plot_ctx{};
    ctx.sx = ctx.sy = 10;
    ctx.ymax = cgm_current().vdc_y2;
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    plat::hbitmap probe_bitmap = plat::create_compatible_bitmap(probe, page_w, page_h);
    plat::select_object(probe, probe_bitmap);
    FILE* out = cgm_open(cgm.c_str(), 1, fwtest::seeded_font_folder(dir).c_str());
    ASSERT_NE(out, nullptr);
    draw_section(probe, s, set);
    ASSERT_EQ(cgm_close(out), 0);
    EXPECT_TRUE(fwtest::has_seeded_font_list(cgm)) << "the font list a settings root is seeded with";
    plat::delete_dc(probe);
    plat::delete_object(probe_bitmap);
    plot_current() = plot_ctx{};

    fs::path profile = dir.path() / "office-profile";
    ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "svg", plots, profile));
    ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "png", plots, profile));
    EXPECT_TRUE(fs::exists(plots / (name + ".png")));
    std::string svg = fwtest::read_bytes((plots / (name + ".svg")).string());
    ASSERT_FALSE(svg.empty());
    for (const lith_place& l : places) {
        if (l.lithology < 0) continue;
        EXPECT_NE(svg.find(svg_colour(colour_of(set, l.lithology))), std::string::npos)
            << name << ": lithology " << l.lithology << " is filled in the metafile";
    }
}

TEST(BodyPlot, ThreeWellsWithBodiesOnTheScreenAndInAMetafile) {
    section s;
    ASSERT_EQ(build_bodies(&s.view), 1);
    picture(s, std::vector<lith_place>(std::begin(liths), std::end(liths)), "bodies");
}

// The second line's point at well 3 drops below the third line, a line from
// well 1 ends on the first line between its points, and a line from well 1
// crosses the third line in the first gap.
TEST(BodyPlot, LinesThatCrossAndTouchBetweenTheWells) {
    section s;
    cor_pts* moved = point_at(s.b, 3);
    moved->y = 1400;
    moved->ints[cor_device_y_slot] = y_of(1400);
    add_line(s.xs, {{1, 1120}, {1.6f, 1080}});
    add_line(s.xs, {{1, 1380}, {2, 1330}, {3, 1330}});
    ASSERT_EQ(build_bodies(&s.view), 1);
    EXPECT_EQ(s.xs->body_count, 11);
    const std::vector<lith_place> places = {
        {1.2f, 1085, 1},  // between the first line and the touching one
        {1.2f, 1150, 2},  // below the touching line
        {1.1f, 1365, 3},  // left of the crossing in the first gap
        {1.6f, 1360, 4},  // right of it
        {2.98f, 1390, 6}, // right of where the second line crosses the third
        {2.5f, 1420, 5},  // the deepest body
        {1.5f, 1300, -2}, // the lens stays white
    };
    picture(s, places, "crossing");
}

} // namespace

// The fills of a whole log display: which entries are drawn in which order,
// where the second curve is found, and a display as a person would look at
// it. The picture (gamma ray shaded to a base line, the overflow wrapped,
// two resistivity curves filled between with their crossings) is drawn on a
// screen canvas, on a printer's page (PDF) and into a metafile that
// LibreOffice turns into a PNG, all kept under build/plots/curvefills.
#include "display/curvefills/curve_draw_fills.h"

#include "display/curvefills/crvfill_draw.h"

#include "display/curves/curve_line.h"
#include "display/curves/curve_pass.h"
#include "display/fills/default_patterns.h"
#include "display/lists/curve_list.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_grid.h"
#include "display/tracks/track_pens.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "platform/sys/process.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "store/base/plist.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_wells.h"
#include "tests/display/support/plot_recorder.h"
#include "tests/display/timedepth/td_test_support.h"
#include "tests/store/xsection/xsec_test_support.h"
#include "tests/support/real_readers.h"
#include "tests/support/scratch.h"
#include "tests/graphics/support/seeded_fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace {
namespace fs = std::filesystem;

constexpr plat::colorref white = plat::rgb(255, 255, 255), red = plat::rgb(220, 0, 0),
                         blue = plat::rgb(0, 0, 220);

crv_fill fill_entry(int kind, int32_t pattern, const char* curve_name = "", int second_type = 0) {
    crv_fill f{};
    f.ints3_4[0] = kind;
    std::snprintf(f.unstored_a, sizeof f.unstored_a, "%s", curve_name);
    f.ints5_6[0] = second_type;
    f.ints5_6[1] = 1;
    f.int8 = pattern;
    f.int9 = 1; // the whole curve
    return f;
}

// Curve lists of tracks made in the test: one metre two device units,
// depth 1000 at the top of the area.
class DisplayFills : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_clear();
        ASSERT_EQ(curve_init_cntl(), 0);
        curve_new_list(&list);
        view.vscale[1] = 2.0f;
        for (int i = 0; i < 2; ++i) {
            tracks[i].left = 10 + 100 * i;
            tracks[i].right = 90 + 100 * i;
            tracks[i].top = 0;
            tracks[i].bottom = 200;
        }
        for (auto [id, r, g, b] : {std::array{1, 220, 0, 0}, std::array{2, 0, 0, 220}}) {
            fill_pattern p;
            p.id = id;
            p.type = fill_solid;
            p.red = r, p.green = g, p.blue = b;
            set.patterns.push_back(p);
            set.list_order.push_back(id);
        }
    }
    void TearDown() override {
        curve_free_list(&list);
        curve_free_cntl();
        err_clear();
    }

    // A linear curve of constant value shown in one track, 0 to 80 across.
    curve_node* add(int type, const char* name, float value, track_node* track, std::vector<crv_fill> fills = {}) {
        curve_node image{};
        image.curve = new well_log(tdtest::depth_log(type, 1000.0f, 1.0f, std::vector<float>(101, value), 1));
        std::snprintf(image.curve->desc.name, sizeof image.curve->desc.name, "%s", name);
        image.curve->desc.flags2 = td::flag2_linear;
        image.left_value = 0;
        image.right_value = 80;
        image.track_count = 1;
        image.tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
        image.tracks[0] = track;
        image.x_scales = static_cast<float*>(std::calloc(1, sizeof(float)));
        if (!fills.empty()) {
            image.fill_count = static_cast<int32_t>(fills.size());
            image.fills = static_cast<crv_fill*>(std::calloc(fills.size(), sizeof(crv_fill)));
            std::memcpy(image.fills, fills.data(), fills.size() * sizeof(crv_fill));
        }
        return curve_append(&list, &image);
    }

    void draw(plat::hdc dc, int enabled = 1) {
        curve_draw_fills(dc, &view, area, 1, 1000.0f, 1, &list, nullptr, CURVE_MODE_DEPTH, 0, 0, 0, &set, 1.0f,
                         enabled);
    }

    plist list;
    coord_vw view;
    track_node tracks[2]{};
    fill_set set;
    const plat::rect area{0, 0, 220, 220};
};

TEST_F(DisplayFills, NamedEntriesFirstAndTheSecondCurveFoundByTypeInTheFillsOwnTrack) {
    // Both fills shade from 20 to 60 in the first track; the one without a
    // name is drawn last and shows. A curve of the same type in the other
    // track comes first in the list and must not be taken: it would carry
    // the shading on to x 85.
    add(5500, "A", 20, &tracks[0], {fill_entry(2, 2, "", 5501), fill_entry(2, 1, "A", 5501)});
    add(5501, "B", 75, &tracks[1]);
    add(5501, "B", 60, &tracks[0]);
    fwtest::canvas page(220, 220);
    draw(page.dc);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(page.at(40, 100), blue) << "drawn last: the entry without a name";
    EXPECT_EQ(page.at(20, 100), white) << "left of the first curve";
    EXPECT_EQ(page.at(80, 100), white) << "right of the second curve of the same track";
    EXPECT_EQ(page.row(100, red, 100, 219).size() + page.row(100, blue, 100, 219).size(), 0u)
        << "the other track has no fills of its own";
}

// A well with two curves and a fill between them, written to a cross-section
// file and read back the way a cross section is opened: the reader names
// the fill's first curve, and the fill shades between the two curves.
TEST_F(DisplayFills, AFillReadFromACrossSectionFileShadesBetweenItsCurves) {
    fwtest::scratch_dir dir;
    const std::string path = dir.file("section.xsc");
    xsec_info info = xsectest::sample_xsec_info(1);
    r3_handle h = xsec_create(path.c_str(), &info);
    ASSERT_GT(h, 0);
    {
        xs_well w;
        w.info = welltest::sample_info();
        for (auto [type, name, value] : {std::tuple{5500, "GR", 20.0f}, std::tuple{5501, "RES", 60.0f}}) {
            xs_curve c;
            c.log = tdtest::depth_log(type, 1000.0f, 1.0f, std::vector<float>(101, value), 1);
            std::snprintf(c.log.desc.name, sizeof c.log.desc.name, "%s", name);
            c.log.desc.flags2 = td::flag2_linear;
            w.curves.push_back(std::move(c));
        }
        crv_fill f = fill_entry(CRVFILL_SECOND_RIGHT, 2, "", 5501);
        f.ints1_2[0] = 5500;
        f.ints1_2[1] = 1;
        w.fills = {f};
        save_well_data(h, &w, 0);
        ASSERT_EQ(err_code(), 0);
    }
    xs_well read;
    read_well_data(h, &read, 0);
    xsec_close(h);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(read.fills.size(), 1u);
    ASSERT_EQ(read.curves.size(), 2u);
    EXPECT_STREQ(read.fills[0].unstored_a, "GR") << "the reader names the first curve";

    // The curves shown in the first track, the fill with the curve it
    // belongs to.
    for (const xs_curve& c : read.curves) {
        std::vector<crv_fill> own;
        for (const crv_fill& f : read.fills)
            if (f.ints1_2[0] == c.log.type && f.ints1_2[1] == c.log.instance) own.push_back(f);
        curve_node* n = add(c.log.type, c.log.desc.name, 0, &tracks[0], own);
        *n->curve = c.log;
    }
    fwtest::canvas page(220, 220);
    draw(page.dc);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(page.at(40, 100), blue) << "between GR at 20 and RES at 60";
    EXPECT_EQ(page.at(20, 100), white);
    EXPECT_EQ(page.at(80, 100), white);
}

TEST_F(DisplayFills, OffAndDeletedFillsDrawNothingHiddenCurvesKeepTheirsAndAMissingFunctionIsReported) {
    // Values of 20 shaded up to a base line at 60.
    curve_node* a = add(5500, "A", 20, &tracks[0], {fill_entry(CRVFILL_BELOW_BASE, 1)});
    a->fills[0].float1 = 60;
    {
        fwtest::canvas page(220, 220);
        draw(page.dc, 0);
        EXPECT_EQ(page.at(40, 100), white) << "the display's fills switched off";
        draw(page.dc);
        EXPECT_EQ(page.at(40, 100), red) << "switched on";
    }
    {
        a->fills[0].deleted = 1;
        fwtest::canvas page(220, 220);
        draw(page.dc);
        EXPECT_EQ(page.at(40, 100), white) << "a deleted entry";
        a->fills[0].deleted = 0;
    }
    {
        a->curve->desc.flags2 |= td::flag2_hidden;
        fwtest::canvas page(220, 220);
        draw(page.dc);
        EXPECT_EQ(page.at(40, 100), red) << "a hidden curve keeps its shading";
        a->curve->desc.flags2 &= ~td::flag2_hidden;
    }
    fwtest::canvas page(220, 220);
    curve_draw_fills(page.dc, &view, area, 1, 1000.0f, 1, &list, nullptr, CURVE_MODE_TIME, 0, 0, 0, &set, 1.0f, 1);
    EXPECT_EQ(err_code(), ERR_INTERNAL) << "a time display needs the well's time-depth function";
}

// ---- the picture ------------------------------------------------------------------------

// The sample export's gamma ray, and two resistivities made from it that
// cross where the gamma ray passes 40 API.
struct sample_logs {
    std::vector<float> gr, deep, shallow;
};

sample_logs read_sample() {
    std::ifstream in(std::string(FENWOLD_EXAMPLES) + "/workarea/fenwold_demo_1.txt");
    std::string line;
    sample_logs s;
    bool logs = false;
    while (std::getline(in, line)) {
        if (line.rfind("~", 0) == 0) logs = line.rfind("~LOGS", 0) == 0;
        else if (logs) {
            std::istringstream row(line);
            float d, g;
            if (row >> d >> g) s.gr.push_back(g);
        }
    }
    for (float g : s.gr) {
        s.deep.push_back(2.0f * std::pow(10.0f, (100.0f - g) / 50.0f));
        s.shallow.push_back(8.0f * std::pow(10.0f, (100.0f - g) / 100.0f));
    }
    return s;
}

constexpr int page_w = 480, page_h = 980, top_y = 60, bottom_y = 960;
constexpr float top_m = 1498, bottom_m = 1562;
constexpr double vscale = (bottom_y - top_y) / double(bottom_m - top_m);
constexpr int gr_l = 30, gr_r = 230, res_l = 250, res_r = 450;
enum : int32_t { sand = 1, shale = 2, salt = 7, water = 12 };

struct picture {
    plist list;
    track_node gr_track{}, res_track{};
    coord_vw view;
    fill_set* patterns = default_fill_set();
    curve_node *gr = nullptr, *deep = nullptr, *shallow = nullptr;

    explicit picture(const sample_logs& s) {
        curve_new_list(&list);
        view.vscale[1] = float(vscale);
        gr_track = track_at(gr_l, gr_r);
        res_track = track_at(res_l, res_r);
        // The gamma ray on 0 to 60 API, sand below 45 and shale above it;
        // the shale runs past the right edge and comes back wrapped.
        gr = add(5500, "GR", s.gr, true, 0, 60, &gr_track,
                 {base_fill(CRVFILL_BELOW_BASE, 45, sand), base_fill(CRVFILL_ABOVE_BASE, 45, shale)});
        // Deep and shallow resistivity on 0.2 to 200 ohm.m: salt where the
        // shallow reads higher, water where the deep does.
        deep = add(5501, "RD", s.deep, false, 0.2, 200, &res_track,
                   {fill_entry(CRVFILL_SECOND_RIGHT, salt, "RD", 5502), fill_entry(CRVFILL_FIRST_RIGHT, water, "RD", 5502)});
        shallow = add(5502, "RS", s.shallow, false, 0.2, 200, &res_track);
    }
    ~picture() {
        curve_free_list(&list);
        fill_free(patterns);
    }
    static track_node track_at(int l, int r) {
        track_node t{};
        t.left = l;
        t.right = r;
        t.top = top_y;
        t.bottom = bottom_y;
        return t;
    }
    static crv_fill base_fill(int kind, float base, int32_t pattern) {
        crv_fill f = fill_entry(kind, pattern);
        f.float1 = base;
        return f;
    }
    curve_node* add(int type, const char* name, const std::vector<float>& v, bool linear, double left, double right,
                    track_node* track, std::vector<crv_fill> fills = {}) {
        curve_node image{};
        image.curve = new well_log(tdtest::depth_log(type, 1500.0f, 0.5f, v, 1));
        std::snprintf(image.curve->desc.name, sizeof image.curve->desc.name, "%s", name);
        image.curve->desc.flags2 = linear ? td::flag2_linear : 0;
        image.left_value = left;
        image.right_value = right;
        image.track_count = 1;
        image.tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
        image.tracks[0] = track;
        image.x_scales = static_cast<float*>(std::calloc(1, sizeof(float)));
        image.fill_count = static_cast<int32_t>(fills.size());
        if (!fills.empty()) {
            image.fills = static_cast<crv_fill*>(std::calloc(fills.size(), sizeof(crv_fill)));
            std::memcpy(image.fills, fills.data(), fills.size() * sizeof(crv_fill));
        }
        return curve_append(&list, &image);
    }
};

// A metafile's background is black until something is drawn over it: the
// page is painted white as wide as the metafile's page.
void white_page(plat::hdc dc, int width) {
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, white);
    plat::hbrush brush = plat::create_solid_brush(white);
    plat::hgdiobj pen_before = plot_use_pen(dc, pen), brush_before = plat::select_object(dc, brush);
    const plat::point outline[4] = {{0, 0}, {width, 0}, {width, page_h}, {0, page_h}};
    const clip_box box{0, width, 0, page_h};
    plot_polygon(dc, outline, 4, &box);
    plat::select_object(dc, brush_before);
    plot_use_pen(dc, pen_before);
    plat::delete_object(brush);
    plat::delete_object(pen);
}

void title(plat::hdc dc, int x, const char* text) {
    plat::hgdiobj before = plot_use_font(dc, display_font(-13, 700), plat::rgb(0, 0, 0));
    plot_text_out(dc, x, 30, text, -1);
    plot_end_font(dc, before);
}

void draw_picture(plat::hdc dc, picture& p, bool raster, int width = page_w) {
    const plat::rect page{0, 0, page_w, page_h};
    white_page(dc, width);
    // The fills first, the grids and curves over them.
    const plat::rect area{0, 0, page_w, page_h};
    curve_draw_fills(dc, &p.view, area, 1, top_m, 1, &p.list, nullptr, CURVE_MODE_DEPTH, 0, 0, top_y, p.patterns,
                     1.0f, 1);
    const pen_words grid[5] = {{plat::ps_solid, plat::rgb(0, 0, 0), 6},     {plat::ps_solid, plat::rgb(120, 120, 120), 3},
                               {plat::ps_dot, plat::rgb(170, 170, 170), 1}, {plat::ps_solid, plat::rgb(140, 140, 140), 2},
                               {plat::ps_dot, plat::rgb(200, 200, 200), 1}};
    grid_pens_create(dc, grid);
    const scale_style metres{5, 5, 1, 0.2f, 0.1f, 0, 0};
    track_window tw;
    tw.display_unit = tw.value_unit = 1;
    tw.origin = tw.top = top_m;
    tw.vscale = vscale;
    tw.y_offset = -top_y;
    draw_track_frame_lin(dc, page, {gr_l, 0, gr_r, bottom_y - top_y}, tw, track_grid{1, 1, 1, 4, {1, 1}, 0, 0},
                         metres);
    draw_track_frame_log(dc, page, {res_l, 0, res_r, bottom_y - top_y}, tw,
                         track_grid{1, 1, 1, 4, {1, 1}, 200, 0.2f}, metres);
    grid_pens_delete();
    title(dc, gr_l + 4, "GR  0 - 60 API");
    title(dc, res_l + 4, "RD  RS  0.2 - 200 ohm.m");

    auto line = raster ? draw_curve_line : draw_curve_line_device;
    auto window = [&](int l, int r) {
        curve_window w;
        w.clip = page;
        w.track = {l, top_y, r, bottom_y};
        w.display_unit = 1;
        w.top = top_m - top_y / vscale;
        w.bottom = bottom_m;
        w.vscale = vscale;
        return w;
    };
    const curve_pens gr_pens{{plat::ps_solid, plat::rgb(0, 120, 0), 8}, {plat::ps_solid, plat::rgb(0, 120, 0), 4}, false};
    const curve_pens deep_pens{{plat::ps_solid, plat::rgb(200, 0, 0), 8}, {plat::ps_dash, plat::rgb(200, 0, 0), 4}, false};
    const curve_pens shallow_pens{{plat::ps_solid, plat::rgb(0, 0, 200), 8}, {plat::ps_dash, plat::rgb(0, 0, 200), 4}, false};
    line(dc, window(gr_l, gr_r), p.gr->curve, curve_scale{0, 60, (gr_r - gr_l) / 60.0}, gr_pens);
    line(dc, window(res_l, res_r), p.deep->curve, curve_scale{0.2, 200, (res_r - res_l) / 3.0}, deep_pens);
    line(dc, window(res_l, res_r), p.shallow->curve, curve_scale{0.2, 200, (res_r - res_l) / 3.0}, shallow_pens);
}

TEST(CurveFillDisplay, GammaRayToABaseLineAndResistivitiesBetweenOnScreenAndMetafile) {
    plat::testing::start_ui();
    err_clear();
    ASSERT_EQ(curve_init_cntl(), 0);
    const sample_logs logs = read_sample();
    ASSERT_EQ(logs.gr.size(), 120u);
    const fs::path plots = fs::path(FENWOLD_PLOT_DIR) / "curvefills";
    fs::create_directories(plots);
    {
        picture p(logs);
        fwtest::canvas screen(page_w, page_h);
        plot_current() = plot_ctx{};
        draw_picture(screen.dc, p, true);
        EXPECT_EQ(err_code(), 0);
        EXPECT_TRUE(plat::save_dc_png(screen.dc, (plots / "curve-fills-screen.png").c_str()));

        // Sand and shale either side of the base line at 45 API (x 180),
        // shale wrapped in from the left edge where the gamma ray passes 60.
        const fill_pattern* sand_p = fill_find(p.patterns, sand);
        const fill_pattern* shale_p = fill_find(p.patterns, shale);
        ASSERT_TRUE(sand_p && shale_p);
        auto count = [&](int l, int r, const fill_pattern* f) {
            const plat::colorref paper = plat::rgb(255, 230, 120), shale_paper = plat::rgb(170, 200, 160);
            const plat::colorref want = f == sand_p ? paper : shale_paper;
            int n = 0;
            for (int y = top_y; y < bottom_y; y += 2) n += static_cast<int>(screen.row(y, want, l, r).size());
            return n;
        };
        EXPECT_GT(count(gr_l + 1, 179, sand_p), 500) << "sand left of the base line";
        EXPECT_EQ(count(gr_l + 1, 179, shale_p) > 0, true) << "shale wrapped in from the left edge";
        EXPECT_GT(count(181, gr_r - 1, shale_p), 500) << "shale right of the base line";
        EXPECT_EQ(count(181, gr_r - 1, sand_p), 0) << "no sand right of the base line";
        const fill_pattern* water_p = fill_find(p.patterns, water);
        int water_px = 0;
        for (int y = top_y; y < bottom_y; y += 2)
            water_px += static_cast<int>(screen.row(y, plat::rgb(water_p->red, water_p->green, water_p->blue), res_l, res_r).size());
        EXPECT_GT(water_px, 200) << "water where the deep reads higher";
        int salt_px = 0;
        for (int y = top_y; y < bottom_y; y += 2)
            salt_px += static_cast<int>(screen.row(y, plat::rgb(255, 225, 230), res_l, res_r).size());
        EXPECT_GT(salt_px, 200) << "salt where the shallow reads higher";
    }
    {
        // A printed page: the same calls on a printer's context, whose
        // patterns are enlarged tiles; pdftotext finds the titles. The
        // screen's units make the picture a third of its size on the page.
        picture p(logs);
        const std::string pdf = (plots / "curve-fills-printer.pdf").string();
        plat::hdc printer = plat::create_printer_dc(pdf.c_str());
        plat::doc_info doc{"curve fills"};
        ASSERT_GT(plat::start_doc(printer, &doc), 0);
        ASSERT_GT(plat::start_page(printer), 0);
        plot_current() = plot_ctx{};
        draw_picture(printer, p, false);
        plat::end_page(printer);
        plat::end_doc(printer);
        plat::delete_dc(printer);
        EXPECT_EQ(err_code(), 0);
        ASSERT_TRUE(fs::exists(FENWOLD_PDFTOTEXT)) << "poppler-utils is a test dependency";
        const std::string text = (plots / "curve-fills-printer.txt").string();
        ASSERT_TRUE(fwtest::run_program(FENWOLD_PDFTOTEXT, {pdf, text}));
        EXPECT_NE(fwtest::read_bytes(text).find("0.2 - 200 ohm.m"), std::string::npos);
    }
    {
        // The same calls with metafile output on, 96 units an inch.
        picture p(logs);
        const std::string cgm = (plots / "curve-fills.cgm").string();
        cgm_page_setup(&cgm_current(), page_h / 96.0 * 16 / 9, page_h / 96.0, 1000);
        plot_current() = plot_ctx{};
        plot_current().sx = plot_current().sy = 1000.0 / 96.0;
        plot_current().ymax = cgm_current().vdc_y2;
        fwtest::scratch_dir dir;
        plat::hdc probe = plat::create_compatible_dc(nullptr);
        FILE* out = cgm_open(cgm.c_str(), 1, fwtest::seeded_font_folder(dir).c_str());
        ASSERT_NE(out, nullptr);
        draw_picture(probe, p, false, page_h * 16 / 9);
        ASSERT_EQ(cgm_close(out), 0);
        EXPECT_TRUE(fwtest::has_seeded_font_list(cgm)) << "the font list a settings root is seeded with";
        plat::delete_dc(probe);
        plot_current() = plot_ctx{};
        EXPECT_EQ(err_code(), 0);
        // The bitmap patterns travel as pattern tables, the water as a
        // solid fill colour, each body as a polygon.
        int tables = 0, polygons = 0;
        for (const auto& e : fwtest::cgm_split(fwtest::read_bytes(cgm))) {
            tables += e.cls == 5 && e.id == 32;
            polygons += e.cls == 4 && e.id == 7;
        }
        EXPECT_GE(tables, 3) << "sand, shale and salt";
        EXPECT_GE(polygons, 12);

        ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE)) << "LibreOffice is a test dependency: ./setup --tests";
        fs::remove(plots / "curve-fills.png");
        ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "png", plots, dir.path() / "office-profile"));
        EXPECT_TRUE(fs::exists(plots / "curve-fills.png"));
    }
    curve_free_cntl();
}

} // namespace

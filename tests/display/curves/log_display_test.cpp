// A log display as a person would look at it, drawn by the same calls on a
// screen (PNG), a printer (PDF) and into a metafile that LibreOffice turns
// into a PNG: a depth ruler, a gamma-ray track, a resistivity track on a
// logarithmic scale with wrap, a lithology column, reflection spikes, tops
// with names and an annotation. The curves come from the sample well export
// of examples/workarea. The pictures are kept side by side under
// build/plots/display for a person to compare.
#include "display/curves/annotations.h"
#include "display/curves/curve_line.h"
#include "display/curves/lithology.h"
#include "display/curves/spikes.h"
#include "display/curves/tops.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/ruler.h"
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
#include "tests/display/timedepth/td_test_support.h"
#include "tests/support/scratch.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
namespace fs = std::filesystem;

// The sample export's log rows and tops.
struct sample_well {
    well_log gr, res, lith, rc;
    tops_set tops;
    well_log notes;
};

well_log metric_curve(std::vector<float> v, bool linear) {
    well_log c = tdtest::depth_log(5500, 1500.0f, 0.5f, std::move(v), 1);
    c.desc.flags2 = linear ? td::flag2_linear : 0;
    return c;
}

sample_well read_sample() {
    std::ifstream in(std::string(FENWOLD_EXAMPLES) + "/workarea/fenwold_demo_1.txt");
    std::string line;
    std::vector<float> gr, rhob, nphi, dt;
    sample_well w;
    w.tops.units = 1;
    enum { none, logs, tops } section = none;
    while (std::getline(in, line)) {
        if (line.rfind("~END", 0) == 0) section = none;
        else if (line.rfind("~LOGS", 0) == 0) section = logs;
        else if (line.rfind("~TOPS", 0) == 0) section = tops;
        else if (section == logs) {
            std::istringstream row(line);
            float d, g, r, n, s;
            if (row >> d >> g >> r >> n >> s) {
                gr.push_back(g);
                rhob.push_back(r);
                nphi.push_back(n);
                dt.push_back(s);
            }
        } else if (section == tops && line.find(',') != std::string::npos) {
            top_entry t{};
            t.depth = std::stof(line.substr(0, line.find(',')));
            std::string name = line.substr(line.find(',') + 1);
            name.erase(0, name.find_first_not_of(' '));
            std::snprintf(t.name, sizeof t.name, "%s", name.c_str());
            t.state = 1;
            t.line_style = w.tops.tops.size() == 2 ? 1006 : plat::ps_solid; // one wavy top
            t.line_width = 6;
            t.colour = int32_t(plat::rgb(0, 120, 0));
            w.tops.tops.push_back(t);
        }
    }
    std::vector<float> res, lith, rc(gr.size(), 0.0f);
    for (size_t i = 0; i < gr.size(); ++i) {
        // A made-up resistivity that reads high in the clean sands.
        res.push_back(2.0f * std::pow(10.0f, (100.0f - gr[i]) / 50.0f));
        const float code = gr[i] < 30 ? 1 : gr[i] < 60 ? 2 : 3;
        lith.push_back(nphi[i] < -999 ? null_sample : code);
        if (i + 1 < gr.size()) {
            const float z0 = rhob[i] / dt[i], z1 = rhob[i + 1] / dt[i + 1];
            rc[i] = (z1 - z0) / (z1 + z0);
        }
    }
    w.gr = metric_curve(gr, true);
    w.res = metric_curve(res, false);
    w.lith = metric_curve(lith, true);
    w.lith.desc.flags1 = td::flag_lithology;
    w.rc = metric_curve(rc, true);
    w.notes.type = CRV_TEXT;
    crv_text_item core;
    core.depth = 1518.0f;
    core.text = "Core 1\ncut 3 m";
    w.notes.text_items.push_back(core);
    w.notes.desc.step = 1;
    return w;
}

// Positions at 96 units an inch, scaled by k for the device.
struct layout {
    int k = 1;
    int v(int units) const { return units * k; }
    plat::rect r(int l, int t, int rr, int b) const { return {v(l), v(t), v(rr), v(b)}; }
};

constexpr int page_w = 760, page_h = 980;
constexpr int top_y = 60, bottom_y = 960;
constexpr double top_m = 1498, bottom_m = 1562;

void title(plat::hdc dc, const layout& L, int x, const char* text) {
    plat::logfont lf = display_font(-13 * L.k, 700);
    plat::hgdiobj before = plot_use_font(dc, lf, plat::rgb(0, 0, 0));
    plot_text_out(dc, L.v(x), L.v(30), text, -1);
    plot_end_font(dc, before);
}

curve_window window_for(const layout& L, const plat::rect& page, int left, int right) {
    curve_window w;
    w.clip = page;
    // The view's y 0 is the window top; the offset moves it down the page.
    w.track = L.r(left, 0, right, bottom_y - top_y);
    w.display_unit = 1;
    w.top = top_m;
    w.bottom = bottom_m;
    w.vscale = L.v(bottom_y - top_y) / (bottom_m - top_m);
    w.y_offset = -L.v(top_y);
    return w;
}

// A metafile's background is black until something is drawn over it.
void white_page(plat::hdc dc, const plat::rect& page) {
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, plat::rgb(255, 255, 255));
    plat::hbrush brush = plat::create_solid_brush(plat::rgb(255, 255, 255));
    plat::hgdiobj pen_before = plot_use_pen(dc, pen), brush_before = plat::select_object(dc, brush);
    const plat::point outline[4] = {{page.left, page.top}, {page.right, page.top}, {page.right, page.bottom},
                                    {page.left, page.bottom}};
    const clip_box box = rect_swap_mid(page);
    plot_polygon(dc, outline, 4, &box);
    plat::select_object(dc, brush_before);
    plot_use_pen(dc, pen_before);
    plat::delete_object(brush);
    plat::delete_object(pen);
}

void draw_display(plat::hdc dc, const layout& L, const sample_well& s, bool raster) {
    const plat::rect page = L.r(0, 0, page_w, page_h);
    white_page(dc, page);
    const pen_words grid[5] = {{plat::ps_solid, plat::rgb(0, 0, 0), 6},       {plat::ps_solid, plat::rgb(120, 120, 120), 3},
                               {plat::ps_dot, plat::rgb(170, 170, 170), 1},   {plat::ps_solid, plat::rgb(140, 140, 140), 2},
                               {plat::ps_dot, plat::rgb(200, 200, 200), 1}};
    grid_pens_create(dc, grid);
    const double vscale = L.v(bottom_y - top_y) / (bottom_m - top_m);

    // Ruler.
    dt_display d;
    d.display_unit = 1;
    d.top = top_m;
    d.vscale = vscale;
    d.y_offset = -L.v(top_y);
    ruler_args ra;
    ra.area = L.r(10, top_y, 80, bottom_y);
    ra.area.top = 0;   // the ruler's window starts at its top value
    ra.area.bottom = L.v(bottom_y - top_y);
    ra.style = {5, 5, 1, 0.5f, 0.25f, 0, 0};
    dt_display rd = d;
    rd.y_offset = 0;
    {
        // The ruler walks from its own top; move the origin down to the tracks.
        plat::rect clip = page;
        ruler_args moved = ra;
        moved.area = {ra.area.left, L.v(top_y), ra.area.right, L.v(bottom_y)};
        dt_display md = rd;
        md.y_offset = -L.v(top_y);
        draw_ruler(dc, clip, md, moved);
    }

    const scale_style metres{5, 5, 1, 0.2f, 0.1f, 0, 0};
    track_window tw;
    tw.display_unit = 1;
    tw.value_unit = 1;
    tw.origin = top_m;
    tw.top = top_m;
    tw.vscale = vscale;
    tw.y_offset = -L.v(top_y);
    auto frame = [&](int l, int r, bool linear, float log_left, float log_right) {
        const track_grid g{1, 1, 1, 4, {1, 1}, log_right, log_left};
        plat::rect t = L.r(l, 0, r, bottom_y - top_y);
        if (linear)
            draw_track_frame_lin(dc, page, t, tw, g, metres);
        else
            draw_track_frame_log(dc, page, t, tw, g, metres);
    };
    frame(90, 290, true, 0, 0);
    frame(300, 500, false, 0.2f, 20);
    frame(510, 570, true, 0, 0);
    frame(580, 740, true, 0, 0);

    title(dc, L, 12, "DEPTH");
    title(dc, L, 95, "GR  0 - 150 API");
    title(dc, L, 305, "RES  0.2 - 20 ohm.m");
    title(dc, L, 512, "LITH");
    title(dc, L, 585, "RC  -0.01 - 0.01");

    const curve_pens gr_pens{{plat::ps_solid, plat::rgb(0, 140, 0), 8}, {plat::ps_solid, plat::rgb(0, 140, 0), 4}, false};
    const curve_pens res_pens{{plat::ps_solid, plat::rgb(200, 0, 0), 8}, {plat::ps_dash, plat::rgb(230, 120, 0), 6}, false};
    auto line = raster ? draw_curve_line : draw_curve_line_device;
    const curve_window gw = window_for(L, page, 90, 290), rw = window_for(L, page, 300, 500);
    line(dc, gw, &s.gr, curve_scale{0, 150, L.v(200) / 150.0}, gr_pens);
    line(dc, rw, &s.res, curve_scale{0.2, 20, L.v(200) / 2.0}, res_pens);
    draw_lithology(dc, window_for(L, page, 510, 570), &s.lith, curve_scale{0, 10, 1}, nullptr, 1.0);
    draw_spikes(dc, window_for(L, page, 580, 740), &s.rc, curve_scale{-0.01, 0.01, L.v(160) / 0.02},
                pen_words{plat::ps_solid, plat::rgb(0, 0, 160), 6});
    curve_window aw = gw;
    aw.track = L.r(90, top_y, 290, bottom_y);
    aw.vscale = vscale;
    aw.top = top_m - (top_y * L.k) / vscale;  // the annotations place from the view's own top
    aw.bottom = bottom_m;
    draw_annotations(dc, aw, &s.notes, L.v(96), L.v(96));

    tops_window tops;
    tops.clip = page;
    tops.x_start = L.v(90);
    tops.x_end = L.v(740);
    tops.display_unit = 1;
    tops.top = top_m;
    tops.bottom = bottom_m;
    tops.vscale = vscale;
    tops.y_offset = -L.v(top_y);
    draw_tops(dc, tops, s.tops, 24);
    grid_pens_delete();
}

bool run(const std::string& program, const std::vector<std::string>& args, int timeout_ms) {
    long pid = plat::start_program(program, args);
    return pid > 0 && plat::wait_program(pid, timeout_ms) == 0;
}

TEST(LogDisplay, TheSampleWellOnScreenPrinterAndMetafile) {
    plat::testing::start_ui();
    err_clear();
    const sample_well well = read_sample();
    ASSERT_EQ(well.gr.sample_count, 120);
    ASSERT_EQ(well.tops.tops.size(), 4u);
    const fs::path plots = fs::path(FENWOLD_PLOT_DIR) / "display";
    fs::create_directories(plots);

    // Screen: a memory canvas at 96 dots per inch, the raster drawers.
    plat::hdc screen = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(screen, page_w, page_h);
    plat::select_object(screen, bitmap);
    plot_current() = plot_ctx{};
    draw_display(screen, layout{1}, well, true);
    EXPECT_TRUE(plat::save_dc_png(screen, (plots / "log-display-screen.png").c_str()));
    // The gamma ray is drawn in its track, the resistivity past 20 wraps.
    int green = 0, orange = 0;
    for (int y = top_y; y < bottom_y; ++y) {
        for (int x = 91; x < 290; ++x) green += plat::get_pixel(screen, x, y) == plat::rgb(0, 140, 0);
        for (int x = 301; x < 500; ++x) orange += plat::get_pixel(screen, x, y) == plat::rgb(230, 120, 0);
    }
    EXPECT_GT(green, 500);
    EXPECT_GT(orange, 20) << "the wrap pen shows the values past the right edge";
    plat::delete_dc(screen);
    plat::delete_object(bitmap);

    // Printer: a PDF page at 300 dots per inch, the device drawers.
    const std::string pdf = (plots / "log-display-printer.pdf").string();
    plat::hdc printer = plat::create_printer_dc(pdf.c_str());
    plat::doc_info doc{"log display"};
    ASSERT_GT(plat::start_doc(printer, &doc), 0);
    ASSERT_GT(plat::start_page(printer), 0);
    plot_current() = plot_ctx{};
    draw_display(printer, layout{3}, well, false);
    plat::end_page(printer);
    plat::end_doc(printer);
    plat::delete_dc(printer);

    // Metafile: the same calls with CGM output on, 96 units an inch mapped
    // onto the page's VDC.
    const std::string cgm = (plots / "log-display.cgm").string();
    // A landscape page of a slide's shape, as the office suite shows one.
    cgm_page_setup(&cgm_current(), page_h / 96.0 * 16 / 9, page_h / 96.0, 1000);
    plot_current() = plot_ctx{};
    plot_current().sx = plot_current().sy = 1000.0 / 96.0;
    plot_current().ymax = cgm_current().vdc_y2;
    fwtest::scratch_dir dir;
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    FILE* out = cgm_open(cgm.c_str(), 1, dir.path().c_str());
    ASSERT_NE(out, nullptr);
    draw_display(probe, layout{1}, well, false);
    ASSERT_EQ(cgm_close(out), 0);
    plat::delete_dc(probe);
    plot_current() = plot_ctx{};
    EXPECT_EQ(err_code(), 0);

    // Readers we did not write: pdftotext finds the printed names and
    // LibreOffice draws the metafile.
    ASSERT_TRUE(fs::exists(FENWOLD_PDFTOTEXT)) << "poppler-utils is a test dependency";
    const std::string text = (plots / "log-display-printer.txt").string();
    ASSERT_TRUE(run(FENWOLD_PDFTOTEXT, {pdf, text}, 60000));
    const std::string printed = fwtest::read_bytes(text);
    for (const char* name : {"Colorado Shale", "Viking Sandstone", "Joli Fou", "Mannville", "Core 1"})
        EXPECT_NE(printed.find(name), std::string::npos) << name;

    ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE)) << "LibreOffice is a test dependency: ./setup --tests";
    const fs::path profile = dir.path() / "office-profile";
    ASSERT_TRUE(run(FENWOLD_SOFFICE,
                    {"--headless", "--norestore", "-env:UserInstallation=file://" + profile.string(), "--convert-to",
                     "png", "--outdir", plots.string(), cgm},
                    180000));
    EXPECT_TRUE(fs::exists(plots / "log-display.png"));
}

} // namespace

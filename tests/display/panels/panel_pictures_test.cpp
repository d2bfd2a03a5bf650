// Trace panels as a person would look at them: a section made by segyio,
// read into a well's curve by the SEG-Y well reader, drawn as wiggles, as a
// variable-area panel with horizons and a highlighted range over it, as a
// synthetic repeated across a band and as pre-stack gathers with gaps.
// The same calls draw on a screen (PNG) and into a metafile that
// LibreOffice turns into a PNG; both are kept under build/plots/panels.
#include "display/panels/trace_panels.h"
#include "display/seismic/horizon_files.h"
#include "display/seismic/segy_well_readers.h"
#include "display/tracks/plot_select.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "platform/sys/process.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/display/support/sample_well_fixture.h"
#include "tests/support/real_readers.h"
#include "tests/support/scratch.h"
#include "tests/graphics/support/seeded_fonts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;

// Page sizes are in units of 1/96 inch. The tracks run from 60 to 720, so one second of data
// covers 660 units.
constexpr int page_w = 1000, page_h = 760;
constexpr int top_y = 60, bottom_y = 720;
constexpr double seconds = 1.0;
constexpr plat::colorref black = plat::rgb(0, 0, 0), navy = plat::rgb(20, 30, 110);
constexpr plat::colorref green = plat::rgb(0, 150, 60), orange = plat::rgb(230, 120, 0);

// Positions at 96 units an inch, times k on the device: the metafile is
// drawn at ten times the screen's resolution so that its line widths, which
// it keeps in its own units, stay visible.
struct layout {
    int k = 1;
    int v(int units) const { return units * k; }
};

// Edges are in page units and must pass through layout::v before they reach a device.
struct track {
    int left, right;
    const char* title;
};
// The widths fit what is drawn: 48 traces at 5 units fill 240, 9 synthetic copies at 12 take 108
// of 120, and 48 gather traces with five gaps of 2 take 58 columns of about 4.4 units, some 253 of
// 260.
constexpr track wiggles{60, 300, "Wiggles"}, area{320, 560, "Variable area, horizons"},
    synthetic{580, 700, "Synthetic"}, gathers{720, 980, "Gathers of 8"};

// The system interpreter is preferred because a python3 found earlier on the PATH may lack the
// segyio package. The result is true when the script exits with 0.
bool make_section(const std::string& folder) {
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string script = std::string(FENWOLD_TEST_DATA) + "/../display/panels/make_section.py";
    return std::system(("'" + python + "' '" + script + "' '" + folder + "'").c_str()) == 0;
}

// What the test draws: the section's time curve, its single trace as a
// synthetic, and the same traces as pre-stack gathers.
struct panels {
    // The section points at the horizon set in this same object, so a copy of the struct would
    // still point at the original's horizons.
    well_log section, plain, synth, prestack;
    horizon_set horizons;
    // Starting from 1 keeps the divisor of the amplitude scales away from zero even for a section
    // of zeros.
    float peak = 1;
};

horizon pick(const char* name, plat::colorref colour, double (*time)(int), int missing) {
    horizon h;
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.values[3] = int(plat::get_r(colour));
    h.values[4] = int(plat::get_g(colour));
    h.values[5] = int(plat::get_b(colour));
    h.values[6] = 2;
    h.last = 1;
    for (int t = 0; t < 48; ++t) {
        h.traces.push_back(t);
        h.times.push_back(t == missing ? -9999.9f : float(time(t)));
    }
    return h;
}

curve_window window_for(const layout& L, const track& t) {
    curve_window w;
    w.clip = {0, 0, L.v(page_w), L.v(page_h)};
    w.track = {L.v(t.left), 0, L.v(t.right), L.v(bottom_y - top_y)};
    w.top = 0;
    w.bottom = seconds;
    w.vscale = L.v(bottom_y - top_y) / seconds;
    // The track rectangle starts at 0, so the negative offset moves the drawing down to the frame.
    // At k = 1, 0.5 s is 330 units down and lands at 390, level with the 0.5 label that page()
    // draws.
    w.y_offset = -L.v(top_y);
    return w;
}

// Position and height are in page units and are scaled here. The negative height asks GDI for a
// character height rather than a cell height.
void text(plat::hdc dc, const layout& L, int x, int y, const char* s, int height = -13, int weight = 700) {
    plat::hgdiobj before = plot_use_font(dc, display_font(height * L.k, weight), black);
    plot_text_out(dc, L.v(x), L.v(y), s, -1);
    plot_end_font(dc, before);
}

void page(plat::hdc dc, const layout& L) {
    // These locals hide the constants of the same names with their device sizes, so code below
    // that needs page units has to use unscaled numbers and L.v.
    const int page_w = L.v(::page_w), page_h = L.v(::page_h);
    const plat::rect r{0, 0, page_w, page_h};
    fwtest::white_page(dc, r);
    const clip_box box = rect_swap_mid(r);
    // Frames and the time scale.
    plat::hpen frame = plat::create_pen(plat::ps_solid, L.k, black);
    for (const track* t : {&wiggles, &area, &synthetic, &gathers}) {
        const plat::rect f{L.v(t->left), L.v(top_y), L.v(t->right), L.v(bottom_y)};
        draw_rect_outline_ltrb(dc, &box, &f, frame);
        text(dc, L, t->left + 2, 30, t->title);
    }
    plat::hgdiobj pen_before = plot_use_pen(dc, frame);
    for (int k = 0; k <= 10; ++k) {
        const int y = top_y + (bottom_y - top_y) * k / 10;
        const plat::point tick[2] = {{L.v(50), L.v(y)}, {L.v(60), L.v(y)}};
        plot_polyline(dc, tick, 2, &box);
        char label[16];
        std::snprintf(label, sizeof label, "%.1f", k / 10.0);
        text(dc, L, 16, y - 7, label, -11, 400);
    }
    text(dc, L, 12, 30, "s");
    // The old pen goes back before the frame pen is deleted, since a pen still in use must not be
    // deleted.
    plot_use_pen(dc, pen_before);
    plat::delete_object(frame);
}

void draw(plat::hdc dc, const layout& L, panels& p) {
    // The resolution is shared state, and the settings below are per inch, so it has to match the
    // layout before a panel is drawn. With k = 10 it is 960.
    coord_set_dpi(L.v(96), L.v(96));
    plat::set_device_caps(dc, plat::logpixelsx, L.v(96));
    plat::set_device_caps(dc, plat::logpixelsy, L.v(96));
    // The same panels are drawn at both scales, so the line width is set afresh from k on each
    // call and does not build up.
    for (horizon& h : p.horizons.horizons) h.values[6] = 2 * L.k;
    page(dc, L);
    panel_settings s;
    s.line = {plat::ps_solid, navy, 3};
    s.traces_per_inch = 96.0f / 5;  // 5 units a trace
    // The largest sample times this scale is 5 * k device units, one trace spacing, so the
    // strongest swing just reaches the neighbouring trace.
    s.amplitude_scale = 5.0f * L.k / p.peak;
    draw_trace_panel(dc, window_for(L, wiggles), &p.plain, nullptr, 48, s, nullptr, nullptr);

    // From here on the settings fill the wiggles in black, and the copies made for the synthetic
    // and the gathers inherit that.
    s.variable_area = 1;
    s.line.colour = black;
    panel_highlight hl;
    hl.on = 1;
    // The highlight refers to the section by address, so it must be the same object that is drawn.
    hl.seismic[0] = &p.section;
    hl.first[0] = 21;
    hl.last[0] = 25;
    hl.marked[0] = 23;
    draw_trace_panel(dc, window_for(L, area), &p.section, nullptr, 48, s, nullptr, &hl);

    panel_settings syn = s;
    syn.traces_per_inch = 8;  // 12 units a copy
    syn.amplitude_scale = 8.0f * L.k / p.peak;
    draw_synthetic_panel(dc, window_for(L, synthetic), &p.synth, 9, syn, nullptr);

    panel_settings g = s;
    g.traces_per_inch = 22;
    g.amplitude_scale = 4.0f * L.k / p.peak;
    draw_trace_panel(dc, window_for(L, gathers), &p.prestack, nullptr, 48, g, nullptr, nullptr);
}

TEST(PanelPictures, ASegyioSectionAsWigglesAreaSyntheticAndGathers) {
    plat::testing::start_ui();
    err_clear();
    fwtest::scratch_dir dir;
    ASSERT_TRUE(make_section(dir.path().string())) << "python3-segyio is a test dependency";

    // The section read into a well by the SEG-Y well reader.
    xs_well well = seistest::well_with_td();
    const segy_ref ref = seistest::reference(dir.file("section.sgy"), 3, 1, 48);
    ASSERT_EQ(get_segy_curve(&well, &ref), 0);
    ASSERT_EQ(err_code(), 0);
    panels p;
    p.section = well.curves.back().second;
    ASSERT_EQ(p.section.trace_count, 48);
    ASSERT_EQ(p.section.index_kind, 1);
    p.section.trace_int1 = 1;
    // The peak is taken over the whole section because the panels share it as their amplitude
    // reference.
    for (const auto& t : p.section.traces)
        for (float v : t) p.peak = std::max(p.peak, std::fabs(v));

    p.horizons.owner = 1;
    p.horizons.horizons.push_back(pick("Flat", green, [](int) { return 0.30; }, 10));
    p.horizons.horizons.push_back(pick("Dipping", orange, [](int t) { return 0.50 + 0.12 * t / 47.0; }, -1));
    // The plain copy is taken before the horizons are attached, so the wiggle panel shows none.
    p.plain = p.section;
    p.section.horizons = &p.horizons;

    p.synth.type = 5002;
    p.synth.index_kind = 1;
    // The synthetic is a single trace out of the section, so it needs the section's time step to
    // run over the same second.
    td::time_step(&p.synth) = td::time_step(&p.section);
    p.synth.samples.assign(p.section.traces[24].begin(), p.section.traces[24].end());
    p.synth.sample_count = int(p.synth.samples.size());
    p.synth.trace_int1 = 1;

    p.prestack = p.section;
    p.prestack.type = 5035;
    // This copy was made after the horizons were attached, so they have to be taken off again.
    p.prestack.horizons = nullptr;
    p.prestack.extra_list.emplace();
    p.prestack.extra_list->words[0] = 2;  // gap
    p.prestack.extra_list->words[5] = 6;  // gathers
    // Six gathers of 8 traces account for the 48 traces of the section.
    p.prestack.extra_list->values.assign(6, 8);

    const fs::path plots = fs::path(FENWOLD_PLOT_DIR) / "panels";
    fs::create_directories(plots);

    // Screen.
    plat::hdc screen = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(screen, page_w, page_h);
    plat::select_object(screen, bitmap);
    // The plot state is global, so each of the two drawings starts from a fresh one.
    plot_current() = plot_ctx{};
    draw(screen, layout{1}, p);
    EXPECT_TRUE(plat::save_dc_png(screen, (plots / "trace-panels-screen.png").c_str()));
    EXPECT_NE(p.section.trace_ints[3], 0) << "the drawn flag";
    auto count = [&](int l, int r, plat::colorref c) {
        int n = 0;
        for (int y = top_y; y < bottom_y; ++y)
            for (int x = l; x < r; ++x) n += plat::get_pixel(screen, x, y) == c;
        return n;
    };
    EXPECT_GT(count(wiggles.left, wiggles.right, navy), 2000) << "the wiggles";
    // A colorref keeps red in its low byte, so 0x0000FF is pure red.
    EXPECT_GT(count(area.left, area.right, 0x0000FF), 200) << "the highlighted traces";
    EXPECT_GT(count(area.left, area.right, green), 100) << "the flat horizon";
    EXPECT_GT(count(area.left, area.right, orange), 100) << "the dipping horizon";
    // The gap after the first gather of 8: columns 8 and 9 stay empty.
    const double spacing = 96.0 / 22;
    // With a spacing of 4.36 the first trace is at 722, and 8.5 spacings on is x 759, midway
    // between the empty columns 8 and 9. Swings of at most 4 units from the traces on either side
    // don't reach it.
    const int gap_x = int(std::floor(gathers.left + spacing / 2) + 8.5 * spacing);
    int dark = 0;
    for (int y = top_y; y < bottom_y; ++y) dark += plat::get_pixel(screen, gap_x, y) == black;
    EXPECT_LT(dark, 40) << "gathers are separated by their gap";
    // The bitmap is still selected into the context, so the context is deleted first.
    plat::delete_dc(screen);
    plat::delete_object(bitmap);

    // Metafile: 960 units an inch on a landscape page.
    const std::string cgm = (plots / "trace-panels.cgm").string();
    cgm_page_setup(&cgm_current(), page_h / 96.0 * 16 / 9, page_h / 96.0, 1000);
    plot_current() = plot_ctx{};
    // The layout at ten times scale has 960 units an inch, and this factor turns them into the
    // 1000 given to the page setup. The upper limit below comes from that setup, which therefore
    // has to run first.
    plot_current().sx = plot_current().sy = 1000.0 / 960.0;
    plot_current().ymax = cgm_current().vdc_y2;
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    FILE* out = cgm_open(cgm.c_str(), 1, fwtest::seeded_font_folder(dir).c_str());
    ASSERT_NE(out, nullptr);
    // The drawing has to fall between cgm_open and cgm_close, and the file must be closed before
    // it is read or converted.
    draw(probe, layout{10}, p);
    ASSERT_EQ(cgm_close(out), 0);
    EXPECT_TRUE(fwtest::has_seeded_font_list(cgm)) << "the font list a settings root is seeded with";
    plat::delete_dc(probe);
    plot_current() = plot_ctx{};
    EXPECT_EQ(err_code(), 0);

    ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE)) << "LibreOffice is a test dependency: ./setup --tests";
    // A profile folder of its own keeps the conversion apart from a LibreOffice already running
    // for the same user.
    ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "png", plots, dir.path() / "office-profile"));
    EXPECT_TRUE(fs::exists(plots / "trace-panels.png"));
}

} // namespace

// A log display as a person would look at it. The sample export of
// examples/workarea is imported through the import dialog into a new well of
// a scratch work area, the well is read back, and its display is drawn in
// one pass by the track and curve drivers on a screen (PNG), a printer (PDF)
// and into a metafile that LibreOffice turns into a PNG: a depth ruler, a
// gamma-ray track with the neutron porosity, a resistivity track on a
// logarithmic scale with wrap, a lithology column, reflection spikes, the
// well's tops with their names and an annotation, under a header band. The
// pictures are kept side by side under build/plots/display for a person to
// compare.
#include "tests/display/support/one_pass_page.h"
#include "tests/display/support/sample_well_fixture.h"
#include "tests/graphics/support/seeded_fonts.h"

#include "display/curves/curve_draw.h"
#include "display/curves/curve_headers.h"
#include "display/curves/tops.h"
#include "display/fills/default_patterns.h"
#include "display/lists/curve_list.h"
#include "display/lists/track_list.h"
#include "display/lists/track_ruler.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_draw.h"
#include "display/tracks/track_pens.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "import/pages/dt_logs.h"
#include "platform/sys/process.h"
#include "store/well/curve_records.h"
#include "store/well/well_file.h"
#include "store/well/well_records.h"
#include "import/reformat/log_building.h"
#include "workarea/list/workarea_list.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {
namespace fs = std::filesystem;
using namespace fwtest;
using fwtest::sample_well::examples;

class LogDisplay : public SampleWellImport {};

// ---------------------------------------------------------------------------
// The display: what its owner sets up before the drivers run.

using namespace fwtest::one_pass;
constexpr plat::colorref gr_colour = plat::rgb(0, 140, 0), nphi_colour = plat::rgb(0, 90, 200),
                         res_colour = plat::rgb(200, 0, 0), wrap_colour = plat::rgb(230, 120, 0),
                         rc_colour = plat::rgb(0, 0, 160);

// Curves the sample does not carry, made from the ones it does so that each
// drawer has something to show: a resistivity that reads high in the clean
// sands, lithology codes by gamma ray, reflection coefficients from the
// density and sonic, and a core annotation.
struct derived_curves {
    well_log res, lith, rc, notes;
};

derived_curves derive(const well_log& gr, const well_log& rhob, const well_log& dt) {
    derived_curves d;
    d.res = d.lith = d.rc = gr;
    const size_t n = gr.samples.size();
    for (size_t i = 0; i < n; ++i) {
        const float g = gr.samples[i];
        const bool null = g == null_sample;
        d.res.samples[i] = null ? null_sample : 2.0f * std::pow(10.0f, (100.0f - g) / 50.0f);
        d.lith.samples[i] = null ? null_sample : g < 45 ? 1 : g < 75 ? 5 : 2; // sand, silt, shale
        float rc = 0;
        if (i + 1 < n && rhob.samples[i] != null_sample && rhob.samples[i + 1] != null_sample &&
            dt.samples[i] != null_sample && dt.samples[i + 1] != null_sample) {
            const float z0 = rhob.samples[i] / dt.samples[i], z1 = rhob.samples[i + 1] / dt.samples[i + 1];
            rc = (z1 - z0) / (z1 + z0);
        }
        d.rc.samples[i] = rc;
    }
    auto name = [](well_log& c, int type, const char* mnemonic) {
        c.type = type;
        std::snprintf(c.desc.name, sizeof c.desc.name, "%s", mnemonic);
    };
    name(d.res, 5510, "RES (made up)");
    std::snprintf(d.res.desc.second_units, sizeof d.res.desc.second_units, "%s", "ohm.m");
    d.res.desc.unit_system = 0;
    d.res.desc.flags2 &= ~td::flag2_linear;
    name(d.lith, 5600, "LITH");
    d.lith.desc.flags1 |= td::flag_lithology;
    name(d.rc, 5003, "RC");
    for (well_log* c : {&d.lith, &d.rc}) {
        std::memset(c->desc.units, 0, sizeof c->desc.units);
        std::memset(c->desc.second_units, 0, sizeof c->desc.second_units);
    }
    d.notes.type = CRV_TEXT;
    std::snprintf(d.notes.desc.name, sizeof d.notes.desc.name, "%s", "NOTES");
    crv_text_item core;
    core.depth = 1518.0f;
    core.text = "Core 1\ncut 3 m";
    d.notes.text_items.push_back(core);
    d.notes.desc.step = 1;
    d.notes.desc.depth_units = 1;
    return d;
}

struct node_style {
    plat::colorref colour;
    int width;
    double left, right;
    int decimals;
    plat::colorref wrap = 0;
    int wrap_style = plat::ps_solid;
};

// The tracks and curves of one display, laid out at the current resolution.
class display_model : public display_lists {
  public:
    display_model(const imported_well& w, const derived_curves& d) : display_lists(2.0f, 0.1f) {
        track_node* gr = track_append(area_, 0);
        track_node* res = track_append(area_, 0);
        track_node* lith = track_append(area_, 0);
        track_node* rc = track_append(area_, 0);
        track_set_size(area_, lith, 0, 0.6f, 0.1f);
        track_set_size(area_, rc, 0, 1.7f, 0.1f);
        finish_tracks();
        track_grid& log_grid = res->curve_settings->grids[1];
        log_grid.log_left = 0.2f;
        log_grid.log_right = 20;
        log_grid.minor_lines = 9;
        lith->curve_settings->grids[1].grid_on = 0;
        rc->curve_settings->grids[1].major_lines = 1;
        rc->curve_settings->grids[1].minor_lines = 1;
        add(*w.named("GAMMA RAY"), gr, {gr_colour, 8, 0, 150, 0, gr_colour});
        add(*w.named("NEUTRON POROSITY"), gr, {nphi_colour, 6, 0.45, -0.15, 2, nphi_colour, plat::ps_dot});
        add(d.res, res, {res_colour, 8, 0.2, 20, 1, wrap_colour, plat::ps_dash});
        add(d.lith, lith, {0, 1, 0, 10, 0});
        add(d.rc, rc, {rc_colour, 6, -0.02, 0.02, 2});
        add(d.notes, gr, {plat::rgb(40, 40, 128), 1, 0, 1, 0});
    }

  private:
    void add(const well_log& c, track_node* t, const node_style& s) {
        curve_node image{};
        image.curve = new well_log(c);
        image.left_value = s.left;
        image.right_value = s.right;
        image.line_colour = int32_t(s.colour);
        image.line_width = s.width;
        image.line_style = plat::ps_solid;
        image.wrap_colour = int32_t(s.wrap);
        image.wrap_style = s.wrap_style;
        image.wrap_width = s.width;
        image.decimals = s.decimals;
        place(&image, t);
        if (!(c.desc.flags2 & td::flag2_linear) && c.type != CRV_TEXT) ++t->log_count;
        curve_append(&curves_, &image);
    }
};

// The whole display in one pass, k device units to each of 96 an inch.
void draw_display(plat::hdc dc, int k, display_model& m, const tops_set& tops, const fill_set* patterns) {
    curve_draw_args ca;
    ca.fill_set = patterns;
    ca.pattern_scale = k;
    const page_frame f = draw_tracks_and_curves(dc, k, "FENWOLD DEMO 1   100/07-12-045-23W4/00", m.tracks(),
                                                m.ruler(), m.curves(), ca);
    tops_window tw;
    tw.clip = f.page;
    tw.x_start = m.track(0)->left;
    tw.x_end = m.track(-1)->right;
    tw.display_unit = 1;
    tw.top = f.ref_depth;
    tw.bottom = bottom_m;
    tw.vscale = f.view.vscale[1];
    draw_tops(dc, tw, tops, 24);
    draw_header_band(dc, k, f, m.curves());
}

TEST_F(LogDisplay, TheImportedSampleWellOnScreenPrinterAndMetafile) {
    const std::string file = import_sample();
    ASSERT_FALSE(file.empty()) << "Reformat wrote no well";
    const auto well = read_well(file);
    ASSERT_TRUE(well);
    const well_log *gr = well->named("GAMMA RAY"), *rhob = well->named("BULK DENSITY"), *dt = well->named("SONIC"),
                   *nphi = well->named("NEUTRON POROSITY");
    ASSERT_TRUE(gr && rhob && dt && nphi) << "the sample's four curves";
    ASSERT_EQ(gr->samples.size(), 120u);
    ASSERT_EQ(well->tops.tops.size(), 4u);
    const derived_curves derived = derive(*gr, *rhob, *dt);
    fill_set* patterns = default_fill_set();
    ASSERT_NE(patterns, nullptr);
    const fs::path plots = fs::path(FENWOLD_PLOT_DIR) / "display";
    fs::create_directories(plots);
    err_clear();

    // Screen: a memory canvas at 96 dots per inch, the raster drawers.
    plat::hdc screen = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(screen, page_w, page_h);
    plat::select_object(screen, bitmap);
    plot_current() = plot_ctx{};
    coord_set_dpi(96, 96);
    {
        display_model model(*well, derived);
        draw_display(screen, 1, model, well->tops, patterns);
        EXPECT_TRUE(plat::save_dc_png(screen, (plots / "log-display-screen.png").c_str()));
        // The gamma ray is drawn in its track; the resistivity past 20 wraps.
        const track_node *gr_track = model.track(0), *res_track = model.track(1);
        int green = 0, orange = 0;
        for (int y = top_y; y < bottom_y; ++y) {
            for (int x = gr_track->left + 1; x < gr_track->right; ++x) green += plat::get_pixel(screen, x, y) == gr_colour;
            for (int x = res_track->left + 1; x < res_track->right; ++x)
                orange += plat::get_pixel(screen, x, y) == wrap_colour;
        }
        EXPECT_GT(green, 500);
        EXPECT_GT(orange, 20) << "the wrap pen shows the values past the right edge";
    }
    plat::delete_dc(screen);
    plat::delete_object(bitmap);
    EXPECT_EQ(err_code(), 0);

    // Printer: a PDF page at 300 dots per inch, the device drawers.
    const std::string pdf = (plots / "log-display-printer.pdf").string();
    plat::hdc printer = plat::create_printer_dc(pdf.c_str());
    plat::doc_info doc{"log display"};
    ASSERT_GT(plat::start_doc(printer, &doc), 0);
    ASSERT_GT(plat::start_page(printer), 0);
    plot_current() = plot_ctx{};
    coord_set_dpi(288, 288);
    {
        display_model model(*well, derived);
        draw_display(printer, 3, model, well->tops, patterns);
    }
    plat::end_page(printer);
    plat::end_doc(printer);
    plat::delete_dc(printer);

    // Metafile: the same calls with CGM output on, 96 units an inch mapped
    // onto a landscape page of a slide's shape, as the office suite shows one.
    const std::string cgm = (plots / "log-display.cgm").string();
    cgm_page_setup(&cgm_current(), page_h / 96.0 * 16 / 9, page_h / 96.0, 1000);
    plot_current() = plot_ctx{};
    plot_current().sx = plot_current().sy = 1000.0 / 96.0;
    plot_current().ymax = cgm_current().vdc_y2;
    coord_set_dpi(96, 96);
    scratch_dir dir;
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    plat::set_device_caps(probe, plat::technology, plat::dt_metafile);
    FILE* out = cgm_open(cgm.c_str(), 1, fwtest::seeded_font_folder(dir).c_str());
    ASSERT_NE(out, nullptr);
    {
        display_model model(*well, derived);
        draw_display(probe, 1, model, well->tops, patterns);
    }
    ASSERT_EQ(cgm_close(out), 0);
    EXPECT_TRUE(fwtest::has_seeded_font_list(cgm)) << "the font list a settings root is seeded with";
    plat::delete_dc(probe);
    plot_current() = plot_ctx{};
    EXPECT_EQ(err_code(), 0);
    fill_free(patterns);

    // Readers we did not write: pdftotext finds the printed names and
    // LibreOffice draws the metafile.
    ASSERT_TRUE(fs::exists(FENWOLD_PDFTOTEXT)) << "poppler-utils is a test dependency";
    const std::string text = (plots / "log-display-printer.txt").string();
    ASSERT_TRUE(run_program(FENWOLD_PDFTOTEXT, {pdf, text}));
    const std::string printed = read_bytes(text);
    for (const char* name : {"Colorado Shale", "Viking Sandstone", "Joli Fou", "Mannville", "Core 1", "GAMMA RAY", "NEUTRON POROSITY",
                             "1520"})
        EXPECT_NE(printed.find(name), std::string::npos) << name;

    ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE)) << "LibreOffice is a test dependency: ./setup --tests";
    ASSERT_TRUE(office_convert(FENWOLD_SOFFICE, cgm, "png", plots, dir.path() / "office-profile"));
    EXPECT_TRUE(fs::exists(plots / "log-display.png"));
}

} // namespace

// Seismic beside a well's logs as a person would look at it. The sample
// export is imported through the import dialog; a time section made by
// segyio is loaded three times into the well's display through the file
// dialog and the read-trace dialog, and the display is drawn in one pass:
// the gamma-ray track, then the traces as wiggles, as variable area and as
// a colour raster through a palette slot. The pictures (screen PNG, and a
// metafile LibreOffice turns into a PNG) stay under build/plots/display.
#include "tests/display/support/one_pass_page.h"
#include "tests/display/support/sample_well_fixture.h"

#include "display/curves/curve_draw.h"
#include "display/curves/curve_headers.h"
#include "display/lists/curve_list.h"
#include "display/lists/trace_fields.h"
#include "display/lists/track_list.h"
#include "display/lists/track_ruler.h"
#include "display/seismic/read_trace_fields.h"
#include "display/seismic/trace_load_dialogs.h"
#include "display/seismic/well_display.h"
#include "display/tracks/track_draw.h"
#include "display/tracks/track_pens.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_text.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/display/timedepth/td_test_support.h"
#include "tests/graphics/support/palette_fixture.h"
#include "tests/graphics/support/seeded_fonts.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <set>

namespace {
namespace fs = std::filesystem;
using namespace fwtest;

using namespace fwtest::one_pass;
constexpr int traces = 10, samples = 160;
constexpr plat::colorref gr_colour = plat::rgb(0, 140, 0), wiggle_colour = plat::rgb(20, 30, 110),
                         area_colour = plat::rgb(140, 0, 0), white = plat::rgb(255, 255, 255);
constexpr int raster_slot = 1;

bool make_reflectors(const std::string& folder) {
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string script = std::string(FENWOLD_TEST_DATA) + "/../display/seismic/make_reflectors.py";
    return std::system(("'" + python + "' '" + script + "' '" + folder + "'").c_str()) == 0;
}

// The well's display record: a time-depth function at 1 ms from a sonic of
// 100 us/ft in metres (3048 m/s), the gamma ray as the reference curve, the
// sample's depth range, and a view of it.
struct well_window {
    plist* curves;
    well_log sonic_log = tdtest::depth_log(5500, 0.0f, 0.5f, std::vector<float>(3601, 100.0f), 1);
    std::unique_ptr<TD_sonic> sonic = td_init_TD_sonic(&sonic_log);
    TD_sonic* sonic_ref = sonic.get();
    std::unique_ptr<td_info> td = td_init_td_info();
    well_log reference;
    well_log* reference_ref = &reference;
    std::unique_ptr<coord_vw> view = coord_init_vw();
    well_display d;

    well_window(plist* list, const well_log& gr) : curves(list), reference(gr) {
        td->sample_interval = 1000;
        int32_t mode = TD_MODE_NONE;
        td_create(td.get(), sonic.get(), &mode, 0, 0, nullptr, nullptr);
        d.curves = list;
        d.td = td.get();
        d.sonic = &sonic_ref;
        d.reference_curve = &reference_ref;
        d.storage_unit = d.display_unit = 1;
        d.min_depth = float(top_m);
        d.max_depth = float(bottom_m);
        d.view.coords = view.get();
        d.view.pixel_height = bottom_y - top_y;
        d.view.window_top = d.min_depth;
        d.view.window_bottom = d.max_depth;
        d.view.scroll_height = 100;
        d.view.scroll_entries.assign(2, 100);
    }
};

// The display's tracks: gamma ray, wiggles, variable area, colour raster.
class display_model : public display_lists {
  public:
    display_model() : display_lists(1.1f, 0.15f) {
        for (int k = 0; k < 4; ++k) track_append(area_, 0);
        track_set_size(area_, track(0), 0, 1.8f, 0.15f);
        finish_tracks();
    }

    void add_log(const well_log& c, plat::colorref colour) {
        curve_node image{};
        image.curve = new well_log(c);
        image.left_value = 0;
        image.right_value = 150;
        image.line_colour = int32_t(colour);
        image.line_width = 8;
        image.wrap_colour = int32_t(colour);
        image.wrap_width = 8;
        place(curve_append(&curves_, &image), track(0));
    }
};

// The whole display in one pass, k device units to each of 96 an inch.
void draw_display(plat::hdc dc, int k, display_model& m) {
    curve_draw_args ca;
    ca.raster = 1;
    const page_frame f =
        draw_tracks_and_curves(dc, k, "FENWOLD DEMO 1   reflectors.sgy", m.tracks(), m.ruler(), m.curves(), ca);
    draw_header_band(dc, k, f, m.curves());
}

class SeismicDisplay : public SampleWellImport {
  protected:
    void SetUp() override {
        SampleWellImport::SetUp();
        // What a new root gets from the host: the default palettes; the
        // display of many colours asks for no reminder.
        plat::emulate_display(0, 0);
        std::string problem;
        ASSERT_TRUE(write_default_palettes(settings.root() + "User", true, &problem)) << problem;
        write_sys_ini_key("SEISMIC2D3D", "COLOUR_REMINDER", "NO", nullptr);
        static bool registered = plat::register_window_class("PaletteTestWindow", palette_test_window_proc);
        (void)registered;
        window = plat::create_window("PaletteTestWindow", "Palettes", 0, 0, 0, 200, 100, 0, 0, nullptr, 0);
        ASSERT_NE(window, 0u);
        destroy_palette(-1);
        palette_state() = palette_globals{};
        ASSERT_EQ(set_palette(window, "rb", nullptr, raster_slot), 1);
        t::reset();
    }
    void TearDown() override {
        release_palette();
        destroy_palette(-1);
        palette_state() = palette_globals{};
        plat::destroy_window(window);
        SampleWellImport::TearDown();
    }

    // The file dialog picks the section, the read-trace dialog starts it at
    // 940 ms and names it.
    static curve_node* load_section(well_display& d, const std::string& sgy, const char* label) {
        t::on_next_file_dialog([sgy](t::file_dialog_driver& f) {
            f.enter_folder(fs::path(sgy).parent_path().string());
            f.set_name(fs::path(sgy).filename().string());
            f.accept();
        });
        t::on_next_dialog([label](t::dialog_driver& r) {
            EXPECT_EQ(r.text(RT_TRACES), "10");
            EXPECT_EQ(r.text(RT_SAMPLES), "160");
            r.type(RT_LAST, "10");
            r.type(RT_START, "940");
            r.type(RT_SCALAR, "0.8");
            r.type(RT_TEXT1, label);
            r.focus(RT_SCALAR);
            r.click(plat::idc_ok);
        });
        if (load_segy_trace(0, &d) != 1) return nullptr;
        return d.result;
    }

    plat::hwnd window = 0;
};

// Pixels of one colour in columns [left, right) of the tracks' rows.
int count_colour(plat::hdc dc, int left, int right, plat::colorref c) {
    int n = 0;
    for (int y = top_y; y < bottom_y; ++y)
        for (int x = left; x < right; ++x) n += plat::get_pixel(dc, x, y) == c;
    return n;
}

// Rows of a track holding a run of at least four pixels of one colour.
int filled_rows(plat::hdc dc, const track_node& t, plat::colorref c) {
    int rows = 0;
    for (int y = top_y; y < bottom_y; ++y) {
        int run = 0, longest = 0;
        for (int x = t.left + 1; x < t.right; ++x) {
            run = plat::get_pixel(dc, x, y) == c ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        rows += longest >= 4;
    }
    return rows;
}

TEST_F(SeismicDisplay, ASegyioSectionLoadedThroughTheDialogsBesideTheSampleWellsLogs) {
    const std::string file = import_sample();
    ASSERT_FALSE(file.empty()) << "Reformat wrote no well";
    const auto well = read_well(file);
    ASSERT_TRUE(well);
    const well_log* gr = well->named("GAMMA RAY");
    ASSERT_TRUE(gr);
    scratch_dir dir;
    ASSERT_TRUE(make_reflectors(dir.path().string())) << "python3-segyio is a test dependency";
    const std::string sgy = dir.file("reflectors.sgy");
    const fs::path plots = fs::path(FENWOLD_PLOT_DIR) / "display";
    fs::create_directories(plots);
    err_clear();

    plot_current() = plot_ctx{};
    coord_set_dpi(96, 96);
    display_model model;
    model.add_log(*gr, gr_colour);
    well_window w(model.curves(), *gr);
    curve_node* wiggles = load_section(w.d, sgy, "wiggles");
    curve_node* area = load_section(w.d, sgy, "variable area");
    curve_node* raster = load_section(w.d, sgy, "colour");
    ASSERT_TRUE(wiggles && area && raster);
    ASSERT_EQ(plist_count(model.curves()), 4);

    // Read back: the time copy holds segyio's samples from 940 ms, up to
    // the reader's one gain.
    const std::vector<float> theirs = seistest::segyio_samples(dir.path().string(), "reflectors");
    const well_log& time = *wiggles->time_copy;
    ASSERT_EQ(time.trace_count, traces);
    EXPECT_NEAR(td::time_start(&time), 940000.0f, 1.0f);
    const double gain = time.traces[0][50] / theirs[50];
    for (int i = 0; i < traces; ++i)
        for (int k = 0; k < samples; ++k) {
            const float their = theirs[size_t(i * samples + k)];
            ASSERT_NEAR(time.traces[size_t(i)][size_t(k)], their * gain, 1e-3 * std::fabs(their * gain) + 1e-2)
                << "trace " << i + 1 << " sample " << k;
        }
    EXPECT_EQ(wiggles->curve->desc.depth_units, 1) << "the depth copy is in the sonic's metres";

    // Each in its own track: wiggles, variable area, a raster alone.
    wiggles->line_colour = int32_t(wiggle_colour);
    area->line_colour = int32_t(area_colour);
    // Pens as wide as the log's, so that the metafile's wiggles stay visible too.
    for (curve_node* n : {wiggles, area, raster}) n->line_width = 6;
    wiggles->variable_area = 0;
    area->variable_area = 1;
    trace_words::set_wiggle_on(raster->curve, false);
    trace_words::set_colour_on(raster->curve, true);
    trace_words::set_palette_slot(raster->curve, raster_slot);
    display_model::place(wiggles, model.track(1));
    display_model::place(area, model.track(2));
    display_model::place(raster, model.track(3));

    plat::hdc screen = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(screen, page_w, page_h);
    plat::select_object(screen, bitmap);
    draw_display(screen, 1, model);
    EXPECT_TRUE(plat::save_dc_png(screen, (plots / "seismic-display-screen.png").c_str()));
    EXPECT_EQ(err_code(), 0);

    // The traces' ink lies inside their own tracks.
    const track_node *wt = model.track(1), *at = model.track(2), *rt = model.track(3);
    const int wiggle_in = count_colour(screen, wt->left, wt->right + 1, wiggle_colour);
    const int area_in = count_colour(screen, at->left, at->right + 1, area_colour);
    EXPECT_GT(wiggle_in, 300);
    // Only the outer traces' widest lobes reach past a track's edge, never
    // further than a trace's spacing.
    const int spacing = 96 / 12;
    EXPECT_EQ(count_colour(screen, 0, wt->left - spacing, wiggle_colour) +
                  count_colour(screen, wt->right + spacing, page_w, wiggle_colour),
              0) << "wiggles outside their track";
    EXPECT_EQ(count_colour(screen, 0, at->left - spacing, area_colour) +
                  count_colour(screen, at->right + spacing, page_w, area_colour),
              0) << "variable area outside its track";
    EXPECT_LT(count_colour(screen, 0, page_w, area_colour) - area_in, area_in / 50);
    // Lobes are filled in the variable-area track only: rows where a run of
    // filled pixels crosses from one side of a trace's line to the other.
    EXPECT_GT(filled_rows(screen, *at, area_colour), 100);
    EXPECT_LT(filled_rows(screen, *wt, wiggle_colour), 10);

    // The raster paints the rows the traces cover in the slot's colours.
    plat::palette_entry entries[256] = {};
    const int n = get_palette_entries(raster_slot, 0, get_palette_colour_count(raster_slot), entries);
    ASSERT_GT(n, 10);
    std::set<plat::colorref> palette;
    for (int i = 0; i < n; ++i) palette.insert(plat::rgb(entries[i].red, entries[i].green, entries[i].blue));
    std::set<plat::colorref> seen;
    int painted = 0, foreign = 0;
    const int y0 = top_y + 40, y1 = bottom_y - 40;
    for (int y = y0; y < y1; y += 2)
        for (int x = rt->left + 2; x < rt->left + 70; x += 2) {
            const plat::colorref c = plat::get_pixel(screen, x, y);
            ++painted;
            if (palette.count(c)) seen.insert(c);
            else ++foreign;
        }
    EXPECT_LT(foreign, painted / 50) << "raster pixels outside the palette";
    EXPECT_GT(seen.size(), 20u);
    for (int y = y0; y < y1; y += 7)
        EXPECT_EQ(plat::get_pixel(screen, rt->right + 3, y), white) << "raster past its track at row " << y;
    plat::delete_dc(screen);
    plat::delete_object(bitmap);

    // Metafile: the same pass with CGM output on.
    const std::string cgm = (plots / "seismic-display.cgm").string();
    cgm_page_setup(&cgm_current(), page_h / 96.0 * 16 / 9, page_h / 96.0, 1000);
    plot_current() = plot_ctx{};
    plot_current().sx = plot_current().sy = 1000.0 / 96.0;
    plot_current().ymax = cgm_current().vdc_y2;
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    plat::set_device_caps(probe, plat::technology, plat::dt_metafile);
    FILE* out = cgm_open(cgm.c_str(), 1, fwtest::seeded_font_folder(dir).c_str());
    ASSERT_NE(out, nullptr);
    draw_display(probe, 1, model);
    ASSERT_EQ(cgm_close(out), 0);
    EXPECT_TRUE(fwtest::has_seeded_font_list(cgm)) << "the font list a settings root is seeded with";
    plat::delete_dc(probe);
    plot_current() = plot_ctx{};
    EXPECT_EQ(err_code(), 0);

    ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE)) << "LibreOffice is a test dependency: ./setup --tests";
    ASSERT_TRUE(office_convert(FENWOLD_SOFFICE, cgm, "png", plots, dir.path() / "office-profile"));
    EXPECT_TRUE(fs::exists(plots / "seismic-display.png"));
}

} // namespace

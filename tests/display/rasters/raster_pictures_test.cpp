// Pictures for a person: a seismic section made by segyio, read into a
// well's time curve by the SEG-Y reader, drawn flat and smooth through the
// "rb" palette on a device and as metafile cell arrays that LibreOffice
// turns into a PNG; and a pre-stack curve of three gathers with gaps. The
// pictures stay under the build folder (plots/rasters-*.png).
#include "display/rasters/gather_layout.h"
#include "display/seismic/segy_well_readers.h"
#include "display/timedepth/td_convert.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/cgm/cgm_file.h"
#include "platform/sys/process.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "tests/display/rasters/raster_test_support.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/support/real_readers.h"
#include "tests/graphics/support/seeded_fonts.h"
#include "display/lists/trace_fields.h"

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace rastertest;

constexpr int page_w = 900, page_h = 640;
constexpr int panel_w = 400;

bool make_section(const std::string& path) {
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string script =
        std::string(FENWOLD_TEST_DATA) + "/../display/rasters/make_section.py";
    return std::system(("'" + python + "' '" + script + "' '" + path + "'").c_str()) == 0;
}

class RasterPictures : public RasterFixture {
  protected:
    void SetUp() override {
        RasterFixture::SetUp();
        ASSERT_EQ(set_palette(window, "rb", nullptr, 1), 1);
        plat::testing::reset();
        byte_order_detect();
        plat::set_message_box_handler([](const plat::message_box_request&) { return plat::id_no; });
        plots = FENWOLD_PLOT_DIR;
        fs::create_directories(plots);
    }
    void TearDown() override {
        plat::set_message_box_handler({});
        RasterFixture::TearDown();
    }

    // The section's time curve, through the well's SEG-Y reader.
    void read_section(xs_well* well) {
        const std::string path = (dir.path() / "section.sgy").string();
        ASSERT_TRUE(make_section(path)) << "segyio (python3-segyio) is needed";
        *well = seistest::well_with_td();
        const segy_ref ref = seistest::reference(path, 9, 1, 80);
        ASSERT_EQ(get_segy_curve(well, &ref), 0);
        ASSERT_EQ(err_code(), 0);
        section = &well->curves.back().second;
        ASSERT_EQ(section->trace_count, 80);
        trace_words::set_palette_slot(section, 1);
        trace_amp_range(section, &high, &low);
    }

    // Two panels side by side: left flat, right smooth; 0 to 0.9 s on 600
    // rows from y 20.
    call panel_call(int left, int cgm) const {
        call c;
        c.box = {left, 20, left + panel_w - 1, 619};
        c.x_origin = left;
        c.top_value = 0;
        c.window_top = 0;
        c.window_bottom = 0.9f;
        c.vscale = 600 / 0.9f;
        c.y_offset = -20;
        c.low = low;
        c.high = high;
        c.cgm = cgm;
        return c;
    }

    void draw_section(plat::hdc dc, int cgm) {
        call flat = panel_call(40, cgm), smooth = panel_call(40 + panel_w + 20, cgm);
        flat.tpi = smooth.tpi = 20; // 5 device units a trace
        flat.trace(dc, *section, 80);
        smooth.smooth_trace(dc, *section, 80);
    }

    void draw_gathers(plat::hdc dc, const well_log& gathers, int cgm) {
        call flat = panel_call(40, cgm), smooth = panel_call(40 + panel_w + 20, cgm);
        flat.tpi = smooth.tpi = 12;
        flat.prestack(dc, gathers, gathers.trace_count);
        smooth.smooth_prestack(dc, gathers, gathers.trace_count);
    }

    // Draws on a white page and keeps the picture.
    void picture(const std::string& name, const std::function<void(plat::hdc)>& draw) {
        fwtest::canvas page(page_w, page_h);
        paint_canvas(page, page_w, page_h, plat::rgb(255, 255, 255));
        draw(page.dc);
        EXPECT_EQ(err_code(), 0) << name;
        EXPECT_TRUE(plat::save_dc_png(page.dc, (plots / (name + "-device.png")).string().c_str()));
        // Many colours along the middle of both panels: the palette is used.
        std::set<plat::colorref> seen;
        for (int x = 45; x < page_w - 40; x += 3)
            seen.insert(page.at(x, 330));
        EXPECT_GT(seen.size(), 30u) << name;
    }

    // The same drawing as a metafile, turned into a PNG by LibreOffice.
    void metafile_picture(const std::string& name, const std::function<void(plat::hdc)>& draw) {
        const std::string cgm = (plots / (name + ".cgm")).string();
        cgm_page_setup(&cgm_current(), 32.0 / 3.0, 6, 1000);
        plot_ctx& ctx = plot_current();
        ctx = plot_ctx{};
        ctx.sx = ctx.sy = 9;
        ctx.ymax = cgm_current().vdc_y2;
        FILE* out = cgm_open(cgm.c_str(), 1, fwtest::seeded_font_folder(dir).c_str());
        ASSERT_NE(out, nullptr);
        draw(nullptr);
        EXPECT_EQ(err_code(), 0) << name;
        ASSERT_EQ(cgm_close(out), 0);
        EXPECT_TRUE(fwtest::has_seeded_font_list(cgm)) << "the font list a settings root is seeded with";
        plot_current() = plot_ctx{};
        ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "png", plots, dir.path() / "office-profile"));
        const std::string png = (plots / (name + ".png")).string();
        ASSERT_TRUE(fs::exists(png));
        std::set<uint32_t> seen;
        for (int x = 0; x < 1000; x += 20)
            seen.insert(plat::testing::png_pixel(png, x, 300));
        EXPECT_GT(seen.size(), 5u) << "LibreOffice shows the cell arrays in colour: " << png;
        EXPECT_EQ(plat::testing::png_pixel(png, 2, 2), plat::rgb(255, 255, 255)) << "the page is white";
    }

    fwtest::scratch_dir dir;
    fs::path plots;
    well_log* section = nullptr;
    int32_t low = -1000, high = 1000;
};

TEST_F(RasterPictures, ASeismicSectionFlatAndSmooth) {
    ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE))
        << "LibreOffice (" FENWOLD_SOFFICE ") is a test dependency: ./setup --tests";
    xs_well well;
    read_section(&well);
    if (HasFatalFailure()) return;
    picture("rasters-section", [&](plat::hdc dc) { draw_section(dc, 0); });
    metafile_picture("rasters-section", [&](plat::hdc dc) { draw_section(dc, 1); });
}

TEST_F(RasterPictures, PreStackGathersWithGaps) {
    ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE))
        << "LibreOffice (" FENWOLD_SOFFICE ") is a test dependency: ./setup --tests";
    xs_well well;
    read_section(&well);
    if (HasFatalFailure()) return;
    // Three gathers of twelve traces, three empty columns apart.
    well_log gathers = *section;
    gathers.type = CRV_PRESTACK;
    gathers.trace_count = 36;
    gathers.traces.resize(36);
    crv_extra_list block{};
    block.words[0] = 3;
    block.words[5] = 3;
    block.values = {12, 12, 12};
    gathers.extra_list = block;
    picture("rasters-gathers", [&](plat::hdc dc) { draw_gathers(dc, gathers, 0); });
    metafile_picture("rasters-gathers", [&](plat::hdc dc) { draw_gathers(dc, gathers, 1); });
}

} // namespace

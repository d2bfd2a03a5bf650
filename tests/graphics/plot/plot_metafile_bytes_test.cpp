// A whole plot written through the primitives into a metafile, compared
// byte for byte with what the writer has always written for it: long lines
// that leave the page and come back (bridged and overwritten), split over
// many elements and held to 16 bits, a filled outline, single segments,
// and texts in two fonts and two colours. The only bytes the machine
// decides are the character heights, which come from its fonts: those are
// checked against the fonts' own metrics and left out of the digest.
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/ui_driver.h"
#include "tests/graphics/support/cgm_elements_read.h"
#include "tests/graphics/support/font_metrics.h"
#include "tests/support/scratch.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using plat::point;

plat::logfont font_of(const char* face, int height, int escapement) {
    plat::logfont lf;
    lf.height = -height;
    lf.escapement = escapement;
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", face);
    return lf;
}

// CHARACTER HEIGHT as the writer works it out from the font's metrics.
int char_height_of(plat::hdc dc, const plat::logfont& lf, double scale) {
    return int(0.55 * fwtest::font_metrics(dc, lf).height * scale);
}

// A line that runs off every side of the page and back, many times.
std::vector<point> wandering_line(int n) {
    std::vector<point> points;
    for (int i = 0; i < n; ++i)
        points.push_back({(i * 7) % 12000 - 500, int(4250 + 4500 * std::sin(i * 0.013))});
    return points;
}

// The plot; the pens and fonts it used are the caller's to delete.
void draw_plot(plat::hdc dc, std::vector<plat::hgdiobj>* made) {
    plot_ctx& ctx = plot_current();
    const clip_box page{0, 11000, 0, 8500};
    auto pen = [&](int style, int width, plat::colorref colour) {
        made->push_back(plat::create_pen(style, width, colour));
        ctx.state.pen = made->back();
    };
    const std::vector<point> line = wandering_line(20011);
    pen(plat::ps_solid, 1, plat::rgb(0, 0, 160));
    plot_polyline(dc, line.data(), int(line.size()), &page);
    pen(plat::ps_dash, 3, plat::rgb(160, 0, 0));
    plot_polyline_clip(dc, line.data(), 9000, &page);
    const point outline[6] = {{-300, 200}, {4000, -700}, {11800, 3000},
                              {9000, 9100}, {2000, 8000}, {-300, 200}};
    plot_polygon(dc, outline, 6, &page);
    plot_line_styled(dc, outline, 6, &page);
    const plat::logfont fonts[2] = {font_of("DejaVu Sans", 14, 0), font_of("DejaVu Serif", 22, 900)};
    const plat::colorref colours[2] = {plat::rgb(0, 0, 0), plat::rgb(0, 120, 0)};
    for (int i = 0; i < 40; ++i) {
        ctx.state.logfont = fonts[(i / 3) % 2];
        ctx.state.text_colour = colours[(i / 5) % 2];
        plot_text_out(dc, 250 * i, 8400 - 200 * i, i % 2 ? "depth 1234.5" : "GR", -1);
    }
}

// FNV-1a over the bytes of every element but CHARACTER HEIGHT.
uint64_t digest_without_heights(const std::vector<fwtest::cgm_element>& elements) {
    uint64_t h = 14695981039346656037ull;
    auto add = [&](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
    for (const fwtest::cgm_element& e : elements) {
        if (e.cls == 5 && e.id == 15) continue;
        add(uint8_t(e.cls)), add(uint8_t(e.id));
        for (char c : e.params) add(uint8_t(c));
    }
    return h;
}

TEST(PlotMetafile, AWholePlotIsWrittenByteForByteAsAlways) {
    plat::testing::start_ui();
    fwtest::scratch_dir dir;
    fwtest::write_bytes(dir.file("cgmfont.prm"),
                        "[SDI_MONTAGE]\nNUM_FONTS=2\nAUTO_FONT=Helvetica\n"
                        "FONT_1=DejaVu Sans,Helvetica,0,0\nFONT_2=DejaVu Serif,Times-Roman,0,0\n");
    cgm_page_setup(&cgm_current(), 11, 8.5, 1000);
    plot_ctx& ctx = plot_current();
    ctx = plot_ctx{};
    ctx.sx = 3.1; // x beyond 16 bits is held to the largest VDC
    ctx.sy = 0.7;
    ctx.ymax = cgm_current().vdc_y2;
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    std::vector<plat::hgdiobj> made;
    FILE* out = cgm_open(dir.file("plot.cgm").c_str(), 1, dir.path().c_str());
    ASSERT_NE(out, nullptr);
    draw_plot(dc, &made);
    ASSERT_EQ(cgm_close(out), 0);
    ctx.state = plot_state{};
    for (plat::hgdiobj object : made) plat::delete_object(object);

    const std::string bytes = fwtest::read_bytes(dir.file("plot.cgm"));
    const auto elements = fwtest::cgm_split(bytes);
    std::vector<int> heights;
    for (const fwtest::cgm_element& e : elements)
        if (e.cls == 5 && e.id == 15) heights.push_back(e.i16(0));
    // Upright text scales its height by y, turned text by x.
    const int sans = char_height_of(dc, font_of("DejaVu Sans", 14, 0), 0.7);
    const int serif = char_height_of(dc, font_of("DejaVu Serif", 22, 900), 3.1);
    plat::delete_dc(dc);
    std::vector<int> expected;
    for (int i = 0; i < 40; i += 3) {
        const int height = (i / 3) % 2 ? serif : sans;
        if (expected.empty() || expected.back() != height) expected.push_back(height);
    }
    EXPECT_EQ(heights, expected) << "a new font sends its height, the same font none";

    EXPECT_EQ(bytes.size() - 4 * heights.size(), 86042u);
    EXPECT_EQ(digest_without_heights(elements), 3129791607859369603u);
}

} // namespace

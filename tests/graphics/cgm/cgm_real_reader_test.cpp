// Plots written as metafiles and read by a reader we did not write:
// LibreOffice converts them to SVG and PNG. The tests check the SVG for the
// texts and shapes and the PNG's pixels where the screen's picture is
// known, and keep the PNGs beside the same plots drawn on a device context,
// under the build folder, for a person to compare.
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/cgm/cgm_symbols.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "graphics/plot/symbols.h"
#include "graphics/plot/waves.h"
#include "platform/sys/process.h"
#include "platform/testing/ui_driver.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/graphics/support/colour_plots.h"
#include "tests/graphics/support/palette_fixture.h"
#include "tests/support/real_readers.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"
#include "store/base/settings.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using plat::point;

const char symbols[] = "1,1,Dot\n0,100,1,1,1,1,1,1,1,1\n"
                       "2,2,Cross\n2,100,1,0,1,0,1,0,1,0\n4,0,120,0,7,2\n"
                       "3,1,Half\n3,100,0,1,0\n";

const char fonts[] = "[SDI_MONTAGE]\nNUM_FONTS=3\nAUTO_FONT=Helvetica\n"
                     "FONT_1=DejaVu Sans,Helvetica,0,0\n"
                     "FONT_2=DejaVu Sans,Helvetica-Bold,1,0\n"
                     "FONT_3=DejaVu Serif,Times-Roman,0,0\n";

constexpr int page_w = 800, page_h = 600; // device pixels at 100 dpi: 8 x 6 inches

plat::logfont font(const char* face, int height, int weight, int escapement) {
    plat::logfont lf;
    lf.height = -height;
    lf.weight = weight;
    lf.escapement = escapement;
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", face);
    return lf;
}

// The plot, drawn through the primitives: with CGM output on it becomes
// elements, without it pixels of the device context.
void draw_plot(plat::hdc dc) {
    plot_ctx& ctx = plot_current();
    FILE* out = plot_cgm_output();
    clip_box page{0, page_w - 1, 0, page_h - 1};
    const int styles[] = {plat::ps_solid, plat::ps_dash, plat::ps_dot, plat::ps_dashdot,
                          plat::ps_dashdotdot, 9, 10};
    int row = 0;
    for (int width : {1, 3}) {
        for (int style : styles) {
            plat::hpen pen = plat::create_pen(style, width, plat::rgb(0, 0, 160));
            plat::hgdiobj old = plat::select_object(dc, pen);
            ctx.state.pen = pen;
            int y = 40 + 22 * row++;
            const point line[3] = {{40, y}, {200, y}, {360, y + 10}};
            plot_polyline(dc, line, 3, &page);
            plat::select_object(dc, old);
            plat::delete_object(pen);
        }
    }
    // A wave on the device; in the metafile its points as a line.
    plat::hpen wave_pen = plat::create_pen(plat::ps_solid, 1, plat::rgb(160, 0, 0));
    plat::hgdiobj old = plat::select_object(dc, wave_pen);
    ctx.state.pen = wave_pen;
    if (!out) {
        double offsets[12];
        double step = wave_table_for_code(1006, offsets);
        point last{40, 370};
        int phase = -1;
        draw_wave_line(dc, 40, 370, 360, 370, &last, &phase, offsets, step);
    }
    const point frame[5] = {{20, 20}, {780, 20}, {780, 580}, {20, 580}, {20, 20}};
    plot_polyline(dc, frame, 5, &page);
    plat::select_object(dc, old);
    plat::delete_object(wave_pen);

    const plat::colorref fills[3] = {plat::rgb(220, 0, 0), plat::rgb(0, 170, 0),
                                     plat::rgb(240, 200, 0)};
    for (int i = 0; i < 3; ++i) {
        plat::hpen pen = plat::create_pen(plat::ps_solid, 1, fills[i]);
        plat::hbrush brush = plat::create_solid_brush(fills[i]);
        plat::hgdiobj op = plat::select_object(dc, pen), ob = plat::select_object(dc, brush);
        ctx.state.pen = pen;
        const point tri[3] = {{420 + 110 * i, 140}, {500 + 110 * i, 140}, {460 + 110 * i, 60}};
        plot_polygon(dc, tri, 3, &page);
        plat::select_object(dc, op);
        plat::select_object(dc, ob);
        plat::delete_object(pen);
        plat::delete_object(brush);
    }

    struct label {
        const char* text;
        plat::logfont lf;
        int x, y;
    } labels[] = {
        {"Fenwold plot", font("DejaVu Sans", 28, 700, 0), 420, 180},
        {"Serif text", font("DejaVu Serif", 20, 400, 0), 420, 230},
        {"Plain sans", font("DejaVu Sans", 16, 400, 0), 420, 270},
        {"Mono", font("DejaVu Sans Mono", 16, 400, 0), 620, 270},
    };
    // No turned text here: LibreOffice refuses any metafile that turns its
    // characters (CHARACTER ORIENTATION), so turned text is checked byte
    // for byte instead.
    plat::set_bk_mode(dc, plat::bk_transparent);
    for (const label& l : labels) {
        plat::hfont f = plat::create_font_indirect(&l.lf);
        plat::hgdiobj of = plat::select_object(dc, f);
        ctx.state.font = f;
        ctx.state.logfont = l.lf;
        ctx.state.text_colour = plat::rgb(0, 0, 0);
        plot_text_out(dc, l.x, l.y, l.text, -1);
        plat::select_object(dc, of);
        plat::delete_object(f);
    }

    const int symbol_ids[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        int x = 440 + 80 * i, y = 340;
        if (out) {
            point at = plot_to_vdc(ctx, x, y);
            cgm_line_attributes(out, 1, 1, cgm_colour_index(out, 0, 0, 0));
            cgm_interior_style(out, 1);
            cgm_fill_colour(out, cgm_colour_index(out, 0, 0, 160));
            cgm_draw_symbol(out, at.x, at.y, int(40 * ctx.sx), int(40 * ctx.sy), 0, symbol_ids[i]);
        } else {
            draw_symbol(dc, x, y, 40, 0, symbol_ids[i], plat::rgb(0, 0, 160), 1);
        }
    }

    // A cell array of 8 x 4 colours.
    if (out) {
        std::vector<int16_t> cells;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c)
                cells.push_back(int16_t(cgm_colour_index(out, 30 * c, 60 * r, 255 - 30 * c)));
        point p = plot_to_vdc(ctx, 420, 420), q = plot_to_vdc(ctx, 740, 560),
              r = plot_to_vdc(ctx, 740, 420);
        cgm_cell_array(out, p, q, r, 8, 4, cells.data());
    } else {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c) {
                plat::hbrush b = plat::create_solid_brush(plat::rgb(30 * c, 60 * r, 255 - 30 * c));
                plat::rect cell{420 + 40 * c, 420 + 35 * r, 460 + 40 * c, 455 + 35 * r};
                plat::fill_rect(dc, &cell, b);
                plat::delete_object(b);
            }
    }
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A settings root, a scratch folder with the consumer's font list, the
// plot folder, and the message boxes shown, for each test.
class CgmRealReader : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE))
            << "LibreOffice (" FENWOLD_SOFFICE ") is a test dependency: ./setup --tests";
        plat::testing::start_ui();
        fwtest::write_bytes(dir.file("cgmfont.prm"), fonts);
        fs::create_directories(plots);
    }
    fwtest::temp_settings_root root;
    fwtest::scratch_dir dir;
    fwtest::box_recorder boxes;
    const fs::path plots = FENWOLD_PLOT_DIR;
};

TEST_F(CgmRealReader, LibreOfficeReadsOurPlot) {
    fwtest::write_bytes(dir.file("symbol.spt"), symbols);
    write_sys_ini_key("GENERAL", "SYMBOL_PATH", dir.path().c_str(), nullptr);
    std::string cgm = (plots / "plot.cgm").string();

    // The metafile: 8 x 6 inches at 1000 units an inch.
    cgm_page_setup(&cgm_current(), 8, 6, 1000);
    plot_ctx& ctx = plot_current();
    ctx = plot_ctx{};
    ctx.sx = ctx.sy = 10;
    ctx.ymax = cgm_current().vdc_y2;
    cgm_set_symbol_folder(dir.path().c_str());
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    FILE* out = cgm_open(cgm.c_str(), 1, dir.path().c_str());
    ASSERT_NE(out, nullptr);
    draw_plot(probe);
    ASSERT_EQ(cgm_close(out), 0);
    plat::delete_dc(probe);
    cgm_free_symbols();

    // The same plot on a device context.
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(dc, page_w, page_h);
    plat::select_object(dc, bitmap);
    load_symbols(dir.path().c_str());
    draw_plot(dc);
    free_symbols();
    EXPECT_TRUE(plat::save_dc_png(dc, (plots / "plot-device.png").string().c_str()));
    plat::delete_dc(dc);
    plat::delete_object(bitmap);
    EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes.front().text);

    fs::path profile = dir.path() / "office-profile";
    ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "svg", plots, profile));
    ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "png", plots, profile));
    std::string svg = fwtest::read_bytes((plots / "plot.svg").string());
    ASSERT_FALSE(svg.empty());
    EXPECT_TRUE(fs::exists(plots / "plot.png"));
    for (const char* text : {"Fenwold", "plot", "Serif", "Plain", "Mono"})
        EXPECT_NE(svg.find(text), std::string::npos) << "text missing: " << text;
    EXPECT_GE(count_of(svg, "<path"), 20u) << "lines, polygons, symbols and cells";
    EXPECT_NE(svg.find("rgb(220,0,0)"), std::string::npos) << "the red triangle's fill";
}

// A picture as LibreOffice drew it, read back with the mapping from device
// units found from two marker squares of known place.
struct office_picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    double ax = 0, bx = 1, ay = 0, by = 1; // png = a + b * device

    uint32_t at_png(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    uint32_t at(double dx, double dy) const { return at_png(int(ax + bx * dx), int(ay + by * dy)); }
    // The bounding box of a colour: left, top, right, bottom in PNG pixels;
    // of the rows from `from` up to `to` only, when given.
    std::array<int, 4> box_of(uint32_t colour, int from = 0, int to = -1) const {
        std::array<int, 4> b{width, height, -1, -1};
        for (int y = from; y < (to < 0 ? height : to); ++y)
            for (int x = 0; x < width; ++x)
                if (at_png(x, y) == colour)
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
    }
};

bool near_colour(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

bool dark(uint32_t c) {
    return (c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100;
}

constexpr int wide_h = 450; // the demanding plot's page: 8 x 4.5 inches

void filled_box(plat::hdc dc, plat::colorref colour, int left, int top, int right, int bottom) {
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, colour);
    plat::hbrush brush = plat::create_solid_brush(colour);
    plat::hgdiobj op = plat::select_object(dc, pen), ob = plat::select_object(dc, brush);
    plot_current().state.pen = pen;
    const clip_box page{0, page_w - 1, 0, wide_h - 1};
    const point corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    plot_polygon(dc, corners, 4, &page);
    plot_current().state.pen = nullptr;
    plat::select_object(dc, op);
    plat::select_object(dc, ob);
    plat::delete_object(pen);
    plat::delete_object(brush);
}

plat::colorref grid_colour(int k) {
    return plat::rgb(unsigned(40 + k % 20 * 10), unsigned(k / 20 * 15), 200);
}

// What a user saw go missing or wrong in metafiles: a colour scale of 300
// shades beside exact colours, a fill of 10000 points, wide lines, the
// unpainted page and where text stands.
void draw_demanding_plot(plat::hdc dc) {
    plot_ctx& ctx = plot_current();
    FILE* out = plot_cgm_output();
    const clip_box page{0, page_w - 1, 0, wide_h - 1};
    filled_box(dc, plat::rgb(255, 0, 255), 20, 20, 60, 60);
    filled_box(dc, plat::rgb(0, 255, 255), 740, 390, 780, 430);
    // 300 shades in cells of 10 x 10, as a raster writes them.
    if (out) {
        std::vector<int16_t> cells;
        for (int row = 14; row >= 0; --row)
            for (int col = 0; col < 20; ++col) cells.push_back(int16_t(cgm_shade_of(out, grid_colour(20 * row + col))));
        cgm_cell_array(out, plot_to_vdc(ctx, 100, 250), plot_to_vdc(ctx, 300, 100), plot_to_vdc(ctx, 300, 250), 20,
                       15, cells.data());
    } else {
        for (int k = 0; k < 300; ++k) {
            plat::hbrush b = plat::create_solid_brush(grid_colour(k));
            const plat::rect cell{100 + 10 * (k % 20), 100 + 10 * (k / 20), 110 + 10 * (k % 20), 110 + 10 * (k / 20)};
            plat::fill_rect(dc, &cell, b);
            plat::delete_object(b);
        }
    }
    // A shaded interval of 10000 points: a wavy right side, a straight left.
    std::vector<point> band;
    for (int i = 0; i < 10000; ++i)
        band.push_back({360 + int(20 * std::sin(i / 400.0)), 60 + i * 300 / 9999});
    band.push_back({320, 360});
    band.push_back({320, 60});
    // Filled on the screen as in the metafile: the pen's colour, no edge
    // of another.
    plat::hpen orange = plat::create_pen(plat::ps_solid, 1, plat::rgb(255, 128, 0));
    plat::hbrush orange_fill = plat::create_solid_brush(plat::rgb(255, 128, 0));
    ctx.state.pen = orange;
    plat::hgdiobj old_pen = plat::select_object(dc, orange), old_brush = plat::select_object(dc, orange_fill);
    plot_polygon(dc, band.data(), int(band.size()), &page);
    plat::select_object(dc, old_pen);
    plat::select_object(dc, old_brush);
    plat::delete_object(orange_fill);
    // A line six device units wide.
    plat::hpen wide = plat::create_pen(plat::ps_solid, 6, plat::rgb(0, 0, 0));
    ctx.state.pen = wide;
    plat::hgdiobj old = plat::select_object(dc, wide);
    const point line[2] = {{420, 380}, {700, 380}};
    plot_polyline(dc, line, 2, &page);
    plat::select_object(dc, old);
    // Text whose top left is the point given.
    const plat::logfont lf = font("DejaVu Sans", 30, 400, 0);
    plat::hfont f = plat::create_font_indirect(&lf);
    plat::hgdiobj of = plat::select_object(dc, f);
    ctx.state.font = f;
    ctx.state.logfont = lf;
    ctx.state.text_colour = plat::rgb(0, 0, 0);
    plat::set_bk_mode(dc, plat::bk_transparent);
    plot_text_out(dc, 420, 300, "HHHH", -1);
    plat::select_object(dc, of);
    ctx.state = plot_state{};
    plat::delete_object(f);
    plat::delete_object(orange);
    plat::delete_object(wide);
}

// How a reader places a text whose point is its top left corner (the file
// declares left and top alignment). LibreOffice centres the string of a
// TEXT element on its point whatever the alignment, in files of other
// writers as in ours (it places the same string as RESTRICTED TEXT
// right); Scribus puts its baseline on the point, left end there.
enum class text_place { centred_hanging, left_on_baseline };

// The columns and rows of dark pixels in a device rectangle, in device
// units: left, top, right, bottom; left -1 when none.
std::array<double, 4> dark_box(const office_picture& pic, int x1, int y1, int x2, int y2) {
    std::array<double, 4> b{-1, -1, -1, -1};
    for (int py = int(pic.ay + pic.by * y1); py <= int(pic.ay + pic.by * y2); ++py)
        for (int px = int(pic.ax + pic.bx * x1); px <= int(pic.ax + pic.bx * x2); ++px) {
            if (!dark(pic.at_png(px, py))) continue;
            const double dx = (px - pic.ax) / pic.bx, dy = (py - pic.ay) / pic.by;
            if (b[0] < 0) b = {dx, dy, dx, dy};
            b = {std::min(b[0], dx), std::min(b[1], dy), std::max(b[2], dx), std::max(b[3], dy)};
        }
    return b;
}

// The demanding plot as a reader drew it, against what the screen shows.
void expect_screen_picture(const std::string& png, const char* reader, text_place place) {
    office_picture pic;
    ASSERT_TRUE(plat::testing::png_pixels(png, &pic.width, &pic.height, &pic.pixels)) << reader;
    const auto magenta = pic.box_of(plat::rgb(255, 0, 255)), cyan = pic.box_of(plat::rgb(0, 255, 255));
    ASSERT_GE(magenta[2], 0) << reader << ": the first marker is not in the picture";
    ASSERT_GE(cyan[2], 0) << reader << ": the second marker is not in the picture";
    pic.bx = double(cyan[2] - magenta[0]) / (780 - 20);
    pic.by = double(cyan[3] - magenta[1]) / (430 - 20);
    pic.ax = magenta[0] - 20 * pic.bx;
    pic.ay = magenta[1] - 20 * pic.by;
    ASSERT_GT(pic.bx, 0.5);

    EXPECT_EQ(pic.at(600, 150), plat::rgb(255, 255, 255)) << reader << ": the unpainted page is white";
    // The shades, written bottom row first (a reader smooths the cells into
    // one another): those that kept an index of their own near their colour,
    // the top rows, met once the table was full, in the nearest colour of
    // the settled table.
    EXPECT_TRUE(near_colour(pic.at(105, 245), grid_colour(280), 30)) << reader << ": the first shade";
    EXPECT_TRUE(near_colour(pic.at(185, 205), grid_colour(208), 30)) << reader << ": a shade with an index of its own";
    EXPECT_TRUE(near_colour(pic.at(105, 105), grid_colour(0), 50)) << reader << ": a late shade, drawn in a neighbour";
    EXPECT_EQ(pic.at(40, 40), plat::rgb(255, 0, 255)) << reader << ": an exact colour met before the shades";
    for (int y : {70, 210, 350})
        EXPECT_EQ(pic.at(330, y), plat::rgb(255, 128, 0)) << reader << ": the long fill at " << y;
    // The wide line: about six device units of dark rows across its middle.
    int rows = 0;
    for (int y = int(pic.ay + pic.by * 360); y <= int(pic.ay + pic.by * 400); ++y)
        rows += dark(pic.at_png(int(pic.ax + pic.bx * 560), y)) ? 1 : 0;
    EXPECT_NEAR(rows / pic.by, 6, 2.5) << reader << ": the line's width in device units";

    // The text "HHHH" at (420, 300), about 90 units wide on the screen.
    const auto text = dark_box(pic, 340, 260, 600, 345);
    ASSERT_GE(text[0], 0) << reader << ": no text near its point";
    const double width = text[2] - text[0];
    EXPECT_NEAR(width, 90, 25) << reader << ": the text's width";
    if (place == text_place::centred_hanging) {
        EXPECT_NEAR((text[0] + text[2]) / 2, 420, 6) << reader << ": the text centred on its point";
        EXPECT_NEAR(text[1], 300, 8) << reader << ": the text's top on its point";
    } else {
        EXPECT_NEAR(text[0], 420, 6) << reader << ": the text's left end on its point";
        EXPECT_NEAR(text[3], 300, 4) << reader << ": the text's baseline on its point";
    }
}

TEST_F(CgmRealReader, LibreOfficeDrawsWhatTheScreenShows) {
    const std::string cgm = (plots / "demanding.cgm").string();

    cgm_page_setup(&cgm_current(), 8, 4.5, 1000);
    plot_ctx& ctx = plot_current();
    ctx = plot_ctx{};
    ctx.sx = ctx.sy = 10;
    ctx.ymax = cgm_current().vdc_y2;
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    FILE* out = cgm_open(cgm.c_str(), 1, dir.path().c_str());
    ASSERT_NE(out, nullptr);
    draw_demanding_plot(probe);
    ASSERT_EQ(cgm_close(out), 0);
    plat::delete_dc(probe);
    ctx = plot_ctx{};
    EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes.front().text);

    // The screen's picture, for a person to compare.
    fwtest::canvas screen(page_w, wide_h);
    plat::hbrush white = plat::create_solid_brush(plat::rgb(255, 255, 255));
    const plat::rect all{0, 0, page_w, wide_h};
    plat::fill_rect(screen.dc, &all, white);
    plat::delete_object(white);
    draw_demanding_plot(screen.dc);
    EXPECT_TRUE(plat::save_dc_png(screen.dc, (plots / "demanding-device.png").string().c_str()));

    ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "png", plots, dir.path() / "office-profile"));
    expect_screen_picture((plots / "demanding.png").string(), "LibreOffice", text_place::centred_hanging);

    // The second reader, Scribus, by way of a pdf. It puts every text's
    // baseline on its point, whatever alignment the file declares.
    ASSERT_TRUE(fs::exists(FENWOLD_SCRIBUS)) << "Scribus (" FENWOLD_SCRIBUS ") is a test dependency: ./setup --tests";
    ASSERT_TRUE(fs::exists(FENWOLD_PDFTOPPM)) << "pdftoppm (" FENWOLD_PDFTOPPM ") is a test dependency: ./setup --tests";
    const std::string pdf = (dir.path() / "demanding-scribus.pdf").string();
    ASSERT_TRUE(fwtest::scribus_to_pdf(FENWOLD_SCRIBUS, cgm, pdf, dir.path()));
    const std::string page = (plots / "demanding-scribus").string();
    ASSERT_TRUE(fwtest::run_program(FENWOLD_PDFTOPPM, {"-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf, page}));
    expect_screen_picture(page + ".png", "Scribus", text_place::left_on_baseline);
}

// A plot of many colours as swatches: two markers of known place, then
// `shades` shades as one cell array across the top, then every colour a
// filled square of a grid below.
// The page is 8 x 4.5 inches, as the demanding plot's.
constexpr int swatch_left = 1000, swatch_right = 7800, swatch_bottom = 800, swatch_top = 3700;

int grid_columns(size_t n) {
    return std::max(10, int(std::ceil(std::sqrt(double(n) * (swatch_right - swatch_left) / (swatch_top - swatch_bottom)))));
}

void write_swatches(FILE* out, const std::vector<fwtest::rgb>& colours, int shades) {
    cgm_interior_style(out, 1);
    cgm_fill_colour(out, cgm_colour_index(out, 255, 0, 255));
    cgm_rectangle_polygon(out, 200, 200, 600, 600);
    cgm_fill_colour(out, cgm_colour_index(out, 0, 255, 255));
    cgm_rectangle_polygon(out, 7400, 3900, 7800, 4300);
    std::vector<int16_t> cells;
    for (int k = 0; k < shades; ++k) {
        const fwtest::rgb& c = colours[size_t(k)];
        cells.push_back(int16_t(cgm_shade_of(out, plat::rgb(unsigned(c[0]), unsigned(c[1]), unsigned(c[2])))));
    }
    if (shades) cgm_cell_array(out, {swatch_left, 3800}, {7000, 4300}, {7000, 3800}, shades, 1, cells.data());
    const size_t n = colours.size() - size_t(shades);
    const int columns = grid_columns(n), rows = int((n + size_t(columns) - 1) / size_t(columns));
    const int w = (swatch_right - swatch_left) / columns, h = (swatch_top - swatch_bottom) / rows;
    for (size_t k = 0; k < n; ++k) {
        const fwtest::rgb& c = colours[size_t(shades) + k];
        const int x = swatch_left + int(k % size_t(columns)) * w, y = swatch_bottom + int(k / size_t(columns)) * h;
        cgm_fill_colour(out, cgm_colour_index(out, c[0], c[1], c[2]));
        cgm_rectangle_polygon(out, x, y, x + w, y + h);
    }
}

// A marker among swatches that may be drawn in its colour too: the rows
// of the colour from the picture's top (or bottom) edge on, up to the
// first row without it. The markers stand apart from the swatches, above
// and below them.
std::array<int, 4> marker_box(const office_picture& pic, uint32_t colour, bool from_bottom) {
    auto has = [&](int y) {
        for (int x = 0; x < pic.width; ++x)
            if (pic.at_png(x, y) == colour) return true;
        return false;
    };
    const int step = from_bottom ? -1 : 1;
    int y = from_bottom ? pic.height - 1 : 0;
    while (y >= 0 && y < pic.height && !has(y)) y += step;
    const int first = y;
    while (y >= 0 && y < pic.height && has(y)) y += step;
    return from_bottom ? pic.box_of(colour, y + 1, first + 1) : pic.box_of(colour, first, y);
}

// The swatches as a reader drew them: how many are off the colour asked
// for by more than `bound` in a channel, and the worst channel of all.
struct swatch_count {
    int off = 0, worst = 0, seen = 0;
};

swatch_count count_swatches(const std::string& png, const std::vector<fwtest::rgb>& colours, int shades, int bound) {
    office_picture pic;
    swatch_count count;
    EXPECT_TRUE(plat::testing::png_pixels(png, &pic.width, &pic.height, &pic.pixels)) << png;
    const auto magenta = marker_box(pic, plat::rgb(255, 0, 255), true), cyan = marker_box(pic, plat::rgb(0, 255, 255), false);
    if (magenta[2] < 0 || cyan[2] < 0) {
        ADD_FAILURE() << png << ": the markers are not in the picture";
        return count;
    }
    // The markers' centres stand at (400, 400) and (7600, 4100).
    pic.bx = ((cyan[0] + cyan[2]) / 2.0 - (magenta[0] + magenta[2]) / 2.0) / 7200;
    pic.by = ((cyan[1] + cyan[3]) / 2.0 - (magenta[1] + magenta[3]) / 2.0) / 3700;
    pic.ax = (magenta[0] + magenta[2]) / 2.0 - 400 * pic.bx;
    pic.ay = (magenta[1] + magenta[3]) / 2.0 - 400 * pic.by;
    const size_t n = colours.size() - size_t(shades);
    const int columns = grid_columns(n), rows = int((n + size_t(columns) - 1) / size_t(columns));
    const int w = (swatch_right - swatch_left) / columns, h = (swatch_top - swatch_bottom) / rows;
    for (size_t k = 0; k < n; ++k) {
        const fwtest::rgb& c = colours[size_t(shades) + k];
        const double x = swatch_left + int(k % size_t(columns)) * w + w / 2.0;
        const double y = swatch_bottom + int(k / size_t(columns)) * h + h / 2.0;
        const uint32_t p = pic.at(x, y);
        const fwtest::rgb got{int(p & 0xFF), int(p >> 8 & 0xFF), int(p >> 16 & 0xFF)};
        const int off = fwtest::worst_channel(got, c);
        count.off += off > bound;
        count.worst = std::max(count.worst, off);
        ++count.seen;
    }
    return count;
}

TEST_F(CgmRealReader, ReadersDrawEveryColourExactWhileTheyFitAndNearOnceTheyDoNot) {
    ASSERT_TRUE(fs::exists(FENWOLD_SCRIBUS)) << "Scribus (" FENWOLD_SCRIBUS ") is a test dependency: ./setup --tests";
    ASSERT_TRUE(fs::exists(FENWOLD_PDFTOPPM)) << "pdftoppm (" FENWOLD_PDFTOPPM ") is a test dependency: ./setup --tests";
    struct plot_case {
        int shades, colours;
    } cases[] = {{0, 128}, {0, 129}, {0, 198}, {0, 253}, {0, 298}, {0, 998}, {0, 4998}, {200, 298}};
    for (const plot_case& c : cases) {
        // With the two markers: 130, 131, 200, 255, 300, 1000, 5000 colours.
        const std::string name = "colours-" + std::to_string(c.shades) + "-" + std::to_string(c.colours + 2);
        SCOPED_TRACE(name);
        const std::vector<fwtest::rgb> colours = fwtest::plot_colours(c.shades, c.colours);
        const std::string cgm = (plots / (name + ".cgm")).string();
        cgm_page_setup(&cgm_current(), 8, 4.5, 1000);
        FILE* out = cgm_open(cgm.c_str(), 1, dir.path().c_str());
        ASSERT_NE(out, nullptr);
        write_swatches(out, colours, c.shades);
        ASSERT_EQ(cgm_close(out), 0);
        const bool fit = fwtest::distinct(colours) + 2 <= size_t(cgm_colour_limit);
        const int bound = fit ? 0 : cgm_colour_error;

        ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "png", plots, dir.path() / "office-profile"));
        const swatch_count office = count_swatches((plots / (name + ".png")).string(), colours, c.shades, bound);
        const std::string pdf = (dir.path() / (name + ".pdf")).string(), page = (plots / (name + "-scribus")).string();
        ASSERT_TRUE(fwtest::scribus_to_pdf(FENWOLD_SCRIBUS, cgm, pdf, dir.path()));
        ASSERT_TRUE(fwtest::run_program(FENWOLD_PDFTOPPM, {"-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf, page}));
        const swatch_count scribus = count_swatches(page + ".png", colours, c.shades, bound);
        std::printf("  %-18s LibreOffice: %4d of %4d swatches off, worst channel %2d; "
                    "Scribus: %4d off, worst channel %2d\n",
                    name.c_str(), office.off, office.seen, office.worst, scribus.off, scribus.worst);
        EXPECT_EQ(office.off, 0) << "LibreOffice";
        EXPECT_EQ(scribus.off, 0) << "Scribus";
    }
}

} // namespace

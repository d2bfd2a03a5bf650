// The colour table of whole plots written to a metafile and closed: every
// colour exact while the plot's colours fit the table, every colour in
// the nearest colour of the table (at most 32 off in a channel) once they
// do not, and the file sound either way.
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/graphics/support/colour_plots.h"
#include "tests/support/cgm_check.h"
#include "tests/support/digest.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

using fwtest::rgb;

class CgmColourTable : public ::testing::Test {
  protected:
    void SetUp() override { cgm_page_setup(&cgm_current(), 8.5, 11, 1000); }
    // The plot written through cgm_open and cgm_close, as its bytes.
    std::string write(const std::string& name, const std::vector<rgb>& colours, int shades) {
        return write(name, [&](FILE* out) { fwtest::draw_colours(out, colours, shades); });
    }
    std::string write(const std::string& name, const std::function<void(FILE*)>& draw) {
        const std::string path = dir.file(name);
        FILE* out = cgm_open(path.c_str(), 3, dir.path().c_str());
        EXPECT_NE(out, nullptr);
        if (!out) return {};
        draw(out);
        EXPECT_EQ(cgm_close(out), 0);
        return fwtest::read_bytes(path);
    }
    fwtest::temp_settings_root root;
    fwtest::scratch_dir dir;
    fwtest::box_recorder boxes; // the font list's, without a cgmfont.prm
};

TEST_F(CgmColourTable, ColoursAreExactWhileTheyFitAndNearestOnceTheyDoNot) {
    struct plot_case {
        int shades, colours;
    } cases[] = {{0, 130}, {0, 131}, {0, 200}, {0, 255}, {0, 300}, {0, 1000}, {0, 5000},
                 {200, 55}, {200, 300}, {240, 1000}};
    for (const plot_case& c : cases) {
        const std::string what = std::to_string(c.shades) + " shades, then " + std::to_string(c.colours) + " colours";
        SCOPED_TRACE(what);
        const std::vector<rgb> asked = fwtest::plot_colours(c.shades, c.colours);
        const std::string bytes = write("plot.cgm", asked, c.shades);
        EXPECT_EQ(fwtest::cgm_faults(bytes), std::vector<std::string>{});
        const std::vector<rgb> drawn = fwtest::drawn_colours(bytes);
        ASSERT_EQ(drawn.size(), 2 * asked.size());
        // What the table ends with: every index's colour.
        std::vector<rgb> table;
        for (const auto& e : fwtest::cgm_split(bytes))
            if (e.cls == 5 && e.id == 34) table.push_back({e.i16(2), e.i16(4), e.i16(6)});
        const bool fit = fwtest::distinct(asked) <= size_t(cgm_colour_limit);
        int exact = 0, worst = 0, farther = 0;
        for (size_t k = 0; k < drawn.size(); ++k) {
            const rgb& want = asked[k % asked.size()];
            const int off = fwtest::worst_channel(drawn[k], want);
            int least = INT_MAX;
            for (const rgb& t : table) least = std::min(least, fwtest::worst_channel(t, want));
            exact += off == 0;
            worst = std::max(worst, off);
            farther += off > least;
        }
        std::printf("  %-32s distinct %5zu  exact %5d of %5zu  worst channel %2d\n", what.c_str(),
                    fwtest::distinct(asked), exact / 2, asked.size(), worst);
        EXPECT_EQ(farther, 0) << "colours drawn farther off than the nearest colour of the table";
        if (fit) {
            EXPECT_EQ(worst, 0) << "the plot's colours fit the table";
        } else {
            EXPECT_LE(worst, cgm_colour_error);
            EXPECT_GE(exact / 2, cgm_fixed_colours) << "the first colours keep their own";
        }
    }
}

TEST_F(CgmColourTable, PastTheTableAColourIsDrawnInTheColourLeastOffInItsWorstChannel) {
    // Once the table is full, (30, 30, 45) is nearer (0, 0, 64) of the
    // cube, 30 off in each channel at worst, than (30, 30, 0): 45 off in
    // blue, though nearer over all three.
    std::vector<rgb> asked{{30, 30, 0}};
    for (int k = 0; k < 129; ++k) asked.push_back({255, k, 255});
    for (int k = 0; k < 200; ++k) asked.push_back({255 - k, 255, 0});
    asked.push_back({30, 30, 45});
    const std::string bytes = write("nearest.cgm", asked, 0);
    EXPECT_EQ(fwtest::cgm_faults(bytes), std::vector<std::string>{});
    const std::vector<rgb> drawn = fwtest::drawn_colours(bytes);
    ASSERT_EQ(drawn.size(), 2 * asked.size());
    EXPECT_EQ(drawn[asked.size() - 1], (rgb{0, 0, 64}));
}

TEST_F(CgmColourTable, APlotThatFitsIsLeftAsItWasWritten) {
    // Each colour is defined where it is first asked for, at 101 up in
    // turn, and nothing is written over at the close.
    const std::vector<rgb> asked = fwtest::plot_colours(40, 215);
    const std::string bytes = write("fits.cgm", asked, 40);
    int next = 101, defined = 0;
    for (const auto& e : fwtest::cgm_split(bytes)) {
        if (e.cls != 5 || e.id != 34) continue;
        const rgb colour{e.i16(2), e.i16(4), e.i16(6)};
        EXPECT_EQ(e.i16(0), next) << defined;
        EXPECT_EQ(colour, asked[size_t(defined)]) << defined;
        next = next == 255 ? 1 : next + 1;
        ++defined;
    }
    EXPECT_EQ(defined, 255);
}

// A drawing of every element kind that takes a colour, in colours drawn
// from a pool in a seeded order: new colours and colours met before,
// among them colours of the cube, single ones and whole blocks of cells.
struct pattern_drawing {
    int palette = 0;   // colours of a logical palette set up first
    int unfiled = 0;   // colours looked up with no file before drawing
    int pool = 0;      // distinct colours the drawing may ask for
    int steps = 0;     // elements drawn
    int again = 0;     // percent of steps that ask for a colour met before
    bool past_unfiled = false; // the first colour past the table looked up with no file
};

void draw_pattern(FILE* out, pattern_drawing d) {
    unsigned seed = unsigned(d.pool * 31 + d.steps + d.palette * 7 + d.again);
    auto next = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    auto pool_colour = [&](int k) {
        // One colour in seven lies on the cube the table falls back on.
        if (k % 7 == 3) return rgb{cgm_cube_level(5, k % 5), cgm_cube_level(5, k / 5 % 5), cgm_cube_level(5, k / 25 % 5)};
        const unsigned v = unsigned(k) * 7919u * 2029u & 0xFFFFFFu;
        return rgb{int(v >> 16), int(v >> 8 & 0xFF), int(v & 0xFF)};
    };
    std::vector<plat::colorref> palette;
    for (int k = 0; k < d.palette; ++k) palette.push_back(plat::rgb(unsigned(k * 2), 0, unsigned(255 - k * 2)));
    cgm_palsetup(out, palette.data(), d.palette);
    for (int k = 0; k < d.unfiled; ++k) cgm_colour_index(nullptr, 3 * k, 100, 50);
    int met = 0;
    std::vector<int> indexes; // values given that are indexes, for cells of one byte
    auto colour = [&] {
        const int k = met > 0 && (met >= d.pool || next(100) < d.again) ? next(met) : met++;
        const rgb c = pool_colour(k);
        if (d.past_unfiled && cgm_colour_count() == cgm_colour_limit) {
            cgm_colour_index(nullptr, c[0], c[1], c[2]);
            d.past_unfiled = false;
        }
        const int value = cgm_colour_index(out, c[0], c[1], c[2]);
        if (value <= cgm_colour_limit) indexes.push_back(value);
        return value;
    };
    for (int step = 0; step < d.steps; ++step) {
        const int x = step % 1000 * 10, y = step / 1000 % 800 * 10;
        switch (next(6)) {
        case 0: {
            cgm_line_colour(out, colour());
            const plat::point line[2] = {{x, y}, {x + 5, y + 5}};
            cgm_polyline(out, line, 2);
            break;
        }
        case 1:
            cgm_text_colour(out, colour());
            cgm_text(out, x, y, "a");
            break;
        case 2:
            cgm_interior_style(out, 1);
            cgm_fill_colour(out, colour());
            cgm_rectangle_polygon(out, x, y, x + 5, y + 5);
            break;
        case 3: {
            const int nx = 1 + next(3), ny = 1 + next(2);
            std::vector<int16_t> cells;
            for (int i = 0; i < nx * ny; ++i) cells.push_back(int16_t(colour()));
            cgm_pattern_table(out, 1 + next(2), nx, ny, cells.data());
            cgm_interior_style(out, 2);
            cgm_pattern_index(out, 1 + next(2));
            cgm_rectangle_polygon(out, x, y, x + 5, y + 5);
            break;
        }
        case 4: {
            const int nx = 1 + next(5), ny = 1 + next(3);
            std::vector<int16_t> cells;
            for (int i = 0; i < nx * ny; ++i) cells.push_back(int16_t(colour()));
            cgm_cell_array(out, {x, y}, {x + nx, y + ny}, {x + nx, y}, nx, ny, cells.data());
            break;
        }
        default: {
            colour();
            const int nx = 1 + next(5), ny = 1 + next(3);
            std::vector<uint8_t> cells;
            for (int i = 0; i < nx * ny; ++i) cells.push_back(uint8_t(indexes[size_t(next(int(indexes.size())))]));
            cgm_cell_array8(out, {x, y}, {x + nx, y + ny}, {x + nx, y}, nx, ny, cells.data());
            break;
        }
        }
    }
}

TEST_F(CgmColourTable, PlotsPastTheTableAreWrittenByteForByteAsAlways) {
    const struct {
        const char* what;
        pattern_drawing drawing;
        size_t size;
        uint64_t digest;
    } cases[] = {
        {"just past the table, colours met again", {.pool = 260, .steps = 3000, .again = 60}, 77606, 16742015879514691155u},
        {"new colours long after the table is full", {.pool = 3000, .steps = 6000, .again = 20}, 155468, 16478468187642979324u},
        {"a palette first", {.palette = 30, .pool = 800, .steps = 4000, .again = 40}, 103012, 13415205670397751244u},
        {"a full palette first", {.palette = 100, .pool = 400, .steps = 3000, .again = 50}, 79016, 6460244700081515051u},
        {"colours looked up with no file first", {.unfiled = 40, .pool = 500, .steps = 3000, .again = 50}, 77674, 9087538921447552178u},
        {"the first colour past the table looked up with no file",
         {.pool = 600, .steps = 3000, .again = 40, .past_unfiled = true}, 78756, 3227076314218440330u},
        {"every stand-in taken", {.pool = 40000, .steps = 25000, .again = 0}, 631814, 4801011653069962862u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = write("pattern.cgm", [&](FILE* out) { draw_pattern(out, c.drawing); });
        EXPECT_EQ(fwtest::cgm_faults(bytes), std::vector<std::string>{});
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(fwtest::fnv1a(bytes), c.digest);
    }
    // The plots of the colour test above, shades in cells first among them.
    const struct {
        int shades, colours;
        size_t size;
        uint64_t digest;
    } plots[] = {{0, 300, 16424, 9067793908052064528u},
                 {0, 5000, 227924, 16971880154750365494u},
                 {200, 300, 17444, 6820171733241491616u},
                 {240, 1000, 49124, 5322141544621285344u}};
    for (const auto& p : plots) {
        SCOPED_TRACE(std::to_string(p.shades) + " shades, then " + std::to_string(p.colours) + " colours");
        const std::string bytes = write("plot.cgm", fwtest::plot_colours(p.shades, p.colours), p.shades);
        EXPECT_EQ(bytes.size(), p.size);
        EXPECT_EQ(fwtest::fnv1a(bytes), p.digest);
    }
}

} // namespace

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
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using fwtest::rgb;

class CgmColourTable : public ::testing::Test {
  protected:
    void SetUp() override { cgm_page_setup(&cgm_current(), 8.5, 11, 1000); }
    // The plot written through cgm_open and cgm_close, as its bytes.
    std::string write(const std::string& name, const std::vector<rgb>& colours, int shades) {
        const std::string path = dir.file(name);
        FILE* out = cgm_open(path.c_str(), 3, dir.path().c_str());
        EXPECT_NE(out, nullptr);
        if (!out) return {};
        fwtest::draw_colours(out, colours, shades);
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

} // namespace

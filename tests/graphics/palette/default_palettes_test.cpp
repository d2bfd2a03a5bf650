// The default palettes: the committed files are what the generator writes,
// and each reads into a slot as a palette of 240 colours.
#include "graphics/palette/default_palettes.h"
#include "tests/graphics/support/palette_fixture.h"

#include <filesystem>

namespace {

const std::string defaults_folder = std::string(FENWOLD_TEST_DATA) + "/../../defaults/palettes/";

class DefaultPalettes : public fwtest::PaletteFixture {};

TEST_F(DefaultPalettes, CommittedFilesAreWhatTheGeneratorWrites) {
    fwtest::scratch_dir dir;
    std::string problem;
    ASSERT_TRUE(write_default_palettes(dir.path().string(), true, &problem)) << problem;
    int slot = 0;
    for (const default_palette& p : default_palettes()) {
        const std::string name = p.file_name + ".npl";
        SCOPED_TRACE(name);
        EXPECT_TRUE(fwtest::read_bytes(dir.file(name)) == fwtest::read_bytes(defaults_folder + name))
            << "regenerate with: fenwold-make-palettes defaults/palettes";
        ASSERT_EQ(set_palette(window, p.file_name.c_str(), nullptr, slot), 1);
        EXPECT_EQ(get_palette_colour_count(slot), 240);
        EXPECT_EQ(get_palette_name(slot), p.description);
        ++slot;
    }
    EXPECT_EQ(default_palettes()[1].file_name, "rb") << "the palette SetPalette falls back to";
}

} // namespace

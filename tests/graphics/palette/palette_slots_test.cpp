// Palette slots: setting a slot up from the palette folder (with the "rb"
// fallback), the painting bracket, reading colours, colour bars, the
// realisation on a palette display and the colour reminder setting.
#include "graphics/combo/dib_primitives.h"
#include "tests/graphics/support/palette_fixture.h"

#include <cstdio>
#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace {
using ::testing::HasSubstr;
using fwtest::canvas;

// Loads palettes from the user folder into numbered slots, then checks what the slot functions
// return, the message on top of the error stack and the table itself through palette_state().
// Colour reading, painting and realisation need a filled slot, so their tests start with
// set_palette. Refusals leave their text on the error stack, and err_clear() between steps makes
// the next message checked belong to the next call. A slot's own colours come after 16 fixed ones,
// so colour 0 of a slot is pixel value 16 and colour 239 is 255.
class PaletteSlots : public fwtest::PaletteFixture {};

TEST_F(PaletteSlots, AnOutOfRangeSlotFailsButTheTableIsInitialised) {
    // The name is a good one, so the refusal comes from the number alone. The calls below show
    // that the table can be used after it.
    EXPECT_EQ(set_palette(window, "rb", nullptr, 16), 0);
    EXPECT_THAT(top_message(), HasSubstr("Out of range palette number specified."));
    // Without this the old refusal could still be on top when the last check reads the message.
    err_clear();
    EXPECT_EQ(destroy_palette(3), 1);
    EXPECT_EQ(get_palette_colour_count(0), 0) << "an empty slot has no colours";
    canvas c(2, 2);
    EXPECT_EQ(start_palette_paint(c.dc, 0), 0);
    EXPECT_THAT(top_message(), HasSubstr("Invalid palette number specified.")) << "not the set_palette refusal";
}

TEST_F(PaletteSlots, PalettesAreFoundAndKeptByTheirWholeNames) {
    // The same bytes under a longer name tell the two names apart: the file name follows the
    // request, while "Grey ramp" comes from inside the file.
    fwtest::write_bytes(user_folder() + "/rainbow_wide.npl",
                        fwtest::read_bytes(user_folder() + "/grey.npl"));
    struct {
        const char* asked;
        const char* file;
        const char* name;
    } cases[] = {{"rainbow.npl", "rainbow", "Rainbow"},
                 {"rainbow_wide", "rainbow_wide", "Grey ramp"},
                 {"RAINBOW_WIDE.NPL", "RAINBOW_WIDE", "Grey ramp"},
                 // A name cut to the 8 characters of an older field finds
                 // the one file it can stand for.
                 {"rainbow_", "rainbow_wide", "Grey ramp"},
                 {"nosuchpalette", "rb", "Red-blue"}};
    for (const auto& c : cases) {
        // One slot serves all the cases, so each load also replaces the palette of the case
        // before.
        ASSERT_EQ(set_palette(window, c.asked, nullptr, 2), 1) << c.asked;
        // The extension is dropped and the letter case of the request is kept, but a cut name is
        // replaced by the whole name of the file it found.
        EXPECT_STREQ(get_palette_filename(2), c.file) << c.asked;
        EXPECT_STREQ(get_palette_name(2), c.name) << c.asked;
        EXPECT_EQ(get_palette_colour_count(2), 240);
        // This holds for the unknown name too: falling back to "rb" succeeds without leaving a
        // message.
        EXPECT_EQ(err_depth(), 0) << c.asked;
    }
}

TEST_F(PaletteSlots, ACutNameThatCouldStandForSeveralFilesIsReportedNotReplaced) {
    // Both names begin with "rainbow_", so the cut name has two candidates. With one candidate it
    // is completed, and a name without any falls back to "rb".
    for (const char* file : {"/rainbow_wide.npl", "/rainbow_warm.npl"})
        fwtest::write_bytes(user_folder() + file, fwtest::read_bytes(user_folder() + "/grey.npl"));
    // The slot is filled first so that a failed load can be seen to leave it alone.
    ASSERT_EQ(set_palette(window, "grey", nullptr, 2), 1);
    EXPECT_EQ(set_palette(window, "rainbow_", nullptr, 2), 0);
    EXPECT_THAT(top_message(), HasSubstr("rainbow_.npl"));
    EXPECT_STREQ(get_palette_filename(2), "grey") << "the slot keeps its palette; no fallback";
}

TEST_F(PaletteSlots, WithoutTheFallbackPaletteTheReportNamesIt) {
    // With the fallback file gone, neither the name asked for nor "rb" can be loaded, and the call
    // has to fail.
    std::remove((user_folder() + "/rb.npl").c_str());
    EXPECT_EQ(set_palette(window, "missing", nullptr, 0), 0);
    EXPECT_THAT(top_message(), HasSubstr("User/rb.pal")) << "the older extension, after the .npl was not there";
    EXPECT_EQ(valid_palette(0), 0);
}

TEST_F(PaletteSlots, ASlotIsPaintedInOneContextAtATime) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 1), 1);
    canvas a(4, 4), b(4, 4);
    // Ending is refused until a start has succeeded on the slot.
    EXPECT_EQ(end_palette_paint(a.dc, 1), 0);
    EXPECT_THAT(top_message(), HasSubstr("Attempt to end palette painting before it was started!"));
    err_clear();
    ASSERT_EQ(start_palette_paint(a.dc, 1), 1);
    // Starting selects the slot's own palette handle into the context, and ending has to put back
    // the one it displaced.
    EXPECT_EQ(plat::current_palette(a.dc), palette_state().slots[1].palette);
    // The slot is still held by the first context, so a second one is turned away until
    // end_palette_paint.
    EXPECT_EQ(start_palette_paint(b.dc, 1), 0);
    EXPECT_THAT(top_message(), HasSubstr("Attempt to re-paint palette!"));
    err_clear();
    EXPECT_EQ(end_palette_paint(a.dc, 1), 1);
    EXPECT_EQ(plat::current_palette(a.dc), plat::default_palette()) << "the displaced palette is back";
}

TEST_F(PaletteSlots, EntriesAreReadWithinTheSlotsColoursOnly) {
    ASSERT_EQ(set_palette(window, "grey", nullptr, 0), 1);
    std::vector<plat::palette_entry> e(240);
    EXPECT_EQ(get_palette_entries(0, 0, 240, e.data()), 240);
    EXPECT_EQ(e[0].red, 0);
    EXPECT_EQ(e[239].red, 255);
    struct {
        // The palette has 240 colours, 0 to 239. An empty range is refused, 200 + 41 ends one past
        // the last colour, 240 starts past it, and -1 starts before the first.
        int first, count;
    } refused[] = {{0, 0}, {200, 41}, {240, 1}, {-1, 2}};
    for (const auto& r : refused) {
        // Clearing in each round keeps the message of one refused range from passing the check for
        // the next.
        err_clear();
        EXPECT_EQ(get_palette_entries(0, r.first, r.count, e.data()), 0) << r.first << "," << r.count;
        EXPECT_THAT(top_message(), HasSubstr("Invalid palette entry range specified."));
    }
    err_clear();
    // The index returned counts the fixed colours as well, so it is not an entry number for
    // get_palette_entries.
    EXPECT_EQ(get_nearest_index(0, plat::rgb(255, 255, 255)), 0) << "white is fixed colour 0";
    EXPECT_EQ(get_nearest_index(0, plat::rgb(1, 2, 200)), 13) << "blue is fixed colour 13";
    // Slot 9 is not filled here. Failure is 0xFFFF because 0 is a real answer, as white shows.
    EXPECT_EQ(get_nearest_index(9, 0), 0xFFFF);
}

TEST_F(PaletteSlots, FillPaletteDibRamps) {
    plat::palette_entry one{};
    // One entry is enough although the ramps run to colour 239: the expected pixels follow from
    // the colour numbers, not from this palette's contents.
    plat::hpalette any = plat::create_palette(&one, 1);
    struct {
        int w, h, a, b;
        int x, row; // a pixel to look at (row counted from the bottom)
        // The pixel value is the colour number plus 16. Half way up the tall ramp, row 50 of 0 to
        // 99 gives 239 * 50 / 99 = 120.7, rounded to 121, hence 137.
        int expected;
    } cases[] = {
        {1, 100, 0, 239, 0, 99, 255}, // tall: b at the top
        {1, 100, 0, 239, 0, 0, 16},   // a at the bottom
        {1, 100, 0, 239, 0, 50, 16 + 121},
        {100, 3, 0, 239, 0, 1, 255},  // wide: b at the left
        {100, 3, 0, 239, 99, 1, 16},  // a at the right
        {1, 1, 7, 200, 0, 0, 23},     // a 1 x 1 bitmap takes a
        {5, 5, 9, 9, 3, 2, 25},       // one colour
    };
    for (const auto& c : cases) {
        uint8_t* dib = nullptr;
        ASSERT_EQ(CreateDIB(&dib, c.w, c.h, 240), 1);
        ASSERT_EQ(FillPaletteDIB(dib, c.w, any, c.a, c.b), 1);
        // DIB rows are padded to four bytes, so the offset uses the row size and not the width: in
        // the 5 x 5 bitmap row 2 starts at byte 16, not 10.
        EXPECT_EQ(dib_pixels(dib)[c.row * dib_row_bytes(c.w) + c.x], c.expected)
            << c.w << "x" << c.h << " at " << c.x << "," << c.row;
        DestroyDIB(&dib);
    }
    plat::delete_palette(any);
}

TEST_F(PaletteSlots, ColourBarsShowTheLastColourAtTheTopOrLeft) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    // The longer side decides which way the colours run, so one bar of each shape is needed.
    canvas tall(20, 100), wide(100, 20);
    const plat::rect tall_area{0, 0, 20, 100}, wide_area{0, 0, 100, 20};
    ASSERT_EQ(fill_palette_hdc(tall.dc, &tall_area, 0), 1);
    ASSERT_EQ(fill_palette_hdc(wide.dc, &wide_area, 0), 1);
    // Row 0 is border, so the last colour is first seen at row 1 and the first colour at row 98 of
    // 0 to 99.
    EXPECT_EQ(tall.at(10, 1), plat::rgb(255, 0, 0)) << "red, the last colour, at the top";
    EXPECT_EQ(tall.at(10, 98), plat::rgb(0, 0, 255)) << "blue at the bottom";
    EXPECT_EQ(tall.at(0, 50), plat::rgb(255, 255, 255)) << "a 1-pixel border";
    EXPECT_EQ(wide.at(1, 10), plat::rgb(255, 0, 0));
    EXPECT_EQ(wide.at(98, 10), plat::rgb(0, 0, 255));
    plat::save_dc_png(tall.dc, (plat::testing::png_folder() + "/palette-bar-rb.png").c_str());

    // A width of 2 is used up by the 1-pixel border on both sides, which leaves nothing to fill.
    plat::rect narrow{0, 0, 2, 50};
    EXPECT_EQ(fill_palette_hdc(tall.dc, &narrow, 0), 0);
    EXPECT_THAT(top_message(), HasSubstr("Invalid fill rectangle coordinates."));
}

TEST_F(PaletteSlots, DestroyingEmptiesTheSlotButKeepsItsName) {
    EXPECT_EQ(destroy_palette(-1), 1) << "before any set_palette";
    ASSERT_EQ(set_palette(window, "grey", nullptr, 4), 1);
    ASSERT_EQ(set_palette(window, "rb", nullptr, 5), 1);
    // -1 stands for all the slots, and the two filled above are both emptied by it.
    EXPECT_EQ(destroy_palette(-1), 1);
    EXPECT_EQ(valid_palette(4) + valid_palette(5), 0);
    EXPECT_EQ(palette_state().slots[4].count, 0);
    EXPECT_STREQ(palette_state().slots[4].file_name, "");
    // The name outlives the palette, so a name in the table does not show that the slot is loaded;
    // valid_palette does.
    EXPECT_STREQ(palette_state().slots[4].name, "Grey ramp");
}

TEST_F(PaletteSlots, RealisingOnAPaletteDisplayTellsTheApplicationOfChanges) {
    ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
    // Reading here discards what loading may have sent, so the zero below speaks for
    // display_updated_palettes alone.
    notifications();
    // A true-colour display never changes entries.
    EXPECT_EQ(display_updated_palettes(window, 0), 1);
    EXPECT_EQ(notifications().first, 0);

    plat::emulate_display(8, 256);
    // The 16 fixed colours and the 240 of the slot make 256 entries; with black already in place,
    // 255 change.
    EXPECT_EQ(DisplayUpdatedPalette(window, palette_state().slots[0].palette, 0), 255)
        << "every entry but black, which the empty system palette holds already";
    EXPECT_EQ(DisplayUpdatedPalette(window, palette_state().slots[0].palette, 0), 0)
        << "realised already";
    plat::palette_entry green{0, 255, 0, 0};
    // Editing the palette does not touch the display yet; the change is counted at the next
    // realisation.
    plat::set_palette_entries(palette_state().slots[0].palette, 100, 1, &green);
    EXPECT_EQ(display_updated_palettes(window, 0), 1);
    EXPECT_EQ(notifications().first, 1) << "one edited entry changed";
    // The call succeeds whether or not anything changed; the notification is what tells the two
    // apart.
    EXPECT_EQ(display_updated_palettes(window, 0), 1);
    EXPECT_EQ(notifications().first, 0);
}

TEST_F(PaletteSlots, TheMessageWindowIsSetOnce) {
    EXPECT_EQ(set_message_window(window), 1);
    EXPECT_EQ(set_message_window(window), 1);
    // Setting the same window again is accepted, but a different handle is refused and the first
    // one stays.
    EXPECT_EQ(set_message_window(window + 1000), 0);
    EXPECT_THAT(top_message(), HasSubstr("Attempt to modify message window handle."));
    EXPECT_EQ(get_message_window(), window);
}

TEST_F(PaletteSlots, ColourReminderSetting) {
    struct {
        const char* stored;
        int expected;
        bool rewritten;
    } cases[] = {{" No ", 0, false}, {"nO", 0, false}, {"YES", 1, false},
                 {"maybe", 1, true}, {"", 1, true}};
    for (const auto& c : cases) {
        // -1 marks the answer as not read yet. Without it the cases after the first would get the
        // kept answer instead of the stored text.
        palette_state().colour_reminder = -1;
        write_sys_ini_key("SEISMIC2D3D", "COLOUR_REMINDER", c.stored, nullptr);
        // Blanks around the word and its letter case do not matter. Text that is neither yes nor
        // no counts as yes, and "YES" is then stored in its place.
        EXPECT_EQ(get_colour_reminder(), c.expected) << "'" << c.stored << "'";
        char value[16] = "";
        read_sys_ini_key("SEISMIC2D3D", "COLOUR_REMINDER", "", value, sizeof value);
        if (c.rewritten) {
            EXPECT_STREQ(value, "YES") << "'" << c.stored << "'";
        }
    }
    // The last case left 1 in memory, so the new "NO" is not looked at until the kept answer is
    // reset.
    write_sys_ini_key("SEISMIC2D3D", "COLOUR_REMINDER", "NO", nullptr);
    EXPECT_EQ(get_colour_reminder(), 1) << "the first answer is kept";
}

} // namespace

// DIB output in the display mode `dibmode` chooses: palette-relative colours
// resolved through the palette selected in the context, or an RGB copy.
#include "graphics/combo/dib_output.h"

#include "graphics/combo/dib_primitives.h"
#include "graphics/palette/palette_slots.h"
#include "graphics/palette/palette_state.h"
#include "platform/gdi/palette.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/records/byte_values.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Paints a packed DIB through one of two routes, and this variable holds the choice for the whole
// process. Both paint functions check their pointers, then ask dib_rgb_mode(), which fills the
// variable on its first call. In palette mode the caller's bits and table go straight to GDI and
// the slot is not used. In RGB mode rgb_copy() builds a temporary DIB from the slot's colours,
// which lives until the paint call has returned.
int mode = -1; // -1 not read yet, 0 palette, 1 RGB


// The DIB with an RGB colour table in place of its palette indices: the
// fixed colours and the slot's colours, each table entry taking the colour
// of the palette index the DIB's table holds there.
bool rgb_copy(const uint8_t* dib, const uint8_t* bits, int slot, const char* routine,
              std::vector<uint8_t>* copy) {
    const int n = get_palette_colour_count(slot);
    if (n <= 0) {
        err_set(routine, ERR_SETTING, "Invalid palette number specified.", nullptr);
        return false;
    }
    // Fixed colours take places 0 to 15 and the slot's colours start at 16, the numbering the
    // DIB's table uses. Slot colour 3 is therefore index 19.
    std::vector<plat::palette_entry> colours(size_t(n) + 16);
    for (int i = 0; i < 16; ++i) colours[size_t(i)] = palette_entry_of(fixed_colour(i));
    if (get_palette_entries(slot, 0, n, colours.data() + 16) != n) {
        err_trace(routine, "get_palette_entries() call failed.");
        return false;
    }
    const int width = stored_i32(dib + 4), height = stored_i32(dib + 8);
    // Rows are padded to four bytes: width 5 and height 3 give 8 * 3 = 24 pixel bytes, and a copy
    // of 40 + 1024 + 24 = 1088 bytes. The whole image is read from bits, however few scan lines
    // the caller paints.
    const size_t pixels = size_t(dib_row_bytes(width)) * size_t(std::abs(height));
    copy->assign(dib_info_size + 1024 + pixels, 0);
    std::memcpy(copy->data(), dib, dib_info_size);
    const int32_t image_size = int32_t(pixels), used = n + 16;
    swap_copy_int(copy->data() + 20, &image_size);
    swap_copy_int(copy->data() + 32, &used);
    for (int i = 0; i < 256; ++i) {
        uint16_t index;
        swap_from_ushort(dib + dib_info_size + 2 * i, &index);
        // An index beyond the loaded colours would read past the vector; its entry stays zero,
        // which is black.
        if (index >= used) continue;
        uint8_t* q = copy->data() + dib_info_size + 4 * i;
        q[0] = colours[index].blue;
        q[1] = colours[index].green;
        q[2] = colours[index].red;
    }
    std::memcpy(copy->data() + dib_info_size + 1024, bits, pixels);
    return true;
}

} // namespace

bool dib_rgb_mode() {
    if (mode < 0) {
        char value[16] = "";
        read_sys_ini_key("general", "dibmode", "", value, sizeof value);
        std::string text;
        for (const char* c = value; *c; ++c)
            if (*c != ' ') text += char(std::tolower(static_cast<unsigned char>(*c)));
        // Blanks are gone and letters are lower case by now, so "R G B" selects RGB. A missing or
        // empty value finds nothing and selects the palette.
        mode = text.find("rgb") != std::string::npos ? 1 : 0;
    }
    return mode == 1;
}

void dib_mode_reset() {
    mode = -1;
}

int HVXSetDIBitsToDevice(plat::hdc dc, int x, int y, int width, int height, int sx, int sy,
                         int first_scan, int scan_lines, const uint8_t* bits, const uint8_t* dib,
                         int slot) {
    static const char* const routine = "HVXSetDIBitsToDevice";
    if (!dc || !bits || !dib) {
        err_set(routine, ERR_SETTING, "NULL parameter(s) passed to function.", nullptr);
        return 0;
    }
    // The palette route relies on the caller having selected and realized the slot's palette in
    // dc. GDI returns a count of scan lines, which the comparison turns into 1 or 0.
    if (!dib_rgb_mode())
        return plat::set_dibits_to_device(dc, x, y, width, height, sx, sy, first_scan, scan_lines,
                                          bits, dib, plat::dib_pal_colors) > 0;
    std::vector<uint8_t> copy;
    if (!rgb_copy(dib, bits, slot, routine, &copy)) return 0;
    return plat::set_dibits_to_device(dc, x, y, width, height, sx, sy, first_scan, scan_lines,
                                      copy.data() + dib_info_size + 1024, copy.data(),
                                      plat::dib_rgb_colors) > 0;
}

int HVXStretchDIBits(plat::hdc dc, int x, int y, int width, int height, int sx, int sy,
                     int swidth, int sheight, const uint8_t* bits, const uint8_t* dib, int slot) {
    static const char* const routine = "HVXStretchDIBits";
    if (!dc || !bits || !dib) {
        err_set(routine, ERR_SETTING, "NULL parameter(s) passed to function.", nullptr);
        return 0;
    }
    if (!dib_rgb_mode())
        return plat::stretch_dibits(dc, x, y, width, height, sx, sy, swidth, sheight, bits, dib,
                                    plat::dib_pal_colors, plat::srccopy) > 0;
    // The copy is made afresh for each paint, so a change of the slot's colours shows at the next
    // one.
    std::vector<uint8_t> copy;
    if (!rgb_copy(dib, bits, slot, routine, &copy)) return 0;
    return plat::stretch_dibits(dc, x, y, width, height, sx, sy, swidth, sheight,
                                copy.data() + dib_info_size + 1024, copy.data(),
                                plat::dib_rgb_colors, plat::srccopy) > 0;
}

// The palette slot table and the palette settings. A slot is empty, then set
// (its palette read from a file by SetPalette), then empty again
// (destroy_palette); a slot's palette is selected into one context at a time.
#include "graphics/palette/palette_slots.h"

#include "graphics/combo/combo_bitmap.h"
#include "graphics/combo/dib_output.h"
#include "graphics/combo/dib_primitives.h"
#include "graphics/palette/palette_dialog.h"
#include "graphics/palette/palette_files.h"
#include "graphics/palette/palette_state.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/base/settings.h"

#include "graphics/bitmap/bmp_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Keeps a table of palette slots and the palette settings in one shared palette_globals, and
// loads, paints, queries and destroys palettes through it. set_palette comes first: it sets the
// table up and has SetPalette read a file into the slot, with a dialog afterwards when a bitmap is
// given. The calls that take a slot number check it and then pass the slot's fields to routines
// working on plain handles. SetPalette, StartPalettePaint and DestroyPalette report failure as -1,
// their slot-number wrappers as 0. Painting and capturing both select a palette and keep the
// displaced one, so each start needs its matching end or release.
constexpr const char* not_initialised =
    "Attempt to call function before successfully calling set_palette().";

// Each value is red + green * 256 + blue * 65536: entry 2, 0x000080, is red 128 alone and entry 5,
// 0x800000, is blue 128 alone.
const plat::colorref fixed_table[fixed_colours] = {
    0xFFFFFF, 0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
    0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

void fail(const char* routine, const char* text) {
    err_set(routine, ERR_SETTING, text, nullptr);
}

// Checks the number only; the slot may still be empty, which valid_palette tests as well.
bool slot_number_ok(int slot) {
    return slot >= 0 && slot < palette_slots;
}

// USER_PATH of the palette section, without one trailing separator.
bool read_user_path(const char* routine, int section) {
    palette_globals& g = palette_state();
    // Twice the size of the kept field, so that a path too long for it arrives long enough to fail
    // the length check below instead of being cut unnoticed.
    char value[2 * user_path_size] = "";
    const char* name = palette_section_name(section);
    const int n = read_sys_ini_key(name, "USER_PATH", "", value, sizeof value);
    char text[160];
    if (n <= 0 || value[0] == '\0') {
        std::snprintf(text, sizeof text, "Unable to obtain USER_PATH from [%s] section of mdl_sys.ini.", name);
        fail(routine, text);
        return false;
    }
    if (std::strlen(value) >= size_t(user_path_size)) {
        std::snprintf(text, sizeof text, "USER_PATH in [%s] section of mdl_sys.ini is too long.", name);
        fail(routine, text);
        return false;
    }
    size_t len = std::strlen(value);
    if (len > 0 && (value[len - 1] == '\\' || value[len - 1] == '/')) value[--len] = '\0';
    // The shared path is written only after the checks have passed, so a failed read keeps the
    // previous one. The extra byte is the terminator.
    std::memcpy(g.user_path, value, len + 1);
    return true;
}

// Both readers have the same signature, so one call serves either kind of file. No dialog is open
// at this point, hence the null dialog, rectangles and flags. The loaded flag handed over is the
// one for the whole state, not one per slot.
int read_slot_palette(plat::hwnd window, const char* base, int slot, int from_btm,
                      plat::hpalette* palette, int* count, int report) {
    palette_globals& g = palette_state();
    auto reader = from_btm ? get_btm_palette : get_palette;
    return reader(g.message_window, window, 0, nullptr, nullptr, g.user_path, slot, base,
                  &g.loaded, palette, count, nullptr, nullptr, report);
}

} // namespace

palette_globals& palette_state() {
    // Built on first use, so it can be reached whatever order static objects are constructed in.
    static palette_globals g;
    return g;
}

// A section number other than the two tested falls through to the last name.
const char* palette_section_name(int section) {
    return section == section_main ? "K47" : section == section_struct ? "STRUCT" : "SEISMIC2D3D";
}

// Tells that set_palette has set the table up, not that a palette was loaded: the flag is raised
// before the file is read and stays up if reading fails.
bool palette_initialised(const char* routine) {
    if (palette_state().initialised) return true;
    fail(routine, not_initialised);
    return false;
}

namespace {

// The checks a slot call begins with, in the order their messages are
// given: the palette code set up, the arguments there, the slot in use.
bool slot_call_ok(const char* routine, bool arguments_given, int slot) {
    if (!palette_initialised(routine)) return false;
    if (!arguments_given) {
        fail(routine, "NULL parameter(s) passed to function.");
        return false;
    }
    // valid_palette refuses both a number out of range and an empty slot, so after success a
    // caller may index the table and use the palette handle.
    if (!valid_palette(slot)) {
        fail(routine, "Invalid palette number specified.");
        return false;
    }
    return true;
}

} // namespace

plat::palette_entry palette_entry_of(plat::colorref colour) {
    return {uint8_t(plat::get_r(colour)), uint8_t(plat::get_g(colour)),
            uint8_t(plat::get_b(colour)), 0};
}

// An empty slot still has an address, so a caller can fill it; only a number out of range gives
// null. Palette and count describe each other and must be changed together.
plat::hpalette* slot_palette_address(int slot) {
    return slot_number_ok(slot) ? &palette_state().slots[slot].palette : nullptr;
}

int* slot_count_address(int slot) {
    return slot_number_ok(slot) ? &palette_state().slots[slot].count : nullptr;
}

// Returns 1 when the palette is set, 2 when the user cancelled the dialog and 0 on failure.
// Without a bitmap there is no low and high to edit, and SetPalette then skips the dialog.
int set_palette(plat::hwnd window, const char* name, COMBO_BITMAP* bitmap, int slot_flags) {
    static const char* const routine = "set_palette";
    if (!window || !name) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    palette_globals& g = palette_state();
    // The slots are reset on the first call only; later calls must leave the palettes of other
    // slots alone.
    if (!g.initialised) {
        for (palette_slot& s : g.slots) s = palette_slot{};
        g.initialised = true;
    }
    // The low 16 bits are the slot number and the rest are flags. The masked value cannot be
    // negative, so testing the upper bound is enough.
    const int slot = slot_flags & 0xFFFF;
    if (slot >= palette_slots) {
        fail(routine, "Out of range palette number specified.");
        return 0;
    }
    float* low = nullptr;
    float* high = nullptr;
    if (bitmap) {
        low = &bitmap->low;
        high = &bitmap->high;
    }
    const int result = SetPalette(window, name, low, high, &g.slots[slot].palette,
                                  &g.slots[slot].count, slot_flags, g.section);
    if (result == 1 || result == 2) return result;
    err_trace(routine, "SetPalette() call failed.");
    return 0;
}

// The palette and count come as pointers, but the names are taken from g.slots[slot], so all of
// them must belong to the same slot. The slot number is expected to be in range already;
// set_palette checks it. Returns 1, 2 for a cancelled dialog, or -1.
int SetPalette(plat::hwnd window, const char* name, float* low, float* high,
               plat::hpalette* palette, int* count, int slot_flags, int section) {
    static const char* const routine = "SetPalette";
    if (!window || !name || !palette || !count) {
        fail(routine, "NULL parameter(s) passed to function.");
        return -1;
    }
    palette_globals& g = palette_state();
    // Cleared before the path and file are read, so a failure there leaves no names from an
    // earlier call.
    g.start_file_name[0] = '\0';
    g.start_name[0] = '\0';
    // The first window given stays the message window, while the owner follows each call.
    if (!g.message_window) g.message_window = window;
    g.owner_window = window;
    if (!read_user_path(routine, section)) return -1;

    const int slot = slot_flags & 0xFFFF;
    const int from_btm = (slot_flags & palette_from_btm) != 0;
    const std::string base = palette_base_name(name);
    // The final 0 asks the reader not to report a missing file. A zero result without an error
    // code therefore means the palette is absent, and with one a real failure that must not be
    // hidden by the fallback.
    if (!read_slot_palette(window, base.c_str(), slot, from_btm, palette, count, 0)) {
        if (err_code()) {
            err_trace(routine, "Call to get_palette() failed.");
            return -1;
        }
        // The named palette does not exist: fall back to "rb".
        if (!read_slot_palette(window, "rb", slot, 0, palette, count, 1)) {
            err_trace(routine, "Call to get_palette() failed.");
            return -1;
        }
    }
    // Taken before the dialog runs, so these keep the starting palette even if the user picks
    // another.
    std::snprintf(g.start_file_name, sizeof g.start_file_name, "%s", g.slots[slot].file_name);
    std::snprintf(g.start_name, sizeof g.start_name, "%s", g.slots[slot].name);
    if (!low || !high) return 1;

    if (!g.loaded) {
        fail(routine, "The default palette has not been specified.");
        return -1;
    }
    // The request carries pointers, so the dialog can change the caller's range, palette and count
    // directly.
    palette_dialog_request request{low, high, slot, palette, count};
    const intptr_t end = run_palette_dialog(g.owner_window, request);
    if (end == plat::idc_ok) return 1;
    if (end == plat::idc_cancel) return 2;
    // An error set inside the dialog is kept and only extended by a trace; setting a new one would
    // lose the cause.
    if (err_code())
        err_trace(routine, "Error encountered in dialog box.");
    else
        fail(routine, "Error encountered in dialog box.");
    return -1;
}

// *painting holds the displaced palette and doubles as the mark that painting is under way, so it
// must be null before the first call. A failed selection leaves it null, and the start can be
// tried again.
int StartPalettePaint(plat::hdc dc, plat::hpalette palette, plat::hpalette* painting) {
    static const char* const routine = "StartPalettePaint";
    if (!dc || !palette || !painting) {
        fail(routine, "NULL parameter(s) passed to function.");
        return -1;
    }
    if (*painting) {
        fail(routine, "Attempt to re-paint palette!");
        return -1;
    }
    plat::hpalette old = plat::select_palette(dc, palette, false);
    if (!old) {
        fail(routine, "SelectPalette() call failed.");
        return -1;
    }
    *painting = old;
    // Realizing acts on the palette selected in the context, so it has to follow the selection.
    plat::realize_palette(dc);
    return 1;
}

// Must get the context that StartPalettePaint was given, since the displaced palette belongs to
// it.
int EndPalettePaint(plat::hdc dc, plat::hpalette* painting) {
    static const char* const routine = "EndPalettePaint";
    if (!dc || !painting) {
        fail(routine, "NULL parameter(s) passed to function.");
        return -1;
    }
    if (!*painting) {
        fail(routine, "Attempt to stop painting palette before it was painted!");
        return -1;
    }
    // The mark is cleared before the old palette is selected back, so a failure there still ends
    // the painting and a new start is not refused.
    plat::hpalette old = *painting;
    *painting = nullptr;
    if (!plat::select_palette(dc, old, false)) {
        fail(routine, "SelectPalette() call failed.");
        return -1;
    }
    return 1;
}

int start_palette_paint(plat::hdc dc, int slot) {
    static const char* const routine = "start_palette_paint";
    if (!slot_call_ok(routine, dc, slot)) return 0;
    palette_slot& s = palette_state().slots[slot];
    if (s.painting) {
        fail(routine, "Attempt to re-paint palette!");
        return 0;
    }
    // Passes the slot's own painting field, which is how a later end_palette_paint finds the
    // palette to put back.
    if (StartPalettePaint(dc, s.palette, &s.painting) != 1) {
        err_trace(routine, "StartPalettePaint() call failed.");
        return 0;
    }
    s.painting_dc = dc;
    return 1;
}

int end_palette_paint(plat::hdc dc, int slot) {
    static const char* const routine = "end_palette_paint";
    if (!palette_initialised(routine)) return 0;
    // Only the number is checked, not whether the slot holds a palette: one emptied after the
    // start must still be able to end its painting.
    if (!dc || !slot_number_ok(slot)) {
        fail(routine, "Invalid palette number specified.");
        return 0;
    }
    palette_slot& s = palette_state().slots[slot];
    if (!s.painting) {
        fail(routine, "Attempt to end palette painting before it was started!");
        return 0;
    }
    s.painting_dc = nullptr;
    if (EndPalettePaint(dc, &s.painting) != 1) {
        err_trace(routine, "EndPalettePaint() call failed.");
        return 0;
    }
    return 1;
}

// Selects a slot's palette into a context until release_palette is called. There is one capture
// for the whole table, so a second is refused even for another slot.
int capture_palette(plat::hdc dc, int slot) {
    static const char* const routine = "capture_palette";
    if (!palette_initialised(routine)) return 0;
    palette_globals& g = palette_state();
    if (g.capture_dc) {
        fail(routine, "Attempt to re-capture_palette().");
        return 0;
    }
    if (!dc) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    if (!valid_palette(slot)) {
        fail(routine, "Invalid palette number specified.");
        return 0;
    }
    plat::hpalette old = plat::select_palette(dc, g.slots[slot].palette, false);
    if (!old) {
        fail(routine, "SelectPalette() call failed.");
        return 0;
    }
    // Recorded only once the selection has succeeded, so the context and its displaced palette are
    // set as a pair.
    g.capture_dc = dc;
    g.capture_displaced = old;
    plat::realize_palette(dc);
    return 1;
}

// Without a capture this does nothing and sets no error, so it can be called on any clean-up path.
void release_palette() {
    palette_globals& g = palette_state();
    if (!g.initialised) return;
    if (g.capture_dc && g.capture_displaced)
        plat::select_palette(g.capture_dc, g.capture_displaced, false);
    g.capture_dc = nullptr;
    g.capture_displaced = nullptr;
}

int get_palette_colour_count(int slot) {
    return valid_palette(slot) ? palette_state().slots[slot].count : 0;
}

// Positions count from the first colour after the fixed ones. On success the result is the slot's
// total number of colours, not the number copied.
int get_palette_entries(int slot, int first, int count, plat::palette_entry* entries) {
    static const char* const routine = "get_palette_entries";
    if (!slot_call_ok(routine, entries, slot)) return 0;
    const palette_slot& s = palette_state().slots[slot];
    // For a slot of 240 colours, first 230 with count 10 ends at 240 and is accepted; count 20
    // would end at 250 and is refused.
    if (first < 0 || first >= s.count || count < 1 || first + count > s.count) {
        fail(routine, "Invalid palette entry range specified.");
        return 0;
    }
    // The fixed colours come first in the palette, so position 0 is read from index fixed_colours.
    if (plat::get_palette_entries(s.palette, fixed_colours + first, count, entries) != count) {
        fail(routine, "Unable to get palette entries.");
        return 0;
    }
    return s.count;
}

// The index counts from the start of the palette, fixed colours included, unlike first in
// get_palette_entries. An empty or invalid slot gives 0xFFFF, which is no palette index.
uint16_t get_nearest_index(int slot, plat::colorref colour) {
    if (!valid_palette(slot)) return 0xFFFF;
    return uint16_t(plat::get_nearest_palette_index(palette_state().slots[slot].palette, colour));
}

// Returns how many entries changed when the palette was realized in the window, or -1 on failure.
int DisplayUpdatedPalette(plat::hwnd window, plat::hpalette palette, int update_colours) {
    static const char* const routine = "DisplayUpdatedPalette";
    if (!window || !palette) {
        fail(routine, "NULL parameter(s) passed to function.");
        return -1;
    }
    plat::hdc dc = plat::get_dc(window);
    if (!dc) {
        fail(routine, "Unable to obtain device context for specified window.");
        return -1;
    }
    plat::hpalette old = plat::select_palette(dc, palette, false);
    if (!old) {
        plat::release_dc(window, dc);
        fail(routine, "SelectPalette() call failed.");
        return -1;
    }
    // A negative result from realizing is taken as no change, which keeps -1 free to mean failure
    // for the caller.
    const int changed = std::max(plat::realize_palette(dc), 0);
    if (update_colours && changed > 0) plat::update_colors(dc);
    // The old palette goes back before the context is released, so the slot's palette does not
    // stay selected there.
    plat::select_palette(dc, old, false);
    plat::release_dc(window, dc);
    return changed;
}

int display_updated_palettes(plat::hwnd window, int update_colours) {
    static const char* const routine = "display_updated_palettes";
    static bool running = false;
    // A call made while the loop below is running returns success at once, so realizing palettes
    // cannot recurse.
    if (running) return 1;
    if (!palette_initialised(routine)) return 0;
    if (!window) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    running = true;
    palette_globals& g = palette_state();
    int most = 0;
    bool ok = true;
    // A failure ends the loop through ok instead of a return, because running must be cleared
    // below or later calls would do nothing.
    for (int slot = 0; slot < palette_slots && ok; ++slot) {
        if (!g.slots[slot].palette) continue;
        const int changed = DisplayUpdatedPalette(window, g.slots[slot].palette, update_colours);
        if (changed < 0) {
            err_trace(routine, "DisplayUpdatedPalette() call failed.");
            ok = false;
        } else {
            most = std::max(most, changed);
        }
    }
    running = false;
    if (!ok) return 0;
    // When the colours were not updated here, the message window is told that a mapping changed.
    // The message is posted, not sent, so it is handled after this call has cleared running.
    if (!update_colours && most > 0)
        plat::post_message(g.message_window ? g.message_window : window, MSG_PALETTE_UPDATED, 0, 0);
    return 1;
}

int DestroyPalette(plat::hpalette* palette, int* count, char* file_name) {
    static const char* const routine = "DestroyPalette";
    if (!palette || !count || !file_name) {
        fail(routine, "NULL parameter(s) passed to function.");
        return -1;
    }
    // A null handle counts as deleted. The fields are cleared whether or not the deletion works,
    // so the slot ends up empty and the handle is not used again.
    bool deleted = !*palette || plat::delete_palette(*palette);
    *palette = nullptr;
    *count = 0;
    file_name[0] = '\0';
    if (!deleted) {
        fail(routine, "Unable to delete palette.");
        return -1;
    }
    return 1;
}

// Slot -1 stands for the whole table: the slots in use are destroyed in turn through the same
// function, stopping at the first failure. An empty slot, or a table not set up yet, counts as
// success, so repeated calls are accepted.
int destroy_palette(int slot) {
    static const char* const routine = "destroy_palette";
    palette_globals& g = palette_state();
    if (!g.initialised) return 1;
    if (slot == -1) {
        for (int s = 0; s < palette_slots; ++s) {
            if (!valid_palette(s)) continue;
            if (destroy_palette(s) != 1) {
                err_trace(routine, "A multiple DestroyPalette() call failed.");
                return 0;
            }
        }
        return 1;
    }
    if (!valid_palette(slot)) return 1;
    palette_slot& s = g.slots[slot];
    if (DestroyPalette(&s.palette, &s.count, s.file_name) != 1) {
        err_trace(routine, "DestroyPalette() call failed.");
        return 0;
    }
    return 1;
}

// Draws a colour bar by writing palette indexes into the DIB, running from a to b along its longer
// side. The palette is only checked for null. A pixel is one byte, so a and b plus fixed_colours
// must stay within 0 to 255.
int FillPaletteDIB(uint8_t* dib, int width, plat::hpalette palette, int a, int b) {
    static const char* const routine = "FillPaletteDIB";
    if (!dib || !palette || width <= 0) {
        fail(routine, "NULL parameter(s) passed to function.");
        return -1;
    }
    const int w = width, h = dib_height(dib);
    // The step between rows follows the DIB's own width, so a fill narrower than the DIB still
    // starts each row in the right place.
    const int row = dib_row_bytes(dib_width(dib));
    uint8_t* pixels = dib_pixels(dib);
    if (h <= 0 || w > dib_width(dib)) {
        fail(routine, "Invalid parameter(s) passed to function.");
        return -1;
    }
    if (h - 1 < w - 1) {
        // Wider than tall: b at the left edge, a at the right.
        for (int i = 0; i < w; ++i) {
            // With a = 0, b = 9 and w = 10, column 0 gives 9, column 4 gives 5 and column 9 gives
            // 0, before fixed_colours is added. The height is at least 1 and less than w here, so
            // w - 1 is never zero.
            const int value = a + int((b - a) * double(w - 1 - i) / (w - 1) + 0.5) + fixed_colours;
            for (int r = 0; r < h; ++r) pixels[size_t(r) * size_t(row) + size_t(i)] = uint8_t(value);
        }
    } else {
        // Taller: a at the bottom row, b at the top.
        for (int i = 0; i < h; ++i) {
            // A single row would divide by zero, so it takes a. With h = 5, a = 0 and b = 8, rows
            // 0, 2 and 4 get 0, 4 and 8.
            const double t = h > 1 ? double(i) / (h - 1) : 0.0;
            const int value = a + int((b - a) * t + 0.5) + fixed_colours;
            std::memset(pixels + size_t(i) * size_t(row), value, size_t(w));
        }
    }
    return 1;
}

int fill_palette_hdc(plat::hdc dc, const plat::rect* r, int slot) {
    static const char* const routine = "fill_palette_hdc";
    if (!slot_call_ok(routine, dc && r, slot)) return 0;
    // The bar leaves a one-pixel border on each side, so 3 by 3 is the smallest rectangle with
    // anything inside.
    if (r->right - r->left < 3 || r->bottom - r->top < 3) {
        fail(routine, "Invalid fill rectangle coordinates.");
        return 0;
    }
    const palette_slot& s = palette_state().slots[slot];
    plat::hpalette old = plat::select_palette(dc, s.palette, false);
    if (!old) {
        fail(routine, "SelectPalette() call failed.");
        return 0;
    }
    plat::realize_palette(dc);
    // A rectangle from 0 to 102 gives w = 100: columns 1 to 100 are drawn, and 0 and 101 stay as
    // the border.
    const int w = r->right - r->left - 2, h = r->bottom - r->top - 2;
    uint8_t* dib = nullptr;
    int ok = 0;
    // From here each failure only leaves ok at 0, so every path reaches the clean-up that frees
    // the DIB and selects the old palette back.
    if (CreateDIB(&dib, w, h, s.count) != 1) {
        err_trace(routine, "CreateDIB() call failed.");
    } else if (FillPaletteDIB(dib, w, s.palette, 0, s.count - 1) != 1) {
        err_trace(routine, "FillPaletteWindow() call failed.");
    } else if (!HVXSetDIBitsToDevice(dc, r->left + 1, r->top + 1, w, h, 0, 0, 0, h,
                                     dib_pixels(dib), dib, slot)) {
        err_trace(routine, "HVXSetDIBitsToDevice() call failed.");
    } else {
        ok = 1;
    }
    if (dib) DestroyDIB(&dib);
    plat::select_palette(dc, old, false);
    return ok;
}

int fill_palette_window(plat::hwnd window, int slot) {
    static const char* const routine = "fill_palette_window";
    if (!palette_initialised(routine)) return 0;
    if (!window) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    plat::hdc dc = plat::get_dc(window);
    if (!dc) {
        fail(routine, "Unable to obtain device context for specified window.");
        return 0;
    }
    plat::rect client;
    plat::get_client_rect(window, &client);
    // The bar covers the client area less 1 pixel at the left and top and
    // 2 at the right and bottom, as the rectangle fill does.
    plat::rect area{client.left, client.top, client.right - 1, client.bottom - 1};
    // With a client area 100 pixels wide the rectangle ends at 99 and w is 97, so columns 1 to 97
    // are drawn. The slot number is checked inside this call.
    const int ok = fill_palette_hdc(dc, &area, slot);
    if (!ok) err_trace(routine, "FillPaletteWindow() call failed.");
    plat::release_dc(window, dc);
    return ok;
}

namespace {

// The two texts a slot keeps: its name and the file it came from.
int set_slot_text(const char* routine, int slot, const char* text, char* (*field)(int), size_t size,
                  const char* too_long) {
    if (!slot_call_ok(routine, text, slot)) return 0;
    // A text that does not fit is refused, not cut, and the slot keeps its old one. The size
    // includes the terminator, so the longest text is size - 1 characters.
    if (std::strlen(text) >= size) {
        fail(routine, too_long);
        return 0;
    }
    std::snprintf(field(slot), size, "%s", text);
    return 1;
}

// Returns a pointer into the slot table, not a copy, so the text changes when the slot's field is
// next written. Null means an error was set.
const char* get_slot_text(const char* routine, int slot, char* (*field)(int)) {
    if (!slot_call_ok(routine, true, slot)) return nullptr;
    return field(slot);
}

// These accessors do no range check and are called only after slot_call_ok has passed the slot.
char* name_of(int slot) { return palette_state().slots[slot].name; }
char* file_name_of(int slot) { return palette_state().slots[slot].file_name; }

} // namespace

// The slot must already hold a palette, so the name can be set only after loading.
int set_palette_name(int slot, const char* name) {
    return set_slot_text("set_palette_name", slot, name, name_of, size_t(palette_name_size), "Palette name is too long.");
}

const char* get_palette_name(int slot) {
    return get_slot_text("get_palette_name", slot, name_of);
}

int set_palette_filename(int slot, const char* file_name) {
    return set_slot_text("set_palette_filename", slot, file_name, file_name_of, size_t(palette_file_name_size),
                         "Palette filename is too long.");
}

const char* get_palette_filename(int slot) {
    return get_slot_text("get_palette_filename", slot, file_name_of);
}

// Sets no error, so it can serve as a plain test; a slot is in use when its palette handle is not
// null.
int valid_palette(int slot) {
    return slot_number_ok(slot) && palette_state().slots[slot].palette ? 1 : 0;
}

// Entry 0 and any number outside the table give the first colour, white.
plat::colorref fixed_colour(int entry) {
    return entry >= 1 && entry < fixed_colours ? fixed_table[entry] : fixed_table[0];
}

// Tests loaded, not initialised, because the path is filled in while SetPalette reads a palette.
// The pointer leads into the shared state, and a later SetPalette call may rewrite the text.
const char* get_user_path() {
    if (!palette_state().loaded) {
        fail("get_user_path", not_initialised);
        return nullptr;
    }
    return palette_state().user_path;
}

int set_message_window(plat::hwnd window) {
    static const char* const routine = "set_message_window";
    if (!window) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    palette_globals& g = palette_state();
    // The window can be set once; giving the same one again is accepted. SetPalette takes its own
    // window if none is set, so a different message window has to be chosen before the first
    // palette is loaded.
    if (g.message_window && g.message_window != window) {
        fail(routine, "Attempt to modify message window handle.");
        return 0;
    }
    g.message_window = window;
    return 1;
}

plat::hwnd get_message_window() {
    return palette_state().message_window;
}

// Affects the next set_palette call; a USER_PATH already read stays in place until then.
void use_main_palette_section() {
    palette_state().section = section_main;
}

void use_struct_palette_section() {
    palette_state().section = section_struct;
}

int get_colour_reminder() {
    palette_globals& g = palette_state();
    // A negative value means the setting has not been read yet; after the first call the answer
    // comes from memory.
    if (g.colour_reminder >= 0) return g.colour_reminder;
    const char* section = palette_section_name(g.section);
    // Room for three characters and the terminator, enough for "YES". Blanks are dropped and case
    // is ignored below, so " NO" also reads as no.
    char value[4] = "";
    read_sys_ini_key(section, "COLOUR_REMINDER", "", value, sizeof value);
    std::string text;
    for (const char* c = value; *c; ++c)
        if (*c != ' ') text += char(std::tolower(static_cast<unsigned char>(*c)));
    if (text == "no") {
        g.colour_reminder = 0;
    } else {
        g.colour_reminder = 1;
        // An absent key or an unknown word counts as yes, and YES is written back so that the
        // setting appears in the section.
        if (text != "yes") write_sys_ini_key(section, "COLOUR_REMINDER", "YES", nullptr);
    }
    return g.colour_reminder;
}

int set_colour_reminder(int remind) {
    return write_sys_ini_key(palette_section_name(palette_state().section), "COLOUR_REMINDER",
                             remind ? "YES" : "NO", nullptr);
}

int palette_display_ok() {
    return palette_state().display_ok;
}

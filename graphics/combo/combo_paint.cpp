// Painting combo bitmaps (the DDB an overlay whose white pixels are
// transparent), drawing on the DDB through one shared memory context, and
// merging a DDB's pixels into the DIB.
#include "graphics/combo/combo_bitmap.h"
#include "graphics/combo/dib_output.h"
#include "graphics/combo/dib_primitives.h"
#include "graphics/palette/palette_slots.h"
#include "graphics/palette/palette_state.h"
#include "store/base/errors.h"

#include <vector>

namespace {

// Paints a combo bitmap's DIB, its DDB or both onto a device context, and lends out a memory
// context for drawing on the DDB. The four public paint routines come down to one common routine,
// which checks the arguments and picks the DIB or the DDB path; for both parts, the DDB is first
// merged into a temporary DIB. Palette painting is started and ended in pairs around the drawing.
// The lent context is a single shared one, so a capture must be released before the next. Faults
// go on the error stack under the name of the routine that met them.
void fail(const char* routine, const char* text) {
    err_set(routine, ERR_SETTING, text, nullptr);
}

// What a release has to undo. Slot and old bitmap are filled in only as their steps succeed, so a
// capture that breaks off half way can be undone by the same release.
struct capture_state {
    plat::hdc dc = nullptr;
    plat::hgdiobj old_bitmap = nullptr;
    int slot = -1;
};

capture_state& capture() {
    static capture_state c;
    return c;
}

// Accepts exactly the three flag values, and each only when the parts it names exist; 0 or a value
// with other bits is refused.
bool flags_name_parts(const COMBO_BITMAP* b, int flags) {
    return (flags == combo_dib && b->DIB) || (flags == combo_ddb && b->DDB) ||
           (flags == combo_both && b->DIB && b->DDB);
}

// The sums are made in 64 bits: sx = 2147483647 with w = 1 gives 2147483648, which is found too
// large instead of wrapping to a negative number.
bool source_inside(const COMBO_BITMAP* b, int sx, int sy, int w, int h) {
    return sx >= 0 && sy >= 0 && w > 0 && h > 0 && int64_t(sx) + w <= b->width &&
           int64_t(sy) + h <= b->height;
}

// A colour of the DDB as a pixel of the DIB: the fifteen fixed colours other
// than black keep their fixed index (white is 0, which the merge leaves
// out); every other colour takes the slot's nearest entry.
std::vector<uint8_t> colour_table_to_indices(const std::vector<plat::colorref>& table, int slot) {
    // Pixel values beyond the end of the table stay 0, so the merge leaves them out as it does
    // white.
    std::vector<uint8_t> map(256, 0);
    for (size_t i = 0; i < table.size() && i < 256; ++i) {
        int fixed = -1;
        for (int f = 0; f < fixed_colours && fixed < 0; ++f)
            if (f != 1 && fixed_colour(f) == table[i]) fixed = f;
        map[i] = uint8_t(fixed >= 0 ? fixed : get_nearest_index(slot, table[i]));
    }
    return map;
}

// One paint of the DIB's rectangle (its DDB merged over it when asked),
// scaled to the destination when `stretched`.
int paint_dib(plat::hdc dc, int x, int y, int w, int h, COMBO_BITMAP* b, int sx, int sy, int sw,
              int sh, int flags, bool stretched, const char* routine) {
    const uint8_t* dib = b->DIB;
    COMBO_BITMAP* merged = nullptr;
    // The rows are stored bottom up, so the rectangle's offset is counted from the lowest row.
    // With a height of 100, sy = 10 and sh = 30 it is 60: stored rows 60 to 89 hold rows 39 to 10
    // from the top.
    int from_x = sx, from_bottom = b->height - sh - sy, rows = b->height;
    if (flags == combo_both) {
        // The overlay is merged into a copy of just the source rectangle, so painting leaves the
        // bitmap's own DIB unchanged. The copy takes the same slot and data range.
        merged = new_combo_bitmap(sw, sh);
        if (!merged || !create_combo_bitmap(nullptr, merged, b->palette, b->low, b->high, combo_dib)) {
            err_trace(routine, "create_combo_bitmap() call failed for DIB.");
            destroy_combo_bitmap(&merged, combo_both);
            return 0;
        }
        if (CopyDIB(merged->DIB, sw, sh, b->DIB, sx, sy) != 1) {
            err_trace(routine, "CopyDIB() call failed.");
        } else if (!DDBtoComboDIB(dc, merged, sw, sh, b->DDB, sx, sy)) {
            err_trace(routine, "DDBtoComboDIB() call failed.");
        }
        if (err_code()) {
            destroy_combo_bitmap(&merged, combo_both);
            return 0;
        }
        // The copy holds nothing but the rectangle, so the source offsets fall to 0 and its row
        // count is sh.
        dib = merged->DIB;
        from_x = 0;
        from_bottom = 0;
        rows = sh;
    }
    int ok;
    if (stretched) {
        ok = HVXStretchDIBits(dc, x, y, w, h, from_x, from_bottom, sw, sh, dib_pixels(dib), dib,
                              b->palette);
        if (!ok) err_trace(routine, "HVXStretchDIBits() call failed.");
    } else {
        ok = HVXSetDIBitsToDevice(dc, x, y, sw, sh, from_x, from_bottom, 0, rows, dib_pixels(dib),
                                  dib, b->palette);
        if (!ok) err_trace(routine, "HVXSetDIBitsToDevice() call failed.");
    }
    destroy_combo_bitmap(&merged, combo_both);
    return ok;
}

// Copies the DDB alone, through a memory context made for this one paint. The copy is a plain
// srccopy, so white pixels cover what is on the destination; they are transparent only in the
// merge with a DIB.
int paint_ddb(plat::hdc dc, int x, int y, int w, int h, COMBO_BITMAP* b, int sx, int sy, int sw,
              int sh, bool stretched, const char* routine) {
    plat::hdc memory = plat::create_compatible_dc(dc);
    if (!memory) {
        fail(routine, "Unable to create compatible device context.");
        return 0;
    }
    int ok = 0;
    if (!start_palette_paint(memory, b->palette)) {
        err_trace(routine, "start_palette_paint() call failed for DIB/DDB.");
    } else {
        plat::hgdiobj old = plat::select_object(memory, b->DDB);
        if (!old) {
            fail(routine, "Unable to select bitmap.");
        } else {
            ok = stretched ? plat::stretch_blt(dc, x, y, w, h, memory, sx, sy, sw, sh, plat::srccopy)
                           : plat::bit_blt(dc, x, y, sw, sh, memory, sx, sy, plat::srccopy);
            if (!ok) fail(routine, "Unable to copy bitmap to screen.");
            // The DDB has to leave the memory context before that is deleted: GDI allows a bitmap
            // in only one memory context at a time, and a later paint or capture selects it again.
            plat::select_object(memory, old);
        }
        // Ends the palette even when the select or the copy failed; a failure here turns a
        // finished copy into a 0.
        if (!end_palette_paint(memory, b->palette)) {
            err_trace(routine, "end_palette_paint() call failed for DIB/DDB.");
            ok = 0;
        }
    }
    plat::delete_dc(memory);
    return ok;
}

// The common path of the paint routines. For an unscaled paint the callers pass the same size as
// destination and source.
int paint_part(plat::hdc dc, int x, int y, int w, int h, COMBO_BITMAP* b, int sx, int sy, int sw,
               int sh, int flags, bool stretched, const char* routine) {
    if (!dc || !b) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    if (!flags_name_parts(b, flags)) {
        fail(routine, "Invalid flag parameter specified.");
        return 0;
    }
    // A rectangle that is empty or reaches outside the bitmap counts as success and draws nothing;
    // it is not clipped. With a width of 100, sx = 90 and sw = 20 give 110, so not even the 10
    // columns inside are painted.
    if (!source_inside(b, sx, sy, sw, sh)) return 1;
    // Leaves before the palette is started on dc, because the DDB path starts it on its own memory
    // context.
    if (flags == combo_ddb) return paint_ddb(dc, x, y, w, h, b, sx, sy, sw, sh, stretched, routine);
    if (!start_palette_paint(dc, b->palette)) {
        err_trace(routine, "start_palette_paint() call failed for DIB/DDB.");
        return 0;
    }
    int ok = paint_dib(dc, x, y, w, h, b, sx, sy, sw, sh, flags, stretched, routine);
    if (!end_palette_paint(dc, b->palette)) {
        err_trace(routine, "end_palette_paint() call failed for DIB/DDB.");
        ok = 0;
    }
    return ok;
}

// Refuses a nested call of the same routine.
struct reentry_guard {
    bool& flag;
    bool refused;
    // refused takes the flag's old value before the body sets it, so only the outermost call finds
    // it false.
    explicit reentry_guard(bool& f) : flag(f), refused(f) { flag = true; }
    ~reentry_guard() {
        // A refused call leaves the flag set, since it belongs to the outer call that is still
        // running.
        if (!refused) flag = false;
    }
};

// One flag for each routine, because the whole-bitmap routines call the partial ones, which a
// single shared flag would refuse.
bool in_paint = false, in_partial = false, in_spaint = false, in_spartial = false;

} // namespace

int paint_partial_combo_bitmap(plat::hdc dc, int x, int y, int width, int height,
                               COMBO_BITMAP* bitmap, int sx, int sy, int flags) {
    static const char* const routine = "paint_partial_combo_bitmap";
    reentry_guard guard(in_partial);
    if (guard.refused) {
        fail(routine, "Function was called recursively.");
        return 0;
    }
    return paint_part(dc, x, y, width, height, bitmap, sx, sy, width, height, flags, false, routine);
}

int paint_combo_bitmap(plat::hdc dc, int x, int y, COMBO_BITMAP* bitmap, int flags) {
    static const char* const routine = "paint_combo_bitmap";
    reentry_guard guard(in_paint);
    // The bitmap is checked here as well as in the common path, because its width and height are
    // read for the call below.
    if (guard.refused || !bitmap) {
        fail(routine, guard.refused ? "Function was called recursively." : "NULL parameter(s) passed to function.");
        return 0;
    }
    const int ok = paint_partial_combo_bitmap(dc, x, y, bitmap->width, bitmap->height, bitmap, 0,
                                              0, flags);
    if (!ok) err_trace(routine, "paint_partial_combo_bitmap() call failed.");
    return ok;
}

// Scales the source rectangle of swidth by sheight to width by height at the destination.
int paint_partial_scombo_bitmap(plat::hdc dc, int x, int y, int width, int height,
                                COMBO_BITMAP* bitmap, int sx, int sy, int swidth, int sheight,
                                int flags) {
    static const char* const routine = "paint_partial_scombo_bitmap";
    reentry_guard guard(in_spartial);
    if (guard.refused) {
        fail(routine, "Function was called recursively.");
        return 0;
    }
    return paint_part(dc, x, y, width, height, bitmap, sx, sy, swidth, sheight, flags, true, routine);
}

int paint_scombo_bitmap(plat::hdc dc, int x, int y, int width, int height, COMBO_BITMAP* bitmap,
                        int flags) {
    static const char* const routine = "paint_scombo_bitmap";
    reentry_guard guard(in_spaint);
    if (guard.refused || !bitmap) {
        fail(routine, guard.refused ? "Function was called recursively." : "NULL parameter(s) passed to function.");
        return 0;
    }
    const int ok = paint_partial_scombo_bitmap(dc, x, y, width, height, bitmap, 0, 0,
                                               bitmap->width, bitmap->height, flags);
    if (!ok) err_trace(routine, "paint_partial_scombo_bitmap() call failed.");
    return ok;
}

// Lays a rectangle of the DDB, with sx and sy counted from its top left, over the lowest height
// rows of the DIB, starting at column 0. The painter passes a DIB of exactly the rectangle's size,
// so there it covers the whole. The device context is not used.
int DDBtoComboDIB(plat::hdc, COMBO_BITMAP* bitmap, int width, int height, plat::hbitmap ddb,
                  int sx, int sy) {
    static const char* const routine = "DDBtoComboDIB";
    plat::bitmap_info info;
    if (!bitmap || !bitmap->DIB || !plat::get_bitmap_info(ddb, &info)) {
        fail(routine, "Unable to obtain bitmap parameters.");
        return 0;
    }
    if (bitmap->width < width || bitmap->height < height || width <= 0 || height <= 0 || sx < 0 ||
        sy < 0 || int64_t(info.width) < int64_t(width) + sx ||
        int64_t(info.height) < int64_t(height) + sy) {
        fail(routine, "The bitmaps have incompatible sizes.");
        return 0;
    }
    std::vector<uint8_t> rows;
    std::vector<plat::colorref> table;
    if (!plat::get_bitmap_indexed8(ddb, &rows, &table)) {
        err_set(routine, ERR_MEMORY, "Unable to allocate memory for bitmap pixels.", nullptr);
        return 0;
    }
    // Built once for the colour table, so the search for the nearest colour runs per table entry
    // and not per pixel.
    const std::vector<uint8_t> map = colour_table_to_indices(table, bitmap->palette);
    // The two bitmaps may differ in width, so each has its own row length.
    const size_t ddb_row = size_t(dib_row_bytes(info.width));
    const size_t dib_row = size_t(dib_row_bytes(bitmap->width));
    uint8_t* pixels = dib_pixels(bitmap->DIB);
    // With a DDB height of 100, sy = 10 and height = 30, r = 0 reads stored row 89 and writes
    // stored row 29; r = 29 reads row 60 and writes row 0.
    for (int r = 0; r < height; ++r) {
        // Rectangle row r (from the top) is DDB row sy + r and lands in the
        // DIB's stored row height - 1 - r.
        const uint8_t* from = rows.data() + size_t(info.height - 1 - (sy + r)) * ddb_row;
        uint8_t* to = pixels + size_t(height - 1 - r) * dib_row;
        for (int c = 0; c < width; ++c) {
            const uint8_t value = map[from[sx + c]];
            // 0 is white: skipping it keeps the DIB's pixel, which is what makes the overlay
            // transparent.
            if (value != 0) to[c] = value;
        }
    }
    return 1;
}

// Makes the context, starts the palette on it, then selects the DDB, noting each step for the
// release. The context stays the module's own: the caller draws on it and gives it back through
// release_combo_dc, which must come before another capture.
plat::hdc capture_ddb(plat::hdc dc, COMBO_BITMAP* bitmap, int* width, int* height, int* colours) {
    static const char* const routine = "capture_ddb";
    if (!palette_initialised(routine)) return nullptr;
    capture_state& c = capture();
    if (c.dc) {
        fail(routine, "Attempt to re-capture DIB.");
        return c.dc;
    }
    // Tests each pointer, because it also runs when one of the outputs was passed as null.
    auto zero = [&] {
        if (width) *width = 0;
        if (height) *height = 0;
        if (colours) *colours = 0;
    };
    plat::bitmap_info info;
    // The order of the tests matters: bitmap is known to be non-null before its DDB and palette
    // are read.
    const char* problem = nullptr;
    if (!dc || !bitmap || !width || !height || !colours)
        problem = "NULL parameter(s) passed to function.";
    else if (!bitmap->DDB)
        problem = "Attempt to capture DIB which has not been created yet.";
    else if (!plat::get_bitmap_info(bitmap->DDB, &info))
        problem = "Unable to obtain bitmap parameters.";
    else if (!valid_palette(bitmap->palette))
        problem = "Invalid palette number detected.";
    if (problem) {
        fail(routine, problem);
        zero();
        return nullptr;
    }
    c.dc = plat::create_compatible_dc(dc);
    if (!c.dc) {
        fail(routine, "Unable to create compatible device context.");
        zero();
        return nullptr;
    }
    if (!start_palette_paint(c.dc, bitmap->palette)) {
        err_trace(routine, "start_palette_paint() call failed.");
        // The slot is still -1 here, so the release deletes the context without ending a palette
        // that was not started.
        release_combo_dc();
        zero();
        return nullptr;
    }
    c.slot = bitmap->palette;
    c.old_bitmap = plat::select_object(c.dc, bitmap->DDB);
    if (!c.old_bitmap) {
        fail(routine, "Unable to select bitmap.");
        release_combo_dc();
        zero();
        return nullptr;
    }
    *width = info.width;
    *height = info.height;
    *colours = get_palette_colour_count(bitmap->palette);
    return c.dc;
}

// Undoes a capture in reverse order: the old bitmap back in, the palette ended, the context
// deleted. Without a capture it does nothing.
void release_combo_dc() {
    capture_state& c = capture();
    if (!c.dc) return;
    if (c.old_bitmap) plat::select_object(c.dc, c.old_bitmap);
    if (c.slot >= 0) end_palette_paint(c.dc, c.slot);
    plat::delete_dc(c.dc);
    // Clears the record so that the next capture finds no context held.
    c = capture_state{};
}

// .btm files: ordinary 8-bit bitmap files whose 256-colour table doubles as
// a palette. The header is checked field by field before anything of the
// file is trusted; combo bitmaps are saved as .btm files in USER_PATH.
#include "graphics/bitmap/bmp_files.h"
#include "graphics/combo/combo_bitmap.h"
#include "graphics/combo/dib_primitives.h"
#include "graphics/palette/palette_files.h"
#include "graphics/palette/palette_slots.h"
#include "graphics/palette/palette_state.h"
#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/records/byte_values.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// File header fields, then the info header's, at their offsets in the file.
enum : size_t {
    // Offsets count from the start of the file: the file header fills the first 14 bytes and the
    // info header follows. The bi_ names are therefore 14 higher than the same names in
    // dib_primitives.cpp, and the two sets must not be mixed.
    bf_type = 0,
    bf_size = 2,
    bf_reserved1 = 6,
    bf_reserved2 = 8,
    bf_offset = 10,
    bi_size = 14,
    bi_width = 18,
    bi_height = 22,
    bi_planes = 26,
    bi_bit_count = 28,
    bi_compression = 30,
    bi_image_size = 34,
    bi_x_resolution = 38,
    bi_y_resolution = 42,
    bi_colours_used = 46,
    bi_colours_important = 50,
};
// Written to both the horizontal and the vertical resolution field.
constexpr int32_t written_resolution = 2834;

void fail(const char* routine, const char* text) {
    err_set(routine, ERR_SETTING, text, nullptr);
}

void put32(uint8_t* at, uint32_t v) {
    swap_copy_ulong(at, &v);
}
void put16(uint8_t* at, uint16_t v) {
    swap_copy_ushort(at, &v);
}

// Only decodes the fields and checks nothing; the values may be used for sizes only once
// info_acceptable has passed them.
btm_info_header info_from(const uint8_t* b) {
    btm_info_header h;
    h.size = stored_u32(b + bi_size);
    h.width = stored_i32(b + bi_width);
    h.height = stored_i32(b + bi_height);
    h.planes = stored_u16(b + bi_planes);
    h.bit_count = stored_u16(b + bi_bit_count);
    h.compression = stored_u32(b + bi_compression);
    h.image_size = stored_u32(b + bi_image_size);
    h.x_resolution = stored_i32(b + bi_x_resolution);
    h.y_resolution = stored_i32(b + bi_y_resolution);
    h.colours_used = stored_u32(b + bi_colours_used);
    h.colours_important = stored_u32(b + bi_colours_important);
    return h;
}

int64_t pixel_bytes(const btm_info_header& h) {
    // The product is 64-bit because width and height can come straight from a file, and a 32-bit
    // product could wrap to a small, believable size.
    return int64_t(dib_stride(h.width, 8)) * int64_t(h.height);
}

// The reading rules of the info header (colours used 0 stands for 256).
bool info_acceptable(const btm_info_header& h) {
    const uint32_t used = h.colours_used == 0 ? 256 : h.colours_used;
    // The order matters: width and height are known to be positive before pixel_bytes multiplies
    // them. An image size of 0 is accepted, but any other value must match the computed one
    // exactly.
    return h.size == 40 && h.width > 0 && h.height > 0 && h.planes == 1 && h.bit_count == 8 &&
           h.compression == 0 && (h.image_size == 0 || int64_t(h.image_size) == pixel_bytes(h)) &&
           h.x_resolution >= 0 && h.y_resolution >= 0 && used == 256 &&
           h.colours_important <= 256;
}

} // namespace

uint32_t read_btm_file_header(int fh, btm_info_header* info) {
    static const char* const routine = "read_btm_file_header";
    plat::file_ops& io = plat::file_layer();
    // Seeking to the end gives the length, and the second seek returns to the start for the read.
    // On success the file is left just after the header.
    const int64_t length = io.seek(fh, 0, plat::seek_end);
    if (length < 0 || io.seek(fh, 0, plat::seek_set) != 0) {
        fail(routine, "Unable to obtain the length of the bitmap file.");
        return 0;
    }
    uint8_t b[btm_header_size];
    if (io.read(fh, b, sizeof b) != long(sizeof b)) {
        fail(routine, "Unable to read from the bitmap file.");
        return 0;
    }
    // The length must equal the header's; the colour table and every pixel
    // row must lie inside the file, however small the bitmap.
    const uint32_t offset = stored_u32(b + bf_offset);
    // The recorded size must be the real length, so truncated or extended files are refused. The
    // comparison is 64-bit, so sizes of 2 GB and more do not turn negative. The pixels must start
    // after the headers and before the end.
    if (b[bf_type] != 'B' || b[bf_type + 1] != 'M' || int64_t(stored_u32(b + bf_size)) != length ||
        offset <= uint32_t(btm_header_size) || int64_t(offset) >= length) {
        fail(routine, "Invalid bitmap file header detected.");
        return 0;
    }
    btm_info_header h = info_from(b);
    // The subtraction cannot go negative, as the offset was found to be below the length above.
    if (!info_acceptable(h) || pixel_bytes(h) > length - int64_t(offset)) {
        fail(routine, "Invalid bitmap info header detected.");
        return 0;
    }
    // Callers see 256 instead of the shorthand 0. The structure is filled only on success, and
    // info may be null when just the offset is wanted; a return of 0 means failure.
    if (h.colours_used == 0) h.colours_used = 256;
    if (info) *info = h;
    return offset;
}

int write_btm_file_header(int fh, const btm_info_header* info) {
    static const char* const routine = "write_btm_file_header";
    // The same rules as in reading, so a header that could not be read back is not written.
    if (!info || !info_acceptable(*info)) {
        fail(routine, "Invalid bitmap info header detected.");
        return 0;
    }
    uint8_t b[btm_header_size] = {};
    b[bf_type] = 'B';
    b[bf_type + 1] = 'M';
    // Headers, table and pixels together, which is the equality read_btm_file_header demands of
    // the file's length.
    put32(b + bf_size, uint32_t(btm_pixel_offset + pixel_bytes(*info)));
    put16(b + bf_reserved1, 0);
    put16(b + bf_reserved2, 0);
    put32(b + bf_offset, btm_pixel_offset);
    put32(b + bi_size, info->size);
    put32(b + bi_width, uint32_t(info->width));
    put32(b + bi_height, uint32_t(info->height));
    put16(b + bi_planes, info->planes);
    put16(b + bi_bit_count, info->bit_count);
    put32(b + bi_compression, info->compression);
    put32(b + bi_image_size, info->image_size);
    put32(b + bi_x_resolution, uint32_t(info->x_resolution));
    put32(b + bi_y_resolution, uint32_t(info->y_resolution));
    // Both accepted forms, 0 and 256, are written as 256.
    put32(b + bi_colours_used, 256);
    put32(b + bi_colours_important, info->colours_important);
    if (plat::file_layer().write(fh, b, sizeof b) != long(sizeof b)) {
        fail(routine, "Unable to write to the bitmap file.");
        return 0;
    }
    return 1;
}

int write_btm_file(const char* name, int slot, const uint8_t* dib) {
    static const char* const routine = "write_btm_file";
    const int n = get_palette_colour_count(slot);
    if (n <= 0) {
        fail(routine, "Invalid palette number specified.");
        return 0;
    }
    if (!name || !dib) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    btm_info_header info;
    info.width = dib_width(dib);
    info.height = dib_height(dib);
    info.x_resolution = info.y_resolution = written_resolution;
    // info_acceptable takes 256 here, so the slot needs 240 colours: 240 + 16 = 256. With 100 the
    // sum is 116 and the header is refused, before the file of that name is touched.
    info.colours_used = uint32_t(n + 16);
    info.colours_important = 0;
    // Fixed colours come first and the slot's colours from 16 on, matching the indices CreateDIB
    // puts in the DIB's table.
    std::vector<plat::palette_entry> colours(size_t(n) + 16);
    for (int i = 0; i < 16; ++i) colours[size_t(i)] = palette_entry_of(fixed_colour(i));
    if (get_palette_entries(slot, 0, n, colours.data() + 16) != n) {
        err_trace(routine, "get_palette_entries() call failed.");
        return 0;
    }
    uint8_t table[4 * btm_table_entries] = {};
    for (int i = 0; i < btm_table_entries; ++i) {
        uint16_t index;
        swap_from_ushort(dib + dib_info_size + 2 * i, &index);
        // Entries whose index has no colour stay black, as the table starts zeroed. The others are
        // stored blue, green, red, with the fourth byte left 0.
        if (index >= n + 16) continue;
        table[4 * i] = colours[index].blue;
        table[4 * i + 1] = colours[index].green;
        table[4 * i + 2] = colours[index].red;
    }
    const char* folder = get_user_path();
    if (!folder) {
        err_trace(routine, "get_user_path() call failed.");
        return 0;
    }
    // The name is used as given; partial_save_to_btm passes it through palette_base_name first. A
    // name of map gives map.btm, built up as map.btm.new.
    const std::string path = std::string(folder) + "/" + name + ".btm";
    const std::string temporary = path + ".new";
    plat::file_ops& io = plat::file_layer();
    const int fh = io.open(temporary.c_str(), plat::f_write | plat::f_create | plat::f_truncate);
    char text[1200];
    if (fh < 0) {
        std::snprintf(text, sizeof text, "Unable to create the bitmap file\n\"%s\".", path.c_str());
        fail(routine, text);
        return 0;
    }
    // Written under a temporary name and renamed over the file, so that a
    // failed write leaves the bitmap that was there.
    bool ok = write_btm_file_header(fh, &info) != 0;
    // Failures in a called function that has set its own error are traced, while those found here
    // are set with a text.
    if (!ok) err_trace(routine, "write_btm_file_header() call failed.");
    if (ok && io.write(fh, table, sizeof table) != long(sizeof table)) {
        fail(routine, "Unable to write RGB values to the bitmap file.");
        ok = false;
    }
    const size_t row = size_t(dib_row_bytes(info.width));
    // Rows go out in stored order with their padding: the DIB and a bitmap file of positive height
    // both start with the bottom row, so nothing is turned over. The first failed write ends the
    // loop.
    for (int r = 0; ok && r < info.height; ++r) {
        if (io.write(fh, dib_pixels(dib) + row * size_t(r), row) != long(row)) {
            std::snprintf(text, sizeof text, "Unable to write pixel data to the\n\"%s\"\nbitmap file.",
                          path.c_str());
            fail(routine, text);
            ok = false;
        }
    }
    // The close stands first in the condition so that it runs even after a failed write; the other
    // way round the handle would stay open. A failed close counts as a failed save.
    ok = io.close(fh) == 0 && ok;
    // Comes after the close, so the file takes its final name only when it is complete.
    if (ok && !plat::publish_file(temporary, path)) {
        std::snprintf(text, sizeof text, "Unable to create the bitmap file\n\"%s\".", path.c_str());
        fail(routine, text);
        ok = false;
    }
    // Covers every failure since the open, including a failed rename, so no temporary file is left
    // to linger.
    if (!ok) io.remove(temporary.c_str());
    return ok ? 1 : 0;
}

int partial_save_to_btm(plat::hdc dc, const char* name, int width, int height,
                        COMBO_BITMAP* bitmap, int x, int y, int flags) {
    static const char* const routine = "partial_save_to_btm";
    if (!palette_state().loaded) {
        fail(routine, "Attempt to call function before successfully calling set_palette().");
        return 0;
    }
    if (!name || !bitmap || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        ((flags & combo_ddb) && !dc)) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    const std::string base = palette_base_name(name);
    // The flags are compared whole, so an unknown extra bit is refused, and each bitmap asked for
    // must exist.
    const bool flags_ok = (flags == combo_dib && bitmap->DIB) || (flags == combo_ddb && bitmap->DDB) ||
                          (flags == combo_both && bitmap->DIB && bitmap->DDB);
    if (!flags_ok) {
        fail(routine, "Invalid flag parameter specified.");
        return 0;
    }
    // 64-bit sums keep a large x or y from wrapping round to a value inside the bitmap.
    if (int64_t(x) + width > bitmap->width || int64_t(y) + height > bitmap->height) {
        fail(routine, "One or more source dimensions are invalid.");
        return 0;
    }
    const bool painting = flags & combo_ddb;
    // From here on there is no early return: each successful start must reach end_palette_paint
    // below, whatever fails in between.
    if (painting && !start_palette_paint(dc, bitmap->palette)) {
        err_trace(routine, "start_palette_paint() call failed for DIB/DDB.");
        return 0;
    }
    // The part has exactly the size of the rectangle, so CopyDIB's bottom rows are all of its
    // rows.
    COMBO_BITMAP* part = new_combo_bitmap(width, height);
    int ok = 0;
    if (!part) {
        err_trace(routine, "new_combo_bitmap() call failed for DIB only.");
    } else if (!create_combo_bitmap(nullptr, part, bitmap->palette, bitmap->low, bitmap->high,
                                    combo_dib)) {
        err_trace(routine, "create_combo_bitmap() call failed for DIB only.");
    } else if ((flags & combo_dib) && CopyDIB(part->DIB, width, height, bitmap->DIB, x, y) != 1) {
        err_trace(routine, "CopyDIB() call failed for DIB only.");
    } else if (painting && !DDBtoComboDIB(dc, part, width, height, bitmap->DDB, x, y)) {
        err_trace(routine, flags == combo_both ? "DDBtoComboDIB() call failed for DDB/DIB."
                                               : "DDBtoComboDIB() call failed for DDB.");
    } else if (!write_btm_file(base.c_str(), bitmap->palette, part->DIB)) {
        err_trace(routine, "write_btm_file() call failed.");
    } else {
        ok = 1;
    }
    if (part) destroy_combo_bitmap(&part, combo_both);
    // A failure here makes the result 0 although the file may already have been written under its
    // final name.
    if (painting && !end_palette_paint(dc, bitmap->palette)) {
        err_trace(routine, "end_palette_paint() call failed for DIB/DDB.");
        ok = 0;
    }
    return ok;
}

int save_to_btm(plat::hdc dc, const char* name, COMBO_BITMAP* bitmap, int flags) {
    static const char* const routine = "save_to_btm";
    // Set only around the call below. A nested call is turned away without clearing it, so the
    // outer call keeps its guard.
    static bool running = false;
    if (running) {
        fail(routine, "Function was called recursively.");
        return 0;
    }
    // The bitmap has to be checked here already, because its width and height are read to make the
    // call.
    if (!name || !bitmap || ((flags & combo_ddb) && !dc)) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    running = true;
    const int ok =
        partial_save_to_btm(dc, name, bitmap->width, bitmap->height, bitmap, 0, 0, flags);
    running = false;
    if (!ok) err_trace(routine, "partial_save_to_btm() call failed.");
    return ok;
}

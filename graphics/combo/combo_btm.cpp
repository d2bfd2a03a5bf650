// Combo bitmaps from .btm files, and the bit count of a bitmap file.
#include "graphics/combo/combo_bitmap.h"
#include "graphics/combo/dib_primitives.h"
#include "graphics/palette/palette_files.h"
#include "graphics/palette/palette_slots.h"
#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include <cstdio>
#include <string>

namespace {

// Builds a combo bitmap whose palette and pixels both come from one .btm file, and reads the bits
// per pixel out of a bitmap file's headers. The loader keeps a fixed order: the palette goes into
// the slot first, because the slot then tells which file it was read from; the file header gives
// the size and the pixel offset, and the rows go straight into a new DIB. The loader puts its
// failures on the error stack, while the bit count returns them as negative codes.
void fail_path(const char* routine, const char* format, const std::string& path) {
    char text[1200];
    std::snprintf(text, sizeof text, format, path.c_str());
    err_set(routine, ERR_SETTING, text, nullptr);
}

// Owns one file handle for a scope, so that each early return below closes it. A negative fh means
// that the open failed, and then there is nothing to close.
struct open_file {
    int fh;
    explicit open_file(const std::string& path) : fh(plat::file_layer().open(path.c_str(), plat::f_read)) {}
    ~open_file() {
        if (fh >= 0) plat::file_layer().close(fh);
    }
    // A copy would close the same handle a second time.
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
};

} // namespace

COMBO_BITMAP* new_combo_btm(plat::hwnd window, const char* name, int slot, float low, float high) {
    static const char* const routine = "new_combo_btm";
    if (!window || !name) {
        err_set(routine, ERR_SETTING, "NULL parameter(s) passed to function.", nullptr);
        return nullptr;
    }
    if (!set_palette(window, name, nullptr, slot | palette_from_btm)) {
        err_trace(routine, "set_palette() call failed.");
        return nullptr;
    }
    const char* folder = get_user_path();
    if (!folder) {
        err_trace(routine, "get_user_path() call failed.");
        return nullptr;
    }
    // The pixels come from the file the slot's palette was read from; when
    // the slot fell back to another palette, the bitmap file is missing.
    const bool from_btm = get_btm_fname(get_palette_name(slot)) != nullptr;
    const std::string base = from_btm ? get_palette_filename(slot) : palette_base_name(name);
    const std::string path = std::string(folder) + "/" + base + ".btm";
    open_file file(from_btm ? path : std::string());
    if (file.fh < 0) {
        fail_path(routine, "Unable to open the\n\"%s\"\nbitmap file.", path);
        return nullptr;
    }
    btm_info_header info;
    const uint32_t offset = read_btm_file_header(file.fh, &info);
    if (!offset) {
        err_trace(routine, "read_btm_file_header() call failed.");
        return nullptr;
    }
    COMBO_BITMAP* bitmap = new_combo_bitmap(info.width, info.height);
    if (!bitmap) {
        err_trace(routine, "new_combo_bitmap() call failed.");
        return nullptr;
    }
    // Only the DIB part is made, so no device context is passed. From here on each failure
    // destroys the bitmap before it returns; on success it goes to the caller.
    if (!create_combo_bitmap(nullptr, bitmap, slot, low, high, combo_dib)) {
        err_set(routine, ERR_SETTING, "create_combo_bitmap() call failed.", nullptr);
        destroy_combo_bitmap(&bitmap, combo_both);
        return nullptr;
    }
    plat::file_ops& io = plat::file_layer();
    if (io.seek(file.fh, offset, plat::seek_set) != int64_t(offset)) {
        fail_path(routine, "Unable to seek in the\n\"%s\"\nbitmap file.", path);
        destroy_combo_bitmap(&bitmap, combo_both);
        return nullptr;
    }
    const size_t row = size_t(dib_row_bytes(info.width));
    // Row r in the file becomes stored row r of the DIB, so no row order is turned over. A short
    // read fails the whole load.
    for (int r = 0; r < info.height; ++r) {
        if (io.read(file.fh, dib_pixels(bitmap->DIB) + row * size_t(r), row) != long(row)) {
            fail_path(routine, "Unable to read the\n\"%s\"\nbitmap file.", path);
            destroy_combo_bitmap(&bitmap, combo_both);
            return nullptr;
        }
    }
    return bitmap;
}

int get_bmp_bit_count(const char* path) {
    if (!path) return -1;
    open_file file(path);
    if (file.fh < 0) return -2;
    plat::file_ops& io = plat::file_layer();
    const int64_t length = io.seek(file.fh, 0, plat::seek_end);
    // The seek to the end only measures the file; the header read below needs the position back at
    // 0.
    if (length < 0 || io.seek(file.fh, 0, plat::seek_set) != 0) return -4;
    uint8_t header[14];
    if (io.read(file.fh, header, sizeof header) != long(sizeof header)) return -5;
    uint32_t size, offset;
    swap_from_ulong(header + 2, &size);
    swap_from_ulong(header + 10, &offset);
    // The same rule as the .btm reader: the length is the header's, the
    // pixels start after the headers and inside the file.
    if (header[0] != 'B' || header[1] != 'M' || int64_t(size) != length || offset <= 54 ||
        int64_t(offset) >= length)
        return -3;
    // Read straight after the 14 header bytes without a seek, so info + 14 below is byte 28 of the
    // file.
    uint8_t info[40];
    if (io.read(file.fh, info, sizeof info) != long(sizeof info)) return -6;
    uint16_t bits;
    swap_from_ushort(info + 14, &bits);
    return bits;
}

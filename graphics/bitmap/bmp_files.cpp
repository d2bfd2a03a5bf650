#include "graphics/bitmap/bmp_files.h"

#include "store/base/errors.h"
#include "store/records/byte_values.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The file header: "BM", file size, two reserved words, pixel offset.
constexpr size_t file_header_size = 14;
enum : size_t { fh_type = 0, fh_size = 2, fh_offset = 10 };
// Core header fields.
enum : size_t { ch_width = 4, ch_height = 6, ch_bits = 10 };
// Info header fields.
enum : size_t {
    ih_width = 4,
    ih_height = 8,
    ih_planes = 12,
    ih_bits = 14,
    ih_compression = 16,
    ih_image_size = 20,
    ih_xres = 24,
    ih_yres = 28,
    ih_used = 32,
    ih_important = 36
};
constexpr int core_header = 12;
constexpr int info_header = 40;
constexpr int written_offset = 14 + 40 + 1024;


void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    swap_copy_ulong(out.data() + at, &v);
}
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    swap_copy_ushort(out.data() + at, &v);
}

bool known_depth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

uint8_t* refuse(const char* path, int code, const char* why) {
    err_set("DIBitmap_read", code, path, why);
    return nullptr;
}

} // namespace

int dib_stride(int width, int bits) {
    return int((int64_t(width) * bits + 31) / 32 * 4);
}

int dib_header_size(const uint8_t* dib) {
    return int(stored_u32(dib));
}

int dib_width(const uint8_t* dib) {
    return dib_header_size(dib) == core_header ? stored_u16(dib + ch_width) : stored_i32(dib + ih_width);
}

int dib_height(const uint8_t* dib) {
    return dib_header_size(dib) == core_header ? stored_u16(dib + ch_height) : stored_i32(dib + ih_height);
}

int dib_bit_count(const uint8_t* dib) {
    return stored_u16(dib + (dib_header_size(dib) == core_header ? size_t(ch_bits) : size_t(ih_bits)));
}

int dib_colour_entries(const uint8_t* dib) {
    int bits = dib_bit_count(dib);
    if (dib_header_size(dib) == core_header) return bits == 24 ? 0 : 1 << bits;
    int used = dib_header_size(dib) >= 36 ? int(stored_u32(dib + ih_used)) : 0;
    if (used == 0 && bits != 24) used = 1 << bits;
    return used;
}

const uint8_t* dib_bits(const uint8_t* dib) {
    int entry = dib_header_size(dib) == core_header ? 3 : 4;
    return dib + dib_header_size(dib) + dib_colour_entries(dib) * entry;
}

uint8_t* dib_from_file_bytes(const uint8_t* bytes, size_t length, size_t* size_out,
                             const char* path) {
    if (length < file_header_size + 4)
        return refuse(path, ERR_READ, "Error reading bitmap file header.");
    if (bytes[fh_type] != 'B' || bytes[fh_type + 1] != 'M')
        return refuse(path, ERR_CONTENT, "not a bitmap file");
    size_t declared = stored_u32(bytes + fh_size), offset = stored_u32(bytes + fh_offset);
    // Some writers leave the size 0; a size beyond the file is a cut file.
    size_t size = declared == 0 ? length : declared;
    if (size > length) return refuse(path, ERR_READ, "the file is shorter than its header says");
    const uint8_t* dib = bytes + file_header_size;
    size_t room = size - file_header_size;
    uint32_t header = stored_u32(dib);
    if (header != core_header && (header < info_header || header > 124 || header > room))
        return refuse(path, ERR_CONTENT, "unknown bitmap header");
    if (header > room) return refuse(path, ERR_CONTENT, "unknown bitmap header");
    int bits = dib_bit_count(dib), width = dib_width(dib), height = dib_height(dib);
    if (!known_depth(bits) || width <= 0 || height <= 0 ||
        (header != core_header && stored_u32(dib + ih_compression) != 0))
        return refuse(path, ERR_CONTENT, "unsupported bitmap (1, 4, 8 or 24 bits, uncompressed)");
    int entries = dib_colour_entries(dib);
    if (entries < 0 || (bits <= 8 && entries > (1 << bits)) || entries > 256)
        return refuse(path, ERR_CONTENT, "colour table larger than the bit count allows");
    size_t table = size_t(entries) * (header == core_header ? 3 : 4);
    size_t pixels = size_t(dib_stride(width, bits)) * size_t(height);
    size_t start = file_header_size + header + table;
    if (offset == 0) offset = start;
    if (offset < start || offset > size || size - offset < pixels)
        return refuse(path, ERR_CONTENT, "the pixels do not fit the file");
    size_t total = header + table + pixels;
    auto* out = static_cast<uint8_t*>(std::malloc(total));
    if (!out) return refuse(path, ERR_MEMORY, "Error in allocating space for DI Bitmap bits");
    std::memcpy(out, dib, header + table);
    std::memcpy(out + header + table, bytes + offset, pixels); // a gap before the pixels is left out
    if (size_out) *size_out = total;
    return out;
}

uint8_t* DIBitmap_read_bmp(const char* path) {
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) {
        err_set("DIBitmap_read", ERR_OPEN, path, nullptr);
        std::fputs("error in opening file\n", stdout);
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return refuse(path, ERR_READ, "Error reading bitmap file header.");
    return dib_from_file_bytes(bytes.data(), bytes.size(), nullptr, path);
}

bool bmp_file_image(plat::hbitmap bitmap, std::vector<uint8_t>* out) {
    plat::bitmap_info info;
    std::vector<uint8_t> rows;
    std::vector<plat::colorref> colours;
    if (!out || !plat::get_bitmap_info(bitmap, &info) || !plat::get_bitmap_indexed8(bitmap, &rows, &colours))
        return false;
    int w = info.width, h = info.height;
    uint32_t image = uint32_t(dib_stride(w, 8)) * uint32_t(h);
    std::vector<uint8_t>& file = *out;
    file.assign(size_t(written_offset) + image, 0);
    file[0] = 'B', file[1] = 'M';
    put32(file, fh_size, uint32_t(file.size()));
    put32(file, fh_offset, written_offset);
    const size_t ih = file_header_size;
    put32(file, ih, info_header);
    put32(file, ih + ih_width, uint32_t(w));
    put32(file, ih + ih_height, uint32_t(h));
    put16(file, ih + ih_planes, 1);
    put16(file, ih + ih_bits, 8);
    put32(file, ih + ih_compression, 0);
    put32(file, ih + ih_image_size, image); // the padded rows, not width x height
    put32(file, ih + ih_xres, 0);
    put32(file, ih + ih_yres, 0);
    put32(file, ih + ih_used, 0);
    put32(file, ih + ih_important, 256);
    for (size_t i = 0; i < colours.size() && i < 256; ++i) {
        uint8_t* quad = file.data() + ih + info_header + 4 * i;
        quad[0] = uint8_t(plat::get_b(colours[i]));
        quad[1] = uint8_t(plat::get_g(colours[i]));
        quad[2] = uint8_t(plat::get_r(colours[i]));
    }
    std::memcpy(file.data() + written_offset, rows.data(), std::min<size_t>(rows.size(), image));
    return true;
}

int DIBitmap_write_bmp(const char* path, plat::hbitmap bitmap) {
    std::vector<uint8_t> file;
    if (!bmp_file_image(bitmap, &file)) {
        err_set("DIBitmap_write", ERR_MEMORY, "Error in allocating space for DI Bitmap bits", nullptr);
        return 1;
    }
    FILE* out = path ? std::fopen(path, "wb") : nullptr;
    if (!out) {
        err_set("DIBitmap_write", ERR_CREATE, "Error in creating output bitmap file", path);
        return 1;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0) written = false;
    if (!written) {
        err_set("DIBitmap_write", ERR_WRITE, path, "Error writing to file");
        return 1;
    }
    return 0;
}

namespace {

// The colour of pixel (x, row) of a DIB, row 0 at the bottom.
plat::colorref dib_pixel(const uint8_t* dib, int x, int row) {
    int bits = dib_bit_count(dib);
    const uint8_t* line = dib_bits(dib) + size_t(dib_stride(dib_width(dib), bits)) * size_t(row);
    if (bits == 24) return plat::rgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
    int index = 0;
    if (bits == 8) index = line[x];
    else if (bits == 4) index = (line[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    else index = (line[x / 8] >> (7 - x % 8)) & 1;
    if (index >= dib_colour_entries(dib)) return 0;
    int entry = dib_header_size(dib) == core_header ? 3 : 4;
    const uint8_t* c = dib + dib_header_size(dib) + size_t(index) * entry;
    return plat::rgb(c[2], c[1], c[0]);
}

} // namespace

plat::hbitmap dib_to_ddb(plat::hdc, const uint8_t* dib) {
    if (!dib) return nullptr;
    int w = dib_width(dib), h = dib_height(dib);
    if (w <= 0 || h <= 0) return nullptr;
    std::vector<plat::colorref> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = dib_pixel(dib, x, h - 1 - y);
    return plat::create_rgb_bitmap(w, h, pixels.data());
}

void blt_centred(plat::hdc dc, plat::hbitmap bitmap, int width, int height, int x, int y) {
    plat::bitmap_info info;
    if (!plat::get_bitmap_info(bitmap, &info)) return;
    plat::hdc memory = plat::create_compatible_dc(dc);
    plat::set_map_mode(memory, plat::get_map_mode(dc));
    plat::hgdiobj old = plat::select_object(memory, bitmap);
    plat::bit_blt(dc, x + (width - info.width) / 2, y + (height - info.height) / 2, info.width,
                  info.height, memory, 0, 0, plat::srccopy);
    plat::select_object(memory, old);
    plat::delete_dc(memory);
}

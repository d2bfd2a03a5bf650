/*
 * Turns the bytes of an uncompressed bitmap file into a packed DIB, draws such a DIB into a device
 * bitmap, and builds 8-bit files from device bitmaps. On reading, the whole file is gathered
 * first, then shape_of checks the headers before anything is allocated or copied. The dib_
 * accessors read fields straight from the block and check nothing, so they depend on headers that
 * have passed those checks. On writing, the complete file is built in memory before the output is
 * opened, so a bitmap that cannot be read leaves an existing file as it was.
 */
#include "graphics/bitmap/bmp_files.h"

#include "store/base/errors.h"
#include "platform/sys/file_io.h"
#include "store/records/byte_order.h"
#include "store/records/byte_values.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The file header: "BM", file size, two reserved words, pixel offset.
constexpr size_t file_header_size = 14;
// Offsets from the start of the file; the ch_ and ih_ offsets count from the DIB header, 14 bytes
// further on.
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
// Where the pixels start in a written file: both headers and 256 colours of 4 bytes, 1078 in all.
constexpr int written_offset = 14 + 40 + 1024;


// Overwrites bytes in place without growing the vector, so it must already reach past at + 4.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    swap_copy_ulong(out.data() + at, &v);
}
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    swap_copy_ushort(out.data() + at, &v);
}

bool known_depth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// Records the error and returns null, so a check can report and leave in one statement.
uint8_t* refuse(const char* path, int code, const char* why) {
    err_set("DIBitmap_read", code, path, why);
    return nullptr;
}

} // namespace

// Rows are padded to whole 4-byte units: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2 units,
// 8 bytes. The product is taken in 64 bits so that a large width does not overflow it.
int dib_stride(int width, int bits) {
    return int((int64_t(width) * bits + 31) / 32 * 4);
}

int dib_header_size(const uint8_t* dib) {
    return int(stored_u32(dib));
}

int dib_width(const uint8_t* dib) {
    return dib_header_size(dib) == core_header ? stored_u16(dib + ch_width) : stored_i32(dib + ih_width);
}

// Negative for an info header whose rows are stored from the top; a core header's 16-bit field
// cannot say that.
int dib_height(const uint8_t* dib) {
    return dib_header_size(dib) == core_header ? stored_u16(dib + ch_height) : stored_i32(dib + ih_height);
}

int dib_bit_count(const uint8_t* dib) {
    return stored_u16(dib + (dib_header_size(dib) == core_header ? size_t(ch_bits) : size_t(ih_bits)));
}

// A core header has no count field, so its table is always full. In an info header a count of 0
// means a full table for indexed pixels: 4 bits with 0 gives 16 entries, with 5 gives 5. A stored
// count past the int range comes out negative, which shape_of refuses.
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

namespace {

// The headers' sizes and bit count, checked against what the file holds.
struct dib_shape {
    // Complete only when shape_of returns null; after a refusal some fields may still be unset.
    uint32_t header = 0;
    int bits = 0, width = 0, height = 0;
    bool top_down = false; // rows stored from the top (a negative height)
    size_t table = 0, pixels = 0;
};

// Why the headers cannot be read, or none with the shape filled in. Every
// field read lies inside the header, and the header inside room.
const char* shape_of(const uint8_t* dib, size_t room, dib_shape* s) {
    if (room < 4) return "unknown bitmap header";
    s->header = stored_u32(dib);
    if (s->header != core_header && (s->header < info_header || s->header > 124))
        return "unknown bitmap header";
    if (s->header > room) return "unknown bitmap header";
    s->bits = dib_bit_count(dib);
    s->width = dib_width(dib);
    // Held in 64 bits because negating the lowest 32-bit value would overflow; it becomes
    // 2147483648 here and is refused by the range check below.
    int64_t height = dib_height(dib);
    if (s->header != core_header && height < 0) {
        s->top_down = true;
        height = -height;
    }
    if (s->width <= 0 || height <= 0 || height > INT32_MAX) return "the bitmap has no rows or no columns";
    s->height = int(height);
    // Must come before dib_colour_entries, which shifts 1 by the bit count.
    if (!known_depth(s->bits)) return "unsupported bitmap bit count (1, 4, 8 or 24 bits are read)";
    if (s->header != core_header && stored_u32(dib + ih_compression) != 0)
        return "unsupported bitmap compression (uncompressed bitmaps are read)";
    int entries = dib_colour_entries(dib);
    if (entries < 0 || (s->bits <= 8 && entries > (1 << s->bits)) || entries > 256)
        return "colour table larger than the bit count allows";
    s->table = size_t(entries) * (s->header == core_header ? 3 : 4);
    // Worked out again in 64 bits, since dib_stride narrows its result to int before it could be
    // compared with the limit.
    const int64_t stride = (int64_t(s->width) * s->bits + 31) / 32 * 4;
    // A first bound only: room also covers the header and table. The caller checks the pixels
    // against their real offset.
    if (stride > INT32_MAX || stride * height > int64_t(room)) return "the pixels do not fit the file";
    s->pixels = size_t(stride * height);
    return nullptr;
}

} // namespace

uint8_t* dib_from_file_bytes(const uint8_t* bytes, size_t length, size_t* size_out,
                             const char* path) {
    if (!bytes || length < file_header_size + 4)
        return refuse(path, ERR_READ, "Error reading bitmap file header.");
    if (bytes[fh_type] != 'B' || bytes[fh_type + 1] != 'M')
        return refuse(path, ERR_CONTENT, "not a bitmap file");
    // The size field is trusted only to say the file was cut: writers leave
    // it 0 or count differently, so the file's own length bounds every read.
    if (stored_u32(bytes + fh_size) > length)
        return refuse(path, ERR_READ, "the file is shorter than its header says");
    const uint8_t* dib = bytes + file_header_size;
    dib_shape s;
    if (const char* why = shape_of(dib, length - file_header_size, &s))
        return refuse(path, ERR_CONTENT, why);
    const size_t start = file_header_size + s.header + s.table;
    size_t offset = stored_u32(bytes + fh_offset);
    // An offset of 0 is taken to mean that the pixels follow the table directly.
    if (offset == 0) offset = start;
    // The offset is compared with the length first, so the subtraction cannot wrap. As start <=
    // offset <= length, this also proves that the header and table lie inside the file before they
    // are copied.
    if (offset < start || offset > length || length - offset < s.pixels)
        return refuse(path, ERR_CONTENT, "the pixels do not fit the file");
    const size_t total = s.header + s.table + s.pixels;
    auto* out = static_cast<uint8_t*>(std::malloc(total));
    if (!out) return refuse(path, ERR_MEMORY, "Error in allocating space for DI Bitmap bits");
    std::memcpy(out, dib, s.header + s.table);
    uint8_t* rows = out + s.header + s.table; // a gap before the pixels is left out
    if (!s.top_down) {
        std::memcpy(rows, bytes + offset, s.pixels);
    } else {
        // Stored bottom row first, as every reader of a packed DIB expects.
        const size_t row = s.pixels / size_t(s.height);
        // With three rows, stored row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
        for (int r = 0; r < s.height; ++r)
            std::memcpy(rows + row * size_t(s.height - 1 - r), bytes + offset + row * size_t(r), row);
        // The copied header still holds the negative height, which would contradict the new row
        // order. Only info headers get here, so ih_height is the right field.
        const int32_t height = s.height;
        swap_copy_int(out + ih_height, &height);
    }
    if (size_out) *size_out = total;
    return out;
}

uint8_t* DIBitmap_read_bmp(const char* path) {
    plat::file_ops& io = plat::file_layer();
    const int fh = path ? io.open(path, plat::f_read) : -1;
    if (fh < 0) {
        err_set("DIBitmap_read", ERR_OPEN, path, nullptr);
        std::fputs("error in opening file\n", stdout);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    // Outlives the loop because its last value tells the end of the file (0) from a failed read
    // (negative). The handle is closed before that is looked at, so both ways release it.
    long n;
    while ((n = io.read(fh, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    io.close(fh);
    if (n < 0) return refuse(path, ERR_READ, "Error reading bitmap file header.");
    return dib_from_file_bytes(bytes.data(), bytes.size(), nullptr, path);
}

bool bmp_file_image(plat::hbitmap bitmap, std::vector<uint8_t>* out) {
    plat::bitmap_info info;
    std::vector<uint8_t> rows;
    std::vector<plat::colorref> colours;
    if (!out || !plat::get_bitmap_info(bitmap, &info) || !plat::get_bitmap_indexed8(bitmap, &rows, &colours))
        return false;
    int w = info.width, h = info.height;
    // Counts padded rows: 5 x 3 pixels take 24 bytes, not 15.
    uint32_t image = uint32_t(dib_stride(w, 8)) * uint32_t(h);
    std::vector<uint8_t>& file = *out;
    // The zero fill supplies the reserved words, each colour's fourth byte, black for colours not
    // given, and any pixels missing from rows.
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
    // With 8 bits, 0 stands for all 256 entries, which is the table space written_offset allows
    // for.
    put32(file, ih + ih_used, 0);
    put32(file, ih + ih_important, 256);
    for (size_t i = 0; i < colours.size() && i < 256; ++i) {
        uint8_t* quad = file.data() + ih + info_header + 4 * i;
        quad[0] = uint8_t(plat::get_b(colours[i]));
        quad[1] = uint8_t(plat::get_g(colours[i]));
        quad[2] = uint8_t(plat::get_r(colours[i]));
    }
    // Rows are copied as they come, so they must already be padded and bottom first to match the
    // stride and positive height written above. The smaller size keeps the copy inside both
    // buffers.
    std::memcpy(file.data() + written_offset, rows.data(), std::min<size_t>(rows.size(), image));
    return true;
}

int DIBitmap_write_bmp(const char* path, plat::hbitmap bitmap) {
    static const char* const routine = "DIBitmap_write";
    std::vector<uint8_t> file;
    // Building the image may throw while its vectors grow; callers get the error code instead.
    try {
        if (!bmp_file_image(bitmap, &file)) {
            err_set(routine, ERR_MEMORY, "Error in allocating space for DI Bitmap bits", nullptr);
            return 1;
        }
    } catch (const std::bad_alloc&) {
        err_set(routine, ERR_MEMORY, "Error in allocating space for output buffer", nullptr);
        return 1;
    }
    plat::file_ops& io = plat::file_layer();
    const int fh = path ? io.open(path, plat::f_write | plat::f_create | plat::f_truncate) : -1;
    if (fh < 0) {
        err_set(routine, ERR_CREATE, "Error in creating output bitmap file", path);
        return 1;
    }
    bool written = true;
    // A write may take only part of what is left, so the loop goes on from where it stopped; 0 or
    // a negative result ends it as a failure.
    for (size_t at = 0; written && at < file.size();) {
        const long n = io.write(fh, file.data() + at, file.size() - at);
        written = n > 0;
        at += written ? size_t(n) : 0;
    }
    // Closed even after a failed write, and a failing close counts as a failed write too.
    if (io.close(fh) != 0) written = false;
    if (!written) {
        err_set(routine, ERR_WRITE, path, "Error writing to file");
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
    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, byte A7 hex gives 10 for
    // even x and 7 for odd x; at 1 bit, x = 10 is bit 5 of byte 1.
    int index = 0;
    if (bits == 8) index = line[x];
    else if (bits == 4) index = (line[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    else index = (line[x / 8] >> (7 - x % 8)) & 1;
    // A table may be shorter than the bit count allows, so an index past it is drawn black instead
    // of reading pixel bytes as a colour.
    if (index >= dib_colour_entries(dib)) return 0;
    int entry = dib_header_size(dib) == core_header ? 3 : 4;
    const uint8_t* c = dib + dib_header_size(dib) + size_t(index) * entry;
    return plat::rgb(c[2], c[1], c[0]);
}

} // namespace

// Checks only for null and for positive sizes, so the DIB must hold all its rows, as one from
// dib_from_file_bytes does. A negative height gives null.
plat::hbitmap dib_to_ddb(plat::hdc, const uint8_t* dib) {
    if (!dib) return nullptr;
    int w = dib_width(dib), h = dib_height(dib);
    if (w <= 0 || h <= 0) return nullptr;
    std::vector<plat::colorref> pixels(size_t(w) * size_t(h));
    // The DIB counts rows from the bottom and the new bitmap from the top: with h = 3, y = 0 takes
    // row 2.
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
    // A bitmap 40 wide in a width of 100 starts at x + 30. One larger than the rectangle gets a
    // negative shift and hangs over both sides, as nothing here clips it.
    plat::bit_blt(dc, x + (width - info.width) / 2, y + (height - info.height) / 2, info.width,
                  info.height, memory, 0, 0, plat::srccopy);
    // Takes the caller's bitmap out of the memory context before that context is deleted.
    plat::select_object(memory, old);
    plat::delete_dc(memory);
}

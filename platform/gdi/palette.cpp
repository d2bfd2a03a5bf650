// Logical palettes, the emulated system palette, and the painting of 8-bit
// device-independent bitmaps through a context's palette.
#include "platform/gdi/palette.h"

#include "platform/gdi/gdi_internal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace plat {

// The colours behind an hpalette. A context refers to this object and doesn't copy its entries, so
// colour_lookup finds changed entries at the next paint.
struct palette_object {
    std::vector<palette_entry> entries;
};

namespace {

// An empty system_palette with bits_pixel set stands for a display without a palette; display_cap
// and realize_palette both test for that.
struct emulated_display {
    int bits_pixel = 0; // 0: not emulated
    std::vector<colorref> system_palette;
};

// The one state shared by emulate_display, realize_palette and display_cap, built at first use.
emulated_display& display() {
    static emulated_display d;
    return d;
}

// Leaves out the flags byte, so realize_palette compares and stores colours alone.
colorref colour_of(const palette_entry& e) {
    return rgb(e.red, e.green, e.blue);
}

// Put together byte by byte, so the header needs no alignment and the host's byte order doesn't
// matter.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The header fields this layer reads.
struct dib_header {
    int width = 0, height = 0, bits = 0, compression = 0, used = 0;
};

// Accepts only uncompressed bitmaps of 8 bits per pixel. source_image relies on this: it uses each
// pixel byte as an index into a 256-entry lookup without a check.
bool read_header(const uint8_t* info, dib_header* h) {
    if (!info || le32(info) < 40) return false;
    h->width = int32_t(le32(info + 4));
    // Read as signed because a negative height marks a bitmap stored from the top row down.
    h->height = int32_t(le32(info + 8));
    h->bits = le16(info + 14);
    h->compression = int(le32(info + 16));
    h->used = int(le32(info + 32));
    // A count of 0 means a full table, and larger counts are cut to the 256 entries the lookup can
    // hold.
    if (h->used <= 0 || h->used > 256) h->used = 256;
    return h->width > 0 && h->height != 0 && h->bits == 8 && h->compression == 0;
}

// The 256 colours the bitmap's pixel values stand for in this context.
std::vector<QRgb> colour_lookup(hdc dc, const uint8_t* info, const dib_header& h, int usage) {
    // Starts black, so pixel values past the used entries, or whose palette index is out of range,
    // paint black.
    std::vector<QRgb> lookup(256, qRgb(0, 0, 0));
    // The header's first field is its own size, so the table is found behind headers longer than
    // 40 bytes too.
    const uint8_t* table = info + le32(info);
    const palette_object* pal = current_palette(dc);
    for (int i = 0; i < h.used; ++i) {
        if (usage == dib_pal_colors) {
            const unsigned index = le16(table + 2 * i);
            if (index < pal->entries.size()) {
                const palette_entry& e = pal->entries[index];
                lookup[size_t(i)] = qRgb(e.red, e.green, e.blue);
            }
        } else {
            const uint8_t* q = table + 4 * i;
            lookup[size_t(i)] = qRgb(q[2], q[1], q[0]);
        }
    }
    return lookup;
}

// The source rectangle as an image, rows from the top. `sy` is the bottom
// row of the rectangle counted from the bottom of the bitmap; the bits hold
// rows first_scan .. first_scan + scan_lines - 1 of a bottom-up bitmap.
QImage source_image(const uint8_t* bits, const dib_header& h, const std::vector<QRgb>& lookup,
                    int sx, int sy, int width, int height, int first_scan, int scan_lines) {
    // Rows are padded to 4 bytes: a width of 5 gives (40 + 31) / 32 * 4 = 8 bytes.
    const int stride = (h.width * 8 + 31) / 32 * 4;
    const bool bottom_up = h.height > 0;
    const int rows = std::abs(h.height);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::transparent);
    for (int r = 0; r < height; ++r) {
        // Image row r is stored row sy + height - 1 - r (from the bottom).
        const int stored = sy + height - 1 - r;
        // Turns the row counted from the bottom into a row of the buffer. With 10 rows, sy 0,
        // height 3 and first_scan 0, image row 0 is stored row 2: buffer row 2 when bottom-up, 10
        // - 1 - 2 = 7 when top-down.
        const int in_bits = bottom_up ? stored - first_scan : rows - 1 - stored - first_scan;
        // Rows outside the bitmap or outside the scan lines passed in are skipped before any
        // pointer into bits is formed.
        if (stored < 0 || stored >= rows || in_bits < 0 || in_bits >= scan_lines) continue;
        const uint8_t* row = static_cast<const uint8_t*>(bits) + size_t(in_bits) * size_t(stride);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int c = 0; c < width; ++c) {
            const int x = sx + c;
            if (x >= 0 && x < h.width) out[c] = lookup[row[x]];
        }
    }
    return image;
}

} // namespace

hpalette create_palette(const palette_entry* entries, int count) {
    if (!entries || count < 1 || count > 256) return nullptr;
    auto* p = new palette_object;
    p->entries.assign(entries, entries + count);
    return p;
}

bool delete_palette(hpalette palette) {
    // The default palette is a static object and must never reach delete.
    if (!palette || palette == default_palette()) return false;
    delete palette;
    return true;
}

int palette_entry_count(hpalette palette) {
    return palette ? int(palette->entries.size()) : 0;
}

int get_palette_entries(hpalette palette, int first, int count, palette_entry* entries) {
    if (!palette || !entries || first < 0 || count <= 0) return 0;
    const int size = int(palette->entries.size());
    int n = 0;
    // Stops at the palette's end: first 18 and count 5 on 20 entries copies 2.
    for (; n < count && first + n < size; ++n) entries[n] = palette->entries[size_t(first + n)];
    return n;
}

int set_palette_entries(hpalette palette, int first, int count, const palette_entry* entries) {
    if (!palette || !entries || first < 0 || count <= 0) return 0;
    const int size = int(palette->entries.size());
    int n = 0;
    for (; n < count && first + n < size; ++n) palette->entries[size_t(first + n)] = entries[n];
    return n;
}

// Searches for the smallest squared distance in red, green and blue. In the default palette (200,
// 200, 200) gives index 7, (192, 192, 192), at distance 3 * 64 = 192.
uint32_t get_nearest_palette_index(hpalette palette, colorref colour) {
    if (!palette || palette->entries.empty()) return 0xFFFFFFFFu;
    uint32_t best = 0;
    long best_distance = LONG_MAX;
    for (size_t i = 0; i < palette->entries.size(); ++i) {
        const palette_entry& e = palette->entries[i];
        const long dr = long(e.red) - long(get_r(colour)), dg = long(e.green) - long(get_g(colour)),
                   db = long(e.blue) - long(get_b(colour));
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when entries are equally near.
        if (d < best_distance) {
            best_distance = d;
            best = uint32_t(i);
        }
    }
    return best;
}

hpalette default_palette() {
    // Built once; its address is how delete_palette and select_palette recognise the default
    // palette.
    static palette_object stock = [] {
        const colorref colours[20] = {
            rgb(0, 0, 0),       rgb(128, 0, 0),     rgb(0, 128, 0),   rgb(128, 128, 0),
            rgb(0, 0, 128),     rgb(128, 0, 128),   rgb(0, 128, 128), rgb(192, 192, 192),
            rgb(192, 220, 192), rgb(166, 202, 240), rgb(255, 251, 240), rgb(160, 160, 164),
            rgb(128, 128, 128), rgb(255, 0, 0),     rgb(0, 255, 0),   rgb(255, 255, 0),
            rgb(0, 0, 255),     rgb(255, 0, 255),   rgb(0, 255, 255), rgb(255, 255, 255)};
        palette_object p;
        for (colorref c : colours)
            p.entries.push_back({uint8_t(get_r(c)), uint8_t(get_g(c)), uint8_t(get_b(c)), 0});
        return p;
    }();
    return &stock;
}

// The context keeps the pointer only, so select another palette before deleting this one.
hpalette select_palette(hdc dc, hpalette palette, bool) {
    if (!dc || !palette) return nullptr;
    palette_object*& slot = detail::dc_palette(dc);
    hpalette previous = slot ? slot : default_palette();
    // The default palette is stored as null, the same state as a context that never had one
    // selected; current_palette turns null back into it.
    slot = palette == default_palette() ? nullptr : palette;
    return previous;
}

hpalette current_palette(hdc dc) {
    if (!dc) return default_palette();
    palette_object* p = detail::dc_palette(dc);
    return p ? p : default_palette();
}

// On a new 256-entry system palette, all black, the default palette changes 19 entries, since its
// first is black already; a second call returns 0.
int realize_palette(hdc dc) {
    if (!dc) return -1;
    emulated_display& d = display();
    if (d.bits_pixel == 0 || d.system_palette.empty()) return 0;
    // The logical palette's colours take the system entries in order; an
    // entry that already holds its colour does not count as changed.
    const palette_object* p = current_palette(dc);
    int changed = 0;
    // Entries beyond the shorter of the two palettes are left out.
    const size_t n = std::min(p->entries.size(), d.system_palette.size());
    for (size_t i = 0; i < n; ++i) {
        const colorref c = colour_of(p->entries[i]);
        if (d.system_palette[i] != c) {
            d.system_palette[i] = c;
            ++changed;
        }
    }
    return changed;
}

bool update_colors(hdc dc) {
    return dc != nullptr;
}

// Each call replaces the system palette with black entries, so colours realized earlier are lost.
// A bits_pixel of 0 or below also empties it, whatever palette_size says.
void emulate_display(int bits_pixel, int palette_size) {
    emulated_display& d = display();
    d.bits_pixel = std::max(bits_pixel, 0);
    d.system_palette.assign(d.bits_pixel ? size_t(std::max(palette_size, 0)) : 0, rgb(0, 0, 0));
}

namespace detail {

// Leaves value untouched when it returns false.
bool display_cap(int index, int* value) {
    const emulated_display& d = display();
    if (d.bits_pixel == 0) return false;
    const bool palette_device = !d.system_palette.empty();
    switch (index) {
    case bitspixel:
        *value = d.bits_pixel;
        return true;
    case rastercaps:
        *value = palette_device ? int(rc_palette) : 0;
        return true;
    case sizepalette:
        *value = int(d.system_palette.size());
        return true;
    // 8 bits answer 1 << 8 = 256; depths above 8 answer -1.
    case numcolors:
        *value = d.bits_pixel <= 8 ? 1 << d.bits_pixel : -1;
        return true;
    default:
        return false;
    }
}

} // namespace detail

// sx and sy count within the whole bitmap, while first_scan and scan_lines say which of its rows
// bits holds, so a bitmap can arrive in bands.
int set_dibits_to_device(hdc dc, int x, int y, int width, int height, int sx, int sy,
                         int first_scan, int scan_lines, const void* bits, const uint8_t* info,
                         int usage) {
    dib_header h;
    if (!dc || !bits || !read_header(info, &h) || width <= 0 || height <= 0 || scan_lines <= 0)
        return 0;
    const QImage image = source_image(static_cast<const uint8_t*>(bits), h,
                                      colour_lookup(dc, info, h, usage), sx, sy, width, height,
                                      first_scan, scan_lines);
    const bool ok = detail::paint_on(dc, [&](QPainter& p) { p.drawImage(x, y, image); });
    return ok ? height : 0;
}

int stretch_dibits(hdc dc, int x, int y, int width, int height, int sx, int sy, int swidth,
                   int sheight, const void* bits, const uint8_t* info, int usage, uint32_t) {
    dib_header h;
    if (!dc || !bits || !read_header(info, &h) || width == 0 || height == 0 || swidth <= 0 ||
        sheight <= 0)
        return 0;
    QImage image = source_image(static_cast<const uint8_t*>(bits), h,
                                colour_lookup(dc, info, h, usage), sx, sy, swidth, sheight, 0,
                                std::abs(h.height));
    // Scaled by nearest pixel, so no colours appear that the lookup doesn't hold. Scaling takes
    // the absolute size; a negative width or height then mirrors the image.
    image = image.scaled(std::abs(width), std::abs(height), Qt::IgnoreAspectRatio,
                         Qt::FastTransformation)
                .mirrored(width < 0, height < 0);
    const bool ok = detail::paint_on(dc, [&](QPainter& p) {
        // A negative size extends left or up from (x, y): x 100 with width -40 draws from 60 to
        // 100.
        p.drawImage(std::min(x, x + width), std::min(y, y + height), image);
    });
    return ok ? sheight : 0;
}

} // namespace plat

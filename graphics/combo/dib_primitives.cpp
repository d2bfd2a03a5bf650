// Packed 8-bit DIBs and device bitmaps: making, copying and destroying them,
// and the transparent block transfer by colour key.
#include "graphics/combo/dib_primitives.h"

#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/records/byte_values.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Info header fields of a packed DIB.
enum : size_t {
    // Offsets count from the start of the packed DIB, with no file header before it. The last
    // field ends at 36 + 4 = 40, which is dib_info_size.
    bi_size = 0,
    bi_width = 4,
    bi_height = 8,
    bi_planes = 12,
    bi_bit_count = 14,
    bi_compression = 16,
    bi_image_size = 20,
    bi_x_resolution = 24,
    bi_y_resolution = 28,
    bi_colours_used = 32,
    bi_colours_important = 36,
};

void fail(const char* routine, const char* text) {
    err_set(routine, ERR_SETTING, text, nullptr);
}

void put32(uint8_t* at, int32_t v) {
    swap_copy_int(at, &v);
}
void put16(uint8_t* at, uint16_t v) {
    swap_copy_ushort(at, &v);
}

// A memory context with a bitmap selected; both undone by the destructor.
struct selected_bitmap {
    plat::hdc dc = nullptr;
    plat::hgdiobj old = nullptr;
    // The constructor reports nothing. Callers test dc for a failed context and old for a failed
    // selection; a null bitmap skips the selection and leaves old null.
    selected_bitmap(plat::hdc like, plat::hbitmap bitmap) {
        dc = plat::create_compatible_dc(like);
        if (dc && bitmap) old = plat::select_object(dc, bitmap);
    }
    ~selected_bitmap() {
        // The bitmap has to leave the context first, because GDI does not delete a bitmap that is
        // still selected in one.
        if (dc && old) plat::select_object(dc, old);
        if (dc) plat::delete_dc(dc);
    }
    // A copy would restore and delete the same context a second time.
    selected_bitmap(const selected_bitmap&) = delete;
    selected_bitmap& operator=(const selected_bitmap&) = delete;
};

// Steps of the transfer between saving and restoring the source: a mask of
// the transparent pixels and its inverse, each in a monochrome bitmap.
int masked_transfer(plat::hdc dest, int x, int y, int width, int height, plat::hdc source,
                    int sx, int sy, plat::colorref transparent) {
    static const char* const routine = "TBitBlt";
    plat::hbitmap ddb_mask_bits = plat::create_mono_bitmap(width, height);
    plat::hbitmap dest_mask_bits = plat::create_mono_bitmap(width, height);
    int result = -1;
    {
        // The inner block ends the life of both contexts before the bitmaps are deleted below.
        // Without it the masks would still be selected at that point.
        selected_bitmap ddb_mask(source, ddb_mask_bits);
        selected_bitmap dest_mask(source, dest_mask_bits);
        if (!ddb_mask_bits || !dest_mask_bits) {
            fail(routine, !dest_mask_bits ? "Unable to create destination AND mask bitmap."
                                          : "Unable to create DDB AND mask bitmap.");
        } else if (!dest_mask.dc || !ddb_mask.dc) {
            fail(routine, !dest_mask.dc ? "Unable to create destination AND mask device context."
                                        : "Unable to create DDB AND mask device context.");
        } else {
            // One width and height serve both contexts, so the source takes the destination's
            // mapping mode for them to mean the same size.
            plat::set_map_mode(source, plat::get_map_mode(dest));
            // When GDI converts colour to monochrome, pixels equal to the source's background
            // colour become 1 and the rest 0. This is how the colour key reaches the mask.
            const plat::colorref old_bk = plat::set_bk_color(source, transparent);
            // Pixels of the transparent colour become 1 in the DDB mask.
            plat::bit_blt(ddb_mask.dc, 0, 0, width, height, source, sx, sy, plat::srccopy);
            plat::set_bk_color(source, old_bk);
            plat::bit_blt(dest_mask.dc, 0, 0, width, height, ddb_mask.dc, 0, 0, plat::notsrccopy);
            // The destination keeps its pixels where the source is transparent...
            const plat::colorref dest_bk = plat::set_bk_color(dest, 0xFFFFFF);
            // Going from monochrome to colour, 1 bits take the background colour and 0 bits the
            // text colour. White and black make the AND keep a pixel or clear it; other colours
            // left in the context would tint the result.
            const plat::colorref dest_text = plat::set_text_color(dest, 0x000000);
            plat::bit_blt(dest, x, y, width, height, ddb_mask.dc, 0, 0, plat::srcand);
            plat::set_bk_color(dest, dest_bk);
            plat::set_text_color(dest, dest_text);
            // ...and the source keeps its pixels where it is not.
            const plat::colorref src_bk = plat::set_bk_color(source, 0xFFFFFF);
            const plat::colorref src_text = plat::set_text_color(source, 0x000000);
            // This blackens the transparent pixels in the source itself, which is why TBitBlt
            // saves the rectangle beforehand and puts it back afterwards.
            plat::bit_blt(source, sx, sy, width, height, dest_mask.dc, 0, 0, plat::srcand);
            plat::set_bk_color(source, src_bk);
            plat::set_text_color(source, src_text);
            // At each pixel one side is now zero, so OR merges them: a transparent pixel gives D |
            // 0 = D, an opaque one 0 | S = S.
            plat::bit_blt(dest, x, y, width, height, source, sx, sy, plat::srcpaint);
            result = 1;
        }
    }
    if (ddb_mask_bits) plat::delete_object(ddb_mask_bits);
    if (dest_mask_bits) plat::delete_object(dest_mask_bits);
    return result;
}

} // namespace

int dib_row_bytes(int width) {
    // Rounds a row of 8-bit pixels up to a multiple of four bytes: width 5 gives (40 + 31) / 32 *
    // 4 = 8, and width 8 also gives 8. The 64-bit product keeps width * 8 from overflowing.
    return int((int64_t(width) * 8 + 31) / 32 * 4);
}

uint8_t* dib_pixels(uint8_t* dib) {
    return dib + dib_bits_offset;
}

const uint8_t* dib_pixels(const uint8_t* dib) {
    return dib + dib_bits_offset;
}

int CreateDIB(uint8_t** dib, int width, int height, int colours) {
    static const char* const routine = "CreateDIB";
    if (!dib || width <= 0 || height <= 0 || colours <= 0) {
        fail(routine, "Invalid parameter(s) passed to function.");
        return -1;
    }
    // The caller's pointer must start out null; overwriting a live one would leak its DIB. On
    // failure the pointer is left as it was.
    if (*dib) {
        fail(routine, "Attempt to re-create bitmap.");
        return -1;
    }
    const size_t size = size_t(dib_bits_offset) + size_t(dib_row_bytes(width)) * size_t(height);
    // Zeroed memory supplies the header fields not set below, such as compression and image size,
    // and makes all pixels index 0. The caller owns the block and releases it with DestroyDIB.
    auto* made = static_cast<uint8_t*>(std::calloc(1, size));
    if (!made) {
        err_set(routine, ERR_MEMORY, "Unable to allocate memory for bitmap information.", nullptr);
        return -1;
    }
    put32(made + bi_size, dib_info_size);
    put32(made + bi_width, width);
    put32(made + bi_height, height);
    put16(made + bi_planes, 1);
    put16(made + bi_bit_count, 8);
    put32(made + bi_colours_important, 256);
    uint8_t* table = made + dib_info_size;
    // With 100 colours, entries 0 to 115 hold their own number and 116 to 255 hold 100, so no
    // entry points past the 16 fixed colours and the slot's 100.
    for (int i = 0; i < 256; ++i)
        put16(table + 2 * i, uint16_t(i < colours + 16 ? i : colours));
    *dib = made;
    return 1;
}

int DestroyDIB(uint8_t** dib) {
    if (!dib || !*dib) {
        fail("DestroyDIB", "Bitmap was not initialized.");
        return -1;
    }
    // Pairs with the calloc in CreateDIB. Clearing the pointer afterwards lets CreateDIB use the
    // variable again and makes a second destroy fail cleanly.
    std::free(*dib);
    *dib = nullptr;
    return 1;
}

int CopyDIB(uint8_t* dest, int width, int height, const uint8_t* source, int sx, int sy) {
    static const char* const routine = "CopyDIB";
    if (!dest || !source) {
        fail(routine, "NULL parameter(s) passed to function.");
        return -1;
    }
    const int dw = stored_i32(dest + bi_width), dh = stored_i32(dest + bi_height);
    const int sw = stored_i32(source + bi_width), sh = stored_i32(source + bi_height);
    // The sums are 64-bit so that a large offset cannot wrap round and pass the test. The
    // destination may be larger than the rectangle.
    if (dw < width || dh < height || width <= 0 || height <= 0 || sx < 0 || sy < 0 ||
        int64_t(sw) < int64_t(width) + sx || int64_t(sh) < int64_t(height) + sy) {
        fail(routine, "Incompatible DIB's specified.");
        return -1;
    }
    const size_t drow = size_t(dib_row_bytes(dw)), srow = size_t(dib_row_bytes(sw));
    // sy counts from the top while rows are stored from the bottom. With sh 10, height 4 and sy 2,
    // first is 4, and stored rows 4 to 7 are rows 5 to 2 from the top.
    const int first = sh - height - sy;
    // One pixel is one byte, so sx is added as a byte offset. Only pixels move: the destination
    // keeps its colour table and whatever lies beyond width in each row.
    for (int r = 0; r < height; ++r)
        std::memcpy(dib_pixels(dest) + size_t(r) * drow,
                    dib_pixels(source) + size_t(first + r) * srow + size_t(sx), size_t(width));
    return 1;
}

int CreateDDB(plat::hdc dc, plat::hbitmap* bitmap, int width, int height) {
    static const char* const routine = "CreateDDB";
    if (!dc || !bitmap || width <= 0 || height <= 0) {
        fail(routine, "Invalid parameter(s) passed to function.");
        return -1;
    }
    if (*bitmap) {
        fail(routine, "Attempt to re-create bitmap.");
        return -1;
    }
    plat::hdc memory = plat::create_compatible_dc(dc);
    if (!memory) {
        fail(routine, "Unable to create compatible device context.");
        return -1;
    }
    // The byte count of an 8-bit row serves here as a width in pixels, so the bitmap can be wider
    // than asked: 5 becomes 8.
    const int padded = dib_row_bytes(width);
    plat::hbitmap made = plat::create_compatible_bitmap(dc, padded, height);
    if (!made) {
        char text[120];
        std::snprintf(text, sizeof text, "Error Code = %d, width = %d, height = %d", errno, padded,
                      height);
        plat::message_box(0, text, "Ddbitmap", plat::mb_ok | plat::mb_iconinformation);
        plat::delete_dc(memory);
        fail(routine, "Unable to create bitmap.");
        return -1;
    }
    plat::hgdiobj old = plat::select_object(memory, made);
    // GDI leaves the contents of a new compatible bitmap undefined, so it is painted white before
    // it is handed out. It must also be deselected first, since a bitmap can be selected in only
    // one context at a time.
    plat::pat_blt(memory, 0, 0, padded, height, plat::whiteness);
    plat::select_object(memory, old);
    plat::delete_dc(memory);
    *bitmap = made;
    return 1;
}

int DestroyDDB(plat::hbitmap* bitmap) {
    if (!bitmap || !*bitmap) {
        fail("DestroyDDB", "Bitmap was not initialized.");
        return -1;
    }
    // If GDI refuses, the handle stays in the caller's variable, so the bitmap is not lost and can
    // be deleted later.
    if (!plat::delete_object(*bitmap)) {
        fail("DestroyDDB", "Unable to delete bitmap.");
        return -1;
    }
    *bitmap = nullptr;
    return 1;
}

int DuplicateDDB(plat::hdc dc, plat::hbitmap dest, plat::hbitmap source) {
    static const char* const routine = "DuplicateDDB";
    plat::bitmap_info info;
    // The size copied is that of the source alone; a smaller destination receives only the part
    // that fits.
    if (!plat::get_bitmap_info(source, &info)) {
        fail(routine, "Unable to obtain bitmap parameters.");
        return -1;
    }
    selected_bitmap from(dc, source);
    if (!from.dc) {
        fail(routine, "Unable to create source device context.");
        return -1;
    }
    // The selection fails when the bitmap is already selected in another context, so neither
    // bitmap may be in use elsewhere during the call.
    if (!from.old) {
        fail(routine, "Unable to select source bitmap.");
        return -1;
    }
    selected_bitmap to(dc, dest);
    if (!to.dc) {
        fail(routine, "Unable to create destination device context.");
        return -1;
    }
    if (!to.old) {
        fail(routine, "Unable to select destination bitmap.");
        return -1;
    }
    if (!plat::bit_blt(to.dc, 0, 0, info.width, info.height, from.dc, 0, 0, plat::srccopy)) {
        fail(routine, "Unable to copy bitmap.");
        return -1;
    }
    return 1;
}

int TBitBlt(plat::hdc dest, int x, int y, int width, int height, plat::hdc source, int sx, int sy,
            plat::colorref transparent) {
    static const char* const routine = "TBitBlt";
    if (!dest || !source || width <= 0 || height <= 0) {
        fail(routine, "Invalid parameter(s) passed to function.");
        return -1;
    }
    // Keep the source rectangle: the masking below changes it.
    plat::hbitmap saved_bits = plat::create_compatible_bitmap(source, width, height);
    if (!saved_bits) {
        fail(routine, "Unable to create temporary bitmap.");
        return -1;
    }
    int result = -1;
    {
        // The block deselects the saved copy before its bitmap is deleted below.
        selected_bitmap saved(source, saved_bits);
        if (saved.dc) {
            plat::bit_blt(saved.dc, 0, 0, width, height, source, sx, sy, plat::srccopy);
            result = masked_transfer(dest, x, y, width, height, source, sx, sy, transparent);
            // Runs whatever masked_transfer returned, so the source rectangle gets its pixels back
            // after a failure too.
            plat::bit_blt(source, sx, sy, width, height, saved.dc, 0, 0, plat::srccopy);
        } else {
            fail(routine, "Unable to create temporary device context.");
        }
    }
    plat::delete_object(saved_bits);
    return result;
}


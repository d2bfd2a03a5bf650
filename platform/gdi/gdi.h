// Drawing: device contexts over windows, a window's icon while it is
// minimised, and printers (a printer writes a PDF file); pens, brushes,
// fonts with their metrics, text, icons and device capabilities. Logical
// units are the device's pixels.
#pragma once
#include "platform/types.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

#include <cstdint>
#include <vector>

namespace plat {

struct dc_object;
struct gdi_object;
struct icon_object;
using hdc = dc_object*;
using hgdiobj = gdi_object*;
using hpen = gdi_object*;
using hbrush = gdi_object*;
using hfont = gdi_object*;
using hicon = icon_object*;

// A colour as 0x00BBGGRR.
using colorref = uint32_t;
constexpr colorref rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned get_r(colorref c) {
    return c & 0xFF;
}
constexpr unsigned get_g(colorref c) {
    return (c >> 8) & 0xFF;
}
constexpr unsigned get_b(colorref c) {
    return (c >> 16) & 0xFF;
}

struct paint_struct {
    hdc dc = nullptr;
    bool erase = false;
    rect paint;
};

// Device contexts.
hdc get_dc(hwnd window);
int release_dc(hwnd window, hdc dc);
hdc begin_paint(hwnd window, paint_struct* ps);
bool end_paint(hwnd window, const paint_struct* ps);
bool delete_dc(hdc dc);

// Objects.
enum : int {
    white_brush = 0,
    ltgray_brush = 1,
    gray_brush = 2,
    black_brush = 4,
    null_brush = 5,
    white_pen = 6,
    black_pen = 7,
    null_pen = 8,
    ansi_fixed_font = 11,
    ansi_var_font = 12,
    system_font = 13,
    default_gui_font = 17,
};
enum : int {
    ps_solid = 0,
    ps_dash = 1,
    ps_dot = 2,
    ps_dashdot = 3,
    ps_dashdotdot = 4,
    ps_null = 5,
    ps_insideframe = 6
};
// What a pen was made from.
struct logpen {
    int style = ps_solid;
    int width = 0;
    colorref color = 0;
};
enum : int { fw_normal = 400, fw_bold = 700 };
enum : uint8_t { default_pitch = 0, fixed_pitch = 1, variable_pitch = 2 };

struct logfont {
    int32_t height = 0; // below 0: character height; above: cell height
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = fw_normal;
    uint8_t italic = 0, underline = 0, strike_out = 0, char_set = 0;
    uint8_t out_precision = 0, clip_precision = 0, quality = 0, pitch_and_family = 0;
    char face_name[32] = {};
};

hgdiobj get_stock_object(int which);
hpen create_pen(int style, int width, colorref color);
hbrush create_solid_brush(colorref color);
hfont create_font_indirect(const logfont* lf);
// A new font like the one the window shows its text in; the caller deletes it.
hfont create_window_font(hwnd window);
hfont create_font(int height, int width, int escapement, int orientation, int weight,
                  unsigned italic, unsigned underline, unsigned strike_out, unsigned char_set,
                  unsigned out_precision, unsigned clip_precision, unsigned quality,
                  unsigned pitch_and_family, const char* face);
// Returns the object of the same kind that was selected before.
hgdiobj select_object(hdc dc, hgdiobj object);
bool delete_object(hgdiobj object);

// System colours.
enum : int {
    color_window = 5,
    color_windowtext = 8,
    color_highlight = 13,
    color_highlighttext = 14,
    color_btnface = 15,
    color_graytext = 17,
    color_btntext = 18,
};
colorref get_sys_color(int index);
hbrush get_sys_color_brush(int index);

// Drawing state and primitives.
enum : int { bk_transparent = 1, bk_opaque = 2 };
colorref set_text_color(hdc dc, colorref color);
colorref set_bk_color(hdc dc, colorref color);
int set_bk_mode(hdc dc, int mode);
// Text alignment flags (kept for the caller; text is placed by its top left).
unsigned set_text_align(hdc dc, unsigned align);
bool fill_rect(hdc dc, const rect* r, hbrush brush);
bool rectangle(hdc dc, int left, int top, int right, int bottom);
bool move_to(hdc dc, int x, int y, point* previous);
bool line_to(hdc dc, int x, int y);
bool text_out(hdc dc, int x, int y, const char* text, int length);
// UTF-8 text of `length` bytes whose character i is placed dx[i] pixels
// after character i - 1 (the first at x), each in its own cell; dx holds one
// entry per character. An opaque background covers the cells.
bool ext_text_out(hdc dc, int x, int y, const char* text, int length, const int* dx);

struct text_metrics {
    int32_t height = 0, ascent = 0, descent = 0, internal_leading = 0, external_leading = 0;
    int32_t ave_char_width = 0, max_char_width = 0, weight = 0;
};
bool get_text_metrics(hdc dc, text_metrics* tm);
bool get_text_extent(hdc dc, const char* text, int length, int32_t* cx, int32_t* cy);

// Text placed in a box, one line for each CR, LF or CR LF ended part, each
// line left, centred or right in the box and clipped to it unless
// dt_noclip. Unless dt_noprefix an ampersand underlines the character after
// it ("&&" shows one). A length of -1 takes the whole text. Returns the
// height of the lines drawn, 0 when nothing could be drawn.
enum : unsigned { dt_left = 0x0, dt_center = 0x1, dt_right = 0x2, dt_noclip = 0x100, dt_noprefix = 0x800 };
int draw_text(hdc dc, const char* text, int length, const rect* box, unsigned format);

// Icons.
hicon load_icon(hinstance instance, res_id name);
bool draw_icon(hdc dc, int x, int y, hicon icon);
bool destroy_icon(hicon icon);

// Memory contexts and bitmaps. A memory context draws on the bitmap
// selected into it; a new bitmap is white.
using hbitmap = gdi_object*;
struct bitmap_info {
    int32_t width = 0, height = 0;
    int bits_pixel = 0;
};
hdc create_compatible_dc(hdc like);
hbitmap create_compatible_bitmap(hdc like, int width, int height);
// A monochrome bitmap (1 bit per pixel, 1 is white).
hbitmap create_mono_bitmap(int width, int height);
bool get_bitmap_info(hbitmap bitmap, bitmap_info* info);
// A bitmap of the given pixels, rows from the top, each colour 0x00BBGGRR.
hbitmap create_rgb_bitmap(int width, int height, const colorref* pixels);
// The bitmap's pixels as 8-bit indexes into a table of at most 256 colours
// (the bitmap's own colours, or the nearest when it has more): rows from
// the bottom, each padded to 4 bytes, as a device-independent bitmap holds
// them.
bool get_bitmap_indexed8(hbitmap bitmap, std::vector<uint8_t>* rows, std::vector<colorref>* table);
enum : uint32_t {
    srccopy = 0x00CC0020,
    srcand = 0x008800C6,
    srcpaint = 0x00EE0086,
    notsrccopy = 0x00330008,
    blackness = 0x00000042,
    whiteness = 0x00FF0062,
};
// Between a colour and a monochrome bitmap: colour to monochrome turns the
// source's background colour into 1 (white) and every other colour into 0;
// monochrome to colour turns 1 into the destination's background colour
// and 0 into its text colour.
bool bit_blt(hdc dest, int x, int y, int width, int height, hdc source, int sx, int sy,
             uint32_t rop);
// The same, the source rectangle scaled to the destination's (a negative
// destination width or height mirrors it).
bool stretch_blt(hdc dest, int x, int y, int width, int height, hdc source, int sx, int sy,
                 int swidth, int sheight, uint32_t rop);
// Fills a rectangle white (whiteness) or black (blackness).
bool pat_blt(hdc dc, int x, int y, int width, int height, uint32_t rop);
colorref set_pixel(hdc dc, int x, int y, colorref color);
colorref get_pixel(hdc dc, int x, int y); // 0xFFFFFFFF outside the surface
// Saves what a memory context shows as a PNG (for a person to look at).
bool save_dc_png(hdc dc, const char* path);

// Lines and shapes in the current pen and brush. Polyline and line_to leave
// out the last point, as the host platform does.
bool polyline(hdc dc, const point* points, int count);
bool polygon(hdc dc, const point* points, int count);
bool ellipse(hdc dc, int left, int top, int right, int bottom);
bool pie(hdc dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);

// The current object of a kind, and what a pen was made from.
enum : int { obj_pen = 1, obj_brush = 2, obj_font = 6, obj_bitmap = 7 };
hgdiobj get_current_object(hdc dc, int kind);
bool get_logpen(hpen pen, logpen* out);

// Raster operation of lines; only r2_xorpen changes the drawing (on
// surfaces of pixels), every other mode draws as a copy.
enum : int { r2_black = 1, r2_not = 6, r2_xorpen = 7, r2_copypen = 13, r2_white = 16 };
int set_rop2(hdc dc, int mode);
int get_rop2(hdc dc);

// Map modes: text (pixels) and HIMETRIC (0.01 mm, y up) for conversions.
enum : int { mm_text = 1, mm_himetric = 3 };
int set_map_mode(hdc dc, int mode);
int get_map_mode(hdc dc);
bool dp_to_lp(hdc dc, point* points, int count);
bool lp_to_dp(hdc dc, point* points, int count);

// The box drawing is clipped to: the selected bitmap, the window, the page.
int get_clip_box(hdc dc, rect* box);
// A clip rectangle for everything drawn on the context afterwards (none:
// the whole surface again); get_clip_rect answers false while none is set.
bool set_clip_rect(hdc dc, const rect* r);
bool get_clip_rect(hdc dc, rect* r);

// Capabilities.
enum : int {
    technology = 2,
    horzsize = 4,
    vertsize = 6,
    horzres = 8,
    vertres = 10,
    bitspixel = 12,
    planes = 14,
    numcolors = 24,
    logpixelsx = 88,
    logpixelsy = 90,
    physicalwidth = 110,
    physicalheight = 111,
    physicaloffsetx = 112,
    physicaloffsety = 113,
};
// What get_device_caps(technology) answers: printers say dt_rasprinter,
// every other context dt_rasdisplay (a test may set dt_metafile).
enum : int { dt_plotter = 0, dt_rasdisplay = 1, dt_rasprinter = 2, dt_metafile = 5 };
int get_device_caps(hdc dc, int index);
// Sets what a context answers for one capability, so that a memory context
// can stand for a printer of a given page and resolution.
void set_device_caps(hdc dc, int index, int value);
enum : int { sm_cxscreen = 0, sm_cyscreen = 1, sm_cxicon = 11, sm_cyicon = 12 };
int get_system_metrics(int index);

// Printing. A printer device writes its document to a PDF file. The abort
// procedure runs after every page; when it returns 0 the document is
// cancelled and the page call fails.
struct doc_info {
    const char* doc_name = nullptr;
};
using abort_proc = int (*)(hdc dc, int error);
constexpr int sp_error = -1;
constexpr int sp_appabort = -2;
hdc create_printer_dc(const char* pdf_path);
int set_abort_proc(hdc dc, abort_proc proc); // 1, or sp_error when dc is no printer
int start_doc(hdc dc, const doc_info* info);
int start_page(hdc dc);
int end_page(hdc dc);
int end_doc(hdc dc);
int abort_doc(hdc dc);

// Regions: a polygon region, filled with a brush or selected as the
// context's clip region, which every later drawing on the context keeps
// inside until it is cleared (select_clip_rgn with none). Selecting copies
// the region: the caller may delete it at once. A region is deleted with
// delete_object; select_object with a region selects it as the clip region.
using hrgn = gdi_object*;
enum : int { alternate = 1, winding = 2 };
enum : int { rgn_error = 0, nullregion = 1, simpleregion = 2, complexregion = 3 };
hrgn create_polygon_rgn(const point* points, int count, int fill_mode);
int select_clip_rgn(hdc dc, hrgn region); // the kind of the new clip region
bool fill_rgn(hdc dc, hrgn region, hbrush brush);
// Stretch modes are kept for the caller: copies here never blend pixels.
enum : int { blackonwhite = 1, whiteonblack = 2, coloroncolor = 3, halftone = 4 };
int set_stretch_blt_mode(hdc dc, int mode);
int get_stretch_blt_mode(hdc dc);

} // namespace plat

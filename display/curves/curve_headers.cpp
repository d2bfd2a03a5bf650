/*
 * Supplies the parts the header band is built from: row offsets measured from the header font, the
 * text a curve is headed with, and button faces and frames. The functions keep no state between
 * calls, and those that make a font or brush delete it before returning. draw_button_face fills
 * the rectangle first and then has draw_button_frame lay the edges over it.
 */
#include "display/curves/curve_headers.h"

#include "store/base/strings.h"
#include "store/well/curve_records.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int header_font_height = 12;
// Second display flag word: the curve holds true vertical depths.
constexpr int32_t flag_tvd = 0x8;

// Types not listed have no reversed wording, and null makes curve_header_name use the ordinary
// name.
const char* reversed_format(int type) {
    switch (type) {
    case 5026:
        return " (%d)Rev. Phase Panel ";
    case 5027:
        return " (%d)Rev. Freq. Panel ";
    case 5002:
        return " (%d)Reverse";
    case 5025:
        return " (%d)Rev. Exploded Synthetic";
    default:
        return nullptr;
    }
}

constexpr plat::colorref button_shadow = plat::rgb(128, 128, 128);

} // namespace

void draw_button_face(plat::hdc dc, const plat::rect& r, int pressed) {
    plat::fill_rect(dc, &r, plat::get_sys_color_brush(plat::color_btnface));
    draw_button_frame(dc, r.left, r.top, r.right, r.bottom, pressed);
}

void draw_button_frame(plat::hdc dc, int left, int top, int right, int bottom, int pressed) {
    plat::hbrush white = static_cast<plat::hbrush>(plat::get_stock_object(plat::white_brush));
    plat::hbrush shadow = plat::create_solid_brush(button_shadow);
    plat::hbrush light = pressed ? shadow : white;
    plat::hbrush dark = pressed ? white : shadow;
    const plat::rect left_edge{left, top, left + 1, bottom};
    const plat::rect top_edge{left, top, right, top + 1};
    const plat::rect right_edge{right - 1, top, right, bottom};
    const plat::rect bottom_edge{left, bottom - 1, right, bottom};
    // The right and bottom edges are filled last, so they own the two corners they share with the
    // light edges.
    plat::fill_rect(dc, &left_edge, light);
    plat::fill_rect(dc, &top_edge, light);
    plat::fill_rect(dc, &right_edge, dark);
    plat::fill_rect(dc, &bottom_edge, dark);
    // Only the shadow brush was created here; the white one is a stock object and is not deleted.
    plat::delete_object(shadow);
}

void curve_header_layout(plat::hdc dc, int offsets[6]) {
    plat::hfont font = plat::create_font(header_font_height, 0, 0, 0, plat::fw_normal, 0, 0, 0, 0, 0, 0, 0, 0,
                                         "Arial");
    plat::hgdiobj old = plat::select_object(dc, font);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    // The font must be out of the device context before it is deleted; its height has been read by
    // then.
    plat::select_object(dc, old);
    plat::delete_object(font);
    const int h = tm.height;
    // For a height of 12 these are 0, -12, -13, -13, -14 and -26.
    const int values[6] = {0, -h, -h - 1, -h - 1, -h - 2, -2 * h - 2};
    std::memcpy(offsets, values, sizeof values);
}

char* curve_header_name(char* buffer, size_t size, const curve_node* node) {
    if (!buffer || size == 0) return buffer;
    buffer[0] = '\0';
    if (!node || !node->curve) return buffer;
    const well_log* c = node->curve;
    const std::string name(c->desc.name, strnlen(c->desc.name, sizeof c->desc.name));
    // The reversed wording replaces the mnemonic, leaving just the instance number to tell such
    // curves apart.
    const char* reversed = node->reverse == 1 ? reversed_format(c->type) : nullptr;
    if (reversed)
        std::snprintf(buffer, size, reversed, c->instance);
    else
        std::snprintf(buffer, size, (c->desc.flags2 & flag_tvd) ? " TVD %s " : " %s ", name.c_str());
    // The formats put blanks around the text, so " GR " is cut to "GR" here.
    str_trim_blanks(buffer);
    return buffer;
}

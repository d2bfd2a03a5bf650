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

} // namespace

void curve_header_layout(plat::hdc dc, int offsets[6]) {
    plat::hfont font = plat::create_font(header_font_height, 0, 0, 0, plat::fw_normal, 0, 0, 0, 0, 0, 0, 0, 0,
                                         "Arial");
    plat::hgdiobj old = plat::select_object(dc, font);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    plat::select_object(dc, old);
    plat::delete_object(font);
    const int h = tm.height;
    const int values[6] = {0, -h, -h - 1, -h - 1, -h - 2, -2 * h - 2};
    std::memcpy(offsets, values, sizeof values);
}

char* curve_header_name(char* buffer, size_t size, const curve_node* node) {
    if (!buffer || size == 0) return buffer;
    buffer[0] = '\0';
    if (!node || !node->curve) return buffer;
    const well_log* c = node->curve;
    const std::string name(c->desc.name, strnlen(c->desc.name, sizeof c->desc.name));
    const char* reversed = node->reverse == 1 ? reversed_format(c->type) : nullptr;
    if (reversed)
        std::snprintf(buffer, size, reversed, c->instance);
    else
        std::snprintf(buffer, size, (c->desc.flags2 & flag_tvd) ? " TVD %s " : " %s ", name.c_str());
    str_trim_blanks(buffer);
    return buffer;
}

/*
 * Writes CGM text for device fonts. The font table read by cgm_set_fontlist is what cgm_match_font
 * searches, and the index found is kept with the font's metrics in the state, so repeated texts in
 * one font skip both measuring and matching. cgm_text_block is the full path: it converts an inch
 * box to VDC, sets the colour, has cgm_text_attributes fill the layout values, then places the
 * baselines from them. The font list therefore has to be read before the first text is matched.
 */
#include "graphics/cgm/cgm_fonts.h"

#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/base/strings.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shared by the reader and the matcher; cgm_set_fontlist replaces the content as a whole, so a
// failed read leaves the previous table usable.
std::vector<cgm_font_entry>& fonts() {
    static std::vector<cgm_font_entry> table;
    return table;
}

const char* section_of(int consumer_type) {
    switch (consumer_type) {
    case 1:
        return "SDI_MONTAGE";
    case 2:
        return "ZEH_GRAPHICS";
    default:
        return nullptr;
    }
}

// One INI value, or "" when it is missing.
std::string read_value(const char* section, const char* key, const std::string& path) {
    const char* keys[1] = {key};
    char* values[1] = {nullptr};
    READ_INI(section, keys, values, 1, path.c_str());
    std::string v = values[0] ? values[0] : "";
    // free accepts null, so a key that was not found needs no branch of its own. A missing key and
    // an empty one look the same to the callers.
    std::free(values[0]);
    return v;
}

// Font indexes are 16-bit signed in the metafile and the list's first
// font is index 2.
constexpr int max_listed_fonts = 32766;

void unsupported(const char* what) {
    plat::message_box(0, what, "ERROR:!!!", plat::mb_ok);
}

// "face,CGM name,bold,italic" split at its first three commas.
void split_font_key(const std::string& value, std::string* face, std::string* name, int* bold,
                    int* italic) {
    // "Arial,HELVETICA,1,0" gives face Arial, name HELVETICA, bold 1, italic 0. Missing parts stay
    // empty and atoi turns them into 0, so "Arial,HELVETICA" is a plain font.
    std::string parts[4];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        size_t comma = value.find(',', at);
        if (comma == std::string::npos) {
            parts[i] = value.substr(at);
            // Marks the value as used up; otherwise the copy after the loop would put the last
            // piece into the italic part as well.
            at = value.size();
            break;
        }
        parts[i] = value.substr(at, comma - at);
        at = comma + 1;
    }
    if (at < value.size()) parts[3] = value.substr(at);
    *face = parts[0];
    *name = parts[1];
    *bold = std::atoi(parts[2].c_str()) != 0;
    *italic = std::atoi(parts[3].c_str()) != 0;
}

void copy_bounded(char* to, size_t size, const std::string& from) {
    std::snprintf(to, size, "%s", from.c_str());
}

std::string trimmed(const char* s) {
    std::string t = s ? s : "";
    size_t b = t.find_first_not_of(" \t");
    size_t e = t.find_last_not_of(" \t");
    // An all-blank string has no first character to start from, and substr would throw on npos,
    // hence the separate empty result.
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

} // namespace

const std::vector<cgm_font_entry>& cgm_font_table() {
    return fonts();
}

int cgm_set_fontlist(int consumer_type, const char* folder) {
    std::string path = folder ? folder : "";
    if (path.empty()) {
        // No folder given: the user's folder, where a new root keeps its list.
        char user[1024] = "";
        read_sys_ini_key("K47", "USER_PATH", "", user, sizeof user);
        path = user;
    }
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += "cgmfont.prm";
    const char* section = section_of(consumer_type);
    // An unknown consumer type and a section without NUM_FONTS both end as an empty count and
    // share one report.
    std::string count = section ? read_value(section, "NUM_FONTS", path) : "";
    if (count.empty()) {
        unsupported("FONT SECTION /TYPE unsupported");
        return 0;
    }
    // Text that is no number counts as 0 and a negative count is raised to 0; the list then holds
    // the automatic font alone.
    int n = std::max(0, std::atoi(count.c_str()));
    if (n > max_listed_fonts) {
        // A count past what a font index can name is a damaged list; reading
        // it key by key would take minutes.
        unsupported("FONT SECTION /NUM_FONTS unsupported");
        return 0;
    }
    std::string automatic = read_value(section, "AUTO_FONT", path);
    if (automatic.empty()) {
        unsupported("FONT SECTION /AUTO-FONT unsupported");
        return 0;
    }
    std::vector<cgm_font_entry> table(static_cast<size_t>(n));
    std::vector<std::string> names(static_cast<size_t>(n) + 1);
    names[0] = automatic.substr(0, 39);
    for (int k = 1; k <= n; ++k) {
        char key[24];
        std::snprintf(key, sizeof key, "FONT_%d", k);
        std::string face, name;
        cgm_font_entry& e = table[size_t(k - 1)];
        split_font_key(read_value(section, key, path), &face, &name, &e.bold, &e.italic);
        // The automatic font takes index 1, so FONT_1 becomes 2 and FONT_32766 becomes 32767, the
        // largest 16-bit signed value. The order of names must agree with these indexes, because
        // the metafile refers to fonts by position.
        e.index = k + 1;
        copy_bounded(e.face, sizeof e.face, face);
        names[size_t(k)] = name.substr(0, 254);
    }
    // The failure returns all lie above this point, so they leave both the old table and the
    // output untouched.
    fonts() = std::move(table);
    cgm_current().measured.font_index = 0; // matched again in the new table
    std::vector<const char*> list;
    // The pointers refer into names, which must not be changed until the font list has been
    // written.
    for (const auto& name : names) list.push_back(name.c_str());
    cgm_font_list(cgm_current().out, list.data(), int(list.size()));
    return 1;
}

// Compares faces without regard to case or surrounding blanks and returns at once when weight and
// slant fit too. Otherwise the last plain entry of that face serves: bold Arial with just a plain
// Arial at index 2 gives 2. Weights other than 400 and 700, such as 600, can reach this fallback
// but no exact match. Zero can mean "none found" because table indexes start at 2.
int cgm_match_font(cgm_state*, const plat::logfont* font) {
    if (!font) return 1;
    std::string face = trimmed(font->face_name);
    int fallback = 0;
    for (const cgm_font_entry& e : fonts()) {
        if (str_cmp_trim_nocase(e.face, face.c_str()) != 0) continue;
        bool plain = !e.bold && !e.italic;
        if (plain) fallback = e.index;
        if (font->weight == 400) {
            if (!font->italic && plain) return e.index;
            if (font->italic && !e.bold && e.italic) return e.index;
        } else if (font->weight == 700) {
            if (!font->italic && e.bold && !e.italic) return e.index;
            if (font->italic && e.bold && e.italic) return e.index;
        }
    }
    return fallback ? fallback : 1;
}

namespace {

bool same_font(const plat::logfont& a, const plat::logfont& b) {
    // Compared field by field, since padding and the bytes behind the end of the face name may
    // differ between equal fonts.
    return a.height == b.height && a.width == b.width && a.escapement == b.escapement &&
           a.orientation == b.orientation && a.weight == b.weight && a.italic == b.italic &&
           a.underline == b.underline && a.strike_out == b.strike_out &&
           a.char_set == b.char_set && a.out_precision == b.out_precision &&
           a.clip_precision == b.clip_precision && a.quality == b.quality &&
           a.pitch_and_family == b.pitch_and_family &&
           std::strncmp(a.face_name, b.face_name, sizeof a.face_name) == 0;
}

// The font's metrics on the context, made and measured only when the font
// or the context differs from the last measured.
plat::text_metrics measure_font(cgm_state* state, const plat::logfont& font, plat::hdc dc) {
    cgm_measured_font& last = state->measured;
    if (last.known && last.dc == dc && same_font(last.font, font)) return last.metrics;
    plat::hfont made = plat::create_font_indirect(&font);
    plat::hgdiobj old = plat::select_object(dc, made);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    // The font has to be out of the context before it is deleted; GDI does not delete an object
    // that is still selected.
    if (old) plat::select_object(dc, old);
    plat::delete_object(made);
    // The index is not listed, so it falls back to 0 and the new font is matched again by
    // cgm_text_attributes.
    last = {true, dc, font, tm};
    return tm;
}

} // namespace

void cgm_text_attributes(cgm_state* state, const plat::logfont* font, plat::hdc dc, double sx,
                         double sy) {
    if (!state || !font) return;
    const plat::text_metrics tm = measure_font(state, *font, dc);
    FILE* out = state->out;
    // h scales along the line of text and v across it. For quarter turns the two swap, because the
    // height of the letters then lies along the plot's x axis.
    double h = sx, v = sy;
    switch (font->escapement) {
    case 900:
    case -2700:
        // The first pair is the up direction of the letters, the second the direction of the
        // baseline. Escapement counts tenths of a degree, so 900 has the text running upwards with
        // its letters' tops to the left.
        cgm_char_orientation(out, -10000, 0, 0, 10000);
        h = sy, v = sx;
        break;
    case 1800:
        cgm_char_orientation(out, 0, -10000, -10000, 0);
        break;
    case 2700:
    case -900:
        cgm_char_orientation(out, 10000, 0, 0, -10000);
        h = sy, v = sx;
        break;
    default:
        cgm_char_orientation(out, 0, 10000, 10000, 0);
        break;
    }
    // Products are cut to whole units: a height of 30 with v = 1.5 gives text_h 45 and text_c 24
    // (from 24.75).
    state->text_h = int(tm.height * v);
    state->text_c = int(0.55 * tm.height * v);
    state->text_l = int(tm.external_leading * v);
    state->text_w = int(tm.ave_char_width * h); // no overhang: outline fonts have none
    cgm_measured_font& measured = state->measured;
    // Must follow measure_font, which clears the index when the font or the context has changed.
    if (!measured.font_index) measured.font_index = cgm_match_font(state, font);
    cgm_text_font_index(out, measured.font_index);
    cgm_char_expansion(out, 1.0f);
    cgm_char_height(out, state->text_c);
    cgm_text_colour(out, state->text_colour_index);
    cgm_text_precision(out, 0);
}

// Takes the values as VDC already and cuts the fractions, where cgm_scale_box rounds.
cgm_box cgm_make_box(double x1, double x2, double y1, double y2) {
    return {int(x1), int(x2), int(y1), int(y2)};
}

cgm_box cgm_scale_box(const cgm_state* state, double x1, double x2, double y1, double y2) {
    double ux = state->units_per_inch_x, uy = state->units_per_inch_y;
    // At 1000 units per inch, 1.2346 inches becomes 1234.6, then 1235.1 with the half added, and
    // is cut to 1235.
    return {int(x1 * ux + 0.5), int(x2 * ux + 0.5), int(y1 * uy + 0.5), int(y2 * uy + 0.5)};
}

cgm_box cgm_flip_box(const cgm_state* state, cgm_box box) {
    // With a VDC maximum of 32000, y values 1000 and 3000 become 31000 and 29000, so y1 ends up as
    // the upper edge on the plot. The box is a copy; the caller's stays as it was.
    box.y1 = state->vdc_y2 - box.y1;
    box.y2 = state->vdc_y2 - box.y2;
    return box;
}

void cgm_text_frame(cgm_state* state, const cgm_box& box, const cgm_text_block_rec* block) {
    FILE* out = state->out;
    // Read before the frame's own attributes are written, since those replace the cached values
    // that are needed for the restore.
    int type = state->line_type, width = state->line_width, colour = state->line_colour;
    cgm_line_attributes(out, block->frame_style + 1, int(block->frame_width),
                        cgm_colour_of(out, block->frame_colour));
    const plat::point outline[5] = {
        {box.x1, box.y1}, {box.x2, box.y1}, {box.x2, box.y2}, {box.x1, box.y2}, {box.x1, box.y1}};
    cgm_polyline(out, outline, 5);
    // Back to the line the drawing had; an attribute never sent stays unsent.
    if (type > 0) cgm_line_type(out, type);
    if (width > 0) cgm_line_width(out, width);
    if (colour > 0) cgm_line_colour(out, colour);
}

void cgm_text_block(cgm_state* state, plat::hdc dc, const cgm_text_block_rec* block, double sx,
                    double sy) {
    if (!state || !block) return;
    cgm_box box = cgm_flip_box(state, cgm_scale_box(state, block->x1, block->x2, block->y1,
                                                    block->y2));
    // Set before cgm_text_attributes, which writes this index out as the text colour.
    state->text_colour_index = cgm_colour_of(state->out, block->text_colour);
    cgm_text_attributes(state, &block->font, dc, sx, sy);
    // Each line's point is its baseline.
    cgm_text_alignment(state->out, cgm_align_normal, cgm_align_normal, 0, 0);
    // Centres the character height within the line height below the top edge. With y1 = 31000,
    // text_h = 45 and text_c = 24 the baseline is 31000 - 45 + 10 = 30965, leaving 11 units above
    // the letters and 10 below.
    int y = box.y1 - state->text_h + (state->text_h - state->text_c) / 2;
    for (const std::string& line : block->lines) {
        cgm_text(state->out, box.x1, y, line.c_str());
        y = y - state->text_h + state->text_l;
    }
    if (block->frame) cgm_text_frame(state, box, block);
}

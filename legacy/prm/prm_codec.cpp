// The parameter-record text codec. A reader takes its fields one by one
// from a cursor over the text; a field is the text up to the next comma.
#include "legacy/prm/prm_codec.h"

#include "store/base/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Cuts comma-separated text into numbers, colours and fonts, and writes them back in the same
// field order. A parser wraps its text in one cursor and the readers take fields from it in turn,
// chained with && so that the first missing field stops the rest and is reported through err_set.
// Numbers go through strtol and strtod, so a field that is not a number counts as 0; just missing
// text is an error. A null text is treated as an empty one.
class fields {
  public:
    explicit fields(const char* text) : rest_(text ? text : "") {}
    bool empty() const { return rest_.empty(); }
    // A field ends at a comma; a text that ends after a comma holds no
    // further field.
    // The next field; false (with the report) when the text has ended.
    bool next(std::string& out) {
        // "5,,7" yields "5", an empty field and "7"; "5," yields "5" and then fails, because
        // nothing is left after the comma.
        if (done_ || rest_.empty()) return fail();
        size_t comma = rest_.find(',');
        out = std::string(rest_.substr(0, comma));
        // The last field is not cut from the text, so done_ is what keeps it from being returned a
        // second time.
        if (comma == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(comma + 1);
        return true;
    }
    // The rest of the text as the last field.
    bool last(std::string& out) {
        if (done_ || rest_.empty()) return fail();
        // Text after a further comma is dropped without a report: "Arial,7" gives "Arial".
        size_t comma = rest_.find(',');
        out = std::string(rest_.substr(0, comma));
        done_ = true;
        return true;
    }

  private:
    static bool fail() {
        err_set("parse_token", prm_parse_error, nullptr, nullptr);
        return false;
    }
    std::string_view rest_;
    bool done_ = false;
};

bool read_int(fields& f, int32_t* out) {
    std::string field;
    if (!f.next(field)) return false;
    *out = int32_t(std::strtol(field.c_str(), nullptr, 10));
    return true;
}

// The number is kept modulo 256 without a range check: a field "300" gives 44.
bool read_byte(fields& f, uint8_t* out) {
    int32_t v = 0;
    if (!read_int(f, &v)) return false;
    *out = uint8_t(v);
    return true;
}

bool read_float(fields& f, float* out) {
    std::string field;
    if (!f.next(field)) return false;
    *out = float(std::strtod(field.c_str(), nullptr));
    return true;
}

// Red goes to the lowest byte. The colour is written even when a component is missing, with 0 in
// its place: "255,128" gives 0x80FF and false.
bool read_colour(fields& f, uint32_t* colour) {
    uint8_t r = 0, g = 0, b = 0;
    bool ok = read_byte(f, &r) && read_byte(f, &g) && read_byte(f, &b);
    *colour = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    return ok;
}

// face_then_more tells whether a value follows the face name, so that the cursor moves on past it.
// When the text stops early, the numbers already read are in the font while its face name is
// unchanged.
bool read_font(fields& f, plat::logfont* font, bool face_then_more) {
    bool ok = read_int(f, &font->height) && read_int(f, &font->width) &&
              read_int(f, &font->escapement) && read_int(f, &font->orientation) &&
              read_int(f, &font->weight) && read_byte(f, &font->italic) &&
              read_byte(f, &font->underline) && read_byte(f, &font->strike_out) &&
              read_byte(f, &font->char_set) && read_byte(f, &font->out_precision) &&
              read_byte(f, &font->clip_precision) && read_byte(f, &font->quality) &&
              read_byte(f, &font->pitch_and_family);
    std::string face;
    if (!ok || !(face_then_more ? f.next(face) : f.last(face))) return false;
    // The face is cut to prm_face_chars bytes, and snprintf ends it with a zero.
    std::snprintf(font->face_name, sizeof font->face_name, "%.*s", prm_face_chars, face.c_str());
    return true;
}

void append(std::string& out, const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

void append(std::string& out, int value) {
    out += std::to_string(value) + ",";
}

} // namespace

int prm_parse_floats4(const char* text, prm_floats4* record) {
    fields f(text);
    // A null record or an empty text is no error: nothing is read and the caller's values stand.
    if (!record || f.empty()) return 0;
    bool ok = read_float(f, &record->f0) && read_float(f, &record->f2) &&
              read_float(f, &record->f1) && read_float(f, &record->f3);
    return ok ? 0 : -1;
}

int prm_parse_color(const char* text, uint32_t* colour) {
    if (!colour) return 0;
    fields f(text);
    if (f.empty()) {
        *colour = 0;
        return 0;
    }
    return read_colour(f, colour) ? 0 : -1;
}

int prm_parse_font(const char* text, plat::logfont* font) {
    fields f(text);
    if (!font || f.empty()) return 0;
    return read_font(f, font, false) ? 0 : -1;
}

// The flag is reduced to 0 or 1: "7,255,0,0,12,0.5" gives flag 1, colour 0xFF, value 12 and number
// 0.5.
int prm_parse_flag_color(const char* text, int* flag, uint32_t* colour, int* value,
                         float* number) {
    fields f(text);
    if (!flag || !colour || !value || !number || f.empty()) return 0;
    int32_t on = 0;
    if (!read_int(f, &on)) return -1;
    *flag = on != 0;
    int32_t v = 0;
    bool ok = read_colour(f, colour) && read_int(f, &v);
    if (ok) *value = v;
    return ok && read_float(f, number) ? 0 : -1;
}

int prm_parse_font_int(const char* text, plat::logfont* font, int* value) {
    fields f(text);
    if (!font || !value || f.empty()) return 0;
    int32_t v = 0;
    // The font is filled before the value is read, so a text that ends after the face name returns
    // -1 with the font already changed.
    if (!read_font(f, font, true) || !read_int(f, &v)) return -1;
    *value = v;
    return 0;
}

// Two decimals are kept, so a value may not survive a round trip: 0.126 is written as "0.13,".
void prm_write_floats4(std::string& out, const prm_floats4& r) {
    for (float v : {r.f0, r.f2, r.f1, r.f3})
        append(out, "%.2f,", v);
}

// Lowest byte first, matching read_colour: 0x0080FF is written as "255,128,0,".
void prm_write_color(std::string& out, uint32_t colour) {
    append(out, int(colour & 0xFF));
    append(out, int((colour >> 8) & 0xFF));
    append(out, int((colour >> 16) & 0xFF));
}

void prm_write_font(std::string& out, const plat::logfont& font) {
    for (int v : {int(font.height), int(font.width), int(font.escapement), int(font.orientation),
                  int(font.weight), int(font.italic), int(font.underline), int(font.strike_out),
                  int(font.char_set), int(font.out_precision), int(font.clip_precision),
                  int(font.quality), int(font.pitch_and_family)})
        append(out, v);
    // strnlen stops at the end of the array, so a face name that fills it without a zero is still
    // read within bounds.
    out += std::string(font.face_name, strnlen(font.face_name, sizeof font.face_name));
}

void prm_write_flag_color(std::string& out, int flag, uint32_t colour, int value, float number) {
    append(out, flag);
    prm_write_color(out, colour);
    append(out, value);
    append(out, "%.2f,", number);
}

void prm_write_font_int(std::string& out, const plat::logfont& font, int value) {
    prm_write_font(out, font);
    // prm_write_font ends with the bare face name, so the separating comma is added here.
    out += "," + std::to_string(value);
}

void prm_default_flag_color(int* flag, uint32_t* colour, int* value, float* number) {
    if (flag) *flag = 1;
    if (colour) *colour = 0;
    if (value) *value = 0;
    if (number) *number = 0.1f;
}

void prm_default_font(plat::logfont* font) {
    if (!font) return;
    *font = plat::logfont{};
    // A negative height is the em size in pixels: make_font turns -13 into a 13-pixel font.
    font->height = -13;
    font->weight = 400;
    font->out_precision = 3;
    font->clip_precision = 1;
    font->quality = 1;
    font->pitch_and_family = 0x31;
    std::snprintf(font->face_name, sizeof font->face_name, "%s", "Courier New");
}

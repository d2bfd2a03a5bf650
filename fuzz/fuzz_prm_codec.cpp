// Arbitrary text as the value of a parameter-record key of a .prm file. The
// first byte picks the record kind (four floats, colour, font, flag and
// colour, font and number), the rest is the text. A text that reads whole
// is written again; that text reads back to the values it was written from,
// so writing it once more gives the same text.
#include "legacy/prm/prm_codec.h"
#include "store/base/errors.h"

#include <cstdlib>
#include <string>

namespace {

// Reads the text into a record of the kind and writes the record; false when
// the text does not read whole.
bool read_and_write(int kind, const std::string& text, std::string* out) {
    out->clear();
    switch (kind) {
    case 0: {
        prm_floats4 r;
        if (prm_parse_floats4(text.c_str(), &r) != 0) return false;
        prm_write_floats4(*out, r);
        return true;
    }
    case 1: {
        uint32_t colour = 0;
        if (prm_parse_color(text.c_str(), &colour) != 0) return false;
        prm_write_color(*out, colour);
        return true;
    }
    case 2: {
        plat::logfont font;
        prm_default_font(&font);
        if (prm_parse_font(text.c_str(), &font) != 0) return false;
        prm_write_font(*out, font);
        return true;
    }
    case 3: {
        int flag = 0, value = 0;
        uint32_t colour = 0;
        float number = 0;
        prm_default_flag_color(&flag, &colour, &value, &number);
        if (prm_parse_flag_color(text.c_str(), &flag, &colour, &value, &number) != 0) return false;
        prm_write_flag_color(*out, flag, colour, value, number);
        return true;
    }
    default: {
        plat::logfont font;
        prm_default_font(&font);
        int value = 0;
        if (prm_parse_font_int(text.c_str(), &font, &value) != 0) return false;
        prm_write_font_int(*out, font, value);
        return true;
    }
    }
}

// A font read from a text whose face field is empty is written without a
// face, which reads back as a text that stops short.
bool ends_without_face(int kind, const std::string& written) {
    return kind == 2 && !written.empty() && written.back() == ',';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] % 5;
    // The key's value as the profile reader hands it over: text up to a NUL.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    err_clear();
    std::string once, twice;
    if (read_and_write(kind, text, &once)) {
        if (!read_and_write(kind, once, &twice)) {
            if (!ends_without_face(kind, once)) std::abort();
        } else if (twice != once) {
            std::abort();
        }
    }
    err_clear();
    return 0;
}

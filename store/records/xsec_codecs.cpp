// Colour, line-attribute and entity-header codecs.
#include "store/records/xsec_codecs.h"

#include <cstring>
#include <span>

namespace {

// Masking after the shift keeps the part within 0..255 and drops sign bits a negative colour would
// shift in.
int16_t colour_part(int colour, int shift) { return static_cast<int16_t>((colour >> shift) & 0xff); }

// Only the low byte of each part counts: a stored -1 gives 255 and 256 gives 0. Parts 255, 128, 0
// give 255 + 32768 = 33023.
int from_parts(int16_t red, int16_t green, int16_t blue) {
    return (red & 0xff) + (green & 0xff) * 256 + (blue & 0xff) * 65536;
}

} // namespace

int get_rgb16(const uint8_t* bytes) {
    layout::reader r(std::span<const uint8_t>(bytes, rgb16_size));
    int16_t red, green, blue;
    r(rgb16_rec::red, red);
    r(rgb16_rec::green, green);
    r(rgb16_rec::blue, blue);
    return from_parts(red, green, blue);
}

// Bits 24 and up of the colour are dropped, so get_rgb16 returns just the low 24 bits of what was
// passed here.
void put_rgb16(uint8_t* bytes, int colour) {
    layout::writer w(std::span<uint8_t>(bytes, rgb16_size));
    w(rgb16_rec::red, colour_part(colour, 0));
    w(rgb16_rec::green, colour_part(colour, 8));
    w(rgb16_rec::blue, colour_part(colour, 16));
}

// The colour goes through get_rgb16 because its 6 bytes are three parts that make one int. The
// three out pointers are written unconditionally.
void get_line_attr(int* colour, int32_t* width, char* style, const uint8_t* bytes) {
    layout::reader r(std::span<const uint8_t>(bytes, line_attr_size));
    *colour = get_rgb16(bytes + line_attr_rec::colour.offset);
    r(line_attr_rec::width, *width);
    r(line_attr_rec::style, *style);
}

int put_line_attr(uint8_t* bytes, int colour, int32_t width, char style) {
    layout::writer w(std::span<uint8_t>(bytes, line_attr_size));
    put_rgb16(bytes + line_attr_rec::colour.offset, colour);
    w(line_attr_rec::width, width);
    w(line_attr_rec::style, style);
    return line_attr_size;
}

int32_t get_ent_header(ent_header_block* header, const uint8_t* bytes) {
    using namespace ent_header_rec;
    layout::reader r(std::span<const uint8_t>(bytes, ent_header_size));
    r(ints, header->ints);
    // The eight bytes bypass the reader, so they keep their stored order.
    std::memcpy(header->raw, bytes + raw.offset, sizeof header->raw);
    r(name, header->name);
    int32_t v;
    r(value, v);
    return v;
}

void put_ent_header(uint8_t* bytes, const ent_header_block* header, int32_t v) {
    using namespace ent_header_rec;
    // Clearing first leaves zeros behind a short name instead of the buffer's earlier contents.
    std::memset(bytes, 0, ent_header_size);
    layout::writer w(std::span<uint8_t>(bytes, ent_header_size));
    w(ints, std::span<const int32_t>(header->ints));
    std::memcpy(bytes + raw.offset, header->raw, sizeof header->raw);
    w.text_as_is(name, header->name, sizeof header->name);
    w(value, v);
}

// The layout walker and the record file's tables.
#include "store/records/record_store_layout.h"

#include "store/records/byte_order.h"

#include <cstdint>
#include <cstring>

namespace {

// Turns a row's byte offset into a typed reference inside the structure. Nothing checks M against
// the member's real type, so the row's field type and the structure must agree.
template <typename M> M& member(void* object, const layout_field& f) {
    return *reinterpret_cast<M*>(static_cast<unsigned char*>(object) + f.member);
}
template <typename M> const M& member(const void* object, const layout_field& f) {
    return *reinterpret_cast<const M*>(static_cast<const unsigned char*>(object) + f.member);
}

// The rows join without a gap, from byte 0 to 40 + 216 = 256. Moving or resizing one changes the
// format of stored files.
constexpr layout_field header_fields[] = {
    {0, 8, field_type::bytes, "magic", offsetof(r3_header_block, magic)},
    {8, 16, field_type::bytes, "type_name", offsetof(r3_header_block, type_name)},
    {24, 4, field_type::i32, "revision", offsetof(r3_header_block, revision)},
    {r3_at_entry_count, 4, field_type::i32, "entry_count", offsetof(r3_header_block, entry_count)},
    {r3_at_entry_size, 4, field_type::i32, "entry_size", offsetof(r3_header_block, entry_size)},
    {r3_at_index_offset, 4, field_type::i32, "index_offset", offsetof(r3_header_block, index_offset)},
    {40, 216, field_type::bytes, "description", offsetof(r3_header_block, description)},
};

constexpr layout_field entry_fields[] = {
    {r3_at_entry_type, 4, field_type::i32, "type", offsetof(r3_index_entry, type)},
    {r3_at_entry_key, 4, field_type::i32, "key", offsetof(r3_index_entry, key)},
    {8, 4, field_type::i32, "offset", offsetof(r3_index_entry, offset)},
    {12, 4, field_type::i32, "allocated", offsetof(r3_index_entry, allocated)},
    {16, 4, field_type::i32, "used", offsetof(r3_index_entry, used)},
    {r3_at_entry_subkey, 4, field_type::i32, "subkey", offsetof(r3_index_entry, subkey)},
    {r3_at_entry_reserved, 8, field_type::bytes, "reserved", offsetof(r3_index_entry, reserved)},
};

} // namespace

// The span only points at the table, which has static storage and so outlives every use.
const stored_layout<r3_header_block> r3_header_layout{r3_header_bytes, header_fields};
const stored_layout<r3_index_entry> r3_entry_layout{r3_entry_bytes, entry_fields};

// Walks the rows in table order and places each value by its own offset, so the order of rows does
// not matter. No length is passed: out must reach the end of the furthest field.
void layout_encode_raw(std::span<const layout_field> fields, const void* object, unsigned char* out) {
    for (const layout_field& f : fields) {
        unsigned char* at = out + f.offset;
        switch (f.type) {
        case field_type::i16: {
            // The member is a full int, so it is narrowed into a 16-bit local before the swap.
            // Only the low 16 bits survive: 70000 would be stored as 4464.
            int16_t v = static_cast<int16_t>(member<int>(object, f));
            swap_copy_short(at, &v);
            break;
        }
        case field_type::u16: {
            uint16_t v = static_cast<uint16_t>(member<int>(object, f));
            swap_copy_ushort(at, &v);
            break;
        }
        case field_type::i32: swap_copy_int(at, &member<int32_t>(object, f)); break;
        case field_type::f32: swap_copy_float(at, &member<float>(object, f)); break;
        case field_type::bytes: std::memcpy(at, &member<unsigned char>(object, f), f.width); break;
        case field_type::text: {
            const char* s = &member<char>(object, f);
            // Text that fills the width is stored without a NUL. Shorter text is padded with
            // zeros, so no old bytes of out remain: "abc" in a width of 16 copies 3 bytes and
            // clears 13.
            size_t n = strnlen(s, f.width);
            std::memcpy(at, s, n);
            std::memset(at + n, 0, f.width - n);
            break;
        }
        }
    }
}

// The mirror of layout_encode_raw; members that no row names keep their earlier values.
void layout_decode_raw(std::span<const layout_field> fields, const unsigned char* in, void* object) {
    for (const layout_field& f : fields) {
        const unsigned char* at = in + f.offset;
        switch (f.type) {
        case field_type::i16: {
            int16_t v;
            swap_from_short(at, &v);
            // Widening keeps the sign: stored bits 0xFFFF give -1 here, but 65535 in the u16 case.
            member<int>(object, f) = v;
            break;
        }
        case field_type::u16: {
            uint16_t v;
            swap_from_ushort(at, &v);
            member<int>(object, f) = v;
            break;
        }
        case field_type::i32: swap_from_int(at, &member<int32_t>(object, f)); break;
        case field_type::f32: swap_from_float(at, &member<float>(object, f)); break;
        case field_type::bytes: std::memcpy(&member<unsigned char>(object, f), at, f.width); break;
        case field_type::text: {
            char* s = &member<char>(object, f);
            std::memcpy(s, at, f.width);
            // Full-width text carries no NUL of its own, so one is added just past the copied
            // bytes.
            s[f.width] = '\0';
            break;
        }
        }
    }
}

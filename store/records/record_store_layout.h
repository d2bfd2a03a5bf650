// Stored layouts as tables. Each row gives a field's offset and width in the
// file, its stored type, its name and where the field lives in the in-memory
// structure; the reader and the writer of a structure walk the same table,
// so an offset is written down exactly once. Every number passes the
// byte-order routines on the way. It serves fixed blocks of plain structures
// read whole; records of variable length with counts taken from the file use
// the bounded cursors of store/records/field_layout.h.
#pragma once
#include "store/records/record_store.h"

#include <cstddef>
#include <span>

enum class field_type {
    i16,   // signed 16-bit, widened to an int member
    u16,   // unsigned 16-bit, widened to an int member
    i32,   // int32_t member
    f32,   // float member
    bytes, // width bytes copied as they stand
    text,  // width bytes on disk; a char[width + 1] member, NUL-terminated
};

struct layout_field {
    int offset;
    int width;
    field_type type;
    const char* name;
    size_t member; // offsetof the field in the in-memory structure
};

template <typename T> struct stored_layout {
    int size;
    std::span<const layout_field> fields;
};

void layout_encode_raw(std::span<const layout_field> fields, const void* object, unsigned char* out);
void layout_decode_raw(std::span<const layout_field> fields, const unsigned char* in, void* object);

// Writes the fields of object into out (layout.size bytes); bytes of out
// that no field covers are left as they were.
template <typename T> void layout_encode(const stored_layout<T>& layout, const T& object, unsigned char* out) {
    layout_encode_raw(layout.fields, &object, out);
}
template <typename T> void layout_decode(const stored_layout<T>& layout, const unsigned char* in, T& object) {
    layout_decode_raw(layout.fields, in, &object);
}

// The record file's header (in its header block form) and index entry.
extern const stored_layout<r3_header_block> r3_header_layout;
extern const stored_layout<r3_index_entry> r3_entry_layout;

// Offsets the record store needs by name. The header's entry count, entry
// size and index offset lie side by side, so one read of
// r3_header_place_bytes from r3_at_entry_count takes all three.
constexpr int r3_at_entry_count = 28;
constexpr int r3_at_entry_size = 32;
constexpr int r3_at_index_offset = 36;
constexpr int r3_header_place_bytes = r3_at_index_offset + 4 - r3_at_entry_count;
// An entry's type and key lie side by side from its start; its subkey
// further on. A key is found by these bytes as the file holds them.
constexpr int r3_at_entry_type = 0;
constexpr int r3_at_entry_key = 4;
constexpr int r3_at_entry_subkey = 20;
// Where an index entry's reserved bytes start; those of the first entry
// with room for it hold the store's change count (record_store_internal.h).
constexpr int r3_at_entry_reserved = 24;

// Trace file layout tables.
#include "store/records/trace_file_layout.h"

#include <cstddef>

namespace {

// Gives the memory offset of values[i], which differs from its stored offset: with 4-byte ints
// values[3] lies at 8 + 12 = 20 in r2_header but at 16 on disk.
constexpr size_t value_at(int i) { return offsetof(r2_header, values) + sizeof(int32_t) * i; }

// Each row pairs a stored offset, width and type with a memory offset. The rows join without a gap
// and end at 40 + 4 = 44, so changing one width shifts the rows after it, r2_at_first_block
// included.
constexpr layout_field header_fields[] = {
    {0, 2, field_type::u16, "block_size", offsetof(r2_header, block_size)},
    {2, 2, field_type::u16, "sample_width", offsetof(r2_header, sample_width)},
    {4, 4, field_type::i32, "value0", value_at(0)},
    {8, 4, field_type::i32, "value1", value_at(1)},
    {12, 4, field_type::i32, "value2", value_at(2)},
    {16, 4, field_type::i32, "highest_trace", value_at(3)},
    {20, 4, field_type::i32, "directory_entries", value_at(4)},
    {r2_at_first_block, 4, field_type::i32, "first_block_offset", value_at(5)},
    {28, 4, field_type::i32, "blocks_in_use", value_at(6)},
    {32, 4, field_type::i32, "value7", value_at(7)},
    {36, 4, field_type::i32, "value8", value_at(8)},
    {40, 4, field_type::i32, "value9", value_at(9)},
};

// Both members are ints in memory but 16-bit here, so a block number or count above 65535 has no
// stored form.
constexpr layout_field dir_fields[] = {
    {0, 2, field_type::u16, "first_block", offsetof(r2_dir_entry, first_block)},
    {2, 2, field_type::u16, "block_count", offsetof(r2_dir_entry, block_count)},
};

// A macro because offsetof needs the member's name itself, which a function such as value_at could
// not take as an argument. FLOAT_AT(floats_70, 2) is the array's offset plus 8, matching the
// stored 70 + 8 = 78.
#define FLOAT_AT(member, i) (offsetof(r2_curve_info, member) + sizeof(float) * (i))
// The rows cover bytes 0 to 149 without a gap. Several floats start at offsets not divisible by 4,
// such as 6, 70 and 98, so the stored entry cannot be overlaid with the struct. The trace number
// is unsigned to reach 65535, while curve_id is signed. Each text has one byte more in memory than
// on disk, room for a terminator.
constexpr layout_field curve_fields[] = {
    {0, 2, field_type::u16, "trace", offsetof(r2_curve_info, trace)},
    {2, 2, field_type::i16, "value_2", offsetof(r2_curve_info, value_2)},
    {4, 2, field_type::i16, "curve_id", offsetof(r2_curve_info, curve_id)},
    {6, 4, field_type::f32, "floats_6[0]", FLOAT_AT(floats_6, 0)},
    {10, 4, field_type::f32, "floats_6[1]", FLOAT_AT(floats_6, 1)},
    {14, 4, field_type::f32, "floats_6[2]", FLOAT_AT(floats_6, 2)},
    {18, 40, field_type::text, "name", offsetof(r2_curve_info, name)},
    {58, 2, field_type::i16, "value_58", offsetof(r2_curve_info, value_58)},
    {60, 10, field_type::text, "unit_1", offsetof(r2_curve_info, unit_1)},
    {70, 4, field_type::f32, "floats_70[0]", FLOAT_AT(floats_70, 0)},
    {74, 4, field_type::f32, "floats_70[1]", FLOAT_AT(floats_70, 1)},
    {78, 4, field_type::f32, "floats_70[2]", FLOAT_AT(floats_70, 2)},
    {82, 4, field_type::f32, "floats_70[3]", FLOAT_AT(floats_70, 3)},
    {86, 2, field_type::i16, "value_86", offsetof(r2_curve_info, value_86)},
    {88, 10, field_type::text, "unit_2", offsetof(r2_curve_info, unit_2)},
    {98, 4, field_type::f32, "floats_98[0]", FLOAT_AT(floats_98, 0)},
    {102, 4, field_type::f32, "floats_98[1]", FLOAT_AT(floats_98, 1)},
    {106, 4, field_type::f32, "floats_98[2]", FLOAT_AT(floats_98, 2)},
    {110, 4, field_type::f32, "floats_98[3]", FLOAT_AT(floats_98, 3)},
    {114, 2, field_type::i16, "value_114", offsetof(r2_curve_info, value_114)},
    {116, 4, field_type::f32, "float_116", offsetof(r2_curve_info, float_116)},
    {120, 2, field_type::i16, "value_120", offsetof(r2_curve_info, value_120)},
    {122, 2, field_type::i16, "value_122", offsetof(r2_curve_info, value_122)},
    {124, 4, field_type::f32, "floats_124[0]", FLOAT_AT(floats_124, 0)},
    {128, 4, field_type::f32, "floats_124[1]", FLOAT_AT(floats_124, 1)},
    {132, 4, field_type::f32, "floats_124[2]", FLOAT_AT(floats_124, 2)},
    {136, 4, field_type::f32, "floats_124[3]", FLOAT_AT(floats_124, 3)},
    {140, 2, field_type::i16, "value_140", offsetof(r2_curve_info, value_140)},
    {142, 1, field_type::bytes, "byte_142", offsetof(r2_curve_info, byte_142)},
    {143, 1, field_type::bytes, "byte_143", offsetof(r2_curve_info, byte_143)},
    {144, 2, field_type::i16, "value_144", offsetof(r2_curve_info, value_144)},
    {146, 2, field_type::i16, "value_146", offsetof(r2_curve_info, value_146)},
    {148, 2, field_type::i16, "value_148", offsetof(r2_curve_info, value_148)},
};
#undef FLOAT_AT

} // namespace

// The extern declaration in the included header gives this const external linkage; without it the
// name would be local to this source file.
const stored_layout<r2_header> r2_header_layout{r2_header_bytes, header_fields};
// The size is the two 2-byte fields together, so a directory of 100 traces takes 400 bytes.
const stored_layout<r2_dir_entry> r2_dir_layout{4, dir_fields};
// Entries are 150 bytes apart on disk; sizeof(r2_curve_info) is larger and must not be used as the
// step.
const stored_layout<r2_curve_info> r2_curve_layout{r2_catalogue_entry_bytes, curve_fields};

// A well's attribute entries (record 73) and its copy of the location
// system's data dictionary (record 74; record 105 in cross-section files,
// same layout). Both lie under key 1, subkey 0.
//
// The dictionary record holds a 15-byte version text as its header part and,
// in its data part, the dictionary's stored pieces one after another: the
// header block, each field body followed by its packed choice list, the
// boxes, the display-next array and the position order up to its -1. The
// pieces are those of the `.ddx` files (store/well/dd_codec.h).
//
// What must stay true: the decoder reads nothing beyond the record, whatever
// its counts say, and refuses (1000516) a record whose orders name a field
// that does not exist; the writer refuses a dictionary the reader would
// refuse, so what is written can always be read back.
#pragma once
#include "store/well/dd_codec.h"
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/well/well_header.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <span>
#include <vector>

// Attribute entries, record 73: the count, then 200-byte slots.
namespace well_db_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 4;
inline constexpr field count{0, 4, ftype::i32, "entry count"};
inline constexpr field header[] = {count};
static_assert(layout::table_fits(header, header_size));
inline constexpr int slot_size = 200;
inline constexpr field code{0, 20, ftype::text, "field code"};
inline constexpr field value{20, 80, ftype::text, "value"};
inline constexpr field slot[] = {code, value};
static_assert(layout::table_fits(slot, slot_size));
} // namespace well_db_rec

// Dictionary record: the version text of the header part.
namespace dd_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 15;
inline constexpr field version{0, 15, ftype::text, "version"};
inline constexpr field header[] = {version};
static_assert(layout::table_fits(header, header_size));
inline constexpr const char* written_version = "A2";
inline constexpr int int_size = 4; // display-next and position-order entries
} // namespace dd_rec

// Stored versions of the dictionary record: "1.0", "A", "A1", anything else.
enum class dd_rec_version { v1 = 1, v2 = 2, v3 = 3, v4 = 4 };
dd_rec_version dd_rec_version_of(std::span<const uint8_t> header);

// Codecs. encode: 0, or 1000004 when the entries or dictionary cannot be
// stored (nothing is built). decode: 0, 1000516 for a damaged record (nothing
// is handed out) or 1000002.
int well_db_encode(const ddinfo_entry* entries, int count, record_bytes* out);
// A new array (C allocator, none for no entries) and its count.
int well_db_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                   ddinfo_entry** entries, int* count);
int dd_rec_encode(const data_dict* dict, record_bytes* out);
// Fills a cleared data_dict; on any fault it holds no arrays.
int dd_rec_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, data_dict* dict);

// Reads record 73: stores a new array (released with free) and returns its
// count. A missing or unreadable record is traced "Error reading well data
// base info." and gives 0 with the array none.
int well_get_db(r3_handle handle, ddinfo_entry** entries);
// Writes record 73; a count of 0 writes nothing.
void well_put_db(r3_handle handle, const ddinfo_entry* entries, int count);

// Reads the dictionary record (kind 74 or 105) into the caller's data_dict,
// which must hold no arrays (they are overwritten, not released). A missing
// record leaves it untouched and
// reports nothing; a damaged one (1000516) leaves it with a field count of 0
// and no arrays. Returns 0 or the code left on the stack.
int DD_GET_REC(r3_handle handle, int kind, data_dict* dict);
// Writes the dictionary record; none or a field count of 0 writes nothing.
// A dictionary without its display order gets the order of its entry rows
// and columns, one without a position order an empty one. Returns 0 or the
// code left on the stack.
int DD_PUT_REC(r3_handle handle, int kind, const data_dict* dict);

// Bookkeeping records of a well: audit entries (record 82), interpreter
// codes (record 97), both under key 1 and the data set's subkey, and record
// 93 (two floats and an int, subkey 0).
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// ---- audit entries -------------------------------------------------------------------

struct audit_entry {
    char text[1024]; // at most 1023 characters
    int32_t ints[4];
};

struct audit_set {
    std::vector<audit_entry> entries; // the count is entries.size()
    int32_t value = 0;
    char text[80] = {};
};

namespace audit_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 216;
inline constexpr field value{0, 4, ftype::i32, "value"};
inline constexpr field text{4, 80, ftype::text, "text"};
inline constexpr field header[] = {value, text};
static_assert(layout::table_fits(header, header_size));
inline constexpr int row_size = 1120;
inline constexpr field entry_text{0, 1024, ftype::text, "entry text"};
inline constexpr field entry_ints{1024, 16, ftype::i32, "entry ints"};
inline constexpr field row[] = {entry_text, entry_ints};
static_assert(layout::table_fits(row, row_size));
} // namespace audit_rec

void audit_encode(audit_set* set, record_bytes* out);
int audit_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, audit_set* set);

std::unique_ptr<audit_set> well_getaudit(r3_handle handle, int subkey);
// An empty set deletes the record.
void well_putaudit(r3_handle handle, audit_set* set, int subkey);

// ---- record 93 -------------------------------------------------------------------------

namespace rec93_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 52;
inline constexpr field float1{0, 4, ftype::f32, "float 1"};
inline constexpr field float2{4, 4, ftype::f32, "float 2"};
inline constexpr field int1{8, 4, ftype::i32, "int"};
inline constexpr field header[] = {float1, float2, int1};
static_assert(layout::table_fits(header, header_size));
} // namespace rec93_rec

// 0, or -1 on failure with the stack cleared.
int well_put_rec93(r3_handle handle, float f1, float f2, int i1);
// The outputs are set to 0 first. 0 when the file holds exactly one record
// 93 and it was read; otherwise -1 with the stack cleared.
int well_get_rec93(r3_handle handle, float* f1, float* f2, int* i1);

// ---- interpreter codes -------------------------------------------------------------------

struct kv_code {
    char code[8]; // at most 7 characters
};

struct kv_interpreter {
    std::vector<kv_code> codes; // the count is codes.size()
    int32_t value = 0;
};

namespace kv_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 8;
inline constexpr field count{0, 4, ftype::i32, "code count"};
inline constexpr field value{4, 4, ftype::i32, "value"};
inline constexpr field header[] = {count, value};
static_assert(layout::table_fits(header, header_size));
inline constexpr int row_size = 8;
inline constexpr field code{0, 8, ftype::text, "code"};
inline constexpr field row[] = {code};
static_assert(layout::table_fits(row, row_size));
} // namespace kv_rec

void kv_encode(kv_interpreter* list, record_bytes* out);
int kv_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, kv_interpreter* list);

// Mode CRV_PUT_DESC, CRV_PUT_DATA or CRV_PUT_ALL (2101-2103); another mode or
// no list is 1000004, CRV_PUT_DATA without codes 3000007. A list without
// codes deletes the record.
void well_putKVInterpreter(r3_handle handle, int mode, kv_interpreter* list, int subkey);
// Reports under "well_gettops", the name its readers have always used.
std::unique_ptr<kv_interpreter> well_getKVInterpreter(r3_handle handle, int subkey);

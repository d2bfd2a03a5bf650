// Well files: record-store files of type "WELLFILE" whose records hold one
// well's data each (info, header, curves, tops, check shots, ...). This file
// holds the record kinds, the file-level operations (create, open with its
// type check and upgrades, close) and the info record.
//
// Conventions every well record reader and writer keeps:
// - A reader returns a new structure or none; a missing record is no error
//   (none, empty stack); more than one matching record is 3000007 under the
//   reader's name; a damaged record (counts or lengths beyond the record) is
//   1000516 under the reader's name, and nothing is read past the record.
// - A writer takes (handle, structure, subkey); a missing structure is
//   1000004; texts longer than their field are cut in the caller's structure.
// - Faults travel on the error stack; callers test err_code after each call.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Record kinds of well and cross-section files. Curve records use their
// curve type code (5000 and above) as kind instead.
enum rec_kind : int {
    REC_WELL_INFO = 64,
    REC_TOPS_OLD = 65,
    REC_CSHOT_OLD = 66,
    REC_TVD = 67,
    REC_ANN_HEADER = 71,
    REC_ANN_FOOTER = 72,
    REC_WELL_DB = 73,
    REC_WELL_DD = 74,
    REC_P9 = 75,
    REC_CRVFILL = 76,
    REC_ALIGN_OLD = 77,
    REC_DEVIATION = 78,
    REC_WELL_TEXT = 79,
    REC_MIXLITH = 80,
    REC_SHSAND = 81,
    REC_AUDIT = 82,
    REC_LAYOUT = 86,
    REC_HEADER = 89,
    REC_DDHEADER = 90,
    REC_XSEC_COMMENT = 91,
    REC_TOPS = 92,
    REC_93 = 93,
    REC_CSHOT = 95,
    REC_KV_INTERP = 97,
    REC_XSEC_INFO = 100,
    REC_XSEC_CORR = 101,
    REC_XSEC_BODY_FILLS = 102,
    REC_XSEC_DB = 103,
    REC_XSEC_RND_ANNOT = 104,
    REC_XSEC_DD = 105,
    REC_XSEC_POLY = 106,
    REC_XSEC_TOPS_SOURCES = 107,
    REC_XSEC_LAYOUT = 108,
    REC_XSEC_LAYOUT_ENT = 109,
    REC_XSEC_BITMAP_ENT = 110,
    REC_XSEC_PLOTANNOT_ENT = 111,
    REC_XSEC_PARAMS = 112,
};

// Data sets (subkeys) of a well file: the well's own data, its SEG-Y
// references and its synthetic curves. A cross-section well in slot b keeps
// them under b, b x 100 + 9998 and b x 100 + 9999.
constexpr int WELL_DATA_SET = 0;
constexpr int WELL_SEGY_SET = 9998;
constexpr int WELL_SYNTH_SET = 9999;

// Codes of the well layer (texts from the message file).
constexpr int ERR_WELL_NO_FILENAME = 3000005;
constexpr int ERR_WELL_NOT_WELLFILE = 3000006;
constexpr int ERR_WELL_RECORD = 3000007;
constexpr int ERR_OLD_REVISION_0 = 3005155;
constexpr int ERR_OLD_REVISION_1 = 3005156;

// Null value of curve samples and numeric header fields.
constexpr float WELL_NULL = -9999.25f;

// The info record of a well.
struct well_info {
    char identifier[28];   // well identifier, at most 27 characters
    char dict_name[12];    // location-system dictionary, at most 11 characters
    float kb;              // KB elevation
    int32_t units;         // 0 feet, any other value metres
    float latitude;
    float longitude;
    int32_t header_value;  // carried to and from the well header
    float value2;          // the three carried values are kept unchanged
    int32_t value3;
    float value4;
    char name[41];         // well name, at most 40 characters
    float top_depth;       // smallest top depth of the well's curves
    float bottom_depth;    // largest bottom depth of the well's curves
};

// Info record (kind 64, key 1): a 328-byte header part; the 5120-byte data
// part of zeros is written only when the file is created.
namespace info_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 328;
inline constexpr int data_size = 5120;
inline constexpr field identifier{0, 28, ftype::text, "identifier"};
inline constexpr field dict_name{28, 12, ftype::text, "dictionary name"};
inline constexpr field kb{40, 4, ftype::f32, "KB"};
inline constexpr field units{44, 4, ftype::i32, "units"};
inline constexpr field latitude{48, 4, ftype::f32, "latitude"};
inline constexpr field longitude{52, 4, ftype::f32, "longitude"};
inline constexpr field header_value{56, 4, ftype::i32, "header value"};
inline constexpr field value2{60, 4, ftype::f32, "value 2"};
inline constexpr field value3{64, 4, ftype::i32, "value 3"};
inline constexpr field value4{68, 4, ftype::f32, "value 4"};
inline constexpr field name{72, 41, ftype::text, "name"};
inline constexpr field top_depth{113, 4, ftype::f32, "top depth"};
inline constexpr field bottom_depth{117, 4, ftype::f32, "bottom depth"};
inline constexpr field table[] = {identifier, dict_name, kb, units, latitude, longitude, header_value,
                                  value2, value3, value4, name, top_depth, bottom_depth};
static_assert(layout::table_fits(table, header_size));
} // namespace info_rec

// The 328-byte header part of the info record; empty when memory runs out.
// Cuts identifier, dictionary name and name in the caller's structure.
std::vector<uint8_t> well_info_pack(well_info* info);
// The reverse: every field of the table from a header part (missing bytes of
// a short part read as zero).
void well_info_unpack(std::span<const uint8_t> header, well_info* info);

// Creates a new well file with its info record; the handle, or -1 with the
// fault on the stack and nothing left on disk.
r3_handle well_create(const char* path, well_info* info);
// Opens an existing well file (mode as for R3OPEN: one writer at a time);
// -1 on failure with nothing left open. An open for reading changes the
// file only where an upgrade below has something to convert.
r3_handle WELL_OPEN(const char* path, int mode);
void well_close(r3_handle handle);

// Reads the info record of a data set into the caller's structure, which is
// left untouched on failure (a missing record is 1000805 here).
void WELL_GETINFO(r3_handle handle, well_info* info, int subkey);
// Writes the info record's header part; the stored data part stays.
void well_putinfo(r3_handle handle, well_info* info, int subkey);

// Upgrades that WELL_OPEN runs before it opens a file for its caller. The
// check-shot upgrade turns old check-shot and alignment tables of a data set
// into check-shot sets (well_upgrade_cshots, registered from the start); it
// never stops the open: whatever it reports is cleared and the open goes on
// with the file as it is (a failed upgrade keeps the old tables and runs
// again at the next open). The revision upgrade (convert_to_msd, registered
// from the start) converts a file of revision 0 or 1 and returns 0 on
// success; while none is registered, WELL_OPEN refuses an old revision with
// a clear error.
using well_cshot_upgrade_fn = int (*)(const char* path, int subkey);
using well_revision_upgrade_fn = int (*)(const char* path);
void well_set_cshot_upgrade(well_cshot_upgrade_fn upgrade);
void well_set_revision_upgrade(well_revision_upgrade_fn upgrade);

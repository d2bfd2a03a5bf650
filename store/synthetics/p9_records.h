// The synthetic seismogram's parameter record (kind 75, "P9"): the wavelet,
// its time-variant list or wavelet file, the time control, a third block,
// six single values, an optional wavelet extension and four tail values.
// Key = the synthetic's instance; subkey 9999 in a well file, slot x 100 +
// 9999 in a cross-section file. One header part, no data part.
//
// Three stored lengths exist: the oldest ends with the tail right after the
// single values, a later one adds the wavelet block's extra values before
// the tail, the current one adds the extension flag (and the extension) and
// is always written 400 bytes longer than its variable part. The oldest
// revision of well files kept a different record under key 1 (read by
// old_p9_decode). What must stay true: every field is read inside the
// record (a field beyond it reads as zero), and counts taken from the
// record are checked against its length before anything is allocated.
#pragma once
#include "store/records/record_store.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum wavelet_kind : int32_t {
    WAVELET_RICKER = 0,
    WAVELET_ORMSBY = 1,
    WAVELET_KLAUDER = 2,
    WAVELET_BUTTERWORTH = 3,
    WAVELET_TIME_VARIANT = 4,
    WAVELET_FILE = 5,
};

constexpr int p9_file_name_size = 1024;   // a text of at most 1023 characters
constexpr int p9_entry_size = 52;         // one time-variant entry without its file name
constexpr int p9_fixed_size = 52;         // bytes before the variable part
constexpr int p9_written_tail = 400;      // the writer's length beyond the variable part
constexpr int p9_max_pairs = 3;           // extension pairs stored

// One wavelet of a time-variant list.
struct p9_tv_entry {
    int32_t kind = 0;
    float params[10] = {};
    float value = 0;
    int32_t ivalue = 0;
    char file_name[p9_file_name_size] = {};   // stored only for an entry of kind 5
};

struct p9_extension {
    int32_t ints1[4] = {};
    float floats[6] = {};
    float unstored = 0;
    int32_t ints2[6] = {};                    // ints2[5] is the pair count
    std::vector<std::array<float, 2>> pairs;  // pair count entries; the first three are stored
};

struct p9_wavelet {
    int32_t kind = 0;
    float params[10] = {};
    float value = 0;
    int32_t ivalue = 0;
    int32_t tv_count = 0;                        // kind 4: entries of tv
    char file_name[p9_file_name_size] = {};      // kind 5
    int32_t ints[4] = {};
    float f1 = 0;                                // stored after the four ints
    float f2 = 0;                                // stored after the control block's floats
    std::vector<p9_tv_entry> tv;
    std::optional<p9_extension> ext;
};

struct p9_control {
    int32_t kind = 0;
    int32_t value1 = 0;    // stored as 0 when kind is 0
    int32_t value2 = 0;
    int32_t curve_code = 0;       // stored as 0 when kind is 1
    int32_t curve_instance = 0;
    float floats[2] = {};
};

struct p9_block3 {
    int32_t ivalue = 0;
    float floats[2] = {};
};

// The single values A to F.
struct p9_values {
    float a = 0;
    int32_t b = 0;
    int32_t c = 0;
    float d = 0;
    float e = 0;   // read as 10 when stored as 0 or less
    float f = 0;
};

// A whole record in memory.
struct p9_record {
    p9_wavelet wavelet;
    p9_control control;
    p9_block3 block3;
    p9_values values;
    int32_t tail[4] = {};
};

// Bytes of the variable part (V).
int p9_size(const p9_wavelet* wavelet);
// Variable-part codecs. put_* write at the start of out (which must hold V
// bytes); get_* read from the start of in and return the bytes consumed,
// or -1 when the part does not fit in.
int put_timevariant(const p9_wavelet* wavelet, std::span<uint8_t> out);
int put_wavelet_file(const p9_wavelet* wavelet, std::span<uint8_t> out);
int get_timevariant(std::span<const uint8_t> in, p9_wavelet* wavelet);
int get_wavelet_file(std::span<const uint8_t> in, p9_wavelet* wavelet);

// Record codecs: encode always gives V + 400 bytes; decode takes any of the
// three lengths and returns 0, or 1000516 for a record its counts do not fit.
std::vector<uint8_t> p9_encode(const p9_record* rec);
int p9_decode(std::span<const uint8_t> header, p9_record* rec);

// Reads the record (key, subkey): 0, or -1 with the fault traced under
// "WELL_GETP9RECORD" (a missing record is 1000805) and rec untouched.
int WELL_GETP9RECORD(r3_handle handle, p9_record* rec, int key, int subkey);
// Writes it: 0, or -1 with the fault on the stack.
int WELL_PUTP9RECORD(r3_handle handle, const p9_record* rec, int key, int subkey);

// The record of the oldest well files: the wavelet and its variable part,
// then twelve values (control kind, value 1, value 2, the third block, A,
// B, C, D, E, F). Decoded into a current record with no control curve,
// none of the later wavelet values and a zero tail.
int old_p9_decode(std::span<const uint8_t> header, p9_record* rec);
// Reads it under (1, subkey): 0, or -1 with the fault traced under
// "old_well_getp9record".
int old_well_getp9record(r3_handle handle, p9_record* rec, int subkey);

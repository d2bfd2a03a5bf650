// The curve type list: the catalogue of log-curve kinds of a user, kept in
// the file `crvtype.prm`. Each kind has a name, a curve type code, a unique
// mnemonic, two unit systems, display settings and flag bits that a curve of
// the kind inherits.
//
// The file is a header text ending with a NUL (its version follows the last
// Ctrl-Z), an entry count and fixed-size entries (312 bytes in the oldest
// version, 441 in the later ones). Every list holds, or is given, the
// built-in kinds that the program itself needs.
#pragma once
#include <cstdint>

constexpr int crvtype_name_size = 40;      // at most 39 characters
constexpr int crvtype_units_size = 12;     // stored width
constexpr int crvtype_mnemonic_size = 16;  // in memory
constexpr int crvtype_mnemonic_limit = 12; // characters
constexpr int crvtype_header_limit = 500;  // header bytes, NUL included
constexpr int crvtype_path_limit = 251;    // characters of the file's path
constexpr int crvtype_old_entry_size = 312;
constexpr int crvtype_entry_size = 441;

// flags_a bits.
enum : uint16_t {
    crv_a_dropped = 1u << 0,   // the entry is left out when the file is read
    crv_a_primary = 1u << 1,   // the primary kind (SONIC)
    crv_a_companion = 1u << 9, // the kind of every +20000 companion curve
    crv_a_mask = 0x7fff,       // the 15 bits kept
    crv_a_match = 0x7ffe,      // the bits compared by find_curve_type_by_flags
};
// flags_b bits.
enum : uint16_t {
    crv_b_linear = 1u << 0, // linear scale (clear: logarithmic)
    crv_b_mask = 0x1ff,     // the 9 bits kept
};

struct crvtype_entry {
    char name[crvtype_name_size];
    uint16_t flags_a;
    uint16_t flags_b;
    int32_t code;
    int32_t display[4];
    char metric_units[crvtype_units_size + 1];
    double metric_values[6];
    char english_units[crvtype_units_size + 1];
    double english_values[6];
    float floats[2];
    int32_t display_block1[4];
    int32_t display_block2[4];
    char mnemonic[crvtype_mnemonic_size];
    int32_t attribute1; // display attribute of a curve whose unit selector is non-zero
    int32_t attribute2; // ... whose unit selector is zero
    int32_t extra1;
    int32_t extra2;
};

// An array allocated with the C allocator, owned by the caller.
struct crvtype_list {
    crvtype_entry* entries;
    int32_t count;
};

// The seven built-in kinds in their order, and SONIC.
constexpr int crvtype_builtin_count = 7;
crvtype_entry crvtype_builtin(int index);
crvtype_entry crvtype_sonic();

// Reads "crvtype.prm" of the folder. The file is opened read-only; only the
// one upgrade that rewrites its maker line opens it for writing, and skips
// that rewrite when it cannot. Returns 1, or 0 with the error on the stack
// (1000501 when the file cannot be opened or is not a curve type list).
int get_curvelist(const char* folder, crvtype_list* list);

// Reads an open file from its start into the list: 1, or 0 with the list's
// array none. The maker-line upgrade writes through the same handle.
int get_curves_hf(int fh, crvtype_list* list);

void crvtype_list_free(crvtype_list* list);

// Lookups.
const crvtype_entry* find_curve_type(const crvtype_list* list, int code);
int crvtype_base_code(const crvtype_list* list, int code);
int find_curve_type_by_flags(int pattern, const crvtype_list* list);
const crvtype_entry* find_curve_type_by_name(const crvtype_list* list, const char* text);

// A mnemonic for `name` that none of the first `count` entries holds (at
// most 12 characters and a NUL; the field is cleared first).
void make_crvtype_mnemonic(const crvtype_entry* entries, int count, const char* name,
                           char* mnemonic);

// Writes a whole list in one of the file versions (1 to 5): the header with
// its version text, the count and the entries. Nothing of the library writes
// whole lists; this makes default lists and test files. Returns 1, or 0 with
// 1000500 under "put_curvelist".
int put_curvelist(const char* path, const crvtype_entry* entries, int count, int version);

// Trace files: the older block-structured store of numbered traces. A file
// holds a 44-byte header (block size, sample width, ten ints), a directory
// of (first block, block count) per trace number 1..n, and fixed-size
// blocks; a trace is a 16-bit sample count followed by its samples, stored
// as they are. Trace 2 of a curve file holds a catalogue of its curves.
//
// Open files live in a process-wide table of 10 slots (handle 0..9, -1 for
// none), guarded by one lock. Header and directory are kept in memory while
// a file is open and written back when a changed file is closed. A file
// opened with R2OPEN is read-only: operations that would change it are
// refused. Handles and trace numbers are passed by pointer. Faults go on the
// error stack under the operation's name; operations return 0 or the code.
#pragma once
#include <cstdint>

constexpr int r2_slot_count = 10;
constexpr int r2_header_bytes = 44;
constexpr int r2_catalogue_entry_bytes = 150;
constexpr int r2_catalogue_start = 20;
constexpr int r2_max_trace = 65535;
constexpr int r2_array_marker = 32758;  // a sample array r2_get_curve may replace

enum r2_codes : int {
    R2_ERR_NO_SLOT = 1000900,
    R2_ERR_HANDLE = 1000901,
    R2_ERR_TRACE = 1000902,      // trace number out of range
    R2_ERR_EMPTY = 1000903,      // trace holds no blocks
    R2_ERR_SIZE = 1000904,       // sample count not within 1..65535
    R2_ERR_FULL = 1000905,       // no room for more blocks
    R2_ERR_LAYOUT = 1000906,     // block layout fixed: blocks in use
    R2_ERR_OCCURRENCE = 1000907, // occurrence below 1
    R2_ERR_NO_INFO = 1000908,    // mode needs an info record
    R2_ERR_ARRAY = 1000909,      // sample array given without the marker
    R2_ERR_NO_CURVE = 1000910,   // no catalogue entry for the curve id
    R2_ERR_FEW_CURVES = 1000911, // fewer entries than the occurrence
};

// The file header in memory.
struct r2_header {
    int block_size;       // unsigned 16-bit on disk
    int sample_width;     // unsigned 16-bit on disk: 1, 2, 4 or 8
    int32_t values[10];   // [0]..[2] the creator's; [3] highest trace in use;
                          // [4] directory entries; [5] first block offset;
                          // [6] blocks in use; [7]..[9] zero
};

// One directory entry in memory.
struct r2_dir_entry {
    int first_block;  // unsigned 16-bit on disk
    int block_count;  // unsigned 16-bit on disk; 0 for an empty trace
};

// One catalogue entry of trace 2. The numeric fields carry whatever the
// writer of the file put there; they are named by their byte offset.
struct r2_curve_info {
    int trace;               // 0: trace number of the curve's samples
    int value_2;
    int curve_id;            // 4
    float floats_6[3];
    char name[41];           // 18: 40 bytes
    int value_58;
    char unit_1[11];         // 60: 10 bytes
    float floats_70[4];
    int value_86;
    char unit_2[11];         // 88: 10 bytes
    float floats_98[4];
    int value_114;
    float float_116;
    int value_120;
    int value_122;
    float floats_124[4];
    int value_140;
    unsigned char byte_142;
    unsigned char byte_143;
    int value_144;
    int value_146;
    int value_148;
};

// Creates a file of n traces (n within 0..65535), block size 32, sample
// width 2, and opens it read-write. Note the order of the creator's values.
int R2CRET(const char* path, int traces, int value0, int value2, int value1, int* handle);
// Opens a file read-only; each out pointer may be null.
int R2OPEN(const char* path, int* traces, int* value0, int* value2, int* value1, int* value3, int* handle);
// Writes header and directory back when they changed, closes, handle -1.
int R2CLSE(int* handle);
// Reads a trace's sample count and samples. Without a buffer one of
// block count x block size bytes is malloc'd for the caller; a caller's
// buffer must hold that many. Returns the buffer, or null after a fault.
void* R2READ(int* trace, int* count, void* buffer, int* handle);
// Writes count samples of the file's width; a trace that outgrows its
// blocks moves to new blocks at the end.
int R2WRIT(int* trace, int count, const void* samples, int* handle);
// Empties a trace.
int R2KILL(int* trace, int* handle);
// The highest trace in use, but at least 9 (also stored in result); 0 for a
// bad handle.
int R2MAXT(int* result, int* handle);
// Block size (1..65535) and sample width of a file without blocks in use.
int SET_D_DEFS(int* handle, int block_size, int sample_width);
int GET_D_DEFS(int* handle, int* block_size, int* sample_width);
// out[0] = count, out[1..count] = the count 16-bit values of source.
int short_to_int(int count, const void* source, int* out);
// Finds the occurrence-th catalogue entry of curve_id. Mode 2 or less fills
// info; mode 2 or more stores a malloc'd array (count, then the samples as
// ints) in *samples, which must be null or hold r2_array_marker first.
int r2_get_curve(int* handle, int curve_id, int** samples, r2_curve_info* info, int mode, int occurrence);

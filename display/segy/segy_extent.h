// What lies around a SEG-Y file's traces besides the 3600 bytes of its
// headers: extended textual headers, and in revision 2 additional trace
// headers before each trace's samples and data trailer stanzas after the
// last trace. Fields are read in the file's byte order.
#pragma once
#include <cstdint>
#include <string>

// A field of the binary header in the file's byte order.
int16_t segy_i16_in(const uint8_t* p, bool big);
int32_t segy_i32_in(const uint8_t* p, bool big);
// Counts as revision 2 makes them: unsigned.
uint16_t segy_u16_in(const uint8_t* p, bool big);
uint64_t segy_u64_in(const uint8_t* p, bool big);
double segy_f64_in(const uint8_t* p, bool big);

// The revision's major number, 1 or 2, from the major and minor bytes as
// written (the same in either byte order); 0 for revision 0 or anything
// else the field holds (junk in a revision-0 file's unassigned bytes).
int segy_revision(const uint8_t* bin);
// The byte order the revision-2 constant gives: 1 big-endian, 0 little,
// -1 when the constant is not there.
int segy_order_from_constant(const uint8_t* bin);

struct segy_extent {
    int64_t start = 3600;         // offset of the first trace
    int32_t headers = 1;          // 240-byte headers of each trace
    int64_t trailer_bytes = 0;    // after the last trace
};

// What the binary header says of the file: its byte order and size, and
// the samples of a trace and their width.
struct segy_trace_shape {
    bool big = true;
    int64_t size = 0;
    int samples = 0, bytes = 4;
};

// The extent of a file of the revision; empty, or the fault naming the
// field whose count cannot be read.
std::string segy_read_extent(int fh, const uint8_t* bin, const segy_trace_shape& t, int revision, segy_extent* e);

// Traces of varying length told from stray sample counts. A trace header
// whose count differs from the binary header's is looked past: where its
// own count puts the next header a header lies, and none where the binary
// count puts it, the traces vary; where the binary count finds the next
// header the count is a stray and the file reads on. Used at open and by
// the trace readers for every trace they read.
#pragma once
#include <cstdint>
#include <string>

// The traces as the binary header lays them out.
struct segy_trace_layout {
    bool big = true;             // the file's byte order
    int64_t header_bytes = 240;  // the headers before each trace's samples
    int samples = 0, bytes = 4;  // the binary header's count and the sample width
    int64_t end = 0;             // where the traces end
};

// The sample count of the trace header at the offset, in the file's order;
// 0 when it cannot be read.
int segy_count_at(int fh, int64_t offset, bool big);
// Whether a header lies at the offset like the one at the reference: a
// count whose trace fits before the end, the same interval and scalars.
bool segy_header_like(int fh, const segy_trace_layout& t, int64_t offset, int64_t reference);
// Whether the trace whose header lies at the offset, naming count samples
// (another count than the binary header's), begins traces of varying
// length. The headers compared are read from the file.
bool segy_length_varies(int fh, const segy_trace_layout& t, int64_t at, int count);
// The refusal naming the trace (counted from 1).
std::string segy_varying_text(int64_t trace, int count, int samples);

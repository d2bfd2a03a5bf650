// What every trace reader of this room begins with: a SEG-Y file opened
// with its header values and a trace range checked against it, the range's
// samples (and headers) read in one go, one trace resampled to another
// step, and a new trace curve with its identity set.
//
// What must stay true: a range is checked against the file before anything
// is allocated for it, so a first trace after the last, or a range past the
// end, never reaches an allocation or a read.
#pragma once
#include "display/segy/segy_file.h"
#include "store/well/curve_records.h"

#include <cstdint>
#include <vector>

// An open SEG-Y file and its header values; closed when it goes.
struct segy_source {
    int fh = -1;
    int32_t type = -1, traces = -1, samples = -1, interval = -1, bytes = -1, swap = -1;
    segy_file_info at;   // where the traces lie, how the format was settled
    // The sample interval in microseconds exactly (interval is the nearest whole one).
    double exact_interval() const { return at.interval > 0 ? at.interval : interval; }
    segy_source() = default;
    segy_source(const segy_source&) = delete;
    segy_source& operator=(const segy_source&) = delete;
    ~segy_source();
};

// Opens the file for the traces first..last (counted from 1). A sample-type
// choice of IBM or IEEE (else -1) replaces the type of a float file, in the
// file's own byte order. 0, or -1 with the reader's fault on the stack (a fault of the
// file's headers has been shown by the SEG-Y layer and is not stacked).
int open_trace_source(const char* reader, const char* path, int32_t sample_choice, int32_t first, int32_t last,
                      segy_source* f);

// The range's samples (trace after trace) and, when asked, its headers.
struct raw_traces {
    int32_t count = 0;
    std::vector<float> samples;
    std::vector<uint8_t> headers;
    const float* trace(int32_t i, int32_t per_trace) const { return samples.data() + size_t(i) * per_trace; }
    const uint8_t* header(int32_t i) const { return headers.data() + size_t(i) * segy_layout::trace_header; }
};

// 0, or -1 with the fault on the stack.
int read_trace_range(const char* reader, const char* path, const segy_source& f, int32_t first, int32_t last,
                     bool with_headers, raw_traces* out);

// One trace resampled from one step to another, with room to spare; false
// (the fault on the stack) when it cannot be held.
bool resample_trace(const char* reader, const float* src, int32_t samples, float from, float to,
                    std::vector<float>* out, int32_t* count);

// A trace curve of the type: its instance, index kind, creation time, name
// (cut to the mnemonic's 39 characters), linear scale and trace count.
well_log new_trace_curve(int32_t type, const char* name, int instance, int index_kind, int32_t traces);

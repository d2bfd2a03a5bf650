// Traces of varying length against stray counts, and whether the place
// computed for a trace holds its header. A trace header whose count differs
// from the binary header's is looked past: where its own count puts the next
// header a header lies, and none where the binary count does, the traces
// vary; where the binary count finds the next header the count is a stray
// and the file reads on. A place that holds no header like this file's
// (a length that changed before it moves every header after it) is read
// only when no trace before it varies. Used at open and by the trace
// readers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The traces as the binary header lays them out.
struct segy_trace_layout {
    bool big = true;             // the file's byte order
    int64_t header_bytes = 240;  // the headers before each trace's samples
    int samples = 0, bytes = 4;  // the binary header's count and the sample width
    int64_t end = 0;             // where the traces end; -1: the file's size, taken when first needed
    int64_t start = 3600;        // where trace 1's header lies
    int64_t trace_size() const { return header_bytes + int64_t{samples} * bytes; }
    // Where trace k (counted from 1) lies: every reader computes trace places here.
    int64_t place(int64_t k) const { return start + (k - 1) * trace_size(); }
};

// The fields of a trace header read to tell it from samples: its count (the
// two bytes unsigned), and the fields a writer keeps the same from trace to
// trace (the sample interval and the two scalars).
struct segy_header_marks {
    bool read = false;
    int count = 0;
    int16_t interval = 0, elevation_scalar = 0, coordinate_scalar = 0;
    bool same_fields(const segy_header_marks& o) const {
        return interval == o.interval && elevation_scalar == o.elevation_scalar &&
               coordinate_scalar == o.coordinate_scalar;
    }
};

// The marks of a trace header held in memory.
segy_header_marks segy_marks_of(const uint8_t* header, bool big);

// Trace header fields read from the file: through a window of it kept in
// memory where the traces are short, from bytes the caller already holds,
// or one header at a time.
class segy_header_reader {
public:
    segy_header_reader(int fh, const segy_trace_layout& t);
    const segy_trace_layout& layout();   // its end known
    // The marks of the header at the offset; not read when no header fits
    // there before the end. Ahead: headers after it will be asked for in
    // turn (a window is read where the traces are short).
    segy_header_marks marks(int64_t offset, bool ahead = false);
    // Bytes of the file from offset at that the caller holds, used in place
    // of reading them while they stay lent.
    void lend(const uint8_t* data, int64_t at, int64_t size);

    // Whether this file's trace headers tell each trace's count: most of
    // the first traces' headers name the binary header's count.
    bool counts_told();
    // A header lies at the offset like the one at the reference: a count
    // whose trace fits before the end (where the headers tell counts), the
    // same interval and scalars.
    bool like(int64_t offset, int64_t reference);
    // At the offset a header lies like the one whose marks are given (the
    // same interval and scalars, and where the headers tell counts a count
    // whose trace fits before the end), or the traces end there.
    bool header_at(int64_t offset, const segy_header_marks& before);
    // The header at trace k's place looks like this file's trace headers
    // (like trace 1's).
    bool holds_header(int64_t k);
    // Whether the trace whose header lies at the offset, naming count
    // samples (another count than the binary header's), begins traces of
    // varying length.
    bool length_varies(int64_t at, int count);
    // The trace k (counted from 1) varies: its header names another count
    // and length_varies holds.
    bool trace_varies(int64_t k);

private:
    int fh_;
    segy_trace_layout t_;
    std::vector<uint8_t> window_;
    int64_t window_at_ = -1;
    const uint8_t* lent_ = nullptr;
    int64_t lent_at_ = 0, lent_size_ = 0;
    int told_ = -1;   // counts_told, once judged
};

// The sample count of the trace header at the offset, in the file's order
// and unsigned, as the field holds it; 0 when it cannot be read.
int segy_count_at(int fh, int64_t offset, bool big);
// Whether a trace header's count names a trace's length (0, counts above
// 32,767 other than the binary header's, and any count where the binary
// header's is longer than two bytes hold tell nothing).
bool segy_count_tells(int count, int samples);
// The first trace from first to last (counted from 1) that begins traces of
// varying length; 0 when none does.
int64_t segy_first_varying(segy_header_reader& r, int64_t first, int64_t last);
// The first trace of another length between a trace known to lie at its
// place (known) and one that begins traces of varying length (found): the
// traces between are halved on whether their place holds a header naming
// the binary header's count. found when no earlier one varies.
int64_t segy_first_other_length(segy_header_reader& r, int64_t known, int64_t found);
// The refusal naming the trace (counted from 1).
std::string segy_varying_text(int64_t trace, int count, int samples);

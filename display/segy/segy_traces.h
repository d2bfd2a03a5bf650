// Reading traces of an open SEG-Y file into floats: the step every trace
// loader shares. Traces are read many at a time in large positional reads
// and converted one by one while they are still in the cache.
#pragma once
#include "display/segy/segy_file.h"

#include <cstdint>

// Offset of trace k (counted from 1) of a file whose traces start at
// data_start (beyond 3600 when extended textual headers come first), each
// with trace_headers headers of 240 bytes before its samples: the place
// segy_trace_layout computes.
int64_t segy_trace_offset(int64_t k, int32_t samples, int32_t bytes, int64_t data_start = segy_layout::first_trace,
                          int32_t trace_headers = 1);
// Reads traces first .. first + count - 1 (counted from 1) into out
// (count x samples floats) and, when headers is given, their standard
// 240-byte headers; data_start and trace_headers are readsegy's. 0, or -1
// with 1000516 on the error stack when the file is short, a read fails or
// traces of varying length are met: a trace read begins them (its header
// names another count, and the next header lies where that count puts it,
// none where samples does), or a trace's place holds no header like this
// file's and a trace before it begins them (where the headers tell no
// counts, the fields the file keeps say so). The refusal names the first
// trace of another length. What it learns of the file's headers (never a
// byte of the file) is kept on the calling thread for a call that follows
// on from this one (its first trace the one after this call's last) by the
// same handle and layout, the file as large as it is now; any other call
// learns it anew. The readers of an open file read through its geometry.
int segy_read_traces(int fh, int64_t first, int64_t count, int32_t samples, int32_t bytes, int32_t type, int32_t swap,
                     float* out, uint8_t* headers = nullptr, int64_t data_start = segy_layout::first_trace,
                     int32_t trace_headers = 1);
// The same through the open file's geometry (readsegy's info->geometry):
// what the open and earlier reads learned of the headers is not learned
// again, while no byte of the file is kept from one call to the next: each
// call reads the bytes it returns (one positional read for a trace read
// alone), so it returns the file as it is now, each trace vouched for by
// its own header as it is read. A read that meets the end of a file cut
// since the open is refused naming the cut. The sample count and width,
// the first trace's place and the headers of each trace are the
// geometry's; type may be the user's choice of the same width.
int segy_read_traces(segy_geometry& g, int64_t first, int64_t count, int32_t type, int32_t swap, float* out,
                     uint8_t* headers = nullptr);

// The stored layouts of trace files: header, directory entry and catalogue
// entry, each one table shared by reader and writer.
#pragma once
#include "store/records/record_store_layout.h"
#include "store/records/trace_file.h"

extern const stored_layout<r2_header> r2_header_layout;
extern const stored_layout<r2_dir_entry> r2_dir_layout;
extern const stored_layout<r2_curve_info> r2_curve_layout;

// Offset of header value [5], the first block's offset, which R2OPEN reads
// before the rest to learn the directory's size.
constexpr int r2_at_first_block = 24;

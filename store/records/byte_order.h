// Byte order of stored numbers and block transfer through file handles.
// Every multi-byte number of a record, trace, list or dictionary file is
// little-endian on disk and passes through these routines, which reverse it
// only when the process-wide swap flag says the host is big-endian (or a
// test forces the flag to exercise the reversed paths).
#pragma once
#include <cstddef>
#include <cstdint>

int byte_order_detect();
int byte_order_swap();           // the current flag, 0 or 1
void byte_order_force(int swap); // tests: run the reversed paths on this host

// Copy a value into a buffer (destination first).
void swap_copy_short(void* dest, const void* src);
void swap_copy_int(void* dest, const void* src);
void swap_copy_float(void* dest, const void* src);
void swap_copy_double(void* dest, const void* src);
void swap_copy_ushort(void* dest, const void* src);
void swap_copy_ulong(void* dest, const void* src);

// Copy a value out of a buffer (source first).
void swap_from_short(const void* src, void* dest);
void swap_from_int(const void* src, void* dest);
void swap_from_float(const void* src, void* dest);
void swap_from_double(const void* src, void* dest);
void swap_from_ushort(const void* src, void* dest);
void swap_from_ulong(const void* src, void* dest);

// Reverse a value where it stands.
void swap_inplace_short(int16_t* value);
void swap_inplace_int(int32_t* value);
void swap_inplace_float(float* value);
void swap_inplace_double(double* value);
void swap_inplace_ushort(uint16_t* value);
void swap_inplace_ulong(uint32_t* value);
// Reverse each of `count` floats lying one after another in a buffer; a
// block copied whole in the host's order is then in the file's.
void swap_inplace_floats(void* values, size_t count);

// Read exactly the width from a file handle: 0, or 1 when fewer bytes came
// (the destination is then left as it was).
int read_short(int fh, int16_t* dest);
int read_int(int fh, int32_t* dest);
int read_float(int fh, float* dest);
int read_double(int fh, double* dest);
int read_ushort(int fh, uint16_t* dest);
int read_ulong(int fh, uint32_t* dest);

// Write exactly the width: 0, or 1 when the write did not take all bytes.
int write_short(int fh, const int16_t* src);
int write_int(int fh, const int32_t* src);
int write_float(int fh, const float* src);
int write_double(int fh, const double* src);
int write_ushort(int fh, const uint16_t* src);
int write_ulong(int fh, const uint32_t* src);

// Large transfers in pieces of at most 65534 bytes: the bytes moved (fewer
// at end of file or on a short write), or -1 when a piece fails.
constexpr long bigio_piece = 65534;
long bigread(int fh, void* buffer, long size);
long bigwrite(int fh, const void* buffer, long size);

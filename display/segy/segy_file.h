// SEG-Y files as the trace loaders read them: the text and binary headers,
// the sample format in either byte order, samples per trace and the number
// of traces from the file's size (64-bit throughout), and the extension
// fields that our own SEG-Y writer keeps in the binary header's unassigned
// part.
//
// Header faults are shown at once as warnings and leave the error stack
// empty; callers learn of them from the result.
#pragma once
#include "store/records/field_layout.h"

#include <cstdint>
#include <memory>
#include <string>

struct segy_geometry;

// Internal sample types: the class gives the bytes per sample, the rest the
// file's byte order and the kind of its text header.
enum segy_sample_type : int32_t {
    SEGY_IBM_BIG = 0,          // IBM float, big-endian, EBCDIC cards
    SEGY_IEEE_BIG = 1,         // IEEE float, big-endian
    SEGY_IEEE_LITTLE = 2,      // IEEE float, little-endian
    SEGY_INT32_BIG_EBCDIC = 3,
    SEGY_INT32_BIG_ASCII = 4,
    SEGY_INT32_LITTLE = 5,
    SEGY_INT16_BIG_EBCDIC = 6,
    SEGY_INT16_BIG_ASCII = 7,
    SEGY_INT16_LITTLE = 8,
    SEGY_INT8_EBCDIC = 9,
    SEGY_INT8_BIG_ASCII = 10,
    SEGY_INT8_LITTLE = 11,
};

// Byte offsets of the fields read, from the start of the file.
namespace segy_layout {
using layout::field;
using layout::ftype;
inline constexpr int text_header = 0;
inline constexpr int text_read = 120;       // the least a file must hold of its text header
inline constexpr int text_size = 3200;
inline constexpr int binary_header = 3200;
inline constexpr int binary_size = 400;
inline constexpr int first_trace = 3600;
inline constexpr int trace_header = 240;
inline constexpr int extended_text = 3200;   // each extended textual header
// Binary header fields, offsets from its start.
inline constexpr field interval{16, 2, ftype::i16, "sample interval"};
inline constexpr field samples{20, 2, ftype::i16, "samples per trace"};
inline constexpr field format{24, 2, ftype::i16, "sample format code"};
inline constexpr field revision{300, 2, ftype::i16, "SEG-Y revision"};   // major, minor byte
inline constexpr field fixed_length{302, 2, ftype::i16, "fixed length trace flag"};
inline constexpr field extended_texts{304, 2, ftype::i16, "extended textual headers"};
// Revision 2: fields read where the older ones give 0, and further layouts.
inline constexpr field ext_samples{68, 4, ftype::i32, "extended samples per trace"};
inline constexpr field ext_interval{72, 8, ftype::f64, "extended sample interval"};
inline constexpr field order_word{96, 4, ftype::i32, "byte order constant"};
inline constexpr field additional_headers{306, 4, ftype::i32, "additional trace headers"};
inline constexpr field trace_count{312, 8, ftype::u32, "number of data traces"};   // 64-bit unsigned
inline constexpr field first_trace_offset{320, 8, ftype::u32, "byte offset of the first trace"};   // 64-bit unsigned
inline constexpr field trailer_stanzas{328, 4, ftype::i32, "data trailer stanzas"};
inline constexpr uint32_t order_constant = 0x01020304;
// Our writer's extension fields, offsets from the start of the file.
inline constexpr field ext_traces{3260, 2, ftype::i16, "number of traces"};
inline constexpr field ext_start_ms{3268, 2, ftype::i16, "start time in milliseconds"};
inline constexpr field ext_scalar{3278, 2, ftype::i16, "amplitude scalar in hundredths"};
inline constexpr field ext_marker{3280, 4, ftype::i32, "marker"};
inline constexpr int32_t marker_a = -999996;
inline constexpr int32_t marker_b = -999997;
inline constexpr int max_samples = 30000;
inline constexpr int most_samples = 10'000'000;   // the longest trace the readers read
// Trace header fields the loaders use (offsets inside the 240 bytes).
inline constexpr field tr_number{0, 4, ftype::i32, "trace sequence number within line"};
inline constexpr field tr_id{28, 2, ftype::i16, "trace identification code"};
inline constexpr int16_t dead_trace = 2;
inline constexpr field tr_interval{116, 2, ftype::i16, "sample interval of this trace"};
inline constexpr field tr_elevation_scalar{68, 2, ftype::i16, "elevation scalar"};
inline constexpr field tr_coordinate_scalar{70, 2, ftype::i16, "coordinate scalar"};
inline constexpr field tr_static{102, 2, ftype::i16, "static shift"};
inline constexpr field tr_samples{114, 2, ftype::i16, "samples of this trace"};
} // namespace segy_layout

// How the sample format of a float file was settled.
enum segy_format_basis : int32_t {
    SEGY_FORMAT_STATED = 0,   // the format code alone says it
    SEGY_FORMAT_CARDS = 1,    // code 1, big-endian, EBCDIC cards over samples that show IBM: IBM
    SEGY_FORMAT_SAMPLES = 2,  // code 1: the samples showed IBM or IEEE beyond doubt
    SEGY_FORMAT_ASSUMED = 3,  // IEEE assumed (no longer given: code 1 is IBM assumed in either byte order)
    SEGY_FORMAT_ASSUMED_IBM = 4,   // code 1, no EBCDIC cards of a big-endian file, no telling samples: IBM assumed
    SEGY_FORMAT_CONTRADICTED = 5,  // code 1, big-endian, EBCDIC cards over samples that show IEEE beyond doubt
    SEGY_FORMAT_CARDS_ASSUMED = 6, // code 1, big-endian, EBCDIC cards over samples that read either way: IBM
};

// Where the traces lie and how the format was settled, besides readsegy's
// six outputs.
struct segy_file_info {
    int64_t data_start = segy_layout::first_trace;   // offset of the first trace
    int32_t trace_headers = 1;   // 240-byte headers before each trace's samples
    segy_format_basis basis = SEGY_FORMAT_STATED;
    double interval = 0;   // the sample interval in microseconds exactly (readsegy's is the nearest whole one)
    // What the open learned of the traces, shared by every reader of this
    // open file (segy_read_traces through it); valid while the handle is open.
    std::shared_ptr<segy_geometry> geometry;
    // What the reader did where the headers did not hold as written (a
    // field not followed, a last trace of another length), naming the field
    // or trace; empty otherwise.
    std::string note;
};

// Results of readsegy besides an open handle.
constexpr int SEGY_INVALID_HANDLE = -1; // the file could not be opened (not reported)
constexpr int SEGY_NO_HANDLE = -2;      // any other fault (reported)

// Opens the file and reads its headers. On success an open handle (of the
// platform file layer) that the caller closes, and the six outputs; else
// SEGY_INVALID_HANDLE or SEGY_NO_HANDLE with every output -1. A file
// without a whole trace, or whose samples per trace are not positive, is
// refused.
//
// The byte order is the one the revision-2 constant gives (read reversed,
// the other order; a binary header that makes more sense in the other
// order than in the constant's is refused naming the constant), else the
// one in which the format code, the samples per trace and the interval all
// make sense together, else the one in which the format code is one the
// standard defines (every field read in it; only a count that reads as
// none there, 0 or above 32,767 with no trace of it in the file, is read
// in the other order where the file holds a trace of that). A 2-byte count
// above 32,767 is read unsigned. A format code that is not 0, 1, 2, 3, 5 or
// 8 is refused naming it and what it holds. The text header is EBCDIC,
// ASCII or blank by most of its bytes, UTF-8 letters cut where a card ends
// being text. Under format code 1, whole live traces from across the file
// that show IBM or IEEE beyond doubt are read so (words of one band with no
// values below them, as unnormalised IBM writes them, show neither); where
// they contradict EBCDIC cards of a big-endian file info->basis says that.
// Where they cannot tell, EBCDIC cards of a big-endian file mean IBM, and
// any other file is IBM assumed in its own byte order (the code's own
// meaning, whatever the text header holds), and info->basis says which.
//
// Extended textual headers are skipped where the file has them (a revision
// of 1 or more, or text cards at 3600, padded with NUL bytes or line ends
// or not; a count of -1 reads stanzas up to the ((SEG: EndText)) one; a
// revision-0 count goes with the layout whose first trace header agrees
// with the binary header); revision 2's additional trace headers and
// trailer stanzas are skipped, its extended sample count and interval
// override the two-byte fields where they are given (the interval rounded
// to whole microseconds, info->interval exact; a 2-byte interval is
// unsigned), the byte offset of the first trace overrides the start the
// extended textual headers give where it lies past them, before the
// traces' end, and a trace header naming the binary header's count lies
// there, the chain of headers from it holds where the one from the start
// does not, only zeros lie before it, or the traces from it the trace
// count states end where the file does (any other offset past the 3600
// bytes of headers is named in info->note and not followed), and the trace
// count ends the traces where the file holds that many and a whole trace
// or more after them; a counted extended textual header that is not there
// counts none where the file shows trace 1 at 3600 as well; an interval of 0 is taken from the first trace
// header. A count that cannot be read, a length that does not add up
// after every counted layout (a file cut inside its last trace still reads
// its whole traces; a last trace whose own count ends it where the file
// ends is read as far as the binary header's count goes, or, shorter, not
// read, info->note naming it), a binary header whose samples per trace or
// format code the trace headers contradict, an interval above 32,767 before
// revision 2, and traces of varying length (a trace header naming another
// count with a header where its count puts the next and none where the
// binary count does, among the first traces and where the headers' places
// stop holding headers; the trace reader looks at every header it reads)
// are refused, naming the field or the first trace of another length; a
// count of samples per trace above 32,767 that is not read is named as the
// two bytes hold it. Where every trace header from 3600 names one count
// (dead ones none) along a chain that ends where the file does, and no
// header at the binary header's places names its count (or it gives none),
// the headers' count rules, info->note naming both. info->geometry is what the open learned of the
// traces, for every read of this handle (segy_read_traces).
int readsegy(const char* path, int32_t* type, int32_t* traces, int32_t* samples, int32_t* interval, int32_t* bytes,
             int32_t* swap, segy_file_info* info = nullptr);
// What a path holds, told without reading it as SEG-Y and without showing
// anything: a file that opens and may be SEG-Y; none (gone); one that
// is no SEG-Y file (shorter than the 3600 bytes of headers, or a format
// code the standard does not define in either byte order); or one that
// does not open for another reason (no permission, too many open files, a
// fault of the device), why given.
enum segy_presence : int32_t { SEGY_PRESENT = 0, SEGY_MISSING = 1, SEGY_NOT_SEGY = 2, SEGY_UNOPENED = 3 };
segy_presence segy_probe(const char* path, std::string* why);
// What the dialogs offering the IBM / IEEE choice show beside the format
// when the samples read either way (which reading was taken and why) or
// contradict the header; empty otherwise.
const char* segy_format_note(segy_format_basis basis);
// Whether a file read with the swap flag is big-endian (a type-0 file may
// hold little-endian IBM floats: the swap flag tells, not the type).
bool segy_samples_big_endian(int32_t swap);
// The type a user's IBM (0) or IEEE (1) choice makes of a float file of the
// type and swap flag, in the file's own byte order; the type unchanged for
// any other file or choice.
int32_t segy_apply_float_choice(int32_t type, int32_t swap, int32_t choice);
// 1 when the file carries our writer's extension fields (then the amplitude
// scalar is read), else 0.
int valid_start_time(int fh, const char* path, int32_t swap, int32_t unused, int32_t samples, float* scalar,
                     int32_t bytes);
// The start time in milliseconds and the amplitude scalar of our writer's
// files; 0 and 0 for any other file.
void segy_maker_fields(int fh, const char* path, int32_t unused, int32_t samples, float* start_ms, float* scalar,
                       int32_t swap, int32_t bytes);
// 1 when files of the type are in the other byte order than the host's.
int segy_needs_swap(int32_t type);
// Bytes per sample of a type: 4, 2 or 1.
int segy_bytes_per_sample(int32_t type);
// Whether the type's samples are floats (IBM or IEEE).
inline bool segy_floats(int32_t type) { return type >= SEGY_IBM_BIG && type <= SEGY_IEEE_LITTLE; }

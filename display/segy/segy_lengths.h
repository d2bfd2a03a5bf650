// Traces of varying length against stray counts, and whether the place
// computed for a trace holds its header. Places are proved by the chain of
// headers from trace 1, each header's own count leading to the next: a
// trace header whose count differs from the binary header's is a stray
// only where the chain by the binary count holds and the one by its own
// count does not; any other way the traces after it do not lie at their
// places and are not read. A dead trace's header of zeros proves nothing.
// A place that holds no header like this file's (a length that changed
// before it moves every header after it) is read only when no trace before
// it varies. "This file's" headers are the live ones along the chain from
// trace 1, never those the fixed places happen to hold. Used at open and by
// the trace readers, through one geometry per open file (segy_geometry).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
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
// two bytes unsigned), its number in the line, and the fields a writer keeps
// the same from trace to trace (the sample interval and the two scalars).
struct segy_header_marks {
    static constexpr unsigned interval_kept = 1, elevation_kept = 2, coordinate_kept = 4, all_kept = 7;
    bool read = false;
    int count = 0;
    int32_t number = 0;   // trace sequence number within the line
    bool dead = false;    // its trace identification code says a dead trace
    int16_t id = 0;       // the trace identification code
    bool bare = false;    // every byte but the count's is 0
    int16_t interval = 0, elevation_scalar = 0, coordinate_scalar = 0;
    // The same in the fields of kept (a mask of the ..._kept bits).
    // A dead trace's header of zeros, or none.
    bool blank() const { return count == 0 && number == 0 && interval == 0 && elevation_scalar == 0 && coordinate_scalar == 0; }
    // A dead trace's header of zeros, every byte.
    bool zeros() const { return bare && count == 0; }
    bool same_fields(const segy_header_marks& o, unsigned kept = all_kept) const {
        return (!(kept & interval_kept) || interval == o.interval) &&
               (!(kept & elevation_kept) || elevation_scalar == o.elevation_scalar) &&
               (!(kept & coordinate_kept) || coordinate_scalar == o.coordinate_scalar);
    }
};

// The marks of a trace header held in memory.
segy_header_marks segy_marks_of(const uint8_t* header, bool big);

// Trace header fields read from the file: headers walked in turn a block
// of whole traces at a time (growing as the walk goes on, one header at a
// time where the traces are long), from bytes the caller already holds,
// or one header at a time.
class segy_header_reader {
public:
    segy_header_reader(int fh, const segy_trace_layout& t);
    int handle() const { return fh_; }
    const segy_trace_layout& layout();   // its end known
    // The marks of the header at the offset; not read when no header fits
    // there before the end. Ahead: headers after it will be asked for in
    // turn (a block of whole traces is read from it).
    segy_header_marks marks(int64_t offset, bool ahead = false);
    // Bytes of the file from offset at that the caller holds, used in place
    // of reading them while they stay lent.
    void lend(const uint8_t* data, int64_t at, int64_t size);
    // Forgets the header bytes read (not what was learned from them): a
    // read begins with none, so what it looks at is the file as it is now.
    void forget_bytes();

    // Whether this file's trace headers tell each trace's count: judged
    // from the headers along the whole chain from trace 1 that the one
    // before vouches for (segy_header_reader::chain_headers).
    bool counts_told();
    // At the offset a header lies like the one whose marks are given (the
    // same interval and scalars where this file keeps them, and where the
    // headers tell counts a count whose trace fits before the end), or the
    // traces end there. Next: it is the header after the given one (where
    // the file numbers its traces, the next number or a line's first).
    bool header_at(int64_t offset, const segy_header_marks& before, bool next = false);
    // The marks of this file's headers: trace 1's unless most of the
    // judging headers after it share others, field by field.
    const segy_header_marks& file_marks();
    // The fields most of the judging headers after trace 1 hold the same
    // (interval, scalars; a field filled with junk tells nothing), and
    // whether they number the traces one by one.
    unsigned kept_fields();
    bool numbered();
    // The marks are those of a header of this file (its interval and
    // scalars, where the file keeps them, are trace 1's or the file's).
    bool like_file(const segy_header_marks& m);
    // The header at trace k's place looks like this file's trace headers
    // (its interval and scalars, a count that fits).
    bool holds_header(int64_t k);
    // Trace k lies at its place: its place holds a header of this file
    // and, where the headers tell counts, one naming the binary header's.
    bool in_place(int64_t k);
    // Whether the fields this file keeps tell a header from other bytes
    // (some of them kept, not all 0), and whether trace k's place holds
    // those fields as this file's headers do (or a dead trace's header).
    bool fields_tell();
    bool fields_at_place(int64_t k);
    // Whether trace 1's number, counted on, tells a header where the counts
    // do not: the chain from trace 1 went astray at once over bytes that
    // share no identification code, and trace 1 numbers its trace; or every
    // numbered header along the chain holds trace 1's number counted on to
    // its place. And whether the marks read at trace k's place are no
    // header of this file by what tells one (its fields, its number, or
    // its bare bytes).
    bool numbers_tell();
    bool stranger_at(const segy_header_marks& m, int64_t k);
    // Whether trace 1's header holds its count and nothing else: a live
    // header of this file is bare as well (a dead trace's of zeros too;
    // one with the dead-trace code is judged as a dead trace's).
    bool bare_tells();
    // Whether anything but counts tells a header of this file from other
    // bytes: its fields, its number, or its bare bytes.
    bool marks_tell();
    // The marks read at trace k's place are a dead trace's: its code says
    // so, it names no count, the binary header's, or any where the headers
    // name counts at random (or a last trace's longer one), and where the
    // file numbers its traces, its number is none or trace k's (a dead
    // trace keeps none of the other fields). At place: the place after it
    // holds a header like this file's or a dead trace's too, or the traces
    // end there or hold no whole trace after it (its length, which it does
    // not name, vouched for).
    // Dead numbered: the code and the number alone, whatever its count.
    bool dead_numbered(const segy_header_marks& m, int64_t k);
    bool dead_coded(const segy_header_marks& m, int64_t k);
    bool dead_at_place(const segy_header_marks& m, int64_t k);
    // The chain of headers from the offset holds: however many headers
    // on, each where the one before puts it by its own count (a dead trace's
    // count of 0 by the binary header's), one names the binary header's
    // count, or the chain ends where the traces end.
    // Own: the header whose own count the chain follows; a whole header
    // like it whose trace the file was cut inside ends that chain as well.
    bool chain_holds(int64_t at, const segy_header_marks* own = nullptr);
    // How the chain ends: at a header naming the binary header's count or
    // where the traces end (whole), in a header the file was cut inside
    // that own's count led to (cut), or at bytes that are no header.
    enum chain_end { chain_breaks, chain_cut, chain_whole };
    // Stop: where the chain ended (the header naming the binary count, the
    // end, or where it broke).
    chain_end chain_from(int64_t at, const segy_header_marks* own = nullptr, int64_t* stop = nullptr);
    // From the offset to where the traces end lie only headers naming no
    // count, at the binary header's length: a chain that proves nothing
    // against an own count's chain led into a header the file was cut
    // inside.
    bool only_dead_after(int64_t at);
    // The header m, at a place the binary count's chain steps on, leads a
    // chain of its own: the header where its count puts the next (next)
    // is one it vouches for.
    bool leads_own(const segy_header_marks& m, int64_t next);
    // From the offset to where the traces end lie only headers naming the
    // count or none, each a trace of that count after the one before.
    bool fills_by(int64_t at, int count);
    // The trace whose header lies at the offset, naming count samples
    // (another than the binary header's), breaks the chain of fixed
    // lengths: unless the binary count's chain holds and the own count's
    // does not (a stray count), the traces do not lie at their places. A
    // binary count's chain of headers naming no count alone holds against
    // no own chain led into a header the file was cut inside.
    bool count_leads(int64_t at, int count);
    // The trace whose header lies at the offset, naming count samples, is
    // the last and longer than the rest.
    bool last_longer(int64_t at, int count);
    // From the offset to the end lies a stanza of text cards and nothing else.
    bool text_after(int64_t at);
    // Whether that trace begins traces of varying length: the file's
    // headers tell counts and the count leads.
    bool length_varies(int64_t at, int count);
    // A header of zeros, a dead trace's, lies at the offset.
    bool zeros_at(int64_t offset);
    // A run of dead traces' headers begins at the offset: a header of
    // zeros, or one with the dead-trace code alone; and the last of the
    // run's headers from it that are all such (past them, headers whose
    // marks alone are blank may be bytes of a trace that lies elsewhere).
    bool dead_run_at(int64_t at);
    int64_t last_zeros(int64_t at);
    // The last dead trace's header of the run the one at the offset begins
    // (headers naming no count, number, interval nor scalars). The run
    // walked last is kept (what was learned, not its bytes), so the open's
    // walk and the readers' after it walk a run once.
    int64_t last_dead(int64_t at);
    // The first header of the run of dead traces' headers (of zeros, or
    // with the dead-trace code alone) the one at the offset lies in, walked
    // back at the binary header's length, never before trace 1's place. The
    // run walked back last is kept, as last_dead keeps its own.
    int64_t first_dead(int64_t at);
    // Where trace k (counted from 1) numbers its trace or holds its count
    // alone: the samples of trace k before a header like its own that lies
    // at a whole sample inside the bytes the binary header gives trace k
    // (its own length, another than the binary header's); 0 where none
    // lies there. Like its own: numbered next, with its interval and
    // scalars where trace k fills them, else (only among float samples,
    // floats) its bytes 0 wherever trace k's are, the count aside; where
    // trace k's header holds its count alone, a header of a count alone
    // among float samples.
    int64_t header_inside(int64_t k, bool floats);
    // The trace k (counted from 1) varies: its header names another count
    // and length_varies holds.
    bool trace_varies(int64_t k);

private:
    int fh_;
    segy_trace_layout t_;
    // The bytes of the file held, from window_at_, in room for window_room_.
    std::unique_ptr<uint8_t[]> window_;
    int64_t window_at_ = -1, window_size_ = 0, window_room_ = 0;
    int64_t block_traces_ = 0;   // the traces of the last block read ahead
    const uint8_t* lent_ = nullptr;
    int64_t lent_at_ = 0, lent_size_ = 0;
    int told_ = -1;   // counts_told, judged with the marks
    bool learned_ = false;
    segy_header_marks first_, file_;   // read once, when first asked
    unsigned kept_ = segy_header_marks::all_kept;
    bool numbered_ = false;
    bool counts_zero_ = false;   // most live headers leave the count 0
    bool astray_ = false;        // no header after trace 1's along the chain is vouched for
    bool own_numbers_ = false;   // numbers_tell
    // The run of dead traces' headers walked last, and the last of its
    // headers of zeros from its first; the run of headers of zeros walked
    // last from a place inside none.
    int64_t run_first_ = -1, run_last_ = -1, zeros_last_ = -1;
    int64_t zeros_first_ = -1, zeros_end_ = -1;
    int64_t back_first_ = -1, back_last_ = -1;
    bool zeros_or_coded(int64_t at, const segy_header_marks& m);
    // Where a chain walked from a place ends (stop) and how: whole (a
    // header naming the binary count, or the end), broken, at a header that
    // does not fit before the end, or at a whole header whose count runs
    // past it; last: the header the walk stepped from last (none where it
    // took no step), or the one whose count runs past the end.
    enum trail_end { trail_whole, trail_broken, trail_unread, trail_past };
    struct chain_trail {
        int64_t stop = 0;
        trail_end how = trail_broken;
        segy_header_marks last;
    };
    // The chain from the offset, by each header's own count (by count) or
    // at the binary header's length, followed to its end; the places walked
    // are kept with where their chain ends (what was learned, not bytes),
    // [1] by count, [0] at the binary length.
    chain_trail follow_chain(int64_t at, bool by_count);
    std::unordered_map<int64_t, size_t> trailed_[2];
    std::vector<chain_trail> trails_;
    // A header at the offset with the same fields as before; its count
    // not yet looked at.
    bool fields_at(int64_t offset, const segy_header_marks& before, segy_header_marks* found);
    // The walk chain_headers takes along the chain, step by step.
    struct chain_walk;
    std::vector<segy_header_marks> chain_headers(std::vector<int64_t>* places);
    // The traces of the block to read ahead from the offset: one where a
    // walk starts, twice the last block's where it goes on past that block.
    int64_t block_from(int64_t first);
    void learn_marks();
    // Whether the chain's headers (trace 1's first, at their places) tell
    // each trace's count; whether most leave the count 0 and whether they
    // number the traces in turn; and the fields the file keeps.
    bool told_along(const std::vector<segy_header_marks>& chain, const std::vector<int64_t>& places);
    void learn_numbering(const std::vector<segy_header_marks>& chain);
    // Every numbered header along the chain, at its place, holds trace 1's
    // number counted on to its trace: the numbers tell each place's header.
    bool numbered_by_place(const std::vector<segy_header_marks>& chain, const std::vector<int64_t>& places);
    void learn_kept(const std::vector<segy_header_marks>& chain);
    // The fields most of the headers keep, learned into the file's marks;
    // whether they tell a header (some kept, not all 0).
    bool learn_fields(const std::vector<segy_header_marks>& after);
};

// Bytes lent to a header reader (segy_header_reader::lend) while the guard
// lasts: given back when it ends, however the lending scope is left.
struct segy_lent_bytes {
    segy_header_reader& r;
    ~segy_lent_bytes() { r.lend(nullptr, 0, 0); }
};

// What the open learns of a file's traces, kept with the open file and
// shared by every reader of it, so that no read learns again what an
// earlier one learned: the layout, what the trace headers carry (trace 1's
// marks, the file's own, whether they tell counts) and how far from trace
// 1 the traces are known to begin no traces of varying length. No byte of
// the file is kept from one read to the next: each read reads what it
// returns, and the header it returns vouches for each trace. Used by one
// thread at a time, as the handle it reads through.
struct segy_geometry {
    segy_geometry(int fh, const segy_trace_layout& t);
    segy_header_reader headers;
    int64_t known = 0;    // traces 1 .. known begin no traces of varying length
    // The first place of the run of dead traces whose live header before
    // it was looked at last, and the trace it named in a refusal (0: none).
    int64_t run_checked = -1, run_named = 0;
};

// The sample count of the trace header at the offset, in the file's order
// and unsigned, as the field holds it; 0 when it cannot be read.
int segy_count_at(int fh, int64_t offset, bool big);
// Whether a trace header's count names a trace's length (0, counts above
// 32,767 other than the binary header's where that is not above 32,767
// itself, and any count where the binary header's is longer than two bytes
// hold tell nothing).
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
// Where the headers tell no counts: the first trace up to one whose place
// holds none of this file's header fields (found) whose place holds none,
// halved from trace 1, the trace before it being of another length; and
// the refusal naming that one.
int64_t segy_first_without_fields(segy_header_reader& r, int64_t found);
std::string segy_shifted_text(int64_t trace, int samples);
// Where every trace header names one count (two at least, dead ones none)
// along a chain that ends where the traces do (or in a last trace the file
// was cut inside, after two headers naming it), and the binary header's
// places past trace 1 hold no chain of their own (no two headers in turn
// naming the binary count t.samples, 0 where the binary header gives none;
// none off the headers' chain naming theirs; none numbered on from trace
// 1): that count, which the headers rule; else 0.
int segy_headers_count(int fh, const segy_trace_layout& t);

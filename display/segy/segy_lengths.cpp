// Traces of varying length against stray counts.
#include "display/segy/segy_lengths.h"

#include "display/segy/segy_extent.h"
#include "display/segy/segy_file.h"
#include "display/segy/segy_text.h"
#include "platform/sys/file_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

namespace L = segy_layout;

constexpr int marks_first = 0;   // the trace's number in the line, at the header's start
constexpr int marks_size = L::trace_header - marks_first;   // the whole header, for its bare bytes

// Headers walked in turn are read a block of whole traces at a time: one
// header where a walk starts, twice the traces of the block before each
// time it goes on past it, up to the bytes of a block (or one trace).
// Traces longer than a long trace are read one header at a time.
constexpr int64_t block_bytes = 256 << 10;
constexpr int64_t long_trace = 64 << 10;
// The headers met that judge where none after trace 1's along the chain
// is vouched for by the one before (the chain has gone astray at once).
constexpr int64_t astray_headers = 16;
// Of the judging headers that name a count, the share at least that must
// name the binary header's for the counts to be told: one in this many.
constexpr int64_t binary_share = 16;

segy_header_marks marks_in(const uint8_t* raw, bool big) {
    const auto field = [&](const layout::field& f) { return segy_i16_in(raw + (f.offset - marks_first), big); };
    segy_header_marks m;
    m.read = true;
    m.count = segy_u16_in(raw + (L::tr_samples.offset - marks_first), big);
    m.interval = field(L::tr_interval);
    m.elevation_scalar = field(L::tr_elevation_scalar);
    m.coordinate_scalar = field(L::tr_coordinate_scalar);
    m.number = segy_i32_in(raw + (L::tr_number.offset - marks_first), big);
    m.id = segy_i16_in(raw + (L::tr_id.offset - marks_first), big);
    m.dead = m.id == L::dead_trace;
    // Bare: every byte but the count's 0, compared a block at a time.
    static constexpr std::array<uint8_t, L::trace_header> zeros{};
    const uint8_t* header = raw - marks_first;
    const size_t past_count = L::tr_samples.offset + 2;
    m.bare = std::memcmp(header, zeros.data(), L::tr_samples.offset) == 0 &&
             std::memcmp(header + past_count, zeros.data(), L::trace_header - past_count) == 0;
    return m;
}

} // namespace

segy_header_marks segy_marks_of(const uint8_t* header, bool big) { return marks_in(header + marks_first, big); }

bool segy_count_tells(int count, int samples) {
    return samples <= UINT16_MAX && count > 0 && (count <= INT16_MAX || count == samples || samples > INT16_MAX);
}

segy_header_reader::segy_header_reader(int fh, const segy_trace_layout& t) : fh_(fh), t_(t) {}

const segy_trace_layout& segy_header_reader::layout() {
    if (t_.end < 0) t_.end = plat::file_layer().seek(fh_, 0, plat::seek_end);
    return t_;
}

void segy_header_reader::forget_bytes() {
    window_at_ = -1;
    window_size_ = 0;
    block_traces_ = 0;
    lent_ = nullptr;
}

segy_geometry::segy_geometry(int fh, const segy_trace_layout& t) : headers(fh, t) {}

void segy_header_reader::lend(const uint8_t* data, int64_t at, int64_t size) {
    lent_ = data;
    lent_at_ = at;
    lent_size_ = size;
}

segy_header_marks segy_header_reader::marks(int64_t offset, bool ahead) {
    const int64_t end = layout().end;
    if (offset < 0 || offset + L::trace_header > end) return {};
    const int64_t first = offset + marks_first;
    if (lent_ && first >= lent_at_ && first + marks_size <= lent_at_ + lent_size_)
        return marks_in(lent_ + (first - lent_at_), t_.big);
    if (window_at_ < 0 || first < window_at_ || first + marks_size > window_at_ + window_size_) {
        if (!ahead) block_traces_ = 0;
        const int64_t n = ahead ? block_from(first) : 1;
        // Whole headers, so that a header of zeros is told from the bytes held.
        window_size_ = std::min((n - 1) * t_.trace_size() + t_.header_bytes, end - first);
        // Room only grows, left as it is: what it held before is no longer read.
        if (window_room_ < window_size_) {
            window_room_ = std::max(window_size_, 2 * window_room_);
            window_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(window_room_));
        }
        window_at_ = -1;
        if (plat::file_layer().read_at(fh_, window_.get(), static_cast<size_t>(window_size_), first) != window_size_)
            return {};
        window_at_ = first;
    }
    return marks_in(window_.get() + (first - window_at_), t_.big);
}

int64_t segy_header_reader::block_from(int64_t first) {
    const int64_t size = t_.trace_size();
    const int64_t most = size <= long_trace ? std::max<int64_t>(block_bytes / size, 1) : 1;
    const bool goes_on = window_at_ >= 0 && first >= window_at_ && first < window_at_ + window_size_ + size;
    block_traces_ = std::min(goes_on ? std::max<int64_t>(2 * block_traces_, 1) : 1, most);
    return block_traces_;
}

bool segy_header_reader::counts_told() {
    learn_marks();
    return told_ == 1;
}

namespace {

using marks_list = std::vector<segy_header_marks>;

// The value most of the marks hold in a field, where most hold one: the
// one candidate a single pass leaves, counted again.
template <class Field>
bool most_hold(const marks_list& after, Field field, int16_t* value) {
    int16_t candidate = 0;
    size_t lead = 0;
    for (const segy_header_marks& m : after) {
        if (lead == 0) candidate = field(m);
        if (field(m) == candidate) ++lead;
        else --lead;
    }
    const auto sharing = std::count_if(after.begin(), after.end(), [&](const segy_header_marks& m) { return field(m) == candidate; });
    if (2 * static_cast<size_t>(sharing) <= after.size()) return false;
    *value = candidate;
    return true;
}

// Whether the header before vouches for the one at hand, the traces apart
// along the chain: where it numbers its trace, the number counted on; else
// no number and the same interval and scalars. Bytes a chain gone astray
// reads in place of headers vouch for none.
// Counted: the header at hand lies where the count of the one before puts
// it, the traces apart each of that count.
bool vouches(const segy_header_marks& before, const segy_header_marks& m, int64_t apart, bool counted) {
    if (before.number != 0) return m.number == before.number + apart;
    // Headers that carry a count alone vouch by it.
    const bool count_alone = before.same_fields({});
    return m.number == 0 && m.same_fields(before) && (!count_alone || (m.count == before.count && counted));
}

} // namespace

// The walk along the chain from trace 1 that chain_headers takes: where it
// stands and the header there, and what it has taken and met so far.
struct segy_header_reader::chain_walk {
    chain_walk(segy_header_reader& reader, std::vector<int64_t>* taken_places);
    // Steps on to the next header that is not a dead trace's of zeros;
    // false where the chain ends.
    bool step_to_header();
    // The header at hand is met: the traces from the last live and dead
    // ones counted, and kept while it is among the first met.
    void meet();
    void take_dead();
    void take_live();
    // The live headers taken, or the first met where the chain went astray.
    marks_list finish(bool* astray);

    segy_header_reader& r;
    const segy_trace_layout& t;
    int64_t at;
    segy_header_marks here;   // the header at at
    // Where an own count's chain was proved whole up to (its headers
    // followed in turn need no proof again), and whether the walk is on it.
    int64_t proved = -1;
    bool on_proved = false;
    // The last live header taken, the last dead trace's header met, and the
    // traces from each to the header at hand.
    segy_header_marks live, dead;
    bool live_taken, dead_met;
    int64_t live_apart = 0, dead_apart = 0, live_at;
    bool live_met = false, live_after = false;   // a live header after trace 1's was met, and taken
    marks_list out;
    std::vector<int64_t>* places;
    marks_list met;   // the first headers met, vouched for or not
    std::vector<int64_t> met_places;

private:
    void step();
    bool own_count_leads();
    void skip_dead_run();
    void hold_live();
    void take_vouched();
    void vouch_back();
};

segy_header_reader::chain_walk::chain_walk(segy_header_reader& reader, std::vector<int64_t>* taken_places)
    : r(reader), t(reader.t_), at(reader.t_.place(1)), here(reader.first_), live(reader.first_), dead(reader.first_),
      live_taken(!reader.first_.blank() && !reader.first_.dead), dead_met(reader.first_.dead), live_at(at),
      places(taken_places) {}

bool segy_header_reader::chain_walk::step_to_header() {
    while (here.read) {
        step();
        if (here.read && !here.blank()) return true;
    }
    return false;
}

// Each where the one before puts it: by its own count where that leads,
// else at the binary length, a run of dead traces' zeros stepped over.
void segy_header_reader::chain_walk::step() {
    const bool own = own_count_leads();
    on_proved = own || (on_proved && here.count == 0);
    at = own ? at + t.header_bytes + int64_t{here.count} * t.bytes : at + t.trace_size();
    here = r.marks(at, true);
    if (here.read && here.blank()) skip_dead_run();
}

// The header at hand's own count leads where the chain by it holds and the
// one by the binary header's count does not.
bool segy_header_reader::chain_walk::own_count_leads() {
    // Its own count is weighed where it is trace 1's or one of the first
    // headers met: past them each is stepped at the binary length
    // (weighing every one would walk the file again for each; the
    // readers weigh each trace's count as they read it).
    const bool weighed = at == t.place(1) || static_cast<int64_t>(met.size()) < astray_headers;
    if (!weighed || here.count == t.samples || !segy_count_tells(here.count, t.samples)) return false;
    const int64_t samples_at = at + t.header_bytes;
    const int64_t own_next = samples_at + int64_t{here.count} * t.bytes;
    const bool own = (on_proved && own_next <= proved) || r.chain_from(own_next, &here, &proved) == chain_whole;
    return own && !r.chain_holds(samples_at + int64_t{t.samples} * t.bytes);
}

void segy_header_reader::chain_walk::skip_dead_run() {
    const int64_t last = r.last_dead(at);
    const int64_t run = (last - at) / t.trace_size() + 1;
    live_apart += run, dead_apart += run;
    at = last, here = r.marks(at, true);
}

void segy_header_reader::chain_walk::meet() {
    ++live_apart, ++dead_apart;
    if (static_cast<int64_t>(met.size()) < astray_headers) met.push_back(here), met_places.push_back(at);
}

// A dead trace's header keeps none of the fields: it is taken where its
// number counts on from the last live one taken or the last dead one met,
// and vouches for no live one.
void segy_header_reader::chain_walk::take_dead() {
    const bool by_live = live_taken && live.number != 0 && here.number == live.number + live_apart;
    const bool by_dead = dead_met && dead.number != 0 && here.number == dead.number + dead_apart;
    dead = here, dead_met = true, dead_apart = 0;
    if (by_live || by_dead) out.push_back(here), places->push_back(at);
}

void segy_header_reader::chain_walk::take_live() {
    const bool counted = at - live_at == live_apart * (t.header_bytes + int64_t{live.count} * t.bytes);
    live_met = true;
    if (live_taken && vouches(live, here, live_apart, counted)) take_vouched();
    // Until one after trace 1's is vouched for, a live one vouched for by
    // none is the one the next must be vouched for by (trace 1's may be the
    // one stray of its file, or dead).
    else if (!live_after) hold_live();
}

void segy_header_reader::chain_walk::hold_live() { live = here, live_at = at, live_taken = true, live_apart = 0; }

void segy_header_reader::chain_walk::take_vouched() {
    // The first vouched for vouches for the one before it in turn.
    if (!live_after && live_at != t.place(1)) vouch_back();
    live_after = true;
    out.push_back(here), places->push_back(at);
    hold_live();
}

// The live header held is taken in its place among the dead traces'
// headers taken since.
void segy_header_reader::chain_walk::vouch_back() {
    const auto i = std::upper_bound(places->begin(), places->end(), live_at) - places->begin();
    out.insert(out.begin() + i, live), places->insert(places->begin() + i, live_at);
}

marks_list segy_header_reader::chain_walk::finish(bool* astray) {
    // A chain none of whose live headers after trace 1 is vouched for has
    // gone astray from trace 2: its first headers judge, as bytes that may
    // be headers of a length the binary header does not give.
    *astray = live_met && !live_after;
    if (*astray) out.swap(met), places->swap(met_places);
    return std::move(out);
}

// The live headers after trace 1's along the chain from trace 1 to its end,
// each vouched for by the last one taken (trace 1's where it is live):
// each where the one before puts it, by its own count where the chain by
// it holds and the one by the binary header's count does not, else by the
// binary header's. Dead traces' headers, of zeros in runs of any length or
// with the dead-trace code, are walked past and judge nothing.
std::vector<segy_header_marks> segy_header_reader::chain_headers(std::vector<int64_t>* places) {
    chain_walk walk(*this, places);
    while (walk.step_to_header()) {
        walk.meet();
        if (walk.here.dead) walk.take_dead();
        else walk.take_live();
    }
    return walk.finish(&astray_);
}

// A run of dead traces is walked header by header to its end, however long
// (a live trace inside it is met where it lies), a block of whole traces
// at a time as every walk in turn is read.
int64_t segy_header_reader::last_dead(int64_t at) {
    const int64_t size = t_.trace_size();
    if (at >= run_first_ && at <= run_last_ && (at - run_first_) % size == 0) return run_last_;
    // The headers of zeros (or the dead-trace code alone) from the first
    // are told from those past them whose marks alone are blank.
    run_first_ = at;
    zeros_last_ = zeros_or_coded(at, marks(at, true)) ? at : at - size;
    for (;; at += size) {
        const segy_header_marks next = marks(at + size, true);
        if (!next.read || !next.blank()) return run_last_ = at;
        if (zeros_last_ == at && zeros_or_coded(at + size, next)) zeros_last_ = at + size;
    }
}

int64_t segy_header_reader::last_zeros(int64_t at) {
    const int64_t size = t_.trace_size();
    const auto within = [&](int64_t first, int64_t last) { return at >= first && at <= last && (at - first) % size == 0; };
    if (within(run_first_, zeros_last_)) return zeros_last_;
    if (within(zeros_first_, zeros_end_)) return zeros_end_;
    zeros_first_ = at;
    for (;; at += size) {
        const segy_header_marks next = marks(at + size, true);
        if (!zeros_or_coded(at + size, next)) return zeros_end_ = at;
    }
}

int64_t segy_header_reader::first_dead(int64_t at) {
    const int64_t size = t_.trace_size();
    const auto walked = [&](int64_t p) { return p >= back_first_ && p <= back_last_ && (p - back_first_) % size == 0; };
    int64_t first = at;
    while (!walked(first) && first - size >= t_.start && zeros_or_coded(first - size, marks(first - size))) first -= size;
    // A run met again from a place past the one walked back from goes on
    // from where that walk began.
    if (walked(first)) back_last_ = std::max(back_last_, at);
    else back_first_ = first, back_last_ = at;
    return back_first_;
}

bool segy_header_reader::zeros_or_coded(int64_t at, const segy_header_marks& m) {
    return m.read && m.blank() && (m.dead || zeros_at(at));
}

bool segy_header_reader::dead_run_at(int64_t at) { return zeros_or_coded(at, marks(at)); }

void segy_header_reader::learn_marks() {
    if (learned_) return;
    learned_ = true;
    first_ = marks(t_.place(1), true);
    file_ = first_;
    std::vector<int64_t> places;
    marks_list chain = chain_headers(&places);
    chain.insert(chain.begin(), first_);
    places.insert(places.begin(), t_.place(1));
    told_ = told_along(chain, places);
    chain.erase(chain.begin());
    places.erase(places.begin());
    // A dead trace's header proves nothing about the fields the file keeps
    // nor about its counts; its number counts on as a live one's does.
    if (chain.empty()) return;
    learn_numbering(chain);
    learn_kept(chain);
    if (!own_numbers_ && told_ != 1) own_numbers_ = numbered_by_place(chain, places);
}

bool segy_header_reader::numbered_by_place(const std::vector<segy_header_marks>& chain,
                                           const std::vector<int64_t>& places) {
    if (!numbered_ || first_.number == 0 || first_.dead) return false;
    for (size_t i = 0; i < chain.size(); ++i) {
        const int64_t k = (places[i] - t_.start) / t_.trace_size() + 1;
        if (chain[i].number != 0 && (places[i] - t_.start) % t_.trace_size() != 0) return false;
        if (chain[i].number != 0 && chain[i].number != first_.number + (k - 1)) return false;
    }
    return true;
}

bool segy_header_reader::told_along(const std::vector<segy_header_marks>& chain, const std::vector<int64_t>& places) {
    // The counts are told where a header of the chain names the binary
    // header's count (one read at a shifted place does so by chance alone),
    // or the first live header's own count leads along a chain that holds
    // to a header naming the binary count or to the end, or fits the file
    // while no header after it names a count that says otherwise (dead
    // traces' zeros say nothing).
    const auto names_binary = [&](const segy_header_marks& m) { return m.count == t_.samples; };
    const auto tells = [&](const segy_header_marks& m) { return segy_count_tells(m.count, t_.samples); };
    const auto lead = std::find_if(chain.begin(), chain.end(), [](const segy_header_marks& m) { return !m.blank(); });
    const auto lead_leads = [&] {
        const int64_t next = places[size_t(lead - chain.begin())] + t_.header_bytes + int64_t{lead->count} * t_.bytes;
        // A header naming the lead's count where the lead's own chain puts
        // a header (the binary chain meeting it where both chains do)
        // says the same.
        const int64_t own_size = t_.header_bytes + int64_t{lead->count} * t_.bytes;
        const auto otherwise = [&](const segy_header_marks& m) {
            const int64_t at = places[size_t(&m - chain.data())];
            return tells(m) && (m.count != lead->count || (at - places[size_t(lead - chain.begin())]) % own_size != 0);
        };
        return chain_from(next, &*lead) == chain_whole || (next <= t_.end && std::none_of(lead + 1, chain.end(), otherwise));
    };
    // A header naming the binary count among many naming others at random
    // does so by chance: it tells only where as many as one in
    // binary_share of the headers naming a count name it.
    const auto naming = std::count_if(chain.begin(), chain.end(), names_binary);
    const auto telling = std::count_if(chain.begin(), chain.end(), tells);
    return first_.read && ((naming > 0 && binary_share * naming >= telling) || (lead != chain.end() && tells(*lead) && lead_leads()));
}

void segy_header_reader::learn_numbering(const std::vector<segy_header_marks>& chain) {
    const auto zero = std::count_if(chain.begin(), chain.end(), [](const segy_header_marks& m) { return m.count == 0; });
    counts_zero_ = 2 * static_cast<size_t>(zero) > chain.size();
    size_t in_turn = 0;
    for (size_t i = 1; i < chain.size(); ++i) in_turn += chain[i].number != 0 && chain[i].number == chain[i - 1].number + 1;
    numbered_ = chain.size() >= 3 && 2 * in_turn > chain.size() - 1;
}

void segy_header_reader::learn_kept(const std::vector<segy_header_marks>& chain) {
    // The live headers show the fields the file keeps. Where they keep none
    // that tell a header (every header after trace 1's a dead trace's, or
    // the live ones' fields all 0), the dead ones' show what the file
    // shows; so do all those met along a chain gone astray.
    marks_list after;
    std::copy_if(chain.begin(), chain.end(), std::back_inserter(after), [](const segy_header_marks& m) { return !m.dead; });
    if (!astray_ && learn_fields(after)) return;
    const bool told_by_met = learn_fields(chain);
    // Bytes met along a chain gone astray that share no trace
    // identification code are no headers at their places, whatever fields
    // they share (none lies where the one before puts it): where trace 1
    // numbers its trace, it vouches for itself and its number counts on to
    // each trace's. The fields they share are the file's; where they share
    // none, those trace 1 keeps are.
    int16_t id = 0;
    const bool ids_kept = most_hold(chain, [](const segy_header_marks& m) { return m.id; }, &id) && id != 0;
    if (!astray_ || ids_kept || first_.number == 0 || first_.dead) return;
    own_numbers_ = true;
    if (!told_by_met && !first_.same_fields({})) {
        file_ = first_;
        kept_ = segy_header_marks::all_kept;
    }
}

bool segy_header_reader::learn_fields(const std::vector<segy_header_marks>& after) {
    using M = segy_header_marks;
    if (after.empty()) return false;
    file_ = first_;
    kept_ = 0;
    kept_ |= most_hold(after, [](const M& m) { return m.interval; }, &file_.interval) ? M::interval_kept : 0;
    kept_ |= most_hold(after, [](const M& m) { return m.elevation_scalar; }, &file_.elevation_scalar) ? M::elevation_kept : 0;
    kept_ |= most_hold(after, [](const M& m) { return m.coordinate_scalar; }, &file_.coordinate_scalar) ? M::coordinate_kept : 0;
    return kept_ != 0 && !file_.same_fields({}, kept_);
}

const segy_header_marks& segy_header_reader::file_marks() {
    learn_marks();
    return file_;
}

unsigned segy_header_reader::kept_fields() {
    learn_marks();
    return kept_;
}

bool segy_header_reader::numbered() {
    learn_marks();
    return numbered_;
}

bool segy_header_reader::like_file(const segy_header_marks& m) {
    const unsigned kept = kept_fields();
    // A dead trace 1's header of zeros is no model of this file's.
    return m.read && ((!first_.blank() && m.same_fields(first_, kept)) || m.same_fields(file_, kept));
}

bool segy_header_reader::fields_at(int64_t offset, const segy_header_marks& before, segy_header_marks* found) {
    *found = marks(offset);
    return found->read && (found->same_fields(before, kept_fields()) || like_file(*found));
}

bool segy_header_reader::header_at(int64_t offset, const segy_header_marks& before, bool next) {
    if (offset == layout().end) return true;
    segy_header_marks m;
    if (!fields_at(offset, before, &m)) return false;
    if (next && numbered() && m.number != before.number + 1 && m.number != 1) return false;
    if (!counts_told()) return true;
    return segy_count_tells(m.count, t_.samples) && offset + t_.header_bytes + int64_t{m.count} * t_.bytes <= t_.end;
}

bool segy_header_reader::holds_header(int64_t k) {
    if (k == 1) return true;
    const segy_header_marks& file = file_marks();
    return file.read && t_.place(k) != layout().end && header_at(t_.place(k), file);
}

bool segy_header_reader::in_place(int64_t k) {
    if (k == 1) return true;
    if (!holds_header(k)) return false;
    const segy_header_marks m = marks(t_.place(k));
    // Numbered traces are in place where their number is trace 1's counted
    // on (a line that starts again sends the read to look at the traces
    // before it, which it does once).
    return (!counts_told() || m.count == t_.samples) && (!numbered() || m.number == first_.number + (k - 1));
}

bool segy_header_reader::fields_tell() {
    const unsigned kept = kept_fields();
    const segy_header_marks zero;
    return kept != 0 && !file_.same_fields(zero, kept);
}

bool segy_header_reader::bare_tells() {
    learn_marks();
    return first_.bare && !first_.blank();
}

bool segy_header_reader::marks_tell() { return fields_tell() || numbers_tell() || bare_tells(); }

bool segy_header_reader::numbers_tell() {
    learn_marks();
    return own_numbers_;
}

bool segy_header_reader::stranger_at(const segy_header_marks& m, int64_t k) {
    return (fields_tell() && !like_file(m)) || (numbers_tell() && m.number != first_.number + (k - 1)) ||
           (bare_tells() && !m.bare && !m.dead);
}

bool segy_header_reader::dead_numbered(const segy_header_marks& m, int64_t k) {
    return m.read && m.dead && (!numbered() || m.number == 0 || m.number == first_.number + (k - 1));
}

bool segy_header_reader::dead_coded(const segy_header_marks& m, int64_t k) {
    // Where the headers name counts at random rather than leave them 0, a
    // dead trace's count says nothing of its length either.
    return dead_numbered(m, k) &&
           (m.count == 0 || m.count == t_.samples || !counts_zero_ || last_longer(t_.place(k), m.count));
}

bool segy_header_reader::dead_at_place(const segy_header_marks& m, int64_t k) {
    if (!dead_coded(m, k)) return false;
    // Its length, which it does not name, is vouched for by what lies
    // after it: a header like this file's, a dead trace's where it lies
    // (whatever its own count), the end, or bytes that hold no whole trace
    // (the file cut inside the last).
    const int64_t next = t_.place(k + 1);
    if (next + t_.trace_size() > layout().end || zeros_at(next)) return true;
    const segy_header_marks after = marks(next);
    return like_file(after) || dead_numbered(after, k + 1);
}

bool segy_header_reader::fields_at_place(int64_t k) {
    const segy_header_marks m = marks(t_.place(k));
    return k == 1 || (like_file(m) && !stranger_at(m, k)) || dead_coded(m, k);
}

bool segy_header_reader::chain_holds(int64_t at, const segy_header_marks* own) {
    return chain_from(at, own) != chain_breaks;
}

segy_header_reader::chain_end segy_header_reader::chain_from(int64_t at, const segy_header_marks* own, int64_t* stop) {
    const chain_trail trail = follow_chain(at, own != nullptr);
    if (stop) *stop = trail.stop;
    const auto like_own = [&](const segy_header_marks& m) { return !own->same_fields({}) && m.same_fields(*own); };
    switch (trail.how) {
    case trail_whole: return chain_whole;
    case trail_unread: {
        // A chain led by own's count (no step taken yet) or by a header like
        // own into a header the file was cut inside.
        const bool led = own && (!trail.last.read || (trail.last.count != 0 && like_own(trail.last)));
        return led && trail.stop < layout().end ? chain_cut : chain_breaks;
    }
    // A whole header like own whose count runs past the end: the file was
    // cut inside its last trace (taken so only for a count's own chain,
    // which then breaks the fixed lengths, never to confirm them).
    case trail_past: return like_own(trail.last) ? chain_cut : chain_breaks;
    default: return chain_breaks;
    }
}

// The chain is followed to where it ends, however many headers on. A dead
// trace's count of 0 proves nothing: stepped over at the binary header's
// length, however long the run. A count's own chain follows each count.
// The binary count's chain steps at its length over other strays, and
// breaks at a header whose own count leads to one it vouches for (a chain
// of that count's own, which the fixed lengths do not hold across). Every
// place a walk stepped on from keeps where its chain ends, so walks that
// meet one already walked stop there: the chains of a file are walked once.
segy_header_reader::chain_trail segy_header_reader::follow_chain(int64_t at, bool by_count) {
    std::unordered_map<int64_t, size_t>& trailed = trailed_[by_count ? 1 : 0];
    const int64_t end = layout().end;
    std::vector<int64_t> walked;
    chain_trail trail;
    size_t known = trails_.size();
    for (;;) {
        if (const auto it = trailed.find(at); it != trailed.end()) {
            known = it->second;
            break;
        }
        trail.stop = at;
        if (at == end) {
            trail.how = trail_whole;
            break;
        }
        const segy_header_marks m = marks(at, true);
        const int64_t own_next = at + t_.header_bytes + int64_t{m.count} * t_.bytes;
        if (!m.read) trail.how = trail_unread;
        else if (m.count == t_.samples) trail.how = trail_whole;
        else if (m.count != 0 && !segy_count_tells(m.count, t_.samples)) trail.how = trail_broken;
        else if (by_count && m.count != 0 && own_next > end) trail.how = trail_past, trail.last = m;
        else if (!by_count && m.count != 0 && leads_own(m, own_next)) trail.how = trail_broken;
        else {
            walked.push_back(at);
            trail.last = m;
            at = m.count == 0 || !by_count ? at + t_.trace_size() : own_next;
            continue;
        }
        break;
    }
    if (walked.empty()) return known < trails_.size() ? trails_[known] : trail;
    if (known == trails_.size()) trails_.push_back(trail);
    for (const int64_t p : walked) trailed.emplace(p, known);
    return trails_[known];
}

bool segy_header_reader::leads_own(const segy_header_marks& m, int64_t next) {
    const segy_header_marks n = marks(next);
    return n.read && !n.blank() && vouches(m, n, 1, true);
}

bool segy_header_reader::text_after(int64_t at) {
    // What the open takes for a trailer of text (a stanza where the traces
    // end): read without the open, the traces end before it too.
    if (layout().end - at != segy_layout::extended_text) return false;
    std::vector<uint8_t> s(segy_layout::extended_text);
    if (plat::file_layer().read_at(fh_, s.data(), s.size(), at) != static_cast<long>(s.size())) return false;
    const bool begins = s[0] == 'C' || s[0] == '(' || s[0] == 0xC3 || s[0] == 0x4D;
    return begins && segy_is_text_stanza(s.data(), s.size());
}

bool segy_header_reader::count_leads(int64_t at, int count) {
    const segy_header_marks here = marks(at);
    const int64_t samples_at = at + t_.header_bytes;
    // Where the binary count's chain holds and the own count's does not,
    // the count is a stray; any other way the trace breaks the chain of
    // fixed lengths.
    // A binary count's chain of headers naming no count to the end proves
    // the stray only where the next header is a dead trace's of zeros or
    // one like the stray's own (its number following), and not against an
    // own chain led into a header the file was cut inside.
    const int64_t fixed_next = samples_at + int64_t{t_.samples} * t_.bytes;
    const chain_end own = chain_from(samples_at + int64_t{count} * t_.bytes, &here);
    if (own == chain_whole || !chain_holds(fixed_next)) return true;
    if (!only_dead_after(fixed_next)) return false;
    // Dead traces of the count's own length that fill the file to its end
    // after it: as much a chain as the binary count's dead ones.
    if (fills_by(samples_at + int64_t{count} * t_.bytes, count)) return true;
    const segy_header_marks next = marks(fixed_next);
    const bool vouched = zeros_at(fixed_next) || (!next.blank() && next.same_fields(here, kept_fields()) &&
                                                  (!numbered() || next.number == here.number + 1));
    return own == chain_cut || !vouched;
}

bool segy_header_reader::fills_by(int64_t at, int count) {
    const int64_t end = layout().end, size = t_.header_bytes + int64_t{count} * t_.bytes;
    for (; at < end; at += size) {
        const segy_header_marks m = marks(at, true);
        if (!m.read || (m.count != 0 && m.count != count)) return false;
    }
    return at == end;
}

bool segy_header_reader::only_dead_after(int64_t at) {
    const int64_t end = layout().end;
    if (at >= end) return false;
    for (; at < end; at += t_.trace_size()) {
        const segy_header_marks m = marks(at, true);
        if (!m.read || m.count != 0) return false;
    }
    return at == end;
}

bool segy_header_reader::last_longer(int64_t at, int count) {
    // Ending where the file does or with no whole trace after it either
    // way (the file cut inside the next).
    const int64_t own_next = at + t_.header_bytes + int64_t{count} * t_.bytes, end = layout().end;
    return count > t_.samples &&
           (own_next == end || text_after(own_next) || (own_next + t_.trace_size() > end && at + 2 * t_.trace_size() > end));
}

bool segy_header_reader::length_varies(int64_t at, int count) {
    const segy_header_marks here = marks(at);
    // A last trace longer than the rest is read as far as the binary count
    // goes (the open says so).
    if (!here.read || count <= 0 || last_longer(at, count)) return false;
    if (counts_told()) return count_leads(at, count);
    // Headers that leave the count 0 but number the traces or keep fields
    // that tell a header: the next header lies where the count puts it and
    // not at the binary length. A dead trace's zeros where the binary
    // length puts it prove nothing either way, and hide a change only where
    // the headers leave the count 0 (a count one names then means it) or
    // number the traces. Where the count puts a run of dead traces' zeros,
    // the first live header after it tells (its number counting the dead
    // ones).
    const int64_t samples_at = at + t_.header_bytes;
    const int64_t fixed_next = samples_at + int64_t{t_.samples} * t_.bytes;
    // A dead trace's header lies after it as a header of this file does,
    // its number following where the file numbers its traces.
    // A header that numbers no trace itself counts from trace 1's number.
    const int32_t number = here.number != 0 ? here.number : first_.number + int32_t((at - t_.start) / t_.trace_size());
    const auto dead_after = [&](int64_t next, int64_t skipped) {
        const segy_header_marks m = marks(next);
        return m.read && m.dead && (!numbered() || m.number == number + 1 + skipped);
    };
    if (!(numbered() || fields_tell()) || here.blank() || header_at(fixed_next, here, true) ||
        (numbered() && dead_after(fixed_next, 0)) || (zeros_at(fixed_next) && !numbered() && !counts_zero_))
        return false;
    int64_t own_next = samples_at + int64_t{count} * t_.bytes, dead = 0;
    for (; zeros_at(own_next); ++dead) own_next += t_.trace_size();
    const segy_header_marks next = marks(own_next);
    if (own_next == layout().end) return true;
    return (!next.blank() && header_at(own_next, here) && (!numbered() || next.number == here.number + 1 + dead)) ||
           (numbered() && dead_after(own_next, dead));
}

bool segy_header_reader::zeros_at(int64_t offset) {
    const auto zeros = [](const uint8_t* b, int64_t n) { return std::all_of(b, b + n, [](uint8_t c) { return c == 0; }); };
    if (lent_ && offset >= lent_at_ && offset + t_.header_bytes <= lent_at_ + lent_size_)
        return zeros(lent_ + (offset - lent_at_), t_.header_bytes);
    if (window_at_ >= 0 && offset >= window_at_ && offset + t_.header_bytes <= window_at_ + window_size_)
        return zeros(window_.get() + (offset - window_at_), t_.header_bytes);
    std::vector<uint8_t> raw(static_cast<size_t>(t_.header_bytes));
    return offset + t_.header_bytes <= layout().end &&
           plat::file_layer().read_at(fh_, raw.data(), raw.size(), offset) == static_cast<long>(raw.size()) &&
           zeros(raw.data(), t_.header_bytes);
}

namespace {

// The header at hand is like trace k's own where it numbers the trace after
// it: its interval and scalars where trace k fills them; where trace k's
// header holds its number alone, every byte trace k's holds 0 but the count
// is 0 (floats never hold a word so small as a number). Where trace k's
// header holds its count alone, a bare header naming a count among floats
// is one too (a float word holds no count alone).
bool next_header(const uint8_t* own, const uint8_t* header, bool big, bool floats) {
    const segy_header_marks o = segy_marks_of(own, big), m = segy_marks_of(header, big);
    if (o.bare && !o.blank()) return floats && m.bare && m.count != 0;
    if (o.number == 0 || o.dead || m.number != o.number + 1) return false;
    if (!o.same_fields({})) return m.same_fields(o);
    if (!floats) return false;
    const auto count = [](int i) { return i >= L::tr_samples.offset && i < L::tr_samples.offset + 2; };
    for (int i = 0; i < L::trace_header; ++i)
        if (own[i] == 0 && header[i] != 0 && !count(i)) return false;
    return true;
}

} // namespace

int64_t segy_header_reader::header_inside(int64_t k, bool floats) {
    const int64_t at = t_.place(k);
    const int64_t size = std::min(layout().end, at + t_.trace_size() + L::trace_header) - at;
    if (size < t_.header_bytes + L::trace_header) return 0;
    std::vector<uint8_t> raw(static_cast<size_t>(size));
    if (plat::file_layer().read_at(fh_, raw.data(), raw.size(), at) != static_cast<long>(raw.size())) return 0;
    for (int64_t j = 1; j < t_.samples && t_.header_bytes + j * t_.bytes + L::trace_header <= size; ++j)
        if (next_header(raw.data(), raw.data() + t_.header_bytes + j * t_.bytes, t_.big, floats)) return j;
    return 0;
}

bool segy_header_reader::trace_varies(int64_t k) {
    const int64_t at = t_.place(k);
    const segy_header_marks m = marks(at, true);
    return m.read && m.count != t_.samples && segy_count_tells(m.count, t_.samples) && length_varies(at, m.count);
}

int segy_count_at(int fh, int64_t offset, bool big) {
    uint8_t raw[2];
    if (plat::file_layer().read_at(fh, raw, sizeof raw, offset + L::tr_samples.offset) != 2) return 0;
    return segy_u16_in(raw, big);
}

int64_t segy_first_varying(segy_header_reader& r, int64_t first, int64_t last) {
    for (int64_t k = first; k <= last; ++k)
        if (r.trace_varies(k)) return k;
    return 0;
}

int64_t segy_first_other_length(segy_header_reader& r, int64_t known, int64_t found) {
    const int samples = r.layout().samples;
    const auto at_place = [&](int64_t k) { return r.holds_header(k) && r.marks(r.layout().place(k)).count == samples; };
    int64_t lo = known, hi = found;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (at_place(mid) ? lo : hi) = mid;
    }
    return hi < found && r.trace_varies(hi) ? hi : found;
}

std::string segy_varying_text(int64_t trace, int count, int samples) {
    return "trace " + std::to_string(trace) + " holds " + std::to_string(count) + " samples, the binary header " +
           std::to_string(samples) + "; traces of varying length are not read";
}

int64_t segy_first_without_fields(segy_header_reader& r, int64_t found) {
    int64_t lo = 1, hi = found;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (r.fields_at_place(mid) ? lo : hi) = mid;
    }
    return hi;
}

std::string segy_shifted_text(int64_t trace, int samples) {
    return "trace " + std::to_string(trace) + " holds another count of samples than the binary header's " +
           std::to_string(samples) + " (no trace header lies where trace " + std::to_string(trace + 1) +
           " would begin); traces of varying length are not read";
}

namespace {

// The counts a first live header may name, walking a run of dead traces at
// the start: the zeros before it end inside the header of the first live
// trace, which lies a whole number of traces of its own count from the
// start. None where the file holds nothing but zeros.
std::vector<int> first_live_counts(int fh, bool big, int64_t start, int64_t end, int64_t header_bytes, int bytes) {
    constexpr int64_t step = 1 << 16;
    std::vector<uint8_t> raw(static_cast<size_t>(step));
    std::vector<int> counts;
    for (int64_t at = start; at < end; at += step) {
        const int64_t got = std::min(step, end - at);
        if (plat::file_layer().read_at(fh, raw.data(), static_cast<size_t>(got), at) != static_cast<long>(got)) break;
        const auto nonzero = std::find_if(raw.begin(), raw.begin() + got, [](uint8_t b) { return b != 0; });
        if (nonzero == raw.begin() + got) continue;
        const int64_t z = at + (nonzero - raw.begin());
        for (int64_t p = std::max(start, z - L::trace_header + 1); p <= z; ++p) {
            const int count = segy_count_at(fh, p, big);
            if (count > 0 && count <= INT16_MAX && (p - start) % (header_bytes + int64_t{count} * bytes) == 0)
                counts.push_back(count);
        }
        break;
    }
    return counts;
}

// Every header along the chain of the count from the start names it or
// is dead, two at least name it (the one where the file holds one trace),
// and the last ends where the traces do, or the file was cut inside it.
bool own_chain_fills(int fh, const segy_trace_layout& t, int count) {
    const int64_t own_size = t.header_bytes + int64_t{count} * t.bytes;
    // A file cut inside its last trace ends in part of that trace: its
    // header, where the cut leaves it whole, is the chain's last.
    const int64_t whole = (t.end - t.start) / own_size;
    const bool cut = (t.end - t.start) % own_size != 0;
    if (whole < 1) return false;
    segy_trace_layout own = t;
    own.samples = count;
    segy_header_reader chain(fh, own);
    int64_t naming = 0, k = 0, numbered_k = 0;
    segy_header_marks last, numbered;
    for (int64_t at = t.start; at + (cut ? t.header_bytes : own_size) <= t.end; at += own_size, ++k) {
        last = chain.marks(at, true);
        if (!last.read || (last.count != count && last.count != 0)) return false;
        naming += last.count == count;
        // Cut, where the headers number their traces, each along the
        // chain is numbered on from the one before: a chain that steps
        // over whole traces of another length lands on headers too.
        if (cut && last.number != 0 && numbered.number != 0 && last.number != numbered.number + (k - numbered_k))
            return false;
        if (last.number != 0) numbered = last, numbered_k = k;
    }
    // Cut, two at least name it (a header alone at the start names a
    // stray), the last of them too: a dead run to the end leaves bytes over
    // where the length changed inside it as well.
    return cut ? naming >= 2 && last.count == count : naming >= std::min<int64_t>(2, whole);
}

} // namespace

int segy_headers_count(int fh, const segy_trace_layout& t) {
    // A trace header's two bytes cannot name a longer count than they hold.
    if (t.samples > UINT16_MAX) return 0;
    int count = 0;
    for (const int c : first_live_counts(fh, t.big, t.start, t.end, t.header_bytes, t.bytes))
        if (c != t.samples && own_chain_fills(fh, t, c)) {
            count = c;
            break;
        }
    if (count == 0) return 0;
    // The binary count's holds over none: no two headers in turn at its
    // places past trace 1 name it, none off the headers' own chain names
    // theirs (a count that is some whole number of binary traces), and none
    // is numbered as trace 1's number counts on.
    const int64_t own_size = t.header_bytes + int64_t{count} * t.bytes;
    segy_header_reader fixed(fh, t);
    const int32_t first = fixed.marks(t.start).number;
    bool named_before = false;
    for (int64_t k = 2; t.place(k) + t.trace_size() <= t.end; ++k) {
        const segy_header_marks m = fixed.marks(t.place(k), true);
        if ((t.samples > 0 && m.count == t.samples && named_before) ||
            (m.count == count && (t.place(k) - t.start) % own_size != 0) || (first != 0 && m.number == first + (k - 1)))
            return 0;
        named_before = t.samples > 0 && m.count == t.samples;
    }
    return count;
}

// Every trace read is vouched for by its own header: long runs of dead
// traces before a change of length hide nothing, headers that all name one
// count rule over a binary header's count that none of them names, a
// count named by one header among zeros is followed where the numbers
// show it, and a stray count anywhere (the last traces, beside dead runs)
// is read past as a stray. Each file is read one trace a call and in one
// call: every trace comes back as written, or the read is refused naming
// the trace of another length.
#include "display/segy/segy_file.h"
#include "display/segy/segy_lengths.h"
#include "display/segy/segy_traces.h"
#include "platform/sys/file_io.h"
#include "tests/display/segy/segy_open_support.h"
#include "tests/display/segy/segy_random_files.h"
#include "tests/display/segy/segy_test_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using segytest::put16;
using segytest::put32;

// A file of traces as make_lengths_file lays them out (trace t's first
// sample t), with what the test changes in their headers.
struct layout_case {
    const char* name;
    int16_t binary = 100;                // the binary header's count
    std::vector<int16_t> lengths;        // each trace's samples
    std::vector<int> dead;               // traces (from 1) of zeros, header and samples
    std::vector<int> dead_coded;         // dead traces whose headers keep the dead code and their number only
    std::vector<std::pair<int, int>> counts;   // trace, count its header names instead (a stray)
    bool zero_counts = false;            // every header but those of other lengths leaves its count 0
    bool number_and_count_only = false;  // headers hold only the number and the count
    bool count_only = false;             // headers hold the count alone
    int junk_count = 0;                  // every header, dead-coded ones too, names this count (none where 0)
    bool scalars = false;                // live headers keep the two scalars as well
    bool dead_keep_interval = false;     // dead-coded headers keep the interval and the count too
    size_t cut = 0;                      // bytes cut from the file's end (inside its last trace)
    int refused_at = 0;                  // the trace a refusal names, 0 where every trace reads
    const char* note = "";               // what the open's note says, where it must
};

std::string bytes_of(const layout_case& c) {
    std::string s = segytest::make_lengths_file(c.binary, c.lengths);
    std::vector<size_t> at;
    size_t p = 3600;
    for (const int16_t n : c.lengths) at.push_back(p), p += 240 + size_t(n) * 4;
    for (size_t t = 0; t < c.lengths.size(); ++t) {
        if (c.zero_counts && c.lengths[t] == c.binary) put16(s, at[t] + 114, 0, true);
        if (c.number_and_count_only || c.count_only) put16(s, at[t] + 116, 0, true);
        if (c.count_only) put32(s, at[t], 0, true);
    }
    for (size_t t = 0; t < c.lengths.size(); ++t) {
        if (c.junk_count != 0) put16(s, at[t] + 114, int16_t(c.junk_count), true);
        if (c.scalars) put16(s, at[t] + 68, -10, true), put16(s, at[t] + 70, -100, true);
    }
    for (const auto& [t, count] : c.counts) put16(s, at[size_t(t - 1)] + 114, int16_t(count), true);
    for (const int t : c.dead)
        std::memset(s.data() + at[size_t(t - 1)], 0, 240 + size_t(c.lengths[size_t(t - 1)]) * 4);
    for (const int t : c.dead_coded) {
        const size_t h = at[size_t(t - 1)];
        const std::string kept = s.substr(h + 114, 4);   // the count and the interval
        std::memset(s.data() + h, 0, 240 + size_t(c.lengths[size_t(t - 1)]) * 4);
        put32(s, h, t, true);
        put16(s, h + 28, 2, true);
        if (c.dead_keep_interval) s.replace(h + 114, 4, kept);
    }
    s.resize(s.size() - c.cut);
    return s;
}

class SegyVouchedTraces : public ::testing::Test {
protected:
    void SetUp() override {
        byte_order_detect();
        segytest::show_report_texts(root);
        err_clear();
    }
    void TearDown() override { err_clear(); }
    std::string refusal() {
        const std::string why = err_depth() > 0 && err_entry_at(0)->message ? err_entry_at(0)->message : "";
        err_clear();
        return why;
    }
    // Opens and reads the case's file; every trace read must be the one
    // written, and a refusal must name the trace the case names.
    void check(const layout_case& c) {
        SCOPED_TRACE(c.name);
        fwtest::write_bytes(path, bytes_of(c));
        segytest::opened_file f = segytest::open_segy(path);
        const std::string named = "trace " + std::to_string(c.refused_at) + " holds";
        if (f.fh < 0) {
            ASSERT_NE(c.refused_at, 0) << "refused at open: " << (boxes.empty() ? "" : boxes.back());
            EXPECT_NE(boxes.back().find(named), std::string::npos) << boxes.back();
            return;
        }
        EXPECT_NE(f.at.note.find(c.note), std::string::npos) << f.at.note;
        const int n = f.samples;
        std::vector<float> one(static_cast<size_t>(n)), all(static_cast<size_t>(f.traces) * static_cast<size_t>(n));
        const auto truth = [&](int k) {
            const bool dead = std::find(c.dead.begin(), c.dead.end(), k) != c.dead.end() ||
                              std::find(c.dead_coded.begin(), c.dead_coded.end(), k) != c.dead_coded.end();
            return dead ? 0.0f : float(k);
        };
        int refusals = 0;
        for (int k = 1; k <= f.traces; ++k) {
            if (segy_read_traces(*f.at.geometry, k, 1, f.type, f.swap, one.data()) != 0) {
                const std::string why = refusal();
                EXPECT_NE(why.find(named), std::string::npos) << "trace " << k << ": " << why;
                ++refusals;
                continue;
            }
            ASSERT_LT(k, c.refused_at == 0 ? f.traces + 1 : c.refused_at) << "trace " << k << " read past the change";
            ASSERT_EQ(one[0], truth(k)) << "trace " << k;
            ASSERT_EQ(one[size_t(n) - 1], truth(k) == 0 ? 0.0f : float(k) + float(n - 1) / 1000.0f) << "trace " << k;
        }
        EXPECT_EQ(refusals > 0, c.refused_at != 0);
        const int whole = segy_read_traces(*f.at.geometry, 1, f.traces, f.type, f.swap, all.data());
        EXPECT_EQ(whole != 0, c.refused_at != 0);
        if (whole != 0) {
            EXPECT_NE(refusal().find(named), std::string::npos);
        }
        plat::file_layer().close(f.fh);
    }
    fwtest::temp_settings_root root;
    segytest::shown_boxes boxes;
    fwtest::scratch_dir dir;
    const std::string path = dir.file("vouched.sgy");
};

std::vector<int> run(int from, int to) {
    std::vector<int> v;
    for (int k = from; k <= to; ++k) v.push_back(k);
    return v;
}

std::vector<int16_t> with(std::vector<int16_t> lengths, int trace, int16_t n) {
    lengths[size_t(trace - 1)] = n;
    return lengths;
}

TEST_F(SegyVouchedTraces, DeadRunsAtTheStartHideNoChangeOfLength) {
    const std::vector<int16_t> plain(1000, 100);
    for (const int dead : {15, 16, 19, 400})
        for (const int at : {20, 500})
            for (const int16_t n : {int16_t(80), int16_t(130)}) {
                if (at <= dead) continue;
                layout_case c;
                c.name = "dead run, then another length";
                c.lengths = with(plain, at, n);
                c.dead = run(1, dead);
                c.refused_at = at;
                check(c);
            }
}

// A dead run longer than any walk a bound would stop at hides a live
// trace of another length: every header is walked, so the one live header
// is met where it lies and the change is refused there.
TEST_F(SegyVouchedTraces, ALiveTraceInsideALongDeadRunIsMet) {
    for (const int at : {4500, 5100}) {
        layout_case c;
        c.name = "one live trace of another length inside a dead run";
        c.lengths = with(std::vector<int16_t>(5200, 100), at, 110);
        c.dead = run(1, 5200);
        c.dead.erase(c.dead.begin() + (at - 1));
        c.refused_at = at;
        check(c);
    }
}

// Headers that hold their count alone vouch for no header by their fields:
// a length that changes for good is followed through however many traces
// of it come to the end, and refused where it begins.
TEST_F(SegyVouchedTraces, ALengthThatChangesForGoodIsFollowedToTheEnd) {
    for (const int changed : {6, 9, 13, 40}) {
        SCOPED_TRACE(changed);
        layout_case c;
        c.name = "the length changes for good, the counts alone";
        c.lengths = std::vector<int16_t>(4, 100);
        c.lengths.resize(size_t(4 + changed), 90);
        c.zero_counts = true;
        c.count_only = true;
        c.refused_at = 5;
        check(c);
    }
}

// A binary count whose traces are two of the headers' own: its chain steps
// on every other header, each naming another count, to the end. Each of
// them leads a chain of its own (the next header, numbered on, where its
// count puts it), so the binary count's chain holds across none of them
// and the traces are not read at the binary length.
TEST_F(SegyVouchedTraces, ABinaryCountOfTwoTracesHoldsNoChainAcrossHeadersThatLeadTheirOwn) {
    for (const int traces : {6, 12, 30}) {
        SCOPED_TRACE(traces);
        layout_case c;
        c.name = "a binary count of two traces' length";
        c.binary = 260;   // 240 + 260 * 4 = 2 * (240 + 100 * 4)
        c.lengths = std::vector<int16_t>(size_t(traces), 100);
        c.counts = {{1, 73}};
        c.refused_at = 2;
        check(c);
    }
}

// A binary count under which the chain from trace 1 goes astray at once
// (no header after trace 1's where the one before puts it) over sample
// bytes that happen to share fields: trace 1's number, counted on, tells
// that each place past it holds no header, and the traces are not read
// at the binary length.
// Traces of 24 samples under a binary count of 66 (240 + 66 * 4 = 3 * (240
// + 24 * 4) / 2), the headers of the first `live` naming no count: the
// binary places past trace 1 fall inside traces, and trace 1 is refused.
layout_case astray_at_once(const char* name, int traces, int live) {
    layout_case c;
    c.name = name;
    c.binary = 66;
    c.lengths = std::vector<int16_t>(size_t(traces), 24);
    for (int t = 1; t <= live; ++t) c.counts.push_back({t, 0});
    c.refused_at = 1;
    return c;
}

TEST_F(SegyVouchedTraces, AChainAstrayAtOnceIsJudgedByTraceOnesNumber) {
    for (const int traces : {3, 5, 9}) {
        SCOPED_TRACE(traces);
        check(astray_at_once("sample bytes at the binary places", traces, traces));
    }
}

// Past a trace of another length the binary count's places may fall among
// dead traces that lie elsewhere: a header of zeros there vouches for no
// place, and a trace read alone there is refused as the live header before
// its run is, however many traces on.
TEST_F(SegyVouchedTraces, ADeadPlacePastAShiftedTraceIsRefusedReadAlone) {
    for (const int live : {2, 3, 5}) {
        SCOPED_TRACE(live);
        layout_case c = astray_at_once("dead traces to the end after a few live ones", 12, live);
        c.dead = run(live + 1, 12);
        check(c);
    }
}

// A binary count longer than the traces, their headers naming no count:
// trace 1's bytes at the binary length hold the next trace's header, like
// its own and numbered next (its interval, or among float samples, where
// the headers hold the number alone, its zeros; where they hold a count
// alone, a header of a count alone). However few traces the
// binary count leaves (one, with bytes left over, or whole traces of
// several), the file is refused naming trace 1's own length.
TEST_F(SegyVouchedTraces, AHeaderNumberedNextInsideTrace1IsRefusedAtOpen) {
    const struct {
        int16_t binary;
        int traces;
        bool number_only, count_only;
    } cases[] = {{100, 3, false, false}, {108, 6, false, false}, {30, 2, false, false}, {48, 4, false, false},
                 {100, 3, true, false},  {108, 6, true, false},  {100, 3, false, true}, {48, 4, false, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.binary);
        layout_case c;
        c.name = k.number_only  ? "the next header, its number alone, inside trace 1"
                 : k.count_only ? "the next header, a junk count alone, inside trace 1"
                                : "the next header inside trace 1";
        c.number_and_count_only = k.number_only;
        c.count_only = k.count_only;
        c.binary = k.binary;
        c.lengths = std::vector<int16_t>(size_t(k.traces), 24);
        if (k.count_only) c.junk_count = 7777;
        else
            for (int t = 1; t <= k.traces; ++t) c.counts.push_back({t, 0});
        c.refused_at = 1;
        check(c);
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().find("trace 1 holds 24 samples"), std::string::npos) << boxes.back();
    }
}

// Whole-number samples may hold a word that equals the next trace's number
// followed by zeros (a trace tapering to a mute): headers that hold their
// number alone tell no header among them, and such a file reads.
TEST_F(SegyVouchedTraces, AWholeNumberTaperInsideATraceIsNoHeader) {
    segytest::file_spec spec;
    spec.samples = 100;
    spec.format = 2;
    spec.traces = 0;
    std::string s = segytest::make_file(spec);
    for (int t = 1; t <= 3; ++t) {
        std::string trace(240 + 400, '\0');
        put32(trace, 0, t, true);
        for (int i = 0; i < 20; ++i) put32(trace, 240 + size_t(i) * 4, t + 20 - i, true);   // ..., t + 1, then zeros
        s += trace;
    }
    fwtest::write_bytes(path, s);
    segytest::opened_file f = segytest::open_segy(path);
    ASSERT_GE(f.fh, 0) << (boxes.empty() ? "" : boxes.back());
    std::vector<float> all(300);
    EXPECT_EQ(segy_read_traces(*f.at.geometry, 1, 3, f.type, f.swap, all.data()), 0) << refusal();
    EXPECT_EQ(segy_read_traces(*f.at.geometry, 3, 1, f.type, f.swap, all.data()), 0) << refusal();
    EXPECT_EQ(all[19], 4.0f);
    plat::file_layer().close(f.fh);
}

// The file's last trace shorter than the binary header's count, its
// header naming no count: no header lies after it to vouch for its
// length, and the next one's lies inside it, numbered next. Read alone or
// with the traces before it, it is refused.
TEST_F(SegyVouchedTraces, AShortLastTraceHoldingTheNextHeaderIsRefused) {
    for (const int16_t last : {int16_t(4), int16_t(70)}) {
        SCOPED_TRACE(last);
        layout_case c;
        c.name = "a short trace before the last";
        std::vector<int16_t> lengths(8, 100);
        lengths[6] = last;
        c.lengths = lengths;
        for (int t = 1; t <= 8; ++t) c.counts.push_back({t, 0});
        c.refused_at = 7;
        check(c);
    }
}

// 30 traces of 100 samples but 90 from trace 12 on: refused naming trace 12.
layout_case shorter_from_12(const char* name) {
    layout_case c;
    c.name = name;
    c.lengths = std::vector<int16_t>(30, 100);
    std::fill(c.lengths.begin() + 11, c.lengths.end(), int16_t(90));
    c.refused_at = 12;
    return c;
}

// Headers that hold their number and a count that tells nothing: the
// numbers, counted on from trace 1 at every place along the chain, tell a
// place out of step. A length that changes for good is refused, read alone
// or with the rest, at the last trace before the places go out of step.
TEST_F(SegyVouchedTraces, NumbersCountedOnAtEveryPlaceTellAPlaceOutOfStep) {
    for (const int junk : {7777, 0}) {
        SCOPED_TRACE(junk);
        layout_case c = shorter_from_12("a change of length under numbers alone");
        c.number_and_count_only = true;
        c.junk_count = junk;
        if (junk == 0)
            for (int t = 1; t <= 30; ++t) c.counts.push_back({t, 0});
        check(c);
    }
}

// Headers that hold a count and nothing else, the count telling nothing
// (one junk count in all, or each its own at random): any other byte in
// a live header at a place tells that the place is out of step. A length
// that changes for good is refused at the last trace before it, read
// alone or with the rest; dead traces with the dead-trace code, their
// number and interval, still read where they lie.
TEST_F(SegyVouchedTraces, BareCountHeadersTellAPlaceOutOfStep) {
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random);
        layout_case c = shorter_from_12("a change of length under bare counts");
        c.count_only = true;
        if (random)
            for (int t = 1; t <= 30; ++t) c.counts.push_back({t, 1000 + 37 * t});
        else
            c.junk_count = 7777;
        check(c);
        layout_case dead = c;
        dead.name = "dead traces to the end with their code, number and interval under a bare count";
        dead.lengths = std::vector<int16_t>(14, 100);
        dead.counts.resize(std::min<size_t>(dead.counts.size(), 14));
        dead.dead_coded = run(2, 14);
        dead.dead_keep_interval = true;
        dead.refused_at = 0;
        check(dead);
    }
}

// IBM samples under code 1 whose values read either way, in headers that
// keep the interval and scalars and fill their spare bytes at random; one
// trace of another length moves every place after it onto bytes of headers
// and samples out of step. Those places hold no header of this file: their
// bytes are no evidence of the sample format, and the file reads as IBM.
TEST_F(SegyVouchedTraces, PlacesPastAChangeOfLengthAreNoEvidenceOfTheSampleFormat) {
    for (const int change : {10, 25}) {
        SCOPED_TRACE(change);
        std::mt19937 rng{unsigned(change)};
        segytest::file_spec spec;
        spec.samples = 50;
        spec.format = 1;
        spec.traces = 0;
        std::string s = segytest::make_file(spec);
        const auto value = [](int t, int i) { return float(((t * 37 + i * 11) % 251 - 125) * 97 + i) / 256.0f; };
        for (int t = 1; t <= 40; ++t) {
            const int n = t == change ? 80 : 50;
            std::string trace(240 + size_t(n) * 4, '\0');
            put32(trace, 0, t, true);
            put16(trace, 28, 1, true);
            put16(trace, 68, -10, true), put16(trace, 70, -100, true);
            put16(trace, 114, int16_t(rng() & 0x7FFF), true);
            put16(trace, 116, spec.interval, true);
            for (size_t at = 120; at < 232; at += 4) put32(trace, at, int32_t(rng() & 0x7FFF7FFF), true);
            for (int i = 0; i < n; ++i) put32(trace, 240 + size_t(i) * 4, int32_t(segyrand::ibm_word(value(t, i))), true);
            s += trace;
        }
        fwtest::write_bytes(path, s);
        segytest::opened_file f = segytest::open_segy(path);
        ASSERT_GE(f.fh, 0);
        EXPECT_EQ(f.type, SEGY_IBM_BIG);
        std::vector<float> one(50);
        for (const int t : {1, change - 1}) {
            ASSERT_EQ(segy_read_traces(*f.at.geometry, t, 1, f.type, f.swap, one.data()), 0) << refusal();
            for (int i = 0; i < 50; ++i) ASSERT_EQ(one[size_t(i)], value(t, i)) << "trace " << t << " sample " << i;
        }
        plat::file_layer().close(f.fh);
    }
}

// Dead traces whose headers keep their number and the dead-trace code but
// none of the fields the live ones keep are read where they lie: the code
// vouches for each, the header after it for its length; one of another
// length, which no header names, is refused.
TEST_F(SegyVouchedTraces, DeadTracesWithTheDeadCodeAreReadWhereTheyLie) {
    const std::vector<int16_t> plain(200, 100);
    for (const int16_t last : {int16_t(100), int16_t(90)}) {
        layout_case c;
        c.name = last == 100 ? "dead traces with the code" : "the last of them of another length";
        c.lengths = with(plain, 60, last);
        c.zero_counts = true;
        c.dead_coded = run(50, 60);
        c.refused_at = last == 100 ? 0 : 60;
        check(c);
    }
}

// The fields the file keeps are learned from the live headers of the whole
// chain: more than sixteen dead traces' headers first (their code, number,
// interval and a count that names nothing, but none of the scalars) judge
// none of them, and are read where they lie whatever count they name.
TEST_F(SegyVouchedTraces, TheMarksComeFromTheLiveHeadersPastALongDeadLead) {
    for (const int dead : {16, 17, 40}) {
        layout_case c;
        c.name = "dead traces with the code lead";
        c.lengths = std::vector<int16_t>(60, 100);
        c.junk_count = 7777;
        c.scalars = true;
        c.dead_coded = run(1, dead);
        c.dead_keep_interval = true;
        check(c);
    }
}

// Where the headers name no trace's length, a trace read alone is vouched
// for by the header after it: one of another length that no header names
// is refused when it is read alone, as when the traces after it are.
TEST_F(SegyVouchedTraces, ATraceReadAloneIsVouchedForByTheHeaderAfterIt) {
    for (const int16_t n : {int16_t(90), int16_t(110)}) {
        layout_case c;
        c.name = "junk counts, one trace of another length";
        c.lengths = with(std::vector<int16_t>(80, 100), 40, n);
        c.junk_count = 7777;
        c.scalars = true;
        c.refused_at = 40;
        check(c);
    }
}

// The header after a trace read alone comes in the trace's own positional
// read: one read a call (the first may learn the file's headers), and the
// header still vouches (a trace of another length, which no header names,
// is refused alone). A file cut inside that header since the open still
// returns the trace before it, and says the one after is gone.
TEST_F(SegyVouchedTraces, ATraceReadAloneIsOnePositionalReadWithTheHeaderAfterIt) {
    layout_case c;
    c.lengths = with(std::vector<int16_t>(40, 100), 30, 90);
    c.zero_counts = true;
    c.counts = {{30, 0}};
    c.scalars = true;
    fwtest::write_bytes(path, bytes_of(c));
    segytest::opened_file f = segytest::open_segy(path);
    ASSERT_GE(f.fh, 0) << (boxes.empty() ? "" : boxes.back());
    std::vector<float> one(100);
    const auto read = [&](int k) { return segy_read_traces(*f.at.geometry, k, 1, f.type, f.swap, one.data()); };
    ASSERT_EQ(read(1), 0) << refusal();
    {
        segytest::counting_reads counted;
        const plat::scoped_file_layer use(counted);
        for (int k = 2; k < 30; ++k) {
            counted.reads = 0;
            ASSERT_EQ(read(k), 0) << "trace " << k << ": " << refusal();
            EXPECT_EQ(one[0], float(k)) << "trace " << k;
            EXPECT_EQ(counted.reads, 1) << "positional reads for trace " << k;
        }
    }
    EXPECT_NE(read(30), 0);
    EXPECT_NE(refusal().find("trace 30 holds"), std::string::npos);
    std::filesystem::resize_file(path, 3600 + 10 * (240 + 100 * 4) + 100);
    ASSERT_EQ(read(10), 0) << "cut inside the header after it: " << refusal();
    EXPECT_EQ(one[99], 10.099f);
    EXPECT_NE(read(11), 0);
    EXPECT_NE(refusal().find("trace 11 is gone"), std::string::npos);
    plat::file_layer().close(f.fh);
}

TEST_F(SegyVouchedTraces, HeadersThatAllNameOneCountRuleOverABinaryCountNoneNames) {
    // 2k traces of 180 samples fill as many bytes as 3k of 100.
    layout_case both;
    both.name = "both fit";
    both.lengths = std::vector<int16_t>(40, 180);
    both.note = "every trace header names 180 samples, the binary header 100";
    check(both);
    layout_case dead_first = both;
    dead_first.name = "both fit, the first two traces dead";
    dead_first.dead = {1, 2};
    check(dead_first);
    layout_case none;
    none.name = "no binary count";
    none.binary = 0;
    none.lengths = std::vector<int16_t>(30, 100);
    none.note = "every trace header names 100 samples, the binary header 0";
    check(none);
    // Cut inside the last trace, after its header or inside it: the
    // headers still rule, and the whole traces read.
    layout_case cut = both;
    cut.name = "both fit, cut after the last header";
    cut.cut = 300;
    cut.note = "every trace header names 180 samples, the binary header 100";
    check(cut);
    layout_case cut_header = none;
    cut_header.name = "no binary count, cut inside the last header";
    cut_header.cut = 500;
    check(cut_header);
    // A count the headers all name that steps over whole traces of their
    // own length (240 + 192 * 4 = 3 * (240 + 24 * 4)) lands on headers
    // numbered three apart: it rules no cut file.
    layout_case stepping;
    stepping.binary = 2000;   // one trace of it fits
    stepping.lengths = std::vector<int16_t>(31, 24);
    stepping.junk_count = 192;
    stepping.cut = 200;
    const std::string bytes = bytes_of(stepping);
    fwtest::write_bytes(path, bytes);
    const int fh = plat::file_layer().open(path.c_str(), plat::f_read);
    ASSERT_GE(fh, 0);
    const segy_trace_layout t{true, 240, 2000, 4, int64_t(bytes.size()), 3600};
    EXPECT_EQ(segy_headers_count(fh, t), 0);
    plat::file_layer().close(fh);
}

TEST_F(SegyVouchedTraces, ACountAmongZerosIsFollowedWhereTheNumbersShowIt) {
    for (const bool only : {false, true}) {
        layout_case c;
        c.name = only ? "number and count only" : "interval kept";
        c.lengths = with(std::vector<int16_t>(200, 100), 40, 90);
        c.zero_counts = true;
        c.number_and_count_only = only;
        c.refused_at = 40;
        check(c);
    }
}

TEST_F(SegyVouchedTraces, StrayCountsAnywhereAreReadPast) {
    const std::vector<int16_t> plain(250, 100);
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> counts;
        std::vector<int> dead;
        bool zero_counts;
    } cases[] = {
        {"last", {{250, 130}}, {}, false},
        {"last but one, longer", {{249, 130}}, {}, false},
        {"last but one, past the end", {{249, 2 * 100 + 25}}, {}, false},
        {"last but one, shorter", {{249, 60}}, {}, false},
        {"trace 1, every other count 0", {{1, 130}}, {}, true},
        {"before dead traces to the end", {{200, 130}}, run(201, 250), false},
        {"before a long dead run", {{10, 60}}, run(11, 240), false},
    };
    for (const auto& s : cases) {
        layout_case c;
        c.name = s.name;
        c.lengths = plain;
        c.counts = s.counts;
        c.dead = s.dead;
        c.zero_counts = s.zero_counts;
        check(c);
    }
}

// A binary count that the file's length fits as well as the traces' own
// (6 traces of 15 samples fill as many bytes as 5 of 30, 10 of 3 or 3 of
// 60) puts every trace after the first inside samples: the bytes there are
// no header trace 1's vouches for (its number counts on to none of them,
// its interval and scalars are none of theirs), so no trace is read.
// Where the headers keep no fields at all (number and count only), trace
// 1's number counted on is what tells.
TEST_F(SegyVouchedTraces, ABinaryCountThatFitsTheFileAtOtherPlacesIsRefusedAtTrace1) {
    for (const int16_t binary : {int16_t(30), int16_t(60)})
        for (const bool only_numbers : {false, true}) {
            layout_case c;
            c.name = only_numbers ? "the binary count fits the file, the headers hold only numbers"
                                  : "the binary count fits the file, the headers name no count";
            c.binary = binary;
            c.lengths = std::vector<int16_t>(6, 15);
            for (int k = 1; k <= 6; ++k) c.counts.push_back({k, 0});
            c.scalars = !only_numbers;
            c.number_and_count_only = only_numbers;
            c.refused_at = 1;
            check(c);
        }
}

// A run of dead traces after a trace vouches for no length: a trace read
// alone before the run, or inside it, is vouched for by the first header
// past the run, which lies where it is read only where no length changed.
TEST_F(SegyVouchedTraces, ADeadRunAfterATraceReadAloneHidesNoChangeOfLength) {
    for (const int16_t n : {int16_t(100), int16_t(90), int16_t(110)}) {
        layout_case c;
        c.name = n == 100 ? "a dead run, no change" : "a change of length, a dead run after it";
        c.lengths = with(std::vector<int16_t>(120, 100), 40, n);
        c.junk_count = 7777;
        c.scalars = true;
        c.dead = run(41, 60);
        c.refused_at = n == 100 ? 0 : 40;
        check(c);
    }
}

} // namespace

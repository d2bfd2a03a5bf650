// SEG-Y files as small writers make them, written byte by byte by a script
// of ours with their true samples: text headers of every kind over samples
// that decide and samples that cannot, in both byte orders; stanzas padded
// with NUL bytes, ending in line feeds or in UTF-8; revision 2 counts beyond
// 16 bits and revision 2.1; 2-byte counts above 32,767; revision 2's first
// trace offset, trace count and fractional interval; stray counts and
// traces of varying length; format codes not read and a contradicted
// byte-order constant. Each is
// read bit for bit as its true samples (in the format the user chooses
// where the reader could only assume one) or refused naming the cause.
#include "display/segy/segy_file.h"
#include "display/segy/segy_traces.h"
#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include "tests/support/scratch.h"
#include "tests/display/segy/segy_open_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class SegyKinds : public segytest::generated_kinds<SegyKinds> {
  protected:
    static void SetUpTestSuite() { make_kinds(); }

    segytest::shown_boxes boxes;
};

using opened = segytest::opened_file;
using segytest::open_segy;

// The file read as the type, compared bit for bit with its true samples;
// the number of samples that differ.
int differences(const opened& f, int32_t type, const std::string& ref_path,
                const std::string& what) {
    std::vector<float> ours(size_t(f.traces) * size_t(f.samples));
    EXPECT_EQ(segy_read_traces(f.fh, 1, f.traces, f.samples, f.bytes, type, f.swap, ours.data(),
                               nullptr, f.at.data_start, f.at.trace_headers),
              0)
        << what;
    const std::string ref = fwtest::read_bytes(ref_path);
    EXPECT_EQ(ref.size(), ours.size() * 4) << what;
    int differ = 0;
    for (size_t i = 0; i < std::min(ours.size(), ref.size() / 4); ++i)
        if (std::memcmp(&ours[i], ref.data() + 4 * i, 4) != 0 && differ++ < 3)
            ADD_FAILURE() << what << " sample " << i << ": ours " << ours[i];
    return differ;
}

constexpr int ibm = SEGY_IBM_BIG, ieee = SEGY_IEEE_BIG;

TEST_F(SegyKinds, EveryTextHeaderOverEverySampleKindReadsAsTheRuleSays) {
    constexpr auto cards = SEGY_FORMAT_CARDS, samples = SEGY_FORMAT_SAMPLES,
                   assumed_ibm = SEGY_FORMAT_ASSUMED_IBM,
                   contradicted = SEGY_FORMAT_CONTRADICTED, by_cards = SEGY_FORMAT_CARDS_ASSUMED;
    constexpr int kinds = 6;
    // What each kind of samples is truly (ramp, narrow and tiny IEEE, the
    // last from below a band's edge into it; wave, levels and unnormalised
    // IBM words of one exponent) and how a big-endian file of each header
    // reads it.
    const struct {
        const char* header;
        int read_as[kinds];
        segy_format_basis basis[kinds];
    } headers[] = {
        // EBCDIC cards: IBM unless the samples decide IEEE, then the user is
        // told; where the samples read either way, that the cards decided.
        {"ebcdic", {ieee, ibm, ibm, ibm, ibm, ieee}, {contradicted, cards, by_cards, cards, by_cards, contradicted}},
        // Any other header: code 1 means IBM where the samples cannot tell,
        // the user told. ASCII free text and lines without a "C" are ASCII,
        // and so are cards of UTF-8 letters beyond ASCII, whole or cut inside
        // a letter where a card ends (and begins).
        {"ascii", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
        {"free", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
        {"free_spaces", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
        {"lines", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
        {"cyrillic", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
        {"cyrillic_cut", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
        {"cyrillic_run_on", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
        // A blank header: IBM assumed where the samples cannot tell.
        {"nul", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
        {"spaces", {ieee, ibm, ibm, ibm, ibm, ieee}, {samples, samples, assumed_ibm, samples, assumed_ibm, samples}},
    };
    const char* names[kinds] = {"ramp", "wave", "narrow", "levels", "unnormalised", "tiny"};
    const int truth[kinds] = {ieee, ibm, ieee, ibm, ibm, ieee};
    const bool decides[kinds] = {true, true, false, true, false, true};
    for (const auto& c : headers)
        for (const char* order : {"big", "little"}) {
            const bool is_big = std::string(order) == "big";
            for (int k = 0; k < kinds; ++k) {
                const std::string name = std::string(c.header) + "_" + names[k] + "_" + order;
                opened f = open_segy(path(name));
                ASSERT_GE(f.fh, 0) << name;
                // Little-endian files know no card rule: the samples where they
                // decide, else IBM assumed, as the code means.
                const int expected = is_big ? c.read_as[k] : decides[k] ? truth[k] : ibm;
                const segy_format_basis why = is_big ? c.basis[k] : decides[k] ? samples : assumed_ibm;
                EXPECT_EQ(f.type == SEGY_IBM_BIG ? ibm : ieee, expected) << name;
                EXPECT_EQ(f.at.basis, why) << name;
                EXPECT_EQ(std::string(segy_format_note(f.at.basis)).empty(),
                          why != assumed_ibm && why != contradicted && why != by_cards)
                    << name;
                EXPECT_EQ(f.traces, 20) << name;
                const std::string ref = ref_path(name);
                EXPECT_EQ(
                    differences(f, segy_apply_float_choice(f.type, f.swap, truth[k]), ref, name), 0)
                    << name;
                plat::file_layer().close(f.fh);
            }
        }
    EXPECT_TRUE(boxes.empty());
}

// Two IEEE traces of 41 samples within -300..300: the bands their values
// end in tell, over EBCDIC cards as well.
TEST_F(SegyKinds, ShortIeeeTracesUnderCode1ReadAsIeee) {
    for (const char* name : {"short_ebcdic_big", "short_ebcdic_little", "short_ascii_big", "short_ascii_little"}) {
        opened f = open_segy(path(name));
        ASSERT_GE(f.fh, 0) << name;
        EXPECT_EQ(f.type, std::string(name).ends_with("big") ? SEGY_IEEE_BIG : SEGY_IEEE_LITTLE) << name;
        EXPECT_EQ(f.at.basis, std::string(name) == "short_ebcdic_big" ? SEGY_FORMAT_CONTRADICTED : SEGY_FORMAT_SAMPLES)
            << name;
        EXPECT_EQ(differences(f, f.type, ref_path(name), name), 0) << name;
        plat::file_layer().close(f.fh);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyKinds, StanzasRevisionsCodesAndStrayCountsReadAsWritten) {
    const struct {
        const char* name;
        int traces, samples, interval;
        int64_t start;
        double exact = 0;   // the interval exactly, where it is no whole number
    } cases[] = {
        {"rev0_padded_ascii", 100, 200, 4000, 6800}, // a revision-0 stanza padded with NUL bytes
        {"rev0_padded_ebcdic", 100, 200, 4000, 6800},
        {"rev0_padded_whole_ascii", 20, 100, 4000, 6800}, // ... exactly five traces long
        {"rev0_padded_whole_ebcdic", 20, 100, 4000, 6800},
        {"endtext_padded_ascii", 30, 200, 4000, 10000}, // count -1, NUL-padded stanzas
        {"endtext_padded_ebcdic", 30, 200, 4000, 10000},
        {"endtext_line_fed_ascii", 30, 200, 4000, 10000}, // count -1, cards ending in line feeds
        {"endtext_line_fed_ebcdic", 30, 200, 4000, 10000},
        {"rev2_long", 6, 70000, 4000, 3600},   // 70000 samples, 4464 in the two-byte field
        {"rev2_interval", 6, 200, 2000, 3600}, // the extended interval over the two-byte one
        {"flag0_fixed", 8, 500, 4000, 3600},   // flag 0, traces all of one length
        {"endtext_utf8", 30, 200, 4000, 10000}, // count -1, a stanza of UTF-8 letters
        // Revision 2.1 written major byte, minor byte.
        {"rev21_headers", 60, 200, 4000, 3600}, // two additional trace headers
        {"rev21_long", 6, 70000, 4000, 3600},
        // Codes read under the byte-order constant.
        {"code1_constant", 20, 512, 4000, 3600},
        {"code3_constant", 20, 1000, 4000, 3600},
        // Every trace header holds a stray count: the next one lies where
        // the binary header's count puts it.
        {"junk_counts_int16", 100, 5000, 4000, 3600},
        {"junk_counts_int8", 100, 5000, 4000, 3600},
        {"junk_counts_short", 20000, 50, 4000, 3600},
        // An interval of 0 in the binary header: the trace headers give it.
        {"interval0_int16", 10, 500, 4000, 3600},
        {"interval0_int8", 10, 500, 4000, 3600},
        // 2-byte counts above 32,767, read unsigned in the format code's order.
        {"count40000_int16", 3, 40000, 4000, 3600},
        {"count65535_int8", 2, 65535, 4000, 3600},
        {"count65535_ieee", 2, 65535, 4000, 3600},
        // Revision 2: the first trace where its byte offset puts it, past 400
        // bytes of padding (and a stanza); an offset beyond the file is none.
        {"rev2_offset", 10, 200, 4000, 4000},
        {"rev2_offset_texts", 10, 200, 4000, 7200},
        {"rev2_offset_beyond", 10, 200, 4000, 3600},
        // The trace count: the zero bytes after the counted traces are none.
        {"rev2_count", 10, 200, 4000, 3600},
        // 62.5 microseconds: the nearest whole one, and the exact one beside it.
        {"rev2_fraction", 10, 200, 63, 3600, 62.5},
    };
    for (const auto& c : cases)
        for (const char* order : {"_big", "_little"}) {
            const std::string name = c.name + std::string(order);
            opened f = open_segy(path(name));
            ASSERT_GE(f.fh, 0) << name << ": " << (boxes.empty() ? "" : boxes.back());
            EXPECT_EQ(f.traces, c.traces) << name;
            EXPECT_EQ(f.samples, c.samples) << name;
            EXPECT_EQ(f.interval, c.interval) << name;
            EXPECT_EQ(f.at.data_start, c.start) << name;
            EXPECT_EQ(f.at.interval, c.exact != 0 ? c.exact : c.interval) << name;
            EXPECT_EQ(differences(f, f.type, ref_path(name), name),
                      0)
                << name;
            plat::file_layer().close(f.fh);
        }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyKinds, VaryingTracesCodesNotReadAndAContradictedConstantAreRefusedByName) {
    fwtest::temp_settings_root root;
    segytest::show_report_texts(root);
    struct refusal {
        std::string name, text;
    };
    const char* varying = "; traces of varying length are not read";
    std::vector<refusal> cases = {
        {"rev2_count_misfit", "extended samples per trace 65836 leaves part of a trace, samples "
                              "per trace 300 would fit"},
    };
    const struct {
        int code;
        const char* holds;
    } codes[] = {{4, " (4-byte fixed point with gain)"}, {6, " (8-byte IEEE float)"},
                 {7, " (3-byte integer)"},               {9, " (8-byte integer)"},
                 {10, " (4-byte unsigned integer)"},     {11, " (2-byte unsigned integer)"},
                 {12, " (8-byte unsigned integer)"},     {15, " (3-byte unsigned integer)"},
                 {16, " (1-byte unsigned integer)"},     {4242, ""}};
    for (const std::string order : {"big", "little"}) {
        const std::string other = order == "big" ? "little" : "big";
        cases.push_back({"varying_" + order, "trace 2 holds 420 samples, the binary header 500" + std::string(varying)});
        // A change after the first thousands of traces, and one after trace
        // 20,000 where shifted places fall on headers again every twelve
        // traces: the first trace of the other length is named.
        cases.push_back({"join_late_" + order, "trace 4501 holds 150 samples, the binary header 100"});
        cases.push_back({"join_20000_" + order, "trace 20001 holds 60 samples, the binary header 50" + std::string(varying)});
        const std::string reversed = "byte order constant gives " + other + "-endian order";
        for (const auto& c : codes) {
            const std::string code = "code" + std::to_string(c.code) + "_";
            const std::string text = "sample format code " + std::to_string(c.code) + c.holds + " is not read";
            cases.push_back({code + "bare_" + order, text});
            cases.push_back({code + "constant_" + order, text});
            cases.push_back({code + "reversed_" + order, reversed});
        }
        cases.push_back({"code1_reversed_" + order, reversed});
        cases.push_back({"code3_reversed_" + order, reversed});
    }
    for (const auto& c : cases) {
        boxes.clear();
        const opened f = open_segy(path(c.name));
        EXPECT_EQ(f.fh, SEGY_NO_HANDLE) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].find(c.text), std::string::npos) << c.name << ": " << boxes[0];
    }
    EXPECT_EQ(err_code(), 0);
    // A count above 32,767 that no trace header names, where every header
    // names the count of the traces that fill the file: the headers rule.
    for (const std::string order : {"big", "little"}) {
        boxes.clear();
        const opened f = open_segy(path("count40000_short_" + order));
        ASSERT_GE(f.fh, 0) << order;
        EXPECT_EQ(f.samples, 1000);
        EXPECT_EQ(f.traces, 3);
        EXPECT_NE(f.at.note.find("every trace header names 1000 samples, the binary header 40000"), std::string::npos)
            << f.at.note;
        EXPECT_TRUE(boxes.empty());
        plat::file_layer().close(f.fh);
    }
}

// The trace readers look past every header that names another count, so
// a change of length is refused wherever the reading starts, and so is a
// short trace that the long one after it realigns, which the headers
// looked at on opening need not meet.
TEST_F(SegyKinds, TheTraceReaderRefusesAChangeOfLengthItMeets) {
    fwtest::temp_settings_root root;
    segytest::show_report_texts(root);
    const struct {
        const char* name;
        int samples;
        int64_t first, count;
        const char* text;   // empty: the traces read
    } cases[] = {
        {"join_late", 100, 1, 4500, ""},
        {"join_late", 100, 4490, 20, "trace 4501 holds 150 samples"},
        {"realigned", 500, 1, 99, ""},
        {"realigned", 500, 90, 20, "trace 100 holds 480 samples"},
        {"junk_counts_int16", 5000, 1, 100, ""},
    };
    for (const auto& c : cases)
        for (const bool big : {true, false}) {
            const std::string name = c.name + std::string(big ? "_big" : "_little");
            const int fh = plat::file_layer().open(path(name).c_str(), plat::f_read);
            ASSERT_GE(fh, 0) << name;
            const int bytes = c.samples == 5000 ? 2 : 4;
            const int32_t type = bytes == 2 ? (big ? SEGY_INT16_BIG_EBCDIC : SEGY_INT16_LITTLE)
                                            : (big ? SEGY_IEEE_BIG : SEGY_IEEE_LITTLE);
            std::vector<float> out(size_t(c.count) * size_t(c.samples));
            err_clear();
            const int read = segy_read_traces(fh, c.first, c.count, c.samples, bytes, type, segy_needs_swap(type),
                                              out.data());
            plat::file_layer().close(fh);
            EXPECT_EQ(read, *c.text ? -1 : 0) << name << " from " << c.first;
            if (*c.text) {
                ASSERT_EQ(err_depth(), 1) << name;
                EXPECT_NE(std::string(err_entry_at(0)->message).find(c.text), std::string::npos)
                    << name << ": " << err_entry_at(0)->message;
            }
        }
    err_clear();
}

// A read that starts after a change of length, where the places computed
// for the traces hold no headers, is refused naming the first trace of
// another length; past the change that realigns the traces, and in files
// whose headers hold junk counts, traces read as written.
TEST_F(SegyKinds, ARangeThatStartsInsideAShiftedStretchIsRefusedNamingTheFirstTraceOfAnotherLength) {
    fwtest::temp_settings_root root;
    segytest::show_report_texts(root);
    const struct {
        const char* name;
        int64_t first, count;
        const char* text;   // empty: the traces read as written
    } cases[] = {
        // Trace 50 holds 490 samples, trace 300 510.
        {"cancel_early", 60, 141, "trace 50 holds 490 samples, the binary header 500"},
        {"cancel_early", 101, 1, "trace 50 holds 490 samples"},
        {"cancel_early", 299, 5, "trace 50 holds 490 samples"},
        {"cancel_early", 301, 100, ""},
        // The same past the first 4096 traces, under a fixed-length flag of 0.
        {"cancel_flag0", 6010, 81, "trace 6005 holds 490 samples, the binary header 500"},
        {"cancel_flag0", 5001, 1100, "trace 6005 holds 490 samples"},
        {"cancel_flag0", 6096, 100, ""},
        // 480 samples at trace 100, 520 at trace 101.
        {"realigned", 101, 1, "trace 100 holds 480 samples, the binary header 500"},
        {"realigned", 102, 99, ""},
        {"junk_counts_int16", 51, 50, ""},
        {"junk_counts_int8", 100, 1, ""},
    };
    for (const auto& c : cases)
        for (const char* order : {"_big", "_little"}) {
            const std::string name = c.name + std::string(order);
            opened f = open_segy(path(name));
            ASSERT_GE(f.fh, 0) << name;
            std::vector<float> ours(size_t(c.count) * size_t(f.samples));
            err_clear();
            const int read = segy_read_traces(f.fh, c.first, c.count, f.samples, f.bytes, f.type, f.swap, ours.data(),
                                              nullptr, f.at.data_start, f.at.trace_headers);
            plat::file_layer().close(f.fh);
            EXPECT_EQ(read, *c.text ? -1 : 0) << name << " from " << c.first;
            if (*c.text) {
                ASSERT_EQ(err_depth(), 1) << name;
                const std::string said = err_entry_at(0)->message;
                EXPECT_NE(said.find(c.text), std::string::npos) << name << ": " << said;
                EXPECT_NE(said.find("[Error reading SEGY traces:]"), std::string::npos) << said;
                continue;
            }
            // Past the change the traces lie where the binary header puts them.
            const std::string ref = fwtest::read_bytes(ref_path(name));
            ASSERT_GE(ref.size(), size_t(c.first - 1 + c.count) * size_t(f.samples) * 4) << name;
            EXPECT_EQ(std::memcmp(ours.data(), ref.data() + size_t(c.first - 1) * size_t(f.samples) * 4,
                                  ours.size() * 4),
                      0)
                << name << " from " << c.first;
        }
    EXPECT_TRUE(boxes.empty());
    err_clear();
}

} // namespace

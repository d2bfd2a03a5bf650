// SEG-Y files as small writers make them, written byte by byte by a script
// of ours with their true samples: text headers of every kind over samples
// that decide and samples that cannot, in both byte orders; stanzas padded
// with NUL bytes or ending in line feeds; revision 2 counts beyond 16 bits;
// traces of varying length. Each is read bit for bit as its true samples
// (in the format the user chooses where the reader could only assume one).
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

class SegyKinds : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = new fwtest::scratch_dir;
        const std::string python =
            std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        const std::string script =
            std::string(FENWOLD_TEST_DATA) + "/../display/segy/make_segy_kinds.py";
        made =
            std::system(
                ("'" + python + "' '" + script + "' '" + folder->path().string() + "'").c_str()) ==
            0;
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(made) << "python3 with numpy is needed";
        byte_order_detect();
        err_clear();
    }
    void TearDown() override { err_clear(); }
    static std::string path(const std::string& name) {
        return folder->path().string() + "/" + name + ".sgy";
    }

    static inline fwtest::scratch_dir* folder = nullptr;
    static inline bool made = false;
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
                   assumed = SEGY_FORMAT_ASSUMED, assumed_ibm = SEGY_FORMAT_ASSUMED_IBM,
                   contradicted = SEGY_FORMAT_CONTRADICTED;
    // What each kind of samples is truly (ramp and narrow IEEE, wave and
    // levels IBM) and how a big-endian file of each header reads it.
    const struct {
        const char* header;
        int ramp_as, wave_as, narrow_as, levels_as;
        segy_format_basis ramp, wave, narrow, levels;
    } headers[] = {
        // EBCDIC cards: IBM unless the samples decide IEEE, then the user is told.
        {"ebcdic", ieee, ibm, ibm, ibm, contradicted, cards, cards, cards},
        {"ascii", ieee, ibm, ieee, ibm, samples, samples, assumed, samples},
        // ASCII free text and lines without a "C" are ASCII.
        {"free", ieee, ibm, ieee, ibm, samples, samples, assumed, samples},
        {"free_spaces", ieee, ibm, ieee, ibm, samples, samples, assumed, samples},
        {"lines", ieee, ibm, ieee, ibm, samples, samples, assumed, samples},
        // A blank header: IBM assumed where the samples cannot tell.
        {"nul", ieee, ibm, ibm, ibm, samples, samples, assumed_ibm, samples},
        {"spaces", ieee, ibm, ibm, ibm, samples, samples, assumed_ibm, samples},
    };
    const char* kinds[] = {"ramp", "wave", "narrow", "levels"};
    const int truth[] = {ieee, ibm, ieee, ibm};
    for (const auto& c : headers)
        for (const char* order : {"big", "little"}) {
            const bool is_big = std::string(order) == "big";
            const int read_as[] = {c.ramp_as, c.wave_as, c.narrow_as, c.levels_as};
            const segy_format_basis basis[] = {c.ramp, c.wave, c.narrow, c.levels};
            for (int k = 0; k < 4; ++k) {
                const std::string name = std::string(c.header) + "_" + kinds[k] + "_" + order;
                opened f = open_segy(path(name));
                ASSERT_GE(f.fh, 0) << name;
                // Little-endian files know no card rule: the samples where they
                // decide (all but the narrow values), else IEEE assumed.
                const bool narrow = k == 2;
                const int expected = is_big ? read_as[k] : narrow ? ieee : truth[k];
                const segy_format_basis why = is_big ? basis[k] : narrow ? assumed : samples;
                EXPECT_EQ(f.type == SEGY_IBM_BIG ? ibm : ieee, expected) << name;
                EXPECT_EQ(f.at.basis, why) << name;
                EXPECT_EQ(std::string(segy_format_note(f.at.basis)).empty(),
                          why != assumed && why != assumed_ibm && why != contradicted)
                    << name;
                EXPECT_EQ(f.traces, 20) << name;
                const std::string ref = folder->path().string() + "/" + name + ".ref";
                EXPECT_EQ(
                    differences(f, segy_apply_float_choice(f.type, f.swap, truth[k]), ref, name), 0)
                    << name;
                plat::file_layer().close(f.fh);
            }
        }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyKinds, PaddedStanzasLongCountsAndOneLengthUnderTheFlagReadAsWritten) {
    const struct {
        const char* name;
        int traces, samples, interval;
        int64_t start;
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
            EXPECT_EQ(differences(f, f.type, folder->path().string() + "/" + name + ".ref", name),
                      0)
                << name;
            plat::file_layer().close(f.fh);
        }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyKinds, VaryingTracesAndALengthThatFitsTheOtherCountAreRefusedByName) {
    fwtest::temp_settings_root root;
    segytest::show_report_texts(root);
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"varying_big",
         "trace 2 holds 420 samples, the binary header 500; traces of varying length are not read"},
        {"varying_little",
         "trace 2 holds 420 samples, the binary header 500; traces of varying length are not read"},
        {"rev2_count_misfit", "extended samples per trace 65836 leaves part of a trace, samples "
                              "per trace 300 would fit"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        const opened f = open_segy(path(c.name));
        EXPECT_EQ(f.fh, SEGY_NO_HANDLE) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].find(c.text), std::string::npos) << c.name << ": " << boxes[0];
    }
    EXPECT_EQ(err_code(), 0);
}

} // namespace

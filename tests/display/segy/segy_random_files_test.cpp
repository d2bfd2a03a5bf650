// Random SEG-Y files against their truth: every file is read as written or
// refused, never read wrong, and those of one length throughout are read
// (all but a few). The plain build runs 2,000 files, a sanitizer build a
// sample of 300; FENWOLD_SEGY_RANDOM_FILES sets another count (and
// FENWOLD_SEGY_RANDOM_FIRST the first seed) for a longer run by hand.
#include "tests/display/segy/segy_random_judge.h"
#include "tests/display/segy/segy_test_support.h"

#include "display/segy/segy_lengths.h"
#include "store/records/byte_order.h"
#include "platform/ui/message_box.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t default_files = 300;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uint64_t default_files = 300;
#else
constexpr uint64_t default_files = 2000;
#endif
#else
constexpr uint64_t default_files = 2000;
#endif

uint64_t from_env(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

class SegyRandomFiles : public ::testing::Test {
protected:
    void SetUp() override {
        byte_order_detect();
        plat::set_message_box_handler([](const plat::message_box_request&) { return plat::id_ok; });
        err_clear();
    }
    void TearDown() override {
        plat::set_message_box_handler({});
        err_clear();
    }
    fwtest::scratch_dir dir;
};

TEST_F(SegyRandomFiles, EveryFileReadsAsWrittenOrIsRefused) {
    const uint64_t first = from_env("FENWOLD_SEGY_RANDOM_FIRST", 1);
    const uint64_t count = from_env("FENWOLD_SEGY_RANDOM_FILES", default_files);
    const std::string path = dir.file("random.sgy");
    std::map<std::string, int> kinds;
    // Files of one length throughout, which the reference walk reads whole:
    // how many there were and how many were refused (the floor: a reader
    // that refused them would pass on "never wrong" alone).
    int one_length = 0, one_length_refused = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const segyrand::random_file f = segyrand::make_random_file(seed);
        // The reference walk finds the traces as written.
        const auto walk = segyrand::segy_reference_walk(f, f.what.find("little") == std::string::npos);
        ASSERT_EQ(walk.size(), f.traces.size()) << f.what;
        for (size_t k = 0; k < walk.size(); ++k)
            ASSERT_EQ(walk[k], std::make_pair(f.traces[k].offset, f.traces[k].count)) << f.what;
        fwtest::write_bytes(path, f.bytes);
        const std::string verdict = segyrand::judge(f, path);
        ++kinds[segyrand::kind_of(verdict)];
        EXPECT_NE(segyrand::kind_of(verdict), "wrong") << f.what << ": " << verdict;
        if (!f.lengths_vary) {
            ++one_length;
            one_length_refused += segyrand::kind_of(verdict) == "refused";
        }
    }
    for (const auto& [kind, n] : kinds) std::printf("%s: %d\n", kind.c_str(), n);
    // Those refused are the few whose layout fields contradict each other
    // (a counted stanza that is not there over a trace that may be one):
    // at most one in fifty.
    EXPECT_GT(one_length, 0);
    EXPECT_LE(50 * one_length_refused, one_length) << one_length_refused << " of " << one_length << " refused";
}

// Revision 2 files whose bytes before trace 1, that only the first trace
// offset tells of, are as long as a trace: one whose trace count fills the
// file from the offset (headers leaving count and interval 0) reads every
// trace; one whose first trace is longer than the rest, over a dead trace
// the file was cut inside, is read as written or refused, never as two.
TEST_F(SegyRandomFiles, PaddingAsLongAsATraceBeforeTheOffset) {
    const struct {
        uint64_t seed;
        const char* want;
    } cases[] = {{50273, "right"}, {19352, ""}};
    const std::string path = dir.file("padded.sgy");
    for (const auto& c : cases) {
        const segyrand::random_file f = segyrand::make_random_file(c.seed);
        fwtest::write_bytes(path, f.bytes);
        const std::string verdict = segyrand::judge(f, path);
        EXPECT_NE(segyrand::kind_of(verdict), "wrong") << f.what << ": " << verdict;
        if (*c.want) {
            EXPECT_EQ(verdict, c.want) << f.what;
        }
    }
}

// The faults of a vote among the first headers: a first trace a little
// shorter than the rest, and most of the first traces dead with headers of
// zeros before a shorter trace, are read as written or refused.
TEST_F(SegyRandomFiles, ShiftedPlacesThatLookAlikeAreNoProof) {
    const struct {
        int first_short, dead_first, later_short;
    } cases[] = {{1, 0, 0}, {7, 0, 0}, {30, 0, 0}, {0, 9, 20}, {0, 8, 1}, {3, 5, 10}};
    const std::string path = dir.file("shifted.sgy");
    for (const auto& c : cases) {
        std::vector<int16_t> lengths(600, 500);
        lengths[0] = static_cast<int16_t>(500 - c.first_short);
        if (c.later_short) lengths[499] = static_cast<int16_t>(500 - c.later_short);
        std::string s = segytest::make_lengths_file(500, lengths);
        // Dead traces: headers and samples of zeros.
        for (int k = 1; k <= c.dead_first; ++k) {
            const size_t at = 3600 + size_t(lengths[0]) * 4 + 240 + size_t(k - 1) * 2240;
            std::fill(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + 2240), '\0');
        }
        fwtest::write_bytes(path, s);
        int32_t type, traces, samples, interval, bytes, swap;
        segy_file_info info;
        const int fh = readsegy(path.c_str(), &type, &traces, &samples, &interval, &bytes, &swap, &info);
        err_clear();
        if (fh < 0) continue;   // refused at open
        std::vector<float> one(500);
        for (int32_t k = 1; k <= traces; ++k) {
            if (segy_read_traces(*info.geometry, k, 1, type, swap, one.data()) != 0) {
                err_clear();
                continue;
            }
            ASSERT_EQ(lengths[size_t(k - 1)] >= 500, true) << "trace " << k << " of another length was read";
            const bool dead = k >= 2 && k <= c.dead_first + 1;
            const float want = dead ? 0.0f : float(k);
            ASSERT_EQ(one[0], want) << "trace " << k << " first_short " << c.first_short << " dead " << c.dead_first;
        }
        plat::file_layer().close(fh);
    }
}

}  // namespace

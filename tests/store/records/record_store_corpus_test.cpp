// The seed corpus of the record-file fuzz target: small files made by the
// store itself. The test rebuilds them and compares with the committed
// ones; FENWOLD_UPDATE_CORPUS=1 writes them into tests/data instead.
#include "store/records/record_store.h"
#include "store/records/trace_file.h"

#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace r3test;

namespace {

std::map<std::string, std::string> make_seeds(const fwtest::scratch_dir& dir) {
    std::map<std::string, std::string> seeds;
    // Runs fill between create and close, and takes the bytes only after the close, so the seed is
    // the finished file.
    auto record_file = [&](const std::string& name, auto fill) {
        std::string p = dir.file(name);
        r3_handle h = 0;
        EXPECT_EQ(R3CREATE(p.c_str(), &h, "WELLFILE", 16, nullptr), 0);
        fill(h);
        R3CLOSE(&h);
        seeds[name] = fwtest::read_bytes(p);
    };
    record_file("empty.r3", [](r3_handle) {});
    record_file("records.r3", [](r3_handle h) {
        write_rec(h, 64, 1, 0, "info", content(64, 1, 0, 90));
        write_rec(h, 5500, 1, 0, "", content(5500, 1, 0, 140));
        // Empty data under a named header, while the record before it has an empty header and some
        // data.
        write_rec(h, 5500, 2, 9999, "curve", "");
        write_rec(h, 70, 1, 0, "h", "x");
        // Deleting the record just written gives the seed a deletion as well as live records.
        R3DELETE(h, 70, 1, 0);
    });
    record_file("compacted.r3", [](r3_handle h) {
        for (int k = 1; k <= 3; ++k) write_rec(h, 90, k, 0, "h", content(90, k, 0, 20 * k));
        R3DELETE(h, 90, 2, 0);
        R3COMPACT(&h, 0);
        // Key 1 was written with 20 data bytes, so 200 no longer fit in its old place.
        write_rec(h, 90, 1, 0, "h", content(90, 1, 0, 200));  // moved
    });
    // Built byte by byte with a different signature. The 768 is where a 16-entry index ends: 256
    // header bytes plus 16 entries of 32.
    seeds["old.r3"] = raw_file(16, {}, 768, "WELLFILE", 0, "KVOR3\r\n");

    std::string p = dir.file("curves.trc");
    int h = -1;
    EXPECT_EQ(R2CRET(p.c_str(), 8, 1, 3, 2, &h), 0);
    // 20 leading bytes, then one entry of 75 two-byte words, which is 150 bytes.
    std::string cat(20 + 150, '\0');
    cat[0] = 75;  // entry size in words
    cat[2] = 1;   // one entry
    cat[20] = 3;  // its trace
    // Low byte first: 5500 is 0x157C, so 7C goes here and 15 after it.
    cat[24] = static_cast<char>(5500 & 0xFF);
    cat[25] = static_cast<char>(5500 >> 8);
    cat.replace(38, 5, "GAMMA");
    int t = 2;
    // Lengths are passed in 16-bit words, so these 170 bytes count as 85.
    R2WRIT(&t, static_cast<int>(cat.size() / 2), cat.data(), &h);
    const int16_t samples[] = {10, 20, 30, -40};
    // The same trace number that the entry gives at byte 20.
    t = 3;
    R2WRIT(&t, 4, samples, &h);
    R2CLSE(&h);
    seeds["curves.trc"] = fwtest::read_bytes(p);
    return seeds;
}

TEST(RecordFileCorpus, SeedsAreMadeByTheStore) {
    fwtest::scratch_dir dir;
    auto seeds = make_seeds(dir);
    const std::filesystem::path corpus = std::filesystem::path(FENWOLD_TEST_DATA) / "fuzz" / "record_file";
    const char* update = std::getenv("FENWOLD_UPDATE_CORPUS");
    size_t total = 0;
    for (const auto& [name, bytes] : seeds) {
        total += bytes.size();
        // Only the exact value 1 rewrites the files; with any other value they are just compared.
        // After a rewrite the comparison below reads back what was just written.
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(corpus);
            fwtest::write_bytes((corpus / name).string(), bytes);
        }
        EXPECT_EQ(without_count(fwtest::read_bytes((corpus / name).string())), without_count(bytes))
            << name << " differs from what the store makes; rebuild with FENWOLD_UPDATE_CORPUS=1";
    }
    EXPECT_LT(total, 8192u) << "keep the committed corpus small";
}

} // namespace

// Writes outside a batch, as a program that holds none writes: 100,000
// records of 100 to 4,000 bytes, each write its own change, into a file whose
// index is made for all of them (the main record store bench's line "write
// all outside a batch"). Prints the seconds of each run, one a line. It uses
// only the calls every build of the store has had (R3CREATE, R3WRITE,
// R3CLOSE), so record_store_plain_beside.sh can build it against another
// build's store and time both in one run.
//
//   bench_record_store_plain [folder] [runs] [records]   (default: the system's temporary folder, 1, 100,000)
#include "store/records/record_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kinds = 10;
constexpr int header_bytes = 32;

struct rec {
    int kind, key, size;
};

// The main bench's records: the same sizes, written in no particular order.
std::vector<rec> make_records(int count) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> size(100, 4000);
    std::vector<rec> out;
    for (int i = 0; i < count; ++i) out.push_back({5500 + i % kinds, 1 + i / kinds, size(rng)});
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

double run(const std::string& path, const std::vector<rec>& recs, const std::vector<unsigned char>& payload) {
    std::filesystem::remove(path);
    const auto began = std::chrono::steady_clock::now();
    r3_handle h = 0;
    bool ok = R3CREATE(path.c_str(), &h, "WELLFILE", static_cast<int>(recs.size()), nullptr) == 0;
    for (size_t i = 0; ok && i < recs.size(); ++i) {
        const rec& r = recs[i];
        ok = R3WRITE(h, r.kind, r.key, 0, payload.data(), header_bytes, payload.data() + header_bytes,
                     r.size - header_bytes) == 0;
    }
    ok = R3CLOSE(&h) == 0 && ok;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::filesystem::remove(path);
    if (!ok) {
        std::fprintf(stderr, "a write outside a batch failed\n");
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000;
    const std::string path = (folder / ("bench_record_store_plain_" + std::to_string(getpid()) + ".r3")).string();
    const auto recs = make_records(count);
    std::vector<unsigned char> payload(4000);
    std::mt19937 rng(99);
    for (auto& b : payload) b = static_cast<unsigned char>(rng());
    for (int i = 0; i < runs; ++i) std::printf("%.4f\n", run(path, recs, payload));
    return 0;
}

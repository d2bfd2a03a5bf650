// Reading every trace of a 1 GiB SEG-Y file into floats, against segyio's C
// library on the same file in the same run, and against one plain read of
// the file (the least the work needs). The file holds big-endian IBM floats,
// the usual interchange form, so both readers swap and convert every sample.
// It is made once and kept in the folder. Prints each time, our time as a
// ratio of segyio's (below 1: we are faster) and of the plain read. With
// several rounds every figure is the median of the rounds.
//
// Then the same work on two smaller files of 2-byte integers that differ
// only in their trace headers' sample counts: the binary header's count in
// one, junk (counts that name no trace's length) in the other. Opening and
// reading the junk one should cost no more than twice the clean one. Each
// is read by the handle alone (which learns the headers again where a read
// does not follow on from the last) and through the open's own geometry,
// as the product's trace readers read.
//
// Last, one trace a call, as the pre-stack reader reads a gather: traces of
// 250 IEEE samples, clean (100,000), with a first trace whose interval
// and scalars differ from the rest (a first trace written apart; 8,000,
// which an earlier build read in a time that grew with the square of the
// count), and with headers that leave every count 0 but number the traces
// and keep the interval and scalars (100,000; each trace is vouched for by
// the header after it), each opened once and read trace by trace, against segyio
// reading the same traces one a call, against our own read of it in
// blocks, and against the least a fresh read of one trace a call needs:
// one positional read of the trace's bytes a call (nothing kept from one
// call to the next), the line's limit.
//
//   bench_segy [folder] [rounds]   (default: the system's temporary folder, 3 rounds)
#include "display/segy/segy_file.h"
#include "display/segy/segy_traces.h"
#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include <segyio/segy.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int samples = 1500;
constexpr int64_t trace_bytes = 240 + samples * 4;
constexpr int64_t traces = (int64_t{1} << 30) / trace_bytes;
constexpr int block = 1000; // traces a reader converts per call

double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s (error %d)\n", what, err_code());
        std::exit(1);
    }
}

void put16(char* p, int v) {
    p[0] = static_cast<char>(v >> 8);
    p[1] = static_cast<char>(v);
}

// A big-endian IBM float of a small whole number (exact in both forms).
void put_ibm(char* p, int v) {
    uint32_t sign = v < 0 ? 0x80000000u : 0;
    uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v), e = 70; // 16^6 = 2^24
    if (m == 0) {
        std::memset(p, 0, 4);
        return;
    }
    while (m >= (1u << 24)) m >>= 4, ++e;
    while (m < (1u << 20)) m <<= 4, --e;
    const uint32_t w = sign | e << 24 | m;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(w >> (24 - 8 * i));
}

// EBCDIC cards and a big-endian binary header: 4 ms, the count and format code given.
void write_headers(std::ofstream& out, int count, int format) {
    std::string head(3600, '\0');
    std::memset(head.data(), 0x40, 3200);
    head[0] = head[80] = static_cast<char>(0xC3);
    put16(&head[3216], 4000);
    put16(&head[3220], count);
    put16(&head[3224], format);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
}

std::string make_file(const std::filesystem::path& folder) {
    const std::string path = (folder / "fenwold_bench_1gib_ibm_v2.sgy").string();
    const auto size = static_cast<uintmax_t>(3600 + traces * trace_bytes);
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) == size) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    write_headers(out, samples, 1);
    std::vector<char> trace(static_cast<size_t>(trace_bytes));
    for (int64_t t = 0; t < traces; ++t) {
        std::memset(trace.data(), 0, 240);
        for (int k = 0; k < samples; ++k) put_ibm(&trace[240 + 4 * k], static_cast<int>((k * 37 + t) % 2001) - 1000);
        out.write(trace.data(), static_cast<std::streamsize>(trace.size()));
    }
    check(out.good(), "writing the file");
    return path;
}

// Files of 2-byte integer traces whose trace headers hold the binary
// header's count, or junk counts (seeded, the same each time; trace 1's
// header holds 1), in two sizes: many traces, and a hundred read again
// and again (where the headers' cost shows most).
constexpr int small_samples = 5000;
constexpr int64_t small_trace_bytes = 240 + small_samples * 2;
struct counts_file {
    int64_t traces;
    int repeats;   // opened and read this many times in a round
};
constexpr counts_file many_traces{(int64_t{256} << 20) / small_trace_bytes, 1};
constexpr counts_file few_traces{100, 200};

std::string make_counts_file(const std::filesystem::path& folder, const counts_file& c, bool junk) {
    const std::string path =
        (folder / ("fenwold_bench_" + std::string(junk ? "junk" : "clean") + "_counts_" + std::to_string(c.traces) + ".sgy"))
            .string();
    const auto size = static_cast<uintmax_t>(3600 + c.traces * small_trace_bytes);
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) == size) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    write_headers(out, small_samples, 3);
    std::vector<char> trace(static_cast<size_t>(small_trace_bytes));
    uint32_t state = 12345;
    for (int64_t t = 0; t < c.traces; ++t) {
        std::memset(trace.data(), 0, 240);
        state = state * 1664525u + 1013904223u;
        put16(&trace[28], 1);
        put16(&trace[114], !junk ? small_samples : t == 0 ? 1 : static_cast<int>(state >> 16));
        put16(&trace[116], 4000);
        for (int k = 0; k < small_samples; ++k) put16(&trace[240 + 2 * k], static_cast<int>((k * 7 + t) % 2001) - 1000);
        out.write(trace.data(), static_cast<std::streamsize>(trace.size()));
    }
    check(out.good(), "writing the file");
    return path;
}

// Opened and read in blocks, by the handle alone or through the open's
// geometry.
double open_and_read(const std::string& path, const counts_file& c, bool by_geometry) {
    double sum = 0;
    for (int r = 0; r < c.repeats; ++r) {
        int32_t type, count, n, interval, bytes, swap;
        segy_file_info info;
        const int fh = readsegy(path.c_str(), &type, &count, &n, &interval, &bytes, &swap, &info);
        check(fh >= 0 && count == c.traces && n == small_samples, "readsegy");
        std::vector<float> out(static_cast<size_t>(std::min<int64_t>(block, count)) * n);
        for (int64_t first = 1; first <= count; first += block) {
            const int64_t k = std::min<int64_t>(block, count - first + 1);
            const int rc = by_geometry ? segy_read_traces(*info.geometry, first, k, type, swap, out.data())
                                       : segy_read_traces(fh, first, k, n, bytes, type, swap, out.data());
            check(rc == 0, "segy_read_traces");
            sum += out[static_cast<size_t>((first - 1) % n)];
        }
        plat::file_layer().close(fh);
    }
    return sum;
}

double plain_read(const std::string& path) {
    int fh = plat::file_layer().open(path.c_str(), plat::f_read);
    check(fh >= 0, "open");
    std::vector<char> buf(1 << 22);
    long n;
    double sum = 0;
    while ((n = plat::file_layer().read(fh, buf.data(), buf.size())) > 0) sum += buf[static_cast<size_t>(n) - 1];
    plat::file_layer().close(fh);
    return sum;
}

double ours(const std::string& path) {
    int32_t type, count, n, interval, bytes, swap;
    const int fh = readsegy(path.c_str(), &type, &count, &n, &interval, &bytes, &swap);
    check(fh >= 0 && count == traces && n == samples, "readsegy");
    std::vector<float> out(static_cast<size_t>(block) * n);
    double sum = 0;
    for (int64_t first = 1; first <= count; first += block) {
        const int64_t c = std::min<int64_t>(block, count - first + 1);
        check(segy_read_traces(fh, first, c, n, bytes, type, swap, out.data()) == 0, "segy_read_traces");
        for (int64_t i = 0; i < c; ++i) sum += out[static_cast<size_t>(i * n + (first - 1 + i) % n)];
    }
    plat::file_layer().close(fh);
    return sum;
}

// segyio reads every trace of the file one a call, as it reads traces.
double theirs(const std::string& path, int64_t expected) {
    segy_file* fp = segy_open(path.c_str(), "rb");
    check(fp != nullptr, "segy_open");
    char bin[SEGY_BINARY_HEADER_SIZE];
    check(segy_binheader(fp, bin) == SEGY_OK, "segy_binheader");
    const int format = segy_format(bin), n = segy_samples(bin);
    const long trace0 = segy_trace0(bin);
    const int bsize = segy_trsize(format, n);
    int count = 0;
    check(segy_traces(fp, &count, trace0, bsize) == SEGY_OK && count == expected, "segy_traces");
    std::vector<float> buf(static_cast<size_t>(n));
    double sum = 0;
    for (int t = 0; t < count; ++t) {
        check(segy_readtrace(fp, t, buf.data(), trace0, bsize) == SEGY_OK, "segy_readtrace");
        segy_to_native(format, n, buf.data());
        sum += buf[static_cast<size_t>(t % n)];
    }
    segy_close(fp);
    return sum;
}

// One trace a call: big-endian IEEE traces of 250 samples, numbered, with
// the interval and scalars; clean (each header names the binary count),
// trace 1's interval and scalars apart from the rest's, or every count 0.
constexpr int call_samples = 250;
enum class call_kind { clean, apart, uncounted };
int64_t call_traces(call_kind kind) { return kind == call_kind::apart ? 8000 : 100000; }
const char* call_name(call_kind kind) {
    return kind == call_kind::clean ? "clean" : kind == call_kind::apart ? "apart" : "uncounted";
}
constexpr int64_t call_trace_bytes = 240 + call_samples * 4;

void put32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (24 - 8 * i));
}

std::string make_call_file(const std::filesystem::path& folder, call_kind kind) {
    const bool first_apart = kind == call_kind::apart;
    const std::string path = (folder / (std::string("fenwold_bench_calls_") + call_name(kind) + ".sgy")).string();
    const auto size = static_cast<uintmax_t>(3600 + call_traces(kind) * call_trace_bytes);
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) == size) return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    write_headers(out, call_samples, 5);
    std::vector<char> trace(static_cast<size_t>(call_trace_bytes));
    for (int64_t t = 0; t < call_traces(kind); ++t) {
        std::memset(trace.data(), 0, 240);
        put32(&trace[0], static_cast<uint32_t>(t + 1));
        put16(&trace[28], 1);
        put16(&trace[68], t == 0 && first_apart ? -10 : 1);
        put16(&trace[70], t == 0 && first_apart ? -100 : -10);
        put16(&trace[114], kind == call_kind::uncounted ? 0 : call_samples);
        put16(&trace[116], t == 0 && first_apart ? 2000 : 4000);
        for (int k = 0; k < call_samples; ++k) {
            const float v = static_cast<float>((k * 13 + t) % 997) - 498.0f;
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            put32(&trace[240 + 4 * k], bits);
        }
        out.write(trace.data(), static_cast<std::streamsize>(trace.size()));
    }
    check(out.good(), "writing the file");
    return path;
}

// Every trace read, one a call (one = true) or in blocks, through the
// open's own geometry as the readers read.
double ours_by_call(const std::string& path, int64_t traces, bool one) {
    int32_t type, count, n, interval, bytes, swap;
    segy_file_info info;
    const int fh = readsegy(path.c_str(), &type, &count, &n, &interval, &bytes, &swap, &info);
    check(fh >= 0 && count == traces && n == call_samples, "readsegy");
    const int64_t step = one ? 1 : block;
    std::vector<float> out(static_cast<size_t>(step) * n);
    double sum = 0;
    for (int64_t first = 1; first <= count; first += step) {
        const int64_t c = std::min<int64_t>(step, count - first + 1);
        check(segy_read_traces(*info.geometry, first, c, type, swap, out.data()) == 0, "segy_read_traces");
        for (int64_t i = 0; i < c; ++i) sum += out[static_cast<size_t>(i * n + (first - 1 + i) % n)];
    }
    plat::file_layer().close(fh);
    return sum;
}

// The least one trace a call needs when each call reads what it returns:
// one positional read of the trace's bytes, no conversion.
double fresh_reads(const std::string& path, int64_t traces) {
    const int fh = plat::file_layer().open(path.c_str(), plat::f_read);
    check(fh >= 0, "open");
    std::vector<char> buf(static_cast<size_t>(call_trace_bytes));
    double sum = 0;
    for (int64_t t = 0; t < traces; ++t) {
        check(plat::file_layer().read_at(fh, buf.data(), buf.size(), 3600 + t * call_trace_bytes) ==
                  static_cast<long>(buf.size()),
              "read_at");
        sum += buf[static_cast<size_t>(240 + t % call_samples * 4)];
    }
    plat::file_layer().close(fh);
    return sum;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    byte_order_detect();
    const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string path = make_file(folder);
    plain_read(path); // bring the file into the page cache once for all readers
    std::vector<double> plain, mine, peer;
    double a = 0, b = 0;
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(seconds([&] { plain_read(path); }));
        mine.push_back(seconds([&] { a = ours(path); }));
        peer.push_back(seconds([&] { b = theirs(path, traces); }));
        check(a == b, "both readers see the same samples");
    }
    const double p = median(plain), m = median(mine), s = median(peer);
    std::printf("SEG-Y, %lld traces of %d IBM samples (%.2f GiB), median of %d rounds\n",
                static_cast<long long>(traces), samples, (3600 + traces * trace_bytes) / 1073741824.0, rounds);
    std::printf("  plain read   %8.3f s\n  fenwold      %8.3f s\n  segyio       %8.3f s\n", p, m, s);
    std::printf("  fenwold / segyio      %.2f  (goal: below 1)\n", m / s);
    std::printf("  fenwold / plain read  %.2f  (goal: within 1.2)\n", m / p);
    for (const counts_file& c : {many_traces, few_traces}) {
        const std::string clean = make_counts_file(folder, c, false), junk = make_counts_file(folder, c, true);
        plain_read(clean);
        plain_read(junk);
        for (const bool by_geometry : {false, true}) {
            std::vector<double> clean_times, junk_times;
            for (int r = 0; r < rounds; ++r) {
                clean_times.push_back(seconds([&] { a = open_and_read(clean, c, by_geometry); }));
                junk_times.push_back(seconds([&] { b = open_and_read(junk, c, by_geometry); }));
                check(a == b, "junk counts read the same samples");
            }
            const double cm = median(clean_times), jm = median(junk_times);
            std::printf("SEG-Y, %lld traces of %d 2-byte samples, opened and read %d times, %s\n",
                        static_cast<long long>(c.traces), small_samples, c.repeats,
                        by_geometry ? "through the open's geometry" : "by the handle");
            std::printf("  clean counts %8.3f s\n  junk counts  %8.3f s\n", cm, jm);
            std::printf("  junk / clean          %.2f  (goal: within 2)\n", jm / cm);
        }
    }
    for (const call_kind kind : {call_kind::clean, call_kind::apart, call_kind::uncounted}) {
        const std::string path = make_call_file(folder, kind);
        const int64_t count = call_traces(kind);
        plain_read(path);
        std::vector<double> whole, calls, peer_calls, fresh;
        for (int r = 0; r < rounds; ++r) {
            fresh.push_back(seconds([&] { fresh_reads(path, count); }));
            whole.push_back(seconds([&] { a = ours_by_call(path, count, false); }));
            calls.push_back(seconds([&] { b = ours_by_call(path, count, true); }));
            check(a == b, "one trace a call reads what the blocks read");
            peer_calls.push_back(seconds([&] { b = theirs(path, count); }));
            check(a == b, "segyio reads the same samples");
        }
        const double w = median(whole), c = median(calls), pc = median(peer_calls), f = median(fresh);
        const char* what = kind == call_kind::clean ? "clean"
                           : kind == call_kind::apart
                               ? "trace 1's interval and scalars apart"
                               : "every count 0, numbers, interval and scalars kept";
        std::printf("SEG-Y, %lld traces of %d IEEE samples read one a call, %s\n", static_cast<long long>(count),
                    call_samples, what);
        std::printf("  fenwold, blocks of %d %8.3f s\n  fenwold, one a call %8.3f s\n  segyio, one a call  %8.3f s\n"
                    "  one read a call     %8.3f s\n",
                    block, w, c, pc, f);
        std::printf("  one a call / blocks   %.2f\n", c / w);
        std::printf("  one a call / one read a call  %.2f  (goal: within 1.3)\n", c / f);
        std::printf("  fenwold / segyio      %.2f  (goal: at most 0.5)\n", c / pc);
    }
    // The machine may be shared: the ratios hold within one run, the times
    // only with the load beside them.
    std::string load;
    if (std::getline(std::ifstream("/proc/loadavg"), load)) std::printf("  load average: %s\n", load.c_str());
    return 0;
}

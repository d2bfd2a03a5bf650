// The work-area list with many wells: adding 10,000 wells one by one (each
// add reads the whole list, writes a new copy and renames it into place, so
// an add costs about one copy of the list and no more), then listing and
// sorting them. Prints the time per add for each block of 1,000 wells next
// to the list's size, so growth beyond one copy per add shows at once.
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/settings_root.h"
#include "workarea/list/wa_add.h"
#include "workarea/list/wa_filter.h"
#include "workarea/selector/wa_sort.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

// FENWOLD_BENCH_WELLS overrides the number of wells (a multiple of 1,000).
const int wells = [] {
    const char* n = std::getenv("FENWOLD_BENCH_WELLS");
    int v = n ? std::atoi(n) : 0;
    // Whole blocks only: 2,500 becomes 2,000, while an unset, non-numeric or smaller than 1,000
    // value gives 10,000.
    return v >= 1000 ? v / 1000 * 1000 : 10000;
}();
constexpr int block = 1000;

// A scratch home and work area on disk, with a three-field dictionary in memory; the folders go
// when the object does.
struct bench_area {
    std::filesystem::path root;
    std::string folder;
    data_dict dict{};
    bench_area() {
        root = std::filesystem::temp_directory_path() /
               ("fenwold-bench-wa-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root / "wa");
        // The 1 overwrites a FENWOLD_HOME inherited from the caller, so this process is pointed at
        // the scratch home.
        setenv("FENWOLD_HOME", (root / "home").c_str(), 1);
        std::string settings, problem;
        seed_settings_root("", &settings, &problem);
        // Each request is answered with OK at once, so a box raised in the middle of a run does
        // not wait for a person.
        plat::set_message_box_handler([](const plat::message_box_request&) { return plat::id_ok; });
        // The trailing slash matters: file names are appended to this string directly.
        folder = (root / "wa").string() + "/";
        std::string empty;
        wa_encode_list(wa_list_image{}, &empty);
        std::FILE* f = std::fopen((folder + "workarea.lst").c_str(), "wb");
        std::fwrite(empty.data(), 1, empty.size(), f);
        std::fclose(f);
        // Static, because the dictionary is set to these arrays and goes on using them after the
        // constructor returns.
        static dd_field fields[3] = {};
        std::snprintf(fields[0].code, sizeof fields[0].code, "WELLNAME:");
        std::snprintf(fields[0].label, sizeof fields[0].label, "WELLNAME:");
        fields[0].width = 40;
        std::snprintf(fields[1].code, sizeof fields[1].code, "KB:");
        std::snprintf(fields[1].label, sizeof fields[1].label, "KB:");
        fields[1].width = 10;
        std::snprintf(fields[2].code, sizeof fields[2].code, "C9M35:");
        std::snprintf(fields[2].label, sizeof fields[2].label, "Township:");
        fields[2].width = 6;
        static int32_t order[] = {0, 1, 2, -1};
        dict.header.field_count = 3;
        dict.header.kind = DD_WELL;
        std::snprintf(dict.header.title, sizeof dict.header.title, "DLS");
        dict.fields = fields;
        dict.position_order = order;
    }
    ~bench_area() {
        // With an error code the removal reports failure instead of throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void add(int i) {
        char name[32], file[16], kb[16], town[16];
        std::snprintf(name, sizeof name, "WELL %05d", i);
        std::snprintf(file, sizeof file, "w%05d.wr3", i);
        // Scatters the values so that sorting has work to do: wells 1 and 2 get 1919.5 and 838.5.
        // 7919 shares no factor with 3000, so values repeat only after 3,000 wells.
        std::snprintf(kb, sizeof kb, "%d.5", (i * 7919) % 3000);
        std::snprintf(town, sizeof town, "T%03d", i % 97);
        std::vector<ddinfo_entry> list(3);
        std::snprintf(list[0].code, sizeof list[0].code, "WELLNAME:");
        std::snprintf(list[0].value, sizeof list[0].value, "%s", name);
        std::snprintf(list[1].code, sizeof list[1].code, "KB:");
        std::snprintf(list[1].value, sizeof list[1].value, "%s", kb);
        std::snprintf(list[2].code, sizeof list[2].code, "C9M35:");
        std::snprintf(list[2].value, sizeof list[2].value, "%s", town);
        add_wa_entry(WA_WELL, name, file, "wcdn_twp", folder.c_str(), &list, &dict, nullptr);
    }
};

// Built on the first call and shared by both benchmarks, so the listing works on the wells that
// the adding left behind; run by itself it finds the empty list.
bench_area& area() {
    static bench_area a;
    return a;
}

void BM_AddWellsOneByOne(benchmark::State& state) {
    bench_area& a = area();
    for (auto _ : state) {
        std::printf("%8s %14s %12s %16s\n", "wells", "us per add", "list KiB", "ns per add-KiB");
        for (int b = 0; b < wells / block; ++b) {
            auto start = std::chrono::steady_clock::now();
            for (int i = b * block; i < (b + 1) * block; ++i)
                a.add(i);
            double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count() /
                block;
            // Taken after the block, so it is the largest size the block reached; its earlier adds
            // wrote less.
            double kib =
                static_cast<double>(std::filesystem::file_size(a.folder + "workarea.lst")) / 1024.0;
            // The last column is the one to watch: 500 us at 250 KiB is 2,000 ns per KiB. It stays
            // roughly level while an add costs one copy, and climbs if it costs more.
            std::printf("%8d %14.1f %12.0f %16.1f\n", (b + 1) * block, us, kib, us * 1000.0 / kib);
            // add() does not look at faults itself, so they show here, under the block's row.
            if (err_code()) std::printf("  fault on the stack: %d\n", err_code());
            std::fflush(stdout);
        }
    }
    state.counters["wells"] = wells;
}
// Fixed at one pass, since another would add the same wells again to an already full list.
BENCHMARK(BM_AddWellsOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ListAndSort(benchmark::State& state) {
    bench_area& a = area();
    size_t listed = 0;
    for (auto _ : state) {
        // Fresh in each pass, so the sort never starts from entries it has already ordered.
        wa_list_result r;
        get_work_area_list(a.folder.c_str(), WASEL_WELLS, " ", &r);
        wa_sort_state s;
        s.fields = r.fields;
        // Fields go by their label without the colon, hence Township and not C9M35. The keys are
        // handed over before wa_sort_apply, the call that prepares the state for sorting.
        wa_sort_keep({{"KB", false}, {"Township", true}}, true);
        wa_sort_apply(&s);
        wa_sort_entries(s, r.entries, r.views);
        listed = r.entries.size();
        benchmark::DoNotOptimize(r.entries.data());
    }
    state.counters["entries"] = static_cast<double>(listed);
    // The rate flag divides by time and the invert flag turns that into seconds per entry: 10,000
    // entries in 20 ms give 0.000002, printed with a micro suffix.
    state.counters["us_per_entry"] =
        benchmark::Counter(static_cast<double>(listed) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListAndSort)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

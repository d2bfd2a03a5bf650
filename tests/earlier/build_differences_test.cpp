// What the earlier build does differently, on the same input in both
// builds. This file is compiled into two programs: one against the current
// build's libraries and one against the earlier build's twins; each case
// checks the answer of the build it runs in and names the other's.
#include "display/fills/pattern_files.h"
#include "display/lists/curve_list.h"
#include "display/segy/segy_file.h"
#include "display/seismic/segy_field_readers.h"
#include "display/seismic/segy_well_readers.h"
#include "display/seismic/trace_load_dialogs.h"
#include "display/timedepth/time_depth.h"
#include "import/ipc/ipc_link.h"
#include "platform/sys/file_io.h"
#include "platform/sys/windows_folders.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/message_box.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/base/windows_ini.h"
#include "store/records/byte_order.h"

#include "tests/display/segy/segy_test_support.h"
#include "tests/display/timedepth/td_test_support.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Picks this build's answer of a pair.
template <typename T>
T in_this_build(T current, T earlier) {
    return earlier_build ? earlier : current;
}

// The travel times tz_comp gives for a slowness log in microseconds per
// foot sampled every half metre, summed as each build sums them: a 32-bit
// float at every sample, or extended precision with the step converted by
// 0.3048. They part by a unit somewhere in a long log.
template <typename Sum>
std::vector<float> travel_times(const std::vector<float>& sonic, float step) {
    std::vector<float> out(sonic.size() + 1, 0.0f);
    Sum sum = 0;
    for (size_t i = 0; i < sonic.size(); ++i) {
        sum = sum + step * static_cast<Sum>(sonic[i]);
        out[i + 1] = static_cast<float>(static_cast<int>(static_cast<double>(sum + 0.5)));
    }
    return out;
}

TEST(EarlierBuild, TzCompSumsAsItsBuildDoes) {
    std::vector<float> sonic(20000);
    for (size_t i = 0; i < sonic.size(); ++i) sonic[i] = 60.0f + static_cast<float>(i % 97) * 1.37f;
    const float feet = 0.5f;
    const std::vector<float> current = travel_times<float>(sonic, static_cast<float>(feet / 3.28084));
    const std::vector<float> earlier = travel_times<long double>(sonic, static_cast<float>(feet * 0.3048));
    ASSERT_NE(current, earlier) << "the log must tell the two arithmetics apart";

    curve_samples out;
    ASSERT_EQ(tz_comp(sonic.data(), &out, static_cast<int>(sonic.size()), feet, 1, 0),
              static_cast<int>(sonic.size()) + 1);
    EXPECT_EQ(std::vector<float>(out.begin(), out.end()), in_this_build(current, earlier));
}

class EarlierSegy : public ::testing::Test {
  protected:
    void SetUp() override {
        byte_order_detect();
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r.text);
            return plat::id_ok;
        });
    }
    void TearDown() override { plat::set_message_box_handler({}); }

    int open(const std::string& path) {
        int32_t type, traces, samples, interval, bytes, swap;
        const int fh = readsegy(path.c_str(), &type, &traces, &samples, &interval, &bytes, &swap);
        if (fh >= 0) plat::file_layer().close(fh);
        return fh;
    }

    fwtest::scratch_dir dir;
    std::vector<std::string> boxes;
};

TEST_F(EarlierSegy, IeeeFormatCodesAreRefused) {
    struct {
        const char* what;
        bool big;
        int16_t format;
        bool refused_earlier;
    } cases[] = {
        {"code 5, big-endian header", true, 5, true},
        {"code 5, little-endian header", false, 5, true},
        {"code 1 (IBM)", true, 1, false},
        {"code 3 (16-bit)", true, 3, false},
    };
    for (const auto& c : cases) {
        segytest::file_spec f;
        f.big = c.big;
        f.format = c.format;
        f.bytes = c.format == 3 ? 2 : 4;
        const std::string path = dir.file("f.sgy");
        fwtest::write_bytes(path, segytest::make_file(f));
        boxes.clear();
        const int fh = open(path);
        if (earlier_build && c.refused_earlier) {
            EXPECT_EQ(fh, SEGY_NO_HANDLE) << c.what;
            EXPECT_EQ(boxes.size(), 1u) << c.what;
        } else {
            EXPECT_GE(fh, 0) << c.what;
            EXPECT_TRUE(boxes.empty()) << c.what;
        }
    }
}

TEST_F(EarlierSegy, AFileThatCannotBeOpenedIsReportedOnlyInTheEarlierBuild) {
    EXPECT_EQ(open(dir.file("missing.sgy")), SEGY_INVALID_HANDLE);
    ASSERT_EQ(boxes.size(), in_this_build<size_t>(0, 1));
    if (earlier_build) {
        EXPECT_NE(boxes[0].find("1000501"), std::string::npos) << boxes[0];
    }
}

// A log display as the trace readers need it: an empty curve list, the
// time-depth function of a 100 us/ft sonic from 0 to 6000 ft at a 4 ms time
// step, and a reference curve with a one-foot step.
struct trace_display {
    plist list{};
    std::unique_ptr<td_info> td = td_init_td_info();
    std::unique_ptr<TD_sonic> sonic;
    TD_sonic* sonic_ref = nullptr;
    well_log reference;
    well_log* reference_ref = &reference;
    well_display d;

    trace_display() {
        curve_init_cntl();
        curve_new_list(&list);
        well_log s = tdtest::constant_sonic(100.0f, 0.0f, 1.0f, 6001);
        sonic = td_init_TD_sonic(&s);
        sonic_ref = sonic.get();
        td->sample_interval = 4000;
        int32_t mode = TD_MODE_NONE;
        td_create(td.get(), sonic.get(), &mode, 0, 0, nullptr, nullptr);
        reference.desc.step = 1.0f;
        d.curves = &list;
        d.td = td.get();
        d.sonic = &sonic_ref;
        d.reference_curve = &reference_ref;
    }
    ~trace_display() { curve_free_list(&list); }
    trace_display(const trace_display&) = delete;
    trace_display& operator=(const trace_display&) = delete;
};

// Three IBM traces whose headers carry trace numbers 1001-1003, a field
// record too large for a float to hold exactly, traces 7-9 in the record
// and coordinates in tenths.
std::string numbered_traces() {
    segytest::file_spec f;
    f.format = 1;
    const std::string file = segytest::make_file(f);
    std::string s = file;
    for (int i = 0; i < f.traces; ++i) {
        const size_t at = 3600 + size_t(i) * (240 + size_t(f.samples) * 4);
        segytest::put32(s, at + 12, 1001 + i, true);
        segytest::put32(s, at + 16, 123456789, true);
        segytest::put32(s, at + 20, 7 + i, true);
        segytest::put16(s, at + 70, -10, true);
        segytest::put32(s, at + 80, 5005, true);
        segytest::put32(s, at + 84, 6006, true);
    }
    return s;
}

// The header values a display reader kept on the curve it filled: the
// current build's seven-value annotations, the earlier build's three
// arrays of header numbers; each build has only its own.
TEST_F(EarlierSegy, DisplayReadersKeepTheirBuildsValuesFromTheTraceHeaders) {
    const std::string path = dir.file("numbered.sgy");
    fwtest::write_bytes(path, numbered_traces());
    const std::array<float, 7> annotation{1002, 123456.789f, 8, 123456789.0f, 8, 500.5f, 600.6f};
    const trace_number_arrays numbers{{1001, 1002, 1003}, {123456789, 123456789, 123456789}, {7, 8, 9}};
    for (const bool depth : {false, true}) {
        SCOPED_TRACE(depth ? "depth reader" : "time reader");
        err_clear();
        trace_display t;
        segy_depth_block block;
        block.sonic = t.d.sonic;
        curve_node* node = nullptr;
        const int rc = depth ? get_segy_field_depth_traces(&t.d, path.c_str(), "D", -1, 1, 3, 1.0f, 12.0f, 1, 0.0f,
                                                           "", "", block, &node)
                             : get_segy_field_traces(&t.d, path.c_str(), "T", -1, 1, 3, 1.0f, 12.0f, 1, 0.0f, "", "",
                                                     &node);
        ASSERT_EQ(rc, 0) << err_code();
        // The curve the reader filled, and the one the display shows.
        for (const well_log* c : {depth ? node->curve : node->time_copy, node->curve}) {
            EXPECT_EQ(c->trace_geometry.has_value(), !earlier_build);
            EXPECT_EQ(c->trace_numbers.has_value(), earlier_build);
            if (c->trace_geometry) {
                ASSERT_EQ(c->trace_geometry->size(), 3u);
                EXPECT_EQ((*c->trace_geometry)[1], annotation);
            }
            if (c->trace_numbers) {
                EXPECT_EQ(c->trace_numbers->trace_number, numbers.trace_number);
                EXPECT_EQ(c->trace_numbers->field_record, numbers.field_record) << "read whole, not through a float";
                EXPECT_EQ(c->trace_numbers->trace_in_record, numbers.trace_in_record);
            }
        }
        // Silent traces give the colour displays their default range; the
        // earlier build has no colour displays and leaves the node's at 0.
        const int high = depth ? 0 : in_this_build(4000, 0);
        EXPECT_EQ(node->colour_values[0], -high);
        EXPECT_EQ(node->colour_values[1], high);
    }
}

// The well reader widens the well's amplitude range by the new traces' and
// records it in the reference it keeps; the earlier build has no amplitude
// range and leaves the well's as it was.
TEST_F(EarlierSegy, TheWellsAmplitudeRangeWidensOnlyInTheCurrentBuild) {
    const std::string path = dir.file("numbered.sgy");
    fwtest::write_bytes(path, numbered_traces());
    xs_well w;
    trace_display t;
    for (const auto& [log, type] :
         {std::pair{&t.td->depth_to_time, CRV_TD_DEPTH}, std::pair{&t.td->time_to_depth, CRV_TD_TIME}}) {
        xs_curve c;
        c.log = *log;
        c.log.type = type;
        w.curves.push_back(std::move(c));
    }
    w.amp_low = -100;
    w.amp_high = 100;
    segy_ref ref{};
    std::snprintf(ref.path, sizeof ref.path, "%s", path.c_str());
    std::snprintf(ref.curve_name, sizeof ref.curve_name, "LINE");
    ref.key = 1;
    ref.first_trace = 1;
    ref.last_trace = 3;
    ref.sample_type = -1;
    ASSERT_EQ(get_segy_curve(&w, &ref), 0) << err_code();
    const int high = in_this_build(4000, 100);   // silent traces: the default range
    EXPECT_EQ(w.amp_low, -high);
    EXPECT_EQ(w.amp_high, high);
    ASSERT_EQ(w.segy.size(), 1u);
    EXPECT_EQ(w.segy[0].amp_low, -high);
    EXPECT_EQ(w.segy[0].amp_high, high);
}

TEST(EarlierBuild, TheLinkHasNoDataManagementSlotThere) {
    EXPECT_EQ(ipc_slot_count, in_this_build(26, 25));
    EXPECT_STREQ(ipc_area_name(24), "HVX+Pltbrisvane");
    EXPECT_EQ(ipc_area_name(25) == nullptr, earlier_build);
}

TEST(EarlierBuild, SegyFilesStartInTheSystemFolderThere) {
    const std::string folder = segy_default_folder();
    EXPECT_EQ(folder.rfind(plat::system_folder(), 0) == 0, earlier_build) << folder;
}

// A pattern set of n solid colours.
fill_set solid_patterns(int n) {
    fill_set set;
    for (int i = 1; i <= n; ++i) {
        fill_pattern p;
        p.id = i;
        std::snprintf(p.name, sizeof p.name, "Colour %d", i);
        p.type = fill_solid;
        p.red = 40 * i;
        set.patterns.push_back(p);
        set.list_order.push_back(i);
    }
    return set;
}

// USER_PATH of one section names a folder of one pattern in the per-user
// settings and a folder of two in the Windows folder's bare "mdl_sys.ini":
// each build loads the set of its own settings source.
TEST(EarlierBuild, PatternsComeFromTheFolderOfThatBuildsSettings) {
    fwtest::temp_settings_root root;
    fwtest::scratch_dir folders;
    const std::filesystem::path user = folders.path() / "user", windows = folders.path() / "windows";
    for (const auto& [folder, count] : {std::pair{user, 1}, std::pair{windows, 2}}) {
        std::filesystem::create_directories(folder);
        const fill_set set = solid_patterns(count);
        fill_write((folder / "pattern.fll").c_str(), &set, nullptr);
        ASSERT_EQ(err_code(), 0) << folder;
    }
    write_sys_ini_key("PATTERNS", "USER_PATH", user.c_str(), nullptr);
    std::filesystem::create_directories(plat::windows_folder());
    ASSERT_EQ(write_windows_ini_key("PATTERNS", "USER_PATH", windows.c_str()), 1);

    plat::hdc dc = plat::create_compatible_dc(nullptr);
    fill_set* loaded = fill_init(dc, nullptr, "PATTERNS");
    ASSERT_NE(loaded, nullptr) << err_code();
    EXPECT_EQ(loaded->count(), in_this_build(1, 2));
    fill_free(loaded);
    plat::delete_dc(dc);
}

TEST(EarlierBuild, TheBareSettingsFileLivesInTheWindowsFolder) {
    fwtest::scratch_dir home;
    const char* old = std::getenv("FENWOLD_HOME");
    const std::string saved = old ? old : "";
    setenv("FENWOLD_HOME", home.path().c_str(), 1);
    std::filesystem::create_directories(plat::windows_folder());
    EXPECT_EQ(write_windows_ini_key("GENERAL", "IPCPATH", "/tmp/ipc/"), 1);
    char value[64] = {};
    EXPECT_EQ(read_windows_ini_key("general", "ipcpath", "", value, sizeof value), 9);
    EXPECT_STREQ(value, "/tmp/ipc/");
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Windows" / "mdl_sys.ini"));
    if (old) setenv("FENWOLD_HOME", saved.c_str(), 1);
    else unsetenv("FENWOLD_HOME");
}

} // namespace

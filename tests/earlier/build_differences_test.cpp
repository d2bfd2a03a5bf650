// What the earlier build does differently, on the same input in both
// builds. This file is compiled into two programs: one against the current
// build's libraries and one against the earlier build's twins; each case
// checks the answer of the build it runs in and names the other's.
#include "display/segy/segy_file.h"
#include "display/seismic/trace_load_dialogs.h"
#include "display/timedepth/time_depth.h"
#include "import/ipc/ipc_link.h"
#include "platform/sys/file_io.h"
#include "platform/sys/windows_folders.h"
#include "platform/ui/message_box.h"
#include "store/base/build_variant.h"
#include "store/base/windows_ini.h"
#include "store/records/byte_order.h"

#include "tests/display/segy/segy_test_support.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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

    std::vector<float> out;
    ASSERT_EQ(tz_comp(sonic.data(), &out, static_cast<int>(sonic.size()), feet, 1, 0),
              static_cast<int>(sonic.size()) + 1);
    EXPECT_EQ(out, in_this_build(current, earlier));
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

TEST(EarlierBuild, TheLinkHasNoDataManagementSlotThere) {
    EXPECT_EQ(ipc_slot_count, in_this_build(26, 25));
    EXPECT_STREQ(ipc_area_name(24), "HVX+Pltbrisvane");
    EXPECT_EQ(ipc_area_name(25) == nullptr, earlier_build);
}

TEST(EarlierBuild, SegyFilesStartInTheSystemFolderThere) {
    const std::string folder = segy_default_folder();
    EXPECT_EQ(folder.rfind(plat::system_folder(), 0) == 0, earlier_build) << folder;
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

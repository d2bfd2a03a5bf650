// Opening SEG-Y files in the tests: readsegy's outputs in one place, the
// boxes shown, and a message file that shows a refusal's two texts.
#pragma once
#include "display/segy/segy_file.h"
#include "platform/sys/profile.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace segytest {

// Makes the generated kinds of SEG-Y files (make_segy_kinds.py) in the
// folder, those of the named groups or, with none, all; false when python3
// with numpy is missing.
inline bool make_segy_kinds(const std::string& folder, const std::string& groups = {}) {
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string script = std::string(FENWOLD_TEST_DATA) + "/../display/segy/make_segy_kinds.py";
    return std::system(("'" + python + "' '" + script + "' '" + folder + "' " + groups).c_str()) == 0;
}

// Runs a script of tests/display/segy on the folder with the arguments;
// false when python3 with numpy is missing or the script fails.
inline bool run_segy_script(const std::string& script, const std::string& folder, const std::string& args = {}) {
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string path = std::string(FENWOLD_TEST_DATA) + "/../display/segy/" + script;
    return std::system(("'" + python + "' '" + path + "' '" + folder + "' " + args).c_str()) == 0;
}

// A suite over the generated kinds of files (of the named groups, or all),
// made once for the suite; Suite is the suite itself, so that each suite
// keeps a folder of its own.
template <class Suite>
class generated_kinds : public ::testing::Test {
protected:
    static void make_kinds(const std::string& groups = {}) {
        folder = new fwtest::scratch_dir;
        made = make_segy_kinds(folder->path().string(), groups);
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
    // The file of a kind, and the true samples beside it.
    static std::string path(const std::string& name) { return folder->path().string() + "/" + name + ".sgy"; }
    static std::string ref_path(const std::string& name) { return folder->path().string() + "/" + name + ".ref"; }

    static inline fwtest::scratch_dir* folder = nullptr;
    static inline bool made = false;
};

struct opened_file {
    int fh = -1;
    int32_t type = -1, traces = -1, samples = -1, interval = -1, bytes = -1, swap = -1;
    segy_file_info at;
};

inline opened_file open_segy(const std::string& path) {
    opened_file o;
    o.fh = readsegy(path.c_str(), &o.type, &o.traces, &o.samples, &o.interval, &o.bytes, &o.swap,
                    &o.at);
    return o;
}

// The texts of the message boxes shown while it lives, in order; each box
// is answered OK.
struct shown_boxes : std::vector<std::string> {
    shown_boxes() {
        plat::set_message_box_handler([this](const plat::message_box_request& q) {
            push_back(q.text);
            return plat::id_ok;
        });
    }
    ~shown_boxes() { plat::set_message_box_handler({}); }
    shown_boxes(const shown_boxes&) = delete;
    shown_boxes& operator=(const shown_boxes&) = delete;
};

// Reports of faults in content show "[text][text]" in the root's message file.
inline void show_report_texts(const fwtest::temp_settings_root& root) {
    const std::string messages = root.message_file();
    const std::string section = std::to_string(ERR_CONTENT);
    plat::write_profile_string(section.c_str(), "COUNT", "1", messages.c_str());
    plat::write_profile_string(section.c_str(), "STR_0", "[%s][%s]", messages.c_str());
    err_init(nullptr, 0, "SEG-Y", "fenwold");
}

} // namespace segytest

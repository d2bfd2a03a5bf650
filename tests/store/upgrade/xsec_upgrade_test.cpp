// Conversion of cross-section files of revision 0: the wells' curves are
// repaired, the records the rebuild does not read are carried over, and a
// failed rebuild leaves the original as it was. Every test runs on a
// settings root of its own.
#include "store/upgrade/revision_upgrade.h"

#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"
#include "tests/store/well/well_fault_layer.h"
#include "tests/store/xsection/xsec_test_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace xsectest;

// Display entry 7 is set to 9 so that a conversion which clears the display ranges leaves a
// visible change; a log left at its defaults could not show it.
well_log log_curve(int instance, const char* name) {
    well_log log;
    log.type = 5500;
    log.instance = instance;
    std::strcpy(log.desc.name, name);
    log.desc.flags2 = 1;
    log.desc.depth_units = 1;
    log.desc.top_depth = 200.0f;
    log.desc.bottom_depth = 300.0f;
    log.desc.display[7] = 9;   // stored at descriptor offset 128
    log.sample_count = 2;
    log.samples = {10.0f, 20.0f};
    return log;
}

// Each test starts from the same section: one well holding two log curves, a track layout, a
// bitmap entity and a lone time-depth curve, stamped as revision 0. The boxes raised during the
// test are collected instead of shown.
class XsecUpgrade : public ::testing::Test {
public:
    // Work files and kept originals beside the section.
    std::vector<std::string> files_beside() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            std::string name = e.path().filename().string();
            // The trailing dot in the prefix keeps old.xsc itself out of the list.
            if (name.starts_with("old.xsc.")) names.push_back(name);
        }
        // A directory iterator gives names in no fixed order, so they are sorted before they are
        // compared as a list.
        std::sort(names.begin(), names.end());
        return names;
    }

protected:
    void SetUp() override {
        err_clear();
        err_init(nullptr, 0, "Cross-section upgrade", "fenwold");
        // The handler captures the fixture and answers OK, so no test waits for a user. It must be
        // removed again in TearDown, before the fixture it points to is gone.
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r.text);
            return plat::id_ok;
        });
        path = dir.file("old.xsc");
        make_old_section();
    }
    void TearDown() override {
        plat::set_message_box_handler({});
        err_clear();
        err_free();
    }

    // Runs f on the section opened as a current file; the revision comes back.
    template <class F> void with_section_open(F f) {
        std::string b = fwtest::read_bytes(path);
        const char revision = b[24];
        // Byte 24 holds the revision. It is raised to 2, the value a converted file carries, so
        // that f can work on the records without the section being rebuilt.
        b[24] = 2;
        fwtest::write_bytes(path, b);
        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE), 0);
        f(h);
        R3CLOSE(&h);
        // The file is read again after the close, so what f wrote is kept and only the revision
        // byte goes back.
        b = fwtest::read_bytes(path);
        b[24] = revision;
        fwtest::write_bytes(path, b);
    }

    void make_old_section() {
        xs_dat* xs = new xs_dat();
        xs->info = sample_xsec_info(1);
        xs->well_count = 1;
        xs->well_ptr.resize(1);
        xs->well_ptr[0].info = sample_info();
        xs->well_ptr[0].curves.resize(2);
        // Two faults for the conversion to repair: an instance of 0, and two names that differ
        // only in case. Afterwards "gr" at instance 2 is "gr2", and "GR" has moved from instance 0
        // to 3.
        xs->well_ptr[0].curves[0].log = log_curve(0, "GR");
        xs->well_ptr[0].curves[1].log = log_curve(2, "gr");
        xs->well_ptr[0].ann_footer = "Footer";
        build_cross_section(path.c_str(), xs);
        ASSERT_EQ(err_code(), 0);
        free_cross_section(&xs);

        r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
        ASSERT_GT(h, 0);
        well_layout layout;
        std::strcpy(layout.text1, "Tracks");
        layout.rows.resize(2);
        std::strcpy(layout.rows[1].text, "second track");
        ASSERT_EQ(xsec_putlayout(h, &layout, 0), 0);
        entity = bytes(64, 0xA5);
        ASSERT_EQ(R3WRITE(h, REC_XSEC_BITMAP_ENT, 1, 0, entity.data(), 64, nullptr, 0), 0);
        // A time-depth curve without its partner is returned by neither WELL_GETALLCURVE nor
        // well_gettdcurve, so it survives the rebuild only if its record is carried over
        // separately.
        well_log td = log_curve(1, "TD");
        td.type = CRV_TD_DEPTH;
        well_putcurve(h, CRV_PUT_ALL, &td, 0);
        ASSERT_EQ(err_code(), 0);
        xsec_close(h);
        std::string b = fwtest::read_bytes(path);
        // The revision is lowered last. Done earlier, the xsec_open above would already convert
        // the file and the tests would start from a repaired section.
        b[24] = 0;
        fwtest::write_bytes(path, b);
    }

    // Members are destroyed in reverse order, so the settings root, declared first, outlives the
    // scratch directory.
    fwtest::temp_settings_root root;
    fwtest::scratch_dir dir;
    std::string path;
    bytes entity;
    std::vector<std::string> boxes;
};

TEST_F(XsecUpgrade, RevisionZeroIsRebuiltRepairedAndLosesNothing) {
    // The conversion is set off by the open itself, even when the caller asks only to read.
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_TRUE(boxes.empty());

    std::vector<well_log> logs;
    WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, 0);
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_STREQ(logs[0].desc.name, "gr2");
    EXPECT_EQ(logs[0].instance, 2);
    EXPECT_STREQ(logs[1].desc.name, "GR");
    EXPECT_EQ(logs[1].instance, 3);
    EXPECT_EQ(logs[1].desc.display[7], 0) << "display ranges cleared";
    // log_curve never set entry 9, so the 2 comes from the conversion and not from the stored
    // curve.
    EXPECT_EQ(logs[1].desc.display[9], 2);
    EXPECT_EQ(R3FIND(h, 5500, 0, 0, nullptr), 0) << "no curve is left under its old instance";

    std::unique_ptr<well_layout> layout = xsec_getlayout(h, 0);
    ASSERT_TRUE(layout) << "the track layout is carried over";
    EXPECT_STREQ(layout->rows[1].text, "second track");
    EXPECT_EQ(raw_record(h, REC_XSEC_BITMAP_ENT, 1, 0).header, entity) << "an entity is carried byte for byte";
    EXPECT_TRUE(raw_record(h, CRV_TD_DEPTH, 1, 0).found) << "the well's own time-depth curve";
    EXPECT_EQ(well_get_ann_footer(h, 0), std::optional<std::string>("Footer"));
    well_info info{};
    WELL_GETINFO(h, &info, 0);
    EXPECT_EQ(info.top_depth, 200.0f);
    xsec_close(h);

    EXPECT_EQ(fwtest::read_bytes(path)[24], 2);
    // Exactly one file may remain: the kept original. A work file left behind would make the list
    // longer.
    EXPECT_EQ(files_beside(), std::vector<std::string>{"old.xsc.rev0"});
}

TEST_F(XsecUpgrade, AFailedRebuildLeavesTheOriginalByteForByte) {
    std::string before = fwtest::read_bytes(path);
    {
        welltest::fault_layer layer;
        // Neither stored name contains "gr2"; the text first appears when the curve is renamed.
        // The fault therefore strikes while the rebuilt section is being written.
        layer.fail_writes_holding("gr2");
        plat::scoped_file_layer use(layer);
        EXPECT_EQ(xsec_open(path.c_str(), R3_MODE_READ), -1);
        // This ties the -1 above to the injected fault; an open that failed for another reason
        // would otherwise pass.
        EXPECT_GT(layer.failed_writes, 0);
    }
    EXPECT_EQ(boxes.size(), 1u);
    err_clear();
    EXPECT_EQ(fwtest::read_bytes(path), before);
    EXPECT_TRUE(files_beside().empty());

    // The fault layer ended with the block above, so this open writes through the normal file
    // layer and can finish.
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READ);
    EXPECT_GT(h, 0) << "the next open converts";
    xsec_close(h);
}

TEST_F(XsecUpgrade, ASectionWithoutWellsIsOnlyStamped) {
    std::string p2 = dir.file("empty.xsc");
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(p2.c_str(), &h, "X-SECTION", 16, nullptr), 0);
    xsec_info info = sample_xsec_info(0);
    xsec_putinfo(h, &info);
    R3CLOSE(&h);
    std::string b = fwtest::read_bytes(p2);
    // This case starts from revision 1, not 0, and calls the conversion directly instead of going
    // through xsec_open.
    b[24] = 1;
    fwtest::write_bytes(p2, b);
    EXPECT_EQ(convert_xsec_to_msd(p2.c_str()), 0);
    std::string after = fwtest::read_bytes(p2);
    EXPECT_EQ(after[24], 2);
    // With the old revision put back, one comparison of the whole file covers its length and every
    // other byte.
    after[24] = 1;
    EXPECT_EQ(after, b) << "nothing but the revision changes";
}

TEST_F(XsecUpgrade, AWellWithAnUnreadableCurveKeepsEveryCurve) {
    stored damaged;
    with_section_open([&](r3_handle h) {
        // A text curve record holding a log curve's bytes: no reader takes it.
        well_log log = log_curve(1, "CUT");
        log.type = 5599;
        log.desc.step = 0.5f;   // read as the text curve's item count
        // The bytes are produced by the normal writer under type 5599, then moved below to a text
        // curve's key. The raw write is needed because well_putcurve encodes a text curve from its
        // items and could not store these bytes.
        well_putcurve(h, CRV_PUT_ALL, &log, 0);
        stored whole = raw_record(h, 5599, 1, 0);
        // Left in place, 5599/1 would be a third readable curve and upset the count of two below.
        R3DELETE(h, 5599, 1, 0);
        R3WRITE(h, CRV_TEXT, 3, 0, whole.header.data(), static_cast<int>(whole.header.size()), whole.data.data(),
                static_cast<int>(whole.data.size()));
        damaged = raw_record(h, CRV_TEXT, 3, 0);
        ASSERT_EQ(err_code(), 0);
    });
    // Taken after with_section_open has put revision 0 back, so the kept original can be compared
    // including that byte.
    const std::string before = fwtest::read_bytes(path);

    r3_handle h = xsec_open(path.c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0) << "the conversion finishes";
    EXPECT_EQ(err_code(), 0);
    std::vector<well_log> logs;
    std::vector<unread_curve> unread;
    // WELL_GETALLCURVE stops at a damaged curve. This reader goes past it and lists it in unread,
    // so the readable curves can still be counted.
    ASSERT_EQ(read_each_curve(h, 0, &logs, &unread), 0);
    ASSERT_EQ(logs.size(), 2u) << "both readable curves are kept";
    EXPECT_STREQ(logs[0].desc.name, "gr2") << "and repaired";
    EXPECT_EQ(logs[1].instance, 3);
    EXPECT_EQ(logs[1].desc.display[7], 0);
    EXPECT_EQ(R3FIND(h, 5500, 0, 0, nullptr), 0) << "nothing stays under a moved curve's old key";
    stored carried = raw_record(h, CRV_TEXT, 3, 0);
    EXPECT_EQ(carried.header, damaged.header) << "the unreadable curve is carried byte for byte";
    EXPECT_EQ(carried.data, damaged.data);
    EXPECT_TRUE(raw_record(h, CRV_TD_DEPTH, 1, 0).found);
    EXPECT_TRUE(xsec_getlayout(h, 0)) << "the track layout too";
    // A null result alone could also mean a failed read; with no error set it means that the well
    // has no tops.
    EXPECT_TRUE(well_gettops(h, 0) == nullptr && err_code() == 0);
    xsec_close(h);

    bool named = std::any_of(boxes.begin(), boxes.end(), [](const std::string& b) {
        // The curve is named as type/instance, and 3 is the instance given to the damaged text
        // curve. Other boxes may appear as well, so any one that names it is enough.
        return b.find("5006/3") != std::string::npos;
    });
    EXPECT_TRUE(named) << "the user is told which curve could not be read";
    EXPECT_NE(fwtest::read_bytes(root.log_file()).find("5006/3"), std::string::npos);
    EXPECT_EQ(fwtest::read_bytes(path)[24], 2);
    EXPECT_EQ(fwtest::read_bytes(path + ".rev0"), before) << "the original is kept beside it";
}

// The permission bits of every file written, as they stood at its first
// write, by the file's name.
class first_write_modes : public plat::file_ops_forward {
public:
    first_write_modes() : file_ops_forward(plat::posix_file_ops()) {}
    std::map<std::string, unsigned> modes;

    long write(int fh, const void* b, size_t n) override {
        // The mode is noted before the write is passed on, so it is the one in force while the
        // file still lacks these bytes.
        note(fh);
        return file_ops_forward::write(fh, b, n);
    }
    long write_at(int fh, const void* b, size_t n, int64_t at) override {
        note(fh);
        return file_ops_forward::write_at(fh, b, n, at);
    }

private:
    void note(int fh) {
        struct stat st{};
        std::error_code ec;
        // A write receives only a descriptor, so the name is taken from its link under
        // /proc/self/fd. If the link cannot be read, nothing is recorded.
        const auto name = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fh), ec).filename().string();
        // emplace does not replace an existing entry, so later writes leave the first mode
        // standing. The mask drops the file type bits and keeps the permissions.
        if (!ec && ::fstat(fh, &st) == 0) modes.emplace(name, st.st_mode & 07777);
    }
};

// A rebuilt section keeps the original's permission bits whatever the
// umask, from the first byte of its work file on, and the kept original is
// open to nobody the original was not.
TEST_F(XsecUpgrade, ARebuiltSectionKeepsThePermissions) {
    // With this umask a file created as 0666 ends up 0644, so 0600 on the work file shows that the
    // original's bits were applied. The umask belongs to the whole process and is put back after
    // the open.
    const mode_t umask_before = ::umask(022);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    first_write_modes layer;
    {
        plat::scoped_file_layer watch(layer);
        r3_handle h = xsec_open(path.c_str(), R3_MODE_READ);
        ASSERT_GT(h, 0);
        xsec_close(h);
    }
    ::umask(umask_before);
    size_t work_files = 0;
    for (const auto& [name, mode] : layer.modes) {
        // The layer sees every file written during the open; only work files, known by ".upgrade-"
        // in their names, are held to the original's mode.
        if (name.find(".upgrade-") == std::string::npos) continue;
        ++work_files;
        EXPECT_EQ(mode, 0600u) << name << " at its first write";
    }
    // Without this the loop would pass even if no work file had been seen.
    EXPECT_GT(work_files, 0u);
    EXPECT_EQ(fwtest::read_bytes(path)[24], 2);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
    EXPECT_EQ(std::filesystem::status(path + ".rev0").permissions(), std::filesystem::perms(0600));
}

} // namespace

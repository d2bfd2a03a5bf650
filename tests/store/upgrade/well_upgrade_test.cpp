// Conversion of well files of revisions 0 and 1: fixtures written by the
// test (curves through the curve writer, the oldest P9 record and the
// revision field byte by byte), opened through WELL_OPEN, read back. Every
// test runs on a settings root of its own: the curve type list and the
// error log come from there, never from the user's.
#include "store/upgrade/revision_upgrade.h"

#include "platform/sys/file_lock.h"
#include "platform/ui/message_box.h"
#include "store/synthetics/p9_records.h"
#include "store/well/curve_records.h"
#include "store/well/well_records.h"
#include "tests/store/well/well_fault_layer.h"
#include "tests/store/well/well_test_support.h"
#include "tests/support/fs_refusals.h"
#include "tests/support/sync_recorder.h"
#include "tests/support/plain_user.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace welltest;

// Builds a curve whose first sample lies at 100 with a step of 0.5. With the default flags2 of 1
// the logarithm repair passes it by, and callers that want it treated pass 0.
well_log curve(int type, int instance, const char* name, std::vector<float> samples, int32_t flags1 = 0,
               int32_t flags2 = 1) {
    well_log log;
    log.type = type;
    log.instance = instance;
    std::strcpy(log.desc.name, name);
    log.desc.flags1 = flags1;
    log.desc.flags2 = flags2;
    log.desc.depth_units = 1;
    log.desc.top_depth = 100.0f;
    // The bottom lies one step past the last sample: two samples give 100 + 0.5 * 2 = 101.
    log.desc.bottom_depth = 100.0f + 0.5f * static_cast<float>(samples.size());
    log.desc.step = 0.5f;
    // Slots 6 to 9 start as 5, 6, 7 and 8, so a slot that the conversion resets to 0 or 2 can be
    // told from one it left alone.
    for (int i = 6; i <= 9; ++i) log.desc.display[i] = i - 1;   // stored at descriptor offsets 124-136
    log.sample_count = static_cast<int>(samples.size());
    log.samples.assign(samples.begin(), samples.end());
    return log;
}

// The oldest P9 record: a Ricker wavelet, then twelve values.
bytes old_p9() {
    // The record is 100 bytes: 52 for the wavelet, then twelve values of 4 bytes each. What is not
    // set below stays zero.
    bytes h(52 + 48, 0);
    put32(h, 0, WAVELET_RICKER);
    putf(h, 4, 30.0f);
    // These four go to offsets 52, 56, 60 and 64, and the floats that follow start at 68. The last
    // value, at 96, ends exactly at byte 100.
    const uint32_t ints[4] = {2, 5, 6, 7};   // control kind, values 1 and 2, third block's int
    for (size_t i = 0; i < 4; ++i) put32(h, 52 + 4 * i, ints[i]);
    putf(h, 68, 1.5f);
    putf(h, 72, 2.5f);
    putf(h, 76, 3.5f);   // A
    put32(h, 80, 4);     // B
    put32(h, 84, 8);     // C
    putf(h, 88, 0.5f);   // D
    putf(h, 92, 12.0f);  // E
    putf(h, 96, 60.0f);  // F
    return h;
}

// The names of the files beside the well that conversions leave: work
// files and kept originals.
std::vector<std::string> files_beside(const std::string& path) {
    // Matches by prefix and leaves out the well itself, so an empty result means that a conversion
    // left nothing behind. The names are sorted because a directory iterator gives them in no
    // defined order.
    std::vector<std::string> names;
    std::filesystem::path p(path);
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path())) {
        std::string name = e.path().filename().string();
        if (name != p.filename().string() && name.starts_with(p.filename().string())) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own folder and settings root, with message boxes collected in a list instead
// of shown. Most tests write an old well at path, convert it by opening it or by calling the
// converter, then compare bytes, records and the files left beside it.
class WellUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        err_clear();
        err_init(nullptr, 0, "Well upgrade", "fenwold");
        // The handler holds a pointer to this fixture, so TearDown has to take it out before the
        // fixture is destroyed.
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r.text);
            return plat::id_ok;
        });
        path = dir.file("old.wel");
    }
    void TearDown() override {
        plat::set_message_box_handler({});
        err_clear();
        err_free();
    }

    // Writes the well with the store's own calls and then sets the revision byte in the closed
    // file. The contents are the same for every revision, so differences between tests come from
    // that byte. Revision 2 gives a file that needs no conversion.
    void make_old_well(char revision) {
        well_info info = sample_info();   // metres
        r3_handle h = well_create(path.c_str(), &info);
        ASSERT_GT(h, 0);
        // Each curve serves a repair or its exception. GR has instance 0 and shares its name with
        // gr, RES holds logarithms, and DEN looks like RES but for a sample above 6. DT is the
        // primary curve with DT corr as its companion, and TIME is the time control curve that the
        // P9 record gets linked to.
        std::vector<well_log> logs = {
            curve(5500, 0, "GR", {40, 50}),
            curve(5500, 2, "gr", {41, 51}),
            curve(5510, 1, "RES", {0.5f, WELL_NULL, 2.0f, 1.0f}, 0, 0),
            curve(5520, 1, "DEN", {2.0f, 6.5f}, 0, 0),
            curve(5530, 3, "DT", {90, 91}, 1 << 1),
            curve(15999, 7, "DT corr", {89, 90}, 0, 1 | (1 << 4)),
            curve(5540, 4, "TIME", {0, 1}, 1 << 2),
        };
        // In metres this curve runs from 100 to 1000, since 328.084 / 3.28084 = 100. It reaches
        // deeper than the other curves, so it decides the bottom depth in the well info after
        // conversion, and a missed unit change would show there as 3280.84.
        logs[3].desc.depth_units = 0;   // feet: 328.084 to 3280.84 ft
        logs[3].desc.top_depth = 328.084f;
        logs[3].desc.bottom_depth = 3280.84f;
        for (well_log& log : logs) {
            well_putcurve(h, CRV_PUT_ALL, &log, WELL_DATA_SET);
            ASSERT_EQ(err_code(), 0);
        }
        tops_set tops;
        top_entry t{};
        std::strcpy(t.name, "Viking");
        t.depth = 150.0f;
        // The conversion is expected to turn this state into 1.
        t.state = 0;
        tops.tops.push_back(t);
        well_puttops(h, &tops, WELL_DATA_SET);
        bytes p9 = old_p9();
        // Written as a raw record, so that the store gets exactly the 100 bytes built above.
        ASSERT_EQ(R3WRITE(h, REC_P9, 1, WELL_SYNTH_SET, p9.data(), static_cast<int>(p9.size()), nullptr, 0), 0);
        // The handle has to be closed first, because the next lines rewrite the file behind the
        // store's back.
        well_close(h);
        std::string b = fwtest::read_bytes(path);
        // Byte 24 of the file is its revision. The tests read the same byte to see whether a
        // conversion has stamped the file.
        b[24] = revision;
        fwtest::write_bytes(path, b);
    }

    // The open for writing is what starts the conversion. With out given, the handle stays open
    // and the caller must close it; without it, the well is closed before the curves are returned.
    std::vector<well_log> open_and_read(r3_handle* out = nullptr) {
        r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
        EXPECT_GT(h, 0);
        EXPECT_EQ(err_code(), 0);
        std::vector<well_log> logs;
        WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, WELL_DATA_SET);
        if (out)
            *out = h;
        else
            well_close(h);
        return logs;
    }

    // The comparison respects case, so "GR" and "gr" are two different curves here. The result
    // points into logs, and is null when no curve has the name.
    static const well_log* named(const std::vector<well_log>& logs, const char* name) {
        for (const well_log& l : logs)
            if (std::strcmp(l.desc.name, name) == 0) return &l;
        return nullptr;
    }

    // Every curve record of the data set read one by one, the unreadable left out.
    static std::vector<well_log> each_curve(r3_handle h) {
        // Curves that cannot be read go to the second list, which is dropped, so that one bad
        // record does not hide the others.
        std::vector<well_log> logs;
        std::vector<unread_curve> unread;
        EXPECT_EQ(read_each_curve(h, WELL_DATA_SET, &logs, &unread), 0);
        return logs;
    }

    fwtest::temp_settings_root root;
    fwtest::scratch_dir dir;
    std::string path;
    // The texts of the boxes in the order they came up. Tests count them to check that the user is
    // told once, or not at all.
    std::vector<std::string> boxes;
};

TEST_F(WellUpgrade, RevisionZeroIsConvertedOnOpenWithEveryRepair) {
    make_old_well(0);
    // Kept to compare with the .rev0 copy at the end, since the open below replaces the file.
    const std::string before = fwtest::read_bytes(path);
    r3_handle h = 0;
    std::vector<well_log> logs = open_and_read(&h);
    ASSERT_GT(h, 0);
    // The streamed text is evaluated when the check fails, and then the list has a first entry to
    // show.
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const well_log* gr = named(logs, "GR");
    const well_log* gr2 = named(logs, "gr2");
    ASSERT_TRUE(gr && gr2) << "the later of two like names gets its instance appended";
    // Type 5500 holds the instances 0 and 2, so the zero becomes 2 + 1 = 3. The curve named "gr"
    // keeps instance 2, and that number is what its new name ends in.
    EXPECT_EQ(gr->instance, 3) << "one above every instance of its type";
    EXPECT_EQ(gr2->instance, 2);
    EXPECT_EQ(R3FIND(h, 5500, 0, WELL_DATA_SET, nullptr), 0) << "no curve is left under instance 0";

    const well_log* res = named(logs, "RES");
    ASSERT_TRUE(res);
    EXPECT_NEAR(res->samples[0], 3.1622777f, 1e-5);
    EXPECT_EQ(res->samples[1], WELL_NULL);
    EXPECT_NEAR(res->samples[2], 100.0f, 1e-3);
    EXPECT_EQ(named(logs, "DEN")->samples[1], 6.5f) << "a sample above 6 is no logarithm";

    const well_log* comp = named(logs, "DT corr");
    ASSERT_TRUE(comp);
    // The primary DT is 5530 with instance 3, so its companion moves from 15999/7 to 15530/3. Both
    // parts of the key change, and the old key must no longer be found.
    EXPECT_EQ(comp->type, 15530) << "the companion takes the primary's code + 10000";
    EXPECT_EQ(comp->instance, 3);
    EXPECT_EQ(R3FIND(h, 15999, 7, WELL_DATA_SET, nullptr), 0);

    // The fixture stored 5, 7 and 8 in these three slots, so the values here can come from nothing
    // but the conversion.
    for (const well_log& l : logs) {
        EXPECT_EQ(l.desc.display[6], 0) << l.desc.name;
        EXPECT_EQ(l.desc.display[8], 0) << l.desc.name;
        EXPECT_EQ(l.desc.display[9], 2) << l.desc.name << ": a type without a list entry";
    }

    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    // The range spans the curves of the data set: 100 is the top they share and 1000 m is the
    // bottom of DEN, which is stored in feet.
    EXPECT_NEAR(info.top_depth, 100.0f, 0.001f);
    EXPECT_NEAR(info.bottom_depth, 1000.0f, 0.01f) << "feet converted to the well's metres";
    EXPECT_EQ(well_gettops(h, WELL_DATA_SET)->tops[0].state, 1);

    p9_record p9;
    ASSERT_EQ(WELL_GETP9RECORD(h, &p9, 1, WELL_SYNTH_SET), 0);
    // Values from the old layout must land in the fields of the new one: the float at offset 4 is
    // the first wavelet parameter, the int at 60 is value2, the float at 72 is the second of the
    // third block, and the int at 84 is c.
    EXPECT_EQ(p9.wavelet.params[0], 30.0f);
    EXPECT_EQ(p9.control.kind, 2);
    EXPECT_EQ(p9.control.value2, 6);
    // The old record has no curve key in it. The conversion takes this one from the curve TIME,
    // stored as 5540/4 with bit 2 of flags1 set.
    EXPECT_EQ(p9.control.curve_code, 5540) << "the time control curve";
    EXPECT_EQ(p9.control.curve_instance, 4);
    EXPECT_EQ(p9.block3.floats[1], 2.5f);
    EXPECT_EQ(p9.values.c, 8);
    EXPECT_EQ(p9.values.f, 60.0f);
    const int32_t tail[4] = {0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(p9.tail, tail, sizeof tail), 0);
    // The record grows from its 100 bytes to 400.
    EXPECT_EQ(raw_record(h, REC_P9, 1, WELL_SYNTH_SET).header.size(), 400u);
    well_close(h);

    EXPECT_EQ(fwtest::read_bytes(path)[24], 2) << "stamped revision 2";
    EXPECT_EQ(files_beside(path), std::vector<std::string>{"old.wel.rev0"}) << "no work file is left";
    EXPECT_EQ(fwtest::read_bytes(path + ".rev0"), before) << "the original is kept beside it";
}

// From revision 1 the conversion makes fewer repairs. Instance 0, the like names, the companion's
// key and the short P9 record stay, while logarithms, display slots and top states are still
// converted.
TEST_F(WellUpgrade, RevisionOneKeepsInstancesNamesAndItsP9Record) {
    make_old_well(1);
    std::vector<well_log> logs = open_and_read();
    ASSERT_TRUE(named(logs, "gr"));
    EXPECT_EQ(named(logs, "GR")->instance, 0);
    EXPECT_EQ(named(logs, "DT corr")->type, 15999);
    EXPECT_NEAR(named(logs, "RES")->samples[2], 100.0f, 1e-3);
    EXPECT_EQ(named(logs, "GR")->desc.display[9], 2);
    // The file was converted by the open above, so this one finds it current and can be read-only.
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    EXPECT_EQ(raw_record(h, REC_P9, 1, WELL_SYNTH_SET).header.size(), 100u) << "left as it was";
    EXPECT_EQ(well_gettops(h, WELL_DATA_SET)->tops[0].state, 1);
    well_close(h);
}

// A file already at revision 2 counts as a success, and not a byte of it may change.
TEST_F(WellUpgrade, ACurrentFilePassesUntouched) {
    make_old_well(2);
    std::string before = fwtest::read_bytes(path);
    EXPECT_EQ(convert_to_msd(path.c_str()), 0);
    EXPECT_EQ(fwtest::read_bytes(path), before);
}

TEST_F(WellUpgrade, AFailedConversionLeavesTheOriginalAsItWasAndTriesAgainNextTime) {
    make_old_well(0);
    std::string before = fwtest::read_bytes(path);
    {
        fault_layer layer;
        // The original holds "gr" and not "gr2", so the fault strikes once the repairs are under
        // way and not while the file is being copied.
        layer.fail_writes_holding("gr2");   // the renamed curve's write
        plat::scoped_file_layer use(layer);
        EXPECT_EQ(WELL_OPEN(path.c_str(), R3_MODE_READWRITE), -1);
        // Shows that the fault was really hit, since the open could also fail for another reason.
        EXPECT_GT(layer.failed_writes, 0);
    }
    EXPECT_EQ(boxes.size(), 1u) << "the user sees the conversion's warning";
    // open_and_read expects an error code of 0, so the error of the failed open has to go first.
    err_clear();
    EXPECT_EQ(fwtest::read_bytes(path), before) << "the original is byte for byte unchanged";
    EXPECT_TRUE(files_beside(path).empty());

    std::vector<well_log> logs = open_and_read();
    EXPECT_TRUE(named(logs, "gr2")) << "the next open converts";
}

// Covers the last two steps, when the work file is already complete. Failing either must leave the
// folder as if no conversion had been tried.
TEST_F(WellUpgrade, AFailedStampOrRenameLeavesTheOriginal) {
    for (const char* step : {"stamp", "rename"}) {
        make_old_well(1);
        std::string before = fwtest::read_bytes(path);
        fault_layer layer;
        // The stamp is recognised as a write of exactly 256 bytes that starts with the store's
        // seven-byte marker. The size is tested first, so the comparison does not read past a
        // shorter buffer.
        if (std::strcmp(step, "stamp") == 0)
            layer.fail_write = [](const void* b, size_t n) { return n == 256 && std::memcmp(b, "   R3\r\n", 7) == 0; };
        struct rename_fails : fault_layer {
            bool on = false;
            int rename(const char* f, const char* t) override { return on ? -1 : fault_layer::rename(f, t); }
        } renamer;
        renamer.on = std::strcmp(step, "rename") == 0;
        if (renamer.on) renamer.fail_write = layer.fail_write;
        // A reference keeps the override of rename in force, whichever of the two layers is
        // chosen.
        plat::file_ops& use_layer = renamer.on ? static_cast<plat::file_ops&>(renamer) : layer;
        {
            plat::scoped_file_layer use(use_layer);
            // The converter returns 1 for a failure and 0 for a success, including a file that
            // needed no conversion.
            EXPECT_EQ(convert_to_msd(path.c_str()), 1) << step;
        }
        EXPECT_EQ(fwtest::read_bytes(path), before) << step;
        EXPECT_TRUE(files_beside(path).empty()) << step << ": no work file, no kept copy";
        // The next pass writes its well at the same path and has to start without this one.
        std::filesystem::remove(path);
        err_clear();
    }
}

TEST_F(WellUpgrade, AConvertedFileReachesTheDiskBeforeItTakesTheOriginalsName) {
    make_old_well(1);
    fwtest::sync_recorder ops;
    {
        plat::scoped_file_layer use(ops);
        ASSERT_EQ(convert_to_msd(path.c_str()), 0);
    }
    // Must hold before the next line, which steps back three entries from the end.
    ASSERT_GE(ops.steps.size(), 3u);
    const std::vector<std::string> last(ops.steps.end() - 3, ops.steps.end());
    // The work file's name is the conversion's own; the rename tells it.
    const std::string renamed = "rename " + path + ".upgrade-";
    ASSERT_EQ(last[1].rfind(renamed, 0), 0u) << last[1];
    // The step reads "rename", the work file, a space and the well's path. For the path /t/old.wel
    // of 10 characters and the work file /t/old.wel.upgrade-5-0 it has 40 characters, and 40 - 7 -
    // 10 - 1 = 22 is the length of the work file's name.
    const std::string work = last[1].substr(7, last[1].size() - 7 - path.size() - 1);
    // The order guards against a crash. Renaming before the sync could put the well's name on
    // contents that had not reached the disk, and without the sync of the folder the rename itself
    // could be lost.
    const std::vector<std::string> expected = {"sync " + work, "rename " + work + " " + path,
                                               "sync " + dir.path().string()};
    EXPECT_EQ(last, expected) << "the stamped work file is synced, then renamed, then its folder synced";
}

TEST_F(WellUpgrade, AFailedTopsOrInfoWriteStopsTheConversion) {
    // The first text is in the tops record and the second in the well info, so each pass fails one
    // of these two writes.
    for (std::string record : {"Viking", "Fenwold Test Well"}) {
        make_old_well(1);
        std::string before = fwtest::read_bytes(path);
        fault_layer layer;
        // The record's own write, not the whole copy that holds it too.
        layer.fail_write = [&](const void* b, size_t n) {
            const char* p = static_cast<const char*>(b);
            // Without the size limit the fault would hit the copying of the file, and the test
            // would pass without reaching the record's own write. The search gives the end of the
            // buffer when the text is not in it.
            return n < before.size() && std::search(p, p + n, record.begin(), record.end()) != p + n;
        };
        {
            plat::scoped_file_layer use(layer);
            EXPECT_EQ(convert_to_msd(path.c_str()), 1) << record;
        }
        EXPECT_GT(layer.failed_writes, 0) << record;
        EXPECT_EQ(fwtest::read_bytes(path), before) << record << ": not stamped, not replaced";
        EXPECT_TRUE(files_beside(path).empty()) << record;
        std::filesystem::remove(path);
        err_clear();
    }
}

// Fails the close of the record store's handle on the work file: the first
// close of a work file opened for reading and writing (the stamp's comes
// after it).
struct work_close_fails : fault_layer {
    // Tells for each open handle whether it is the store's on the work file. A handle number can
    // be used again, so each successful open sets its entry anew.
    std::map<int, bool> store_handles;
    int work_closes = 0;
    int open(const char* path, int flags) override {
        int fh = fault_layer::open(path, flags);
        if (fh >= 0)
            store_handles[fh] = std::string(path).find(".upgrade-") != std::string::npos &&
                                flags == plat::f_readwrite;
        return fh;
    }
    int close(int fh) override {
        // A handle this layer did not open gives false here, so its close is passed on unchanged.
        bool work = store_handles[fh];
        // The file is really closed before the failure is reported, so no descriptor is left open.
        // The counter goes up for work files alone, and just the first of their closes returns -1.
        int r = fault_layer::close(fh);
        return work && ++work_closes == 1 ? -1 : r;
    }
};

TEST_F(WellUpgrade, AFailedCloseOfTheWorkFileStopsTheConversion) {
    make_old_well(1);
    const std::string before = fwtest::read_bytes(path);
    work_close_fails layer;
    {
        plat::scoped_file_layer use(layer);
        EXPECT_EQ(convert_to_msd(path.c_str()), 1);
    }
    // Proves that the failing close took place, so the result of 1 above is not due to an earlier
    // stop.
    EXPECT_GE(layer.work_closes, 1);
    EXPECT_TRUE(fwtest::read_bytes(path) == before) << "not stamped, not replaced";
    EXPECT_TRUE(files_beside(path).empty());
}

// A text curve record that holds a log curve's bytes: its first item's
// length (a sample's bits) runs far past the data, so no curve reader takes
// it. The record's bytes as stored.
stored damage_curve(r3_handle h, int instance) {
    // The first sample is 1.0f, whose bits are 0x3F800000. Taken as an item length that is
    // 1065353216, far more than the record holds.
    well_log log = curve(5599, 1, "CUT", {1, 2, 3, 4});
    well_putcurve(h, CRV_PUT_ALL, &log, WELL_DATA_SET);
    stored whole = raw_record(h, 5599, 1, WELL_DATA_SET);
    // The curve was stored to obtain its bytes. It is removed so that the same header and data
    // remain under the text curve's key alone.
    R3DELETE(h, 5599, 1, WELL_DATA_SET);
    R3WRITE(h, CRV_TEXT, instance, WELL_DATA_SET, whole.header.data(), static_cast<int>(whole.header.size()),
            whole.data.data(), static_cast<int>(whole.data.size()));
    return raw_record(h, CRV_TEXT, instance, WELL_DATA_SET);
}

// Runs for both old revisions, because the damaged record must pass through the full set of
// repairs and the reduced one alike.
TEST_F(WellUpgrade, AnUnreadableCurveIsCarriedAsItStandsAndNamed) {
    for (char revision : {0, 1}) {
        SCOPED_TRACE(int(revision));
        boxes.clear();
        // Without this the second pass could find the log entry of the first and succeed on it.
        std::filesystem::remove(root.log_file());
        make_old_well(revision);
        stored damaged;
        {
            r3_handle h = 0;
            std::string b = fwtest::read_bytes(path);
            // The file counts as current while the damaged record is planted, and gets its old
            // revision back once the store has closed it.
            b[24] = 2;
            fwtest::write_bytes(path, b);
            ASSERT_EQ(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE), 0);
            damaged = damage_curve(h, 3);
            ASSERT_EQ(err_code(), 0);
            std::vector<well_log> one;
            // Confirms that the planted record is unreadable, as otherwise the rest would test an
            // ordinary curve. The error this read may leave is cleared before the file is closed.
            EXPECT_LT(WELL_GETCURVE(h, CRV_GET_ALL, CRV_TEXT, 3, &one, WELL_DATA_SET), 1) << "the reader refuses it";
            err_clear();
            R3CLOSE(&h);
            b = fwtest::read_bytes(path);
            b[24] = revision;
            fwtest::write_bytes(path, b);
        }

        r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
        ASSERT_GT(h, 0) << "the conversion finishes";
        EXPECT_EQ(err_code(), 0);
        std::vector<well_log> logs = each_curve(h);
        // The seven are the curves of make_old_well. The damaged one is in the file too, but
        // each_curve leaves it out.
        EXPECT_EQ(logs.size(), 7u) << "every readable curve is kept";
        stored carried = raw_record(h, CRV_TEXT, 3, WELL_DATA_SET);
        EXPECT_EQ(carried.header, damaged.header) << "carried byte for byte";
        EXPECT_EQ(carried.data, damaged.data);
        ASSERT_TRUE(named(logs, "GR"));
        // The repair of instances belongs to revision 0: there the zero becomes 3, and from
        // revision 1 it stays.
        EXPECT_EQ(named(logs, "GR")->instance, revision == 0 ? 3 : 0);
        EXPECT_NEAR(named(logs, "RES")->samples[2], 100.0f, 1e-3) << "the others are repaired";
        EXPECT_EQ(named(logs, "DT")->desc.display[9], 2);
        well_close(h);
        EXPECT_EQ(fwtest::read_bytes(path)[24], 2) << "stamped";

        ASSERT_EQ(boxes.size(), 1u) << "the user is told";
        // The box names the record by type and instance, here the text curve type 5006 and the 3
        // given to damage_curve.
        EXPECT_NE(boxes[0].find("5006/3"), std::string::npos) << boxes[0];
        EXPECT_NE(fwtest::read_bytes(root.log_file()).find("5006/3"), std::string::npos) << "the log names it";

        h = WELL_OPEN(path.c_str(), R3_MODE_READ);
        EXPECT_GT(h, 0) << "and it opens again without a conversion";
        well_close(h);
        EXPECT_EQ(boxes.size(), 1u);
        // Clears away the kept original, so that the next revision starts in a folder with nothing
        // beside the well.
        for (const std::string& name : files_beside(path)) std::filesystem::remove(dir.file(name));
        std::filesystem::remove(path);
    }
}

// What a well file holds, curve by curve, in a form two files can be compared by.
std::string well_content(const std::string& path) {
    // One line for each curve with its key, name and samples, then the depth range. A file that
    // cannot be opened gives a text of its own, which no readable well matches.
    std::string out;
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    if (h <= 0) return "unreadable";
    std::vector<well_log> logs;
    WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, WELL_DATA_SET);
    for (const well_log& l : logs) {
        out += std::to_string(l.type) + "/" + std::to_string(l.instance) + " " + l.desc.name + ":";
        for (float f : l.samples) out += " " + std::to_string(f);
        out += "\n";
    }
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    out += "depths " + std::to_string(info.top_depth) + " " + std::to_string(info.bottom_depth);
    well_close(h);
    return out;
}

TEST_F(WellUpgrade, TwoProcessesOpeningOneOldFileConvertItOnce) {
    make_old_well(0);
    const std::string old = fwtest::read_bytes(path);
    // A conversion without a rival gives the reference that every round is held against.
    ASSERT_EQ(convert_to_msd(path.c_str()), 0);
    const std::string single = well_content(path);
    // Checks that the reference holds real curves, so that two equal but unreadable results cannot
    // pass.
    ASSERT_NE(single.find("5530/3 DT"), std::string::npos) << single;

    // Which process gets ahead depends on timing, so the race is run twenty times from the same
    // old bytes.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (const std::string& name : files_beside(path)) std::filesystem::remove(dir.file(name));
        fwtest::write_bytes(path, old);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child must close its own copy of the writing end. While any copy is open the
                // read below does not end, and the child would wait on itself.
                close(go[1]);
                char c;
                (void)!read(go[0], &c, 1);   // both start when the pipe closes
                r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
                // Leaves without running destructors, so the child does not clean up the fixture
                // that the parent still uses.
                _exit(h > 0 ? 0 : 1);
            }
        }
        close(go[0]);
        // Closing the last writing end gives both children the end of file at once and sets them
        // off together.
        close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "both opens succeed";
        }
        EXPECT_EQ(fwtest::read_bytes(path)[24], 2);
        // Equal contents rule out that the later process applied the repairs a second time, for
        // instance by raising 100 to 10 to the power of 100.
        EXPECT_EQ(well_content(path), single) << "exactly what one conversion gives";
        EXPECT_EQ(files_beside(path), std::vector<std::string>{"old.wel.rev0"}) << "converted once";
    }
}

} // namespace

namespace {

using fwtest::as_plain_user;

// Looks for a fixed part of the message, so the text around it, such as a path, may vary.
bool says_old_revision(const std::vector<std::string>& boxes) {
    for (const std::string& text : boxes)
        if (text.find("old revision and must be converted in a writable folder with room") != std::string::npos)
            return true;
    return false;
}

TEST_F(WellUpgrade, CleanupRemovesOnlyTheWorkFilesConversionsName) {
    // A work file's name is the well's name, ".upgrade-", a number, a dash and a second number,
    // with nothing after it.
    const std::vector<std::string> ours = {"old.wel.upgrade-123-4", "old.wel.upgrade-1-0"};
    // Each name breaks the pattern in one place: a part is missing, there is text before or after
    // it, or a number is not plain digits. The 99999999999 in the last one is too large for 32
    // bits.
    const std::vector<std::string> look_alikes = {
        "old.wel.upgrade-notes.txt", "old.wel.upgrade",      "old.wel.upgrade-",      "old.wel.upgrade-12",
        "old.wel.upgrade-12-",       "old.wel.upgrade-12-3.bak", "old.wel.upgrade--3", "old.wel.upgrade-a-1",
        "old.wel.upgrade-1-2 ",      "xold.wel.upgrade-1-2", "old.wel.upgrade-1-2-3", "old.wel.upgrade-99999999999-1",
    };
    make_old_well(0);
    for (const std::string& name : ours) fwtest::write_bytes(dir.file(name), "cut short");
    for (const std::string& name : look_alikes) fwtest::write_bytes(dir.file(name), "the user's " + name);
    open_and_read();
    for (const std::string& name : ours) EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    for (const std::string& name : look_alikes)
        EXPECT_EQ(fwtest::read_bytes(dir.file(name)), "the user's " + name) << name << " is the user's";
}

// A conversion killed after it kept the original and before its rename:
// the next one takes that copy as the kept original instead of a second.
TEST_F(WellUpgrade, AConversionKilledBeforeItsRenameLeavesOneKeptCopy) {
    make_old_well(0);
    const std::string before = fwtest::read_bytes(path);
    struct kill_at_rename : fault_layer {
        std::string target;
        // Only the rename onto the well kills the process, so any other rename goes through.
        // SIGKILL cannot be caught, which means that no destructor or cleanup of the conversion
        // gets to run.
        int rename(const char* from, const char* to) override {
            if (target == to) raise(SIGKILL);
            return fault_layer::rename(from, to);
        }
    };
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        kill_at_rename layer;
        layer.target = path;
        plat::scoped_file_layer use(layer);
        convert_to_msd(path.c_str());
        // Reached if the conversion ends without that rename. The parent then sees a normal exit
        // and its check for a signal fails.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string marked = fwtest::read_bytes(path);
    // The original holds nothing new but its mark of a file about to be
    // replaced, which the next conversion takes out before it compares.
    ASSERT_NE(fwtest::read_bytes(path), before);
    {
        const int fd = plat::file_layer().open(path.c_str(), plat::f_readwrite);
        ASSERT_GE(fd, 0);
        // The last argument of 0 takes the mark out. After it the file must equal the original
        // byte for byte, which shows that the killed conversion changed nothing else.
        EXPECT_EQ(r3_mark_replaced(fd, path.c_str(), 0), 0);
        plat::file_layer().close(fd);
    }
    ASSERT_EQ(fwtest::read_bytes(path), before);
    // Puts the marked bytes back, so that the next open meets the file just as the kill left it.
    fwtest::write_bytes(path, marked);
    ASSERT_EQ(fwtest::read_bytes(path + ".rev0"), before) << "the killed conversion kept the original";

    std::vector<well_log> logs = open_and_read();
    EXPECT_TRUE(named(logs, "gr2"));
    EXPECT_EQ(files_beside(path), std::vector<std::string>{"old.wel.rev0"}) << "one kept copy, no work file";
    EXPECT_EQ(fwtest::read_bytes(path + ".rev0"), before);

    // A kept copy that is not this original's stays, and this one goes beside it.
    fwtest::write_bytes(path, before);
    // The name .rev0 is now held by other contents, so the conversion must choose the next free
    // name, .rev0.2, and overwrite nothing.
    fwtest::write_bytes(path + ".rev0", "an older original");
    open_and_read();
    EXPECT_EQ(files_beside(path), (std::vector<std::string>{"old.wel.rev0", "old.wel.rev0.2"}));
    EXPECT_EQ(fwtest::read_bytes(path + ".rev0"), "an older original");
    EXPECT_EQ(fwtest::read_bytes(path + ".rev0.2"), before);
}

// A conversion replaces the file as a writer would: while another open holds
// the file for writing it waits a while and then leaves the file as it is;
// a reader kept open on the old file reads the converted one at its next
// read.
TEST_F(WellUpgrade, AWriterKeepsTheConversionOutAndAKeptReaderFollowsIt) {
    make_old_well(0);
    r3_handle kept = 0, writer = 0;
    // R3OPEN opens the old file without converting it, so both handles are on revision 0 when the
    // conversion is tried.
    R3OPEN(path.c_str(), &kept, R3_MODE_READ);
    R3OPEN(path.c_str(), &writer, R3_MODE_READWRITE);
    ASSERT_GT(kept, 0);
    ASSERT_GT(writer, 0);
    err_clear();
    EXPECT_EQ(convert_to_msd(path.c_str()), 1);
    EXPECT_EQ(fwtest::read_bytes(path)[24], 0) << "not converted under its writer";
    EXPECT_TRUE(files_beside(path).empty());
    // With the writer gone the conversion succeeds although the reader is still open: a reader
    // does not hold it back.
    R3CLOSE(&writer);
    err_clear();

    EXPECT_EQ(convert_to_msd(path.c_str()), 0);
    // The first read after the replacement. It is what brings the kept handle over to the new
    // file, before its revision is looked at.
    EXPECT_GT(R3LIST(kept, nullptr), 0);
    r3_header_block info{};
    ASSERT_EQ(R3INFO(kept, &info), 0);
    EXPECT_EQ(info.revision, r3_revision) << "the reader kept open reads the converted file";
    R3CLOSE(&kept);
}

TEST_F(WellUpgrade, AFileWithoutWritePermissionConvertsInAWritableFolder) {
    make_old_well(0);
    // Nobody may write the file, not even its owner. Replacing it by a rename needs write
    // permission on the folder instead.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // The plain user need not own the folder, so it is opened to all.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // The result of the callback comes back as the return code. One special value says that the
    // change of user was not possible, and the test is then skipped, because root could write the
    // file regardless.
    int rc = as_plain_user([&] {
        r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
        return h > 0 ? 0 : 1;
    });
    if (rc == fwtest::plain_user_unavailable) GTEST_SKIP() << "the test cannot drop root's rights, which ignore permissions";
    EXPECT_EQ(rc, 0) << "the open converts the file through the folder";
    EXPECT_EQ(fwtest::read_bytes(path)[24], 2);
    EXPECT_EQ(files_beside(path), std::vector<std::string>{"old.wel.rev0"});
}

// Drives without hard links (FAT, exFAT, some network and FUSE mounts) and
// network mounts whose locks need an open for writing, or keep none: the
// file converts once, its original kept beside it.
TEST_F(WellUpgrade, AConversionGoesThroughWhereLinksOrLocksAreRefused) {
    for (const auto& c : fwtest::fs_refusal_cases) {
        SCOPED_TRACE(c.what);
        make_old_well(0);
        const std::string before = fwtest::read_bytes(path);
        // Declared after the well is made, so the refusals apply to the conversion and not to the
        // setup. They end with each pass.
        plat::scoped_fs_refusals refuse(c.refused);
        std::vector<well_log> logs = open_and_read();
        EXPECT_TRUE(named(logs, "gr2"));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(fwtest::read_bytes(path)[24], 2);
        EXPECT_EQ(files_beside(path), std::vector<std::string>{"old.wel.rev0"});
        EXPECT_EQ(fwtest::read_bytes(path + ".rev0"), before);
        // Each case has to produce its own kept original, so the one of this case is removed.
        std::filesystem::remove(path + ".rev0");
        std::filesystem::remove(path);
    }
}

// A file the user may not write is locked through an open for reading; a
// network mount that refuses that lock converts it unguarded rather than
// refusing it.
TEST_F(WellUpgrade, AFileWithoutWritePermissionConvertsWhereItsLockIsRefused) {
    make_old_well(0);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // Refuses locks taken through a handle opened for reading, the one kind this user can get on a
    // file without write permission.
    plat::scoped_fs_refusals refuse({.locks_through_read = true});
    int rc = as_plain_user([&] {
        r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
        return h > 0 ? 0 : 1;
    });
    if (rc == fwtest::plain_user_unavailable) GTEST_SKIP() << "the test cannot drop root's rights, which ignore permissions";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(fwtest::read_bytes(path)[24], 2);
    EXPECT_EQ(files_beside(path), std::vector<std::string>{"old.wel.rev0"});
}

TEST_F(WellUpgrade, AReadOnlyFolderSaysTheFileMustBeConvertedElsewhere) {
    make_old_well(0);
    const std::string before = fwtest::read_bytes(path);
    // Gives the folder the mode 0755: a plain user can list it and read the well, but cannot
    // create a work file in it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    int rc = as_plain_user([&] {
        r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
        if (h > 0) return 1;
        // The boxes are checked inside the callback and the outcome is passed on as a code: 1 if
        // the well opened, 2 if the message was wrong or not the single one, 0 if all was right.
        return says_old_revision(boxes) && boxes.size() == 1 ? 0 : 2;
    });
    if (rc == fwtest::plain_user_unavailable) GTEST_SKIP() << "the test cannot drop root's rights, which ignore permissions";
    EXPECT_EQ(rc, 0) << "one box that says why";
    EXPECT_EQ(fwtest::read_bytes(path), before);
    EXPECT_TRUE(files_beside(path).empty());
}

// A small file system of the test's own, filled up: mounted where the test
// may mount, else the test is skipped.
class small_disk {
public:
    // Mounting takes rights that the test may lack. The failure is then kept as text at once,
    // while errno still belongs to the mount, and the caller must ask mounted() before using the
    // disk.
    explicit small_disk(const std::string& at) : at_(at) {
        std::filesystem::create_directory(at);
        mounted_ = ::mount("fenwold-test", at.c_str(), "tmpfs", 0, "size=2m") == 0;
        if (!mounted_) reason_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    }
    ~small_disk() {
        // A detached unmount succeeds even while a file on the disk is still open. It runs at the
        // end of the test's body, before the fixture's folder goes.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    // Fills the disk until at most `room` bytes are left.
    void fill(size_t room) {
        struct statvfs fs {};
        ::statvfs(at_.c_str(), &fs);
        // Counts the blocks open to ordinary users. With 2097152 bytes free and room for 50000 the
        // filler is 2047152 bytes, which take up 500 blocks of 4096 and leave 49152, a little
        // under the room asked for.
        const uint64_t free_bytes = uint64_t{fs.f_bavail} * fs.f_frsize;
        if (free_bytes > room) fwtest::write_bytes(at_ + "/filler", std::string(free_bytes - room, 'x'));
    }

private:
    std::string at_, reason_;
    bool mounted_ = false;
};

TEST_F(WellUpgrade, AFullDiskSaysTheFileMustBeConvertedElsewhere) {
    small_disk disk(dir.file("disk"));
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    // make_old_well writes to path, so the well is made in the ordinary folder and then copied.
    // From there on path names the copy, and files_beside looks on the small disk.
    const std::string elsewhere = path;
    make_old_well(0);
    path = dir.file("disk/old.wel");
    std::filesystem::copy_file(elsewhere, path);
    const std::string before = fwtest::read_bytes(path);
    // Leaves room for at most one more copy of the well, which is expected to be too little for a
    // conversion.
    disk.fill(before.size());
    EXPECT_EQ(WELL_OPEN(path.c_str(), R3_MODE_READ), -1);
    EXPECT_TRUE(says_old_revision(boxes)) << (boxes.empty() ? "no box" : boxes.front());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(fwtest::read_bytes(path), before);
    EXPECT_TRUE(files_beside(path).empty());
}

// A converted well keeps the original's permission bits, and its group
// where this user may give it, whatever the umask; the kept original is open
// to nobody the original was not. Through a link in another folder the file
// the link names is converted, the link stays, and the kept original lies
// beside the link.
TEST_F(WellUpgrade, AConversionKeepsThePermissionsAndTheLink) {
    // Under this umask a file created with 0660 ends up as 0640, so the second case fails if the
    // conversion does not set the mode itself.
    const mode_t umask_before = ::umask(022);
    // Root may give a file to any group, so the check of the group is made for root alone.
    const bool any_group = ::geteuid() == 0;
    struct {
        mode_t mode;
        bool linked;
    } cases[] = {{0600, false}, {0660, false}, {0640, true}};
    const std::string real = dir.file("data/real.wel");
    std::filesystem::create_directories(dir.path() / "data");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.linked ? " linked" : ""));
        make_old_well(0);
        const std::string before = fwtest::read_bytes(path);
        const std::string file = c.linked ? real : path;
        if (c.linked) {
            std::filesystem::rename(path, real);
            // The target is relative and is resolved from the folder of the link, so it leads to
            // the file just moved.
            std::filesystem::create_symlink("data/real.wel", path);
        }
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (any_group) {
            // The user id of -1 leaves the owner as it is and changes the group alone.
            ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), 4242), 0);
        }
        // The curve pointed to lives until the end of this statement, so the pointer is tested for
        // null and not kept.
        EXPECT_TRUE(named(open_and_read(), "gr2"));

        struct stat converted {}, kept {};
        // stat follows links, and file already names the real one, so this is the converted well
        // and not the link.
        ASSERT_EQ(::stat(file.c_str(), &converted), 0);
        ASSERT_EQ(::stat((path + ".rev0").c_str(), &kept), 0);
        EXPECT_EQ(fwtest::read_bytes(file)[24], 2);
        EXPECT_EQ(converted.st_mode & 07777, c.mode);
        if (any_group) {
            EXPECT_EQ(converted.st_gid, 4242u);
        }
        // Leaves the bits that the kept copy has beyond the original's and the owner's read and
        // write. For an original of 0640 a copy of 0644 would give 0004 and fail.
        EXPECT_EQ(kept.st_mode & 07777 & ~(c.mode | 0600), 0u);
        EXPECT_EQ(fwtest::read_bytes(path + ".rev0"), before);
        EXPECT_EQ(std::filesystem::is_symlink(path), c.linked);
        EXPECT_EQ(files_beside(path), std::vector<std::string>{"old.wel.rev0"});
        EXPECT_TRUE(files_beside(real).empty()) << "no work file left beside the linked file";
        // In the cases without a link the third path does not exist. Removing a missing file is no
        // error here, so one list serves all cases.
        for (const std::string& p : {path, path + ".rev0", real}) std::filesystem::remove(p);
    }
    ::umask(umask_before);
}

} // namespace

// The save of a Reformat run read back with the record routines, and the
// new well's header through the header editor library.
#include "import/dialog/fenwold_dlg.h"
#include "import/reformat/new_well_header.h"
#include "import/reformat/reformat_steps.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_header_records.h"
#include "tests/support/fs_refusals.h"
#include "tests/support/kill_layer.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"
#include "workarea/dictionary/default_data.h"
#include "workarea/dictionary/location_systems.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fwtest {
namespace {

namespace t = plat::testing;

well_log log_curve(int type, int instance, std::vector<float> samples) {
    well_log log;
    log.type = type;
    log.instance = instance;
    std::snprintf(log.desc.name, sizeof log.desc.name, "GR %d", instance);
    log.desc.depth_units = 1;
    log.desc.top_depth = 1000;
    log.desc.step = 0.5f;
    log.desc.bottom_depth = 1000 + 0.5f * float(samples.size() - 1);
    log.sample_count = int32_t(samples.size());
    log.samples.assign(samples.begin(), samples.end());
    return log;
}

top_entry top(const char* name, float depth) {
    top_entry t{};
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.depth = depth;
    t.state = 1;
    t.occurrence = 1;
    return t;
}

class WellSave : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        err_clear();
        s = &the_reformat_state();
        reformat_state_reset(*s);
        std::snprintf(s->well_path, sizeof s->well_path, "%s", files.file("new.wr3").c_str());
        std::snprintf(s->info.identifier, sizeof s->info.identifier, "RT-1");
        std::snprintf(s->info.dict_name, sizeof s->info.dict_name, "wcdn_twp");
        std::snprintf(s->info.name, sizeof s->info.name, "Round Trip");
        s->info.kb = 100;
        s->info.units = 1;
        s->header = well_newheader();
        std::snprintf(s->header->name, sizeof s->header->name, "Round Trip");
        s->header->loc_list->system = LOC_CDN_TWP;
        s->header->loc_list->count = 1;
        s->header->loc_list->fields[0].id = 7;
        std::snprintf(s->header->loc_list->fields[0].value, 192, "06-12");
    }
    void TearDown() override {
        reformat_state_reset(*s);
        err_clear();
    }

    void fill_tables() {
        s->curves.push_back(log_curve(5500, 1, {10, 20, 30}));
        s->curves.push_back(log_curve(5005, 1, {1, 2}));
        s->tops.units = 1;
        s->tops.tops = {top("Upper", 1010), top("Lower", 1050)};
        s->cshots.sets.resize(1);
        s->cshots.sets[0].id = 1;
        std::snprintf(s->cshots.sets[0].name, 25, "Checkshots 1");
        s->cshots.sets[0].samples = {{100, 50000, 0, 0}, {200, 90000, 0, 0}};
        s->tvd.rows = {{1000, 999}, {1100, 1090}};
        s->survey.kind = 1;
        s->survey.value2 = 1000;
        s->survey.stations = {{{0, 0, 0}}, {{30, 45, 100}}};
    }

    // The well fill_tables gives reads back whole: its one written curve
    // and both tops.
    void expect_whole_well() {
        r3_handle h = WELL_OPEN(s->well_path, R3_MODE_READ);
        ASSERT_GT(h, 0);
        std::vector<well_log> logs;
        EXPECT_EQ(WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, 0), 1);
        auto tops = well_gettops(h, 0);
        EXPECT_TRUE(tops && tops->tops.size() == 2u);
        well_close(h);
    }
    std::vector<std::string> names_in_folder() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(files.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    scratch_dir files;
    reformat_state* s = nullptr;
};

TEST_F(WellSave, EveryRecordReadsBack) {
    fill_tables();
    ASSERT_EQ(make_default_dictionary("wcdn_twp", &s->dict), 0);
    s->entries = static_cast<ddinfo_entry*>(std::calloc(2, sizeof(ddinfo_entry)));
    std::snprintf(s->entries[0].code, 20, "WELLNAME:");
    std::snprintf(s->entries[0].value, 80, "Round Trip");
    s->entry_count = 1;

    sav_well(*s);
    ASSERT_EQ(err_code(), 0);
    EXPECT_TRUE(t::boxes().empty());

    r3_handle h = WELL_OPEN(s->well_path, R3_MODE_READ);
    ASSERT_GT(h, 0);
    well_info info{};
    WELL_GETINFO(h, &info, 0);
    EXPECT_STREQ(info.identifier, "RT-1");
    EXPECT_FLOAT_EQ(info.kb, 100);
    well_header* header = well_getheader(h, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_STREQ(header->name, "Round Trip");
    well_freeheader(header);
    loc_list* list = well_getddheader(h, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->system, LOC_CDN_TWP);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->fields[0].value, "06-12");
    well_free_loc_list(list);
    ddinfo_entry* entries = nullptr;
    EXPECT_EQ(well_get_db(h, &entries), 1);
    std::free(entries);
    data_dict dict{};
    EXPECT_EQ(DD_GET_REC(h, REC_WELL_DD, &dict), 0);
    EXPECT_EQ(dict.header.field_count, s->dict.header.field_count);
    dd_free(&dict);

    std::vector<well_log> logs;
    ASSERT_EQ(WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, 0), 1) << "5005 is not written";
    EXPECT_EQ(logs[0].type, 5500);
    EXPECT_EQ(logs[0].samples, (curve_samples{10, 20, 30}));
    auto cshots = well_getallcshot(h, 0, nullptr);
    ASSERT_TRUE(cshots);
    ASSERT_EQ(cshots->sets.size(), 1u);
    EXPECT_EQ(cshots->sets[0].samples[1].time, 90000);
    auto tvd = well_gettvd(h, 0);
    ASSERT_TRUE(tvd);
    ASSERT_EQ(tvd->rows.size(), 2u);
    EXPECT_FLOAT_EQ(tvd->rows[1].tvd, 1090);
    auto tops = well_gettops(h, 0);
    ASSERT_TRUE(tops);
    ASSERT_EQ(tops->tops.size(), 2u);
    EXPECT_STREQ(tops->tops[1].name, "Lower");
    auto survey = well_getdeviation(h, 0);
    ASSERT_TRUE(survey);
    ASSERT_EQ(survey->stations.size(), 2u);
    EXPECT_FLOAT_EQ(survey->stations[1].v[2], 100);
    well_close(h);
}

TEST_F(WellSave, AnExistingWellIsUpdatedInPlace) {
    fill_tables();
    sav_well(*s);
    ASSERT_EQ(err_code(), 0);

    // Second run: only new tops and a new name; the curves stay in the file.
    std::snprintf(s->info.name, sizeof s->info.name, "Renamed");
    s->curves.clear();
    s->cshots = {};
    s->tvd = {};
    s->survey = {};
    s->tops.tops = {top("Only", 1020)};
    sav_well(*s);
    ASSERT_EQ(err_code(), 0);

    r3_handle h = WELL_OPEN(s->well_path, R3_MODE_READ);
    ASSERT_GT(h, 0);
    well_info info{};
    WELL_GETINFO(h, &info, 0);
    EXPECT_STREQ(info.name, "Renamed");
    auto tops = well_gettops(h, 0);
    ASSERT_TRUE(tops);
    ASSERT_EQ(tops->tops.size(), 1u);
    EXPECT_STREQ(tops->tops[0].name, "Only");
    std::vector<well_log> logs;
    EXPECT_EQ(WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, 0), 1);
    EXPECT_TRUE(well_gettvd(h, 0));
    well_close(h);
}

TEST_F(WellSave, OverwrittenCurvesGiveWayToTheCurvesThatReplaceThem) {
    s->curves = {log_curve(5500, 1, {1, 2, 3}), log_curve(5600, 1, {4, 5, 6})};
    sav_well(*s);
    ASSERT_EQ(err_code(), 0);

    // Both are overwritten: one by a curve of its own type and instance, the
    // other by a curve of another type.
    s->labels.existing = {{"GR 1", 1, 0, 5500}, {"GR 1", 1, 1, 5600}};
    s->curves = {log_curve(5500, 1, {7, 8, 9}), log_curve(5700, 1, {10, 11, 12})};
    sav_well(*s);
    ASSERT_EQ(err_code(), 0);

    r3_handle h = WELL_OPEN(s->well_path, R3_MODE_READ);
    ASSERT_GT(h, 0);
    std::vector<well_log> logs;
    ASSERT_EQ(WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, 0), 2);
    well_close(h);
    EXPECT_EQ(logs[0].type, 5500);
    EXPECT_EQ(logs[0].samples, (curve_samples{7, 8, 9})) << "replaced, not deleted";
    EXPECT_EQ(logs[1].type, 5700);
}

TEST_F(WellSave, AFileThatCannotBeCreatedIsReportedAndLeftPending) {
    std::snprintf(s->well_path, sizeof s->well_path, "%s",
                  files.file("no-such-folder/new.wr3").c_str());
    sav_well(*s);
    EXPECT_NE(err_code(), 0);
    ASSERT_GT(err_depth(), 0);
    EXPECT_EQ(err_entry_at(err_depth() - 1)->code, ERR_CREATE);
    EXPECT_STREQ(err_entry_at(err_depth() - 1)->name, "sav_well");
    EXPECT_TRUE(t::boxes().empty()) << "the run shows the one box";
    EXPECT_EQ(s->save_error, ENOENT) << "the system's reason is kept for it";
    EXPECT_NE(save_failure_text(*s).find("No such file or directory.\nNothing was saved; mend "
                                          "the cause, then import again."),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(s->well_path));
}

// A disk that takes only part of a write: each write moves at most `room`
// bytes more in all, and sets no errno when it is cut short.
class small_disk : public plat::file_ops_forward {
  public:
    explicit small_disk(long room) : file_ops_forward(plat::posix_file_ops()), room_(room) {}
    long write(int fh, const void* b, size_t n) override {
        const long put = next_.write(fh, b, std::min<size_t>(n, size_t(std::max(room_, 0L))));
        if (put > 0) room_ -= put;
        return put;
    }

  private:
    long room_;
};

// A save into a disk too small for the well says the disk is full, taken
// when the write came back short: a new well leaves nothing behind, and the
// store's report stays on the stack for the log.
TEST_F(WellSave, AFullDiskIsTheReasonAndNothingIsLeft) {
    for (const long room : {0L, 300L, 2000L}) {
        SCOPED_TRACE("room " + std::to_string(room));
        reformat_state_reset(*s);
        SetUp();
        fill_tables();
        errno = ENOENT; // a stale reason from an earlier call
        {
            small_disk disk(room);
            plat::scoped_file_layer layer(disk);
            sav_well(*s);
        }
        ASSERT_NE(err_code(), 0);
        EXPECT_EQ(s->save_error, ENOSPC);
        const std::string text = save_failure_text(*s);
        EXPECT_NE(text.find("No space left on device."), std::string::npos) << text;
        EXPECT_NE(text.find("Nothing was saved; free space on the disk"), std::string::npos)
            << text;
        EXPECT_TRUE(names_in_folder().empty()) << "no well, no work file";
        EXPECT_STREQ(err_entry_at(err_depth() - 1)->name, "sav_well");
        err_clear();
    }
}

// An update on a full disk names the full disk too, whichever write of it
// came back short, and says the well may hold part of the import.
TEST_F(WellSave, AnUpdateOnAFullDiskSaysSo) {
    fill_tables();
    sav_well(*s);
    ASSERT_EQ(err_code(), 0);
    for (const long room : {0L, 300L}) {
        SCOPED_TRACE("room " + std::to_string(room));
        s->tops.tops = {top("Again", 1030)};
        errno = ENOENT; // a stale reason from an earlier call
        {
            small_disk disk(room);
            plat::scoped_file_layer layer(disk);
            sav_well(*s);
        }
        ASSERT_NE(err_code(), 0);
        EXPECT_EQ(s->save_error, ENOSPC);
        EXPECT_FALSE(s->well_busy);
        const std::string text = save_failure_text(*s);
        EXPECT_NE(text.find("No space left on device."), std::string::npos) << text;
        EXPECT_NE(text.find("free space on the disk"), std::string::npos) << text;
        err_clear();
    }
}

// A well whose index holds two unmarked entries of one key is refused by
// the store; the box names that, not a system error left from before, and
// the store's own report stays on the stack under the save's.
TEST_F(WellSave, AWellTheStoreRefusesIsNamedForWhatItIs) {
    fill_tables();
    s->curves = {log_curve(5510, 1, {1, 2}), log_curve(5520, 1, {3, 4})};
    sav_well(*s);
    ASSERT_EQ(err_code(), 0);
    r3_handle h = WELL_OPEN(s->well_path, R3_MODE_READ);
    r3_index_entry* list = nullptr;
    const int n = R3LISTALL(h, &list);
    int position = -1;
    for (int i = 0; i < n; ++i)
        if (list[i].type == 5520) position = list[i].position;
    std::free(list);
    well_close(h);
    ASSERT_GT(position, 0);
    std::string damaged = read_bytes(s->well_path);
    damaged[size_t(position)] = char(5510 & 0xff); // 5520's entry now claims 5510's key
    write_bytes(s->well_path, damaged);

    errno = EACCES; // a stale reason from an earlier call
    sav_well(*s);
    ASSERT_EQ(err_code(), R3_ERR_DAMAGED) << "the store's report is kept";
    EXPECT_STREQ(err_entry_at(err_depth() - 1)->name, "sav_well");
    EXPECT_EQ(s->save_error, 0);
    const std::string text = save_failure_text(*s);
    EXPECT_NE(text.find("The well file is damaged"), std::string::npos) << text;
    EXPECT_EQ(text.find("Permission denied"), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing was saved"), std::string::npos) << text;
    EXPECT_EQ(read_bytes(s->well_path), damaged);
}

// A new well on a drive without hard links or without locks (FAT, exFAT,
// network and FUSE mounts) is saved whole and published all the same.
TEST_F(WellSave, ANewWellIsPublishedWhereLinksOrLocksAreRefused) {
    fill_tables();
    for (const auto& c : fs_refusal_cases) {
        SCOPED_TRACE(c.what);
        plat::scoped_fs_refusals refuse(c.refused);
        sav_well(*s);
        ASSERT_EQ(err_code(), 0);
        expect_whole_well();
        EXPECT_EQ(names_in_folder(), std::vector<std::string>{"new.wr3"}) << "no work file left";
        std::filesystem::remove(s->well_path);
    }
}

// A report already on the stack when the save starts is not the save's:
// the new well is saved and published, and nothing fails.
TEST_F(WellSave, ANewWellIsSavedWhateverWasOnTheStackBefore) {
    fill_tables();
    err_set("an earlier step", ERR_INTERNAL, "left over", nullptr);
    sav_well(*s);
    EXPECT_EQ(err_code(), 0);
    EXPECT_TRUE(t::boxes().empty());
    expect_whole_well();
}

// An update of a well another program is writing waits a few seconds for
// it, then says the well is busy and changes nothing.
TEST_F(WellSave, AnUpdateOfAWellAnotherProgramWritesSaysTheWellIsBusy) {
    temp_settings_root root;  // the message file says in words what failed
    err_init(nullptr, 0, "Reformat", "fenwold");
    fill_tables();
    sav_well(*s);
    ASSERT_EQ(err_code(), 0);
    const std::string before = read_bytes(s->well_path);
    r3_handle other = WELL_OPEN(s->well_path, R3_MODE_READWRITE);
    ASSERT_GT(other, 0);
    s->curves = {log_curve(5600, 1, {1, 2, 3})};
    sav_well(*s);
    well_close(other);
    EXPECT_EQ(err_code(), ERR_OPEN);
    EXPECT_TRUE(t::boxes().empty()) << "the run shows the one box, not the save";
    const std::string text = save_failure_text(*s);
    EXPECT_NE(text.find(s->well_path), std::string::npos) << text;
    EXPECT_NE(text.find("The well is busy"), std::string::npos) << text;
    EXPECT_EQ(read_bytes(s->well_path), before);
    err_clear();
    err_free();
}

// A save of a new well killed after each of its writes leaves no file
// under the well's name, and the next save under that name makes the whole
// well and removes what the killed one left.
TEST_F(WellSave, ANewWellKilledAfterAnyWriteLeavesNothingInTheWayOfTheNextSave) {
    fill_tables();
    const std::filesystem::path folder = files.path();
    auto save = [&] {
        sav_well(*s);
        return err_code() == 0 ? 0 : 3;
    };
    const int kills = kill_after_each_write(save, [&](int n) {
        SCOPED_TRACE("killed after write " + std::to_string(n));
        ASSERT_FALSE(std::filesystem::exists(s->well_path)) << "a well under its name only when whole";
        // A file a user keeps beside the well is no leftover.
        write_bytes((folder / "new.wr3.saving-notes").string(), "mine");

        sav_well(*s);
        ASSERT_EQ(err_code(), 0);
        expect_whole_well();
        EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"new.wr3", "new.wr3.saving-notes"}))
            << "nothing left behind";
        std::filesystem::remove(s->well_path);
    });
    EXPECT_GE(kills, 5);
}

// An update that replaces every curve of a well, killed after each of its
// writes: the well's curve list reads whole every time, each curve once,
// its old samples or its new ones.
TEST_F(WellSave, AnUpdateKilledAfterAnyWriteLeavesEveryCurveReadableOnce) {
    constexpr int count = 8;
    auto curves = [](float base) {
        std::vector<well_log> out;
        for (int i = 1; i <= count; ++i) out.push_back(log_curve(5500 + 10 * i, 1, {base + i, base + i, base + i}));
        return out;
    };
    s->curves = curves(0);
    sav_well(*s);
    ASSERT_EQ(err_code(), 0);
    const std::string before = read_bytes(s->well_path);
    s->curves = curves(100);
    auto save = [&] {
        sav_well(*s);
        return err_code() == 0 ? 0 : 3;
    };
    const int kills = kill_after_each_write(save, [&](int n) {
        SCOPED_TRACE("killed after write " + std::to_string(n));
        for (int mode : {R3_MODE_READ, R3_MODE_READWRITE}) {
            r3_handle h = WELL_OPEN(s->well_path, mode);
            ASSERT_GT(h, 0);
            std::vector<well_log> logs;
            ASSERT_EQ(WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, 0), count) << "error " << err_code();
            for (const well_log& log : logs) {
                const float sample = log.samples.at(0), i = float(log.type - 5500) / 10;
                EXPECT_TRUE(sample == i || sample == 100 + i) << log.type << " holds " << sample;
            }
            well_close(h);
        }
        write_bytes(s->well_path, before);
    });
    EXPECT_GE(kills, 3 * count);
}

// ---- the new well's header ---------------------------------------------------

TEST(DdFileSystem, SettingNamesTheLocationSystem) {
    struct {
        const char* value;
        int system;
    } cases[] = {{"WCDN_NTS", 1}, {"wcdn_twp", 4}, {"wusa_twp", 12}, {"WINT_ITL", 6},
                 {"WINT_INT", 6}, {"WINT_ANS", 7}, {"WSMERVOK", 8},  {"abc", 14}};
    for (const auto& c : cases)
        EXPECT_EQ(dd_file_system(c.value), c.system) << c.value;

    temp_settings_root settings;
    EXPECT_EQ(reformat_loc_system(), 4) << "no DD_FILE";
    ASSERT_EQ(write_sys_ini_key("REFORMAT", "DD_FILE", "wusa_twp", nullptr), 1);
    EXPECT_EQ(reformat_loc_system(), 12);
}

class NewWellHeader : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        err_clear();
        std::string dd_folder = settings.root() + "datadict/";
        std::filesystem::create_directories(dd_folder);
        ASSERT_EQ(write_default_data(dd_folder, ""), 0);
        ASSERT_EQ(write_sys_ini_key("K47", "DATA_DICT_PATH", dd_folder.c_str(), nullptr), 1);
        folder = work_area.path().string() + "/";
        header = static_cast<well_header*>(std::calloc(1, sizeof(well_header)));
        std::snprintf(header->name, sizeof header->name, "Typed Name");
        header->kb = 120.5f;
        header->units = 1;
        header->ground_elevation = well_null_value;
    }
    void TearDown() override {
        well_freeheader(header);
        wellheader_use_library(wellheader_library);
        err_clear();
    }

    temp_settings_root settings;
    scratch_dir work_area;
    std::string folder;
    well_header* header = nullptr;
    char path[reformat_path_size] = "stale";
};

TEST_F(NewWellHeader, EditorAcceptedNamesTheNewFile) {
    const loc_field_map* map = loc_field_map_of(LOC_CDN_TWP);
    ASSERT_NE(map, nullptr);
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Well Header");
        EXPECT_EQ(d.text(101), "Typed Name");
        EXPECT_EQ(d.text(105), "120.5");
        d.click(plat::idc_ok); // refused: no identifier
        ASSERT_TRUE(d.is_open());
        d.type(102, "100/06-12-045-22W4/00");
        d.type(120, "06");
        d.type(105, "abc"); // refused: the editor stays open
        d.click(plat::idc_ok);
        ASSERT_TRUE(d.is_open());
        d.type(105, "130.25");
        d.save_png("wellheader-editor");
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(fill_well_dd(0, path, header, folder.c_str()), 1);
    EXPECT_EQ(err_code(), 0);
    ASSERT_EQ(t::boxes().size(), 2u);
    EXPECT_EQ(t::boxes()[0].text, "Please enter a Well Identifier.");
    EXPECT_NE(t::boxes()[1].text.find("KB Elevation"), std::string::npos);

    EXPECT_EQ(std::string(path).rfind(folder, 0), 0u) << path;
    EXPECT_GT(std::strlen(path), folder.size());
    EXPECT_STREQ(header->well_id, "100/06-12-045-22W4/00");
    EXPECT_FLOAT_EQ(header->kb, 130.25f);
    ASSERT_NE(header->loc_list, nullptr);
    EXPECT_EQ(header->loc_list->system, LOC_CDN_TWP);
    ASSERT_GT(header->loc_list->count, 0);
    EXPECT_STREQ(header->loc_list->fields[0].value, "06");
    size_t coded = 0;
    for (const loc_code& c : map->loc_codes)
        coded += c.code != nullptr;
    EXPECT_EQ(size_t(header->loc_list->count), std::min<size_t>(coded, 16));
    ASSERT_EQ(header->run_count, 1);
    EXPECT_FLOAT_EQ(header->loc_blocks[0].value1, well_null_value);
    EXPECT_FLOAT_EQ(header->loc_blocks[0].values[13], well_null_value);
    EXPECT_EQ(header->loc_blocks[0].flag, 0);
}

TEST_F(NewWellHeader, CancelEndsQuietly) {
    t::on_next_dialog([](t::dialog_driver& d) { d.click(plat::idc_cancel); });
    EXPECT_EQ(fill_well_dd(0, path, header, folder.c_str()), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(header->loc_list, nullptr);
    EXPECT_EQ(header->loc_blocks, nullptr);
    EXPECT_STREQ(header->name, "Typed Name");
    EXPECT_TRUE(t::boxes().empty());
    EXPECT_EQ(err_code(), 0);
}

TEST_F(NewWellHeader, MissingEditorIsReported) {
    wellheader_use_library("wellheader-not-installed");
    EXPECT_EQ(fill_well_dd(0, path, header, folder.c_str()), 0);
    EXPECT_STREQ(path, "");
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_NE(t::boxes()[0].text.find("header editor"), std::string::npos);
    EXPECT_EQ(t::boxes()[0].caption, "User Defined ASCII");
    EXPECT_TRUE(t::unexpected_dialogs().empty());
}

} // namespace
} // namespace fwtest

namespace fwtest {
namespace {

TEST(UpdateDdSaveas, EmptySlotsTakeTheDictionaryCodes) {
    temp_settings_root settings;
    std::string dd_folder = settings.root() + "datadict/";
    std::filesystem::create_directories(dd_folder);
    ASSERT_EQ(write_default_data(dd_folder, ""), 0);
    const std::string dict = dd_folder + "wcdn_twp.ddx";
    data_dict expected{};
    ASSERT_EQ(make_default_dictionary("wcdn_twp", &expected), 0);
    const size_t fields = size_t(expected.header.field_count);
    ASSERT_GT(fields, 2u);

    std::vector<dd_code_slot> slots;
    update_DD_saveas(dict.c_str(), slots);
    ASSERT_EQ(slots.size(), fields);
    EXPECT_STREQ(slots[1].data(), expected.fields[1].code);

    // A list of its own: filled slots stay, places past the dictionary too.
    std::vector<dd_code_slot> own(fields + 3, dd_code_slot{});
    std::snprintf(own[0].data(), own[0].size(), "MINE:");
    update_DD_saveas(dict.c_str(), own);
    EXPECT_STREQ(own[0].data(), "MINE:");
    EXPECT_STREQ(own[1].data(), expected.fields[1].code);
    EXPECT_STREQ(own[fields + 2].data(), "");
    dd_free(&expected);
    EXPECT_EQ(err_code(), 0);
}

} // namespace
} // namespace fwtest

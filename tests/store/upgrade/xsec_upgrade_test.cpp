// Conversion of cross-section files of revision 0: the wells' curves are
// repaired, the records the rebuild does not read are carried over, and a
// failed rebuild leaves the original as it was.
#include "store/upgrade/revision_upgrade.h"

#include "platform/ui/message_box.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"
#include "tests/store/well/well_fault_layer.h"
#include "tests/store/xsection/xsec_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace xsectest;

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

class XsecUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        err_clear();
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
    }

    void make_old_section() {
        xs_dat* xs = new xs_dat();
        xs->info = sample_xsec_info(1);
        xs->well_count = 1;
        xs->well_ptr.resize(1);
        xs->well_ptr[0].info = sample_info();
        xs->well_ptr[0].curves.resize(2);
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
        well_log td = log_curve(1, "TD");
        td.type = CRV_TD_DEPTH;
        well_putcurve(h, CRV_PUT_ALL, &td, 0);
        ASSERT_EQ(err_code(), 0);
        xsec_close(h);
        std::string b = fwtest::read_bytes(path);
        b[24] = 0;
        fwtest::write_bytes(path, b);
    }

    fwtest::scratch_dir dir;
    std::string path;
    bytes entity;
    std::vector<std::string> boxes;
};

TEST_F(XsecUpgrade, RevisionZeroIsRebuiltRepairedAndLosesNothing) {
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
    EXPECT_FALSE(std::filesystem::exists(path + ".upgrade"));
}

TEST_F(XsecUpgrade, AFailedRebuildLeavesTheOriginalByteForByte) {
    std::string before = fwtest::read_bytes(path);
    {
        welltest::fault_layer layer;
        layer.fail_writes_holding("gr2");
        plat::scoped_file_layer use(layer);
        EXPECT_EQ(xsec_open(path.c_str(), R3_MODE_READ), -1);
        EXPECT_GT(layer.failed_writes, 0);
    }
    EXPECT_EQ(boxes.size(), 1u);
    err_clear();
    EXPECT_EQ(fwtest::read_bytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".upgrade"));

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
    b[24] = 1;
    fwtest::write_bytes(p2, b);
    EXPECT_EQ(convert_xsec_to_msd(p2.c_str()), 0);
    std::string after = fwtest::read_bytes(p2);
    EXPECT_EQ(after[24], 2);
    after[24] = 1;
    EXPECT_EQ(after, b) << "nothing but the revision changes";
}

} // namespace

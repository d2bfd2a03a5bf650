// SEG-Y traces read into a well's curves: time and depth files made by
// segyio, our writer's per-trace values, the faults that leave the well as
// it was, and the whole-well reader of a cross section through the seam.
#include "display/seismic/segy_well_readers.h"

#include "display/seismic/seismic_register.h"
#include "display/segy/segy_file.h"
#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_register.h"
#include "platform/ui/message_box.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/display/segy/segy_test_support.h"
#include "tests/store/xsection/xsec_test_support.h"

#include <cmath>

namespace {

using namespace seistest;

// The tests read SEG-Y traces into an in-memory well with get_segy_curve, then compare the curves,
// the stored reference and the well's ranges with segyio's samples or with values worked out by
// hand. The last test goes through a cross-section file on disk instead. The fixture collects
// message box texts in boxes, so a test can tell a fault reported through err_code from one shown
// to the user.
class SegyWellReaders : public segyio_files_suite<SegyWellReaders> {
protected:
    void SetUp() override {
        byte_order_detect();
        err_clear();
        ASSERT_TRUE(made) << "segyio (python3-segyio) is needed";
        // Answers "no" to a box and keeps its text, so a read that asks a question goes on without
        // a user. The handler captures this and must not outlive the fixture.
        plat::set_message_box_handler([this](const plat::message_box_request& q) {
            boxes.push_back(q.text);
            return plat::id_no;
        });
    }
    void TearDown() override {
        // Removes the handler before the fixture goes away; a later box would otherwise write into
        // a destroyed vector.
        plat::set_message_box_handler({});
        err_clear();
    }
    static std::string file(const char* name) { return folder->path().string() + "/" + name + ".sgy"; }

    std::vector<std::string> boxes;
};

TEST_F(SegyWellReaders, ATimeFileGivesATimeCurveItsDepthCopyAndTheReferenceItWasReadWith) {
    xs_well w = well_with_td();
    // Key 9, traces 3 to 7 counted from 1 with both ends included, hence the five traces expected
    // below.
    const segy_ref ref = reference(file("ieee_big_ascii"), 9, 3, 7);
    ASSERT_EQ(get_segy_curve(&w, &ref), 0);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(w.curves.size(), 3u);
    const xs_curve& c = w.curves.back();
    const well_log& time = c.second;
    EXPECT_EQ(time.type, 5005);
    EXPECT_EQ(time.instance, 9) << "the reference's key";
    EXPECT_EQ(time.index_kind, 1);
    EXPECT_STREQ(time.desc.name, "LINE 12");
    EXPECT_EQ(time.trace_count, 5);
    EXPECT_EQ(time.sample_count, file_samples) << "the well's time step is the file's";
    EXPECT_EQ(td::time_step(&time), 4000.0f);
    EXPECT_EQ(td::time_end(&time), 200.0f * 4000.0f);
    EXPECT_FALSE(time.trace_values1) << "no static shifts without our writer's marker";
    EXPECT_FALSE(time.trace_lengths);
    const std::vector<float> theirs = segyio_samples(folder->path().string(), "ieee_big_ascii");
    // Curve trace i is file trace i + 3 counted from 1, which is block i + 2 in segyio's samples
    // counted from 0. The first comparison therefore starts 2 x file_samples floats in.
    for (int i = 0; i < 5; ++i)
        expect_scaled(time.traces[size_t(i)], theirs.data() + size_t(i + 2) * file_samples, file_samples, "trace");

    const well_log& depth = c.log;
    EXPECT_EQ(depth.index_kind, 0);
    EXPECT_EQ(depth.instance, 9);
    EXPECT_EQ(depth.trace_count, 5);
    // The depth copy comes from the well's time-depth pair: 0.8 s two-way is 0.4 s one-way, and
    // 0.4 x 10000 gives 4000 ft. The wide tolerance at the bottom leaves room for resampling.
    EXPECT_NEAR(depth.desc.top_depth, 0.0f, 0.01f);
    EXPECT_NEAR(depth.desc.bottom_depth, 4000.0f, 10.0f) << "0.8 s two-way at 10000 ft/s";
    EXPECT_EQ(w.info.top_depth, depth.desc.top_depth) << "the well's depth range widens";
    EXPECT_EQ(w.info.bottom_depth, depth.desc.bottom_depth);

    // segy_slot is an index into w.segy, not the reference's key: the first reference read gets
    // slot 0 although its key is 9.
    ASSERT_EQ(c.segy_slot, 0);
    ASSERT_EQ(w.segy.size(), 1u);
    const segy_ref& kept = w.segy[0];
    EXPECT_EQ(kept.key, 9);
    EXPECT_EQ(kept.amplitude, 2.5f) << "held in thousandths";
    EXPECT_EQ(kept.sample_type, SEGY_IEEE_BIG);
    EXPECT_EQ(kept.int18, 0);
    EXPECT_GT(w.amp_high, 0);
    EXPECT_EQ(kept.amp_high, w.amp_high);
    EXPECT_EQ(kept.amp_low, w.amp_low);
}

TEST_F(SegyWellReaders, ADepthFileIsKeptAtOneFootOrAMetreStepWithItsTimeCopy) {
    // Steps are given in thousandths of a depth unit. The expected top is start + KB - datum with
    // the KB at 100 ft: the second row gives 10 + 100 - 50 = 60, the third 0 + 30.48 - 0 in
    // metres. The bottom is the top plus 200 file steps, so the first row ends at 1000 + 800 =
    // 1800.
    struct {
        int unit, own_step;
        float step, datum, start;
        float top, bottom, new_step;
    } cases[] = {
        {0, 0, 0, 100, 1000, 1000, 1000 + 200 * 4.0f, 1.0f},   // the file's 4000 is 4 ft
        {0, 1, 2000, 50, 10, 60, 60 + 200 * 2.0f, 1.0f},        // its own 2000 is 2 ft
        {1, 0, 0, 0, 0, 30.48f, 30.48f + 200 * 4.0f, 0.3048f}, // KB 100 ft in metres
    };
    for (const auto& k : cases) {
        xs_well w = well_with_td();
        segy_ref ref = reference(file("ieee_little"), 4, 1, 2);
        ref.depth_flag = 1;
        ref.depth_unit = k.unit;
        ref.own_step = k.own_step;
        ref.step = k.step;
        ref.datum_elevation = k.datum;
        ref.start_depth = k.start;
        ASSERT_EQ(get_segy_curve(&w, &ref), 0) << k.unit << k.own_step;
        const xs_curve& c = w.curves.back();
        EXPECT_EQ(c.log.index_kind, 0);
        EXPECT_EQ(c.log.desc.depth_units, k.unit);
        EXPECT_NEAR(c.log.desc.top_depth, k.top, 0.01f);
        EXPECT_NEAR(c.log.desc.bottom_depth, k.bottom, 0.01f);
        EXPECT_NEAR(c.log.desc.step, k.new_step, 1e-6f);
        const float old_step = (k.own_step ? k.step : 4000.0f) / 1000.0f;
        // The span between the first and last sample is kept while the step changes. With 200
        // samples at 4 ft, 199 x 4 / 1 + 1 gives 797; in metres 796 / 0.3048 + 1 is about 2612.5,
        // so the count may differ by one through rounding.
        EXPECT_NEAR(c.log.sample_count, (file_samples - 1) * old_step / k.new_step + 1, 1.0f);
        EXPECT_EQ(c.second.index_kind, 1) << "the time copy";
        EXPECT_EQ(c.second.trace_count, 2);
        EXPECT_EQ(w.segy[0].depth_flag, 1);
        EXPECT_EQ(w.amp_high, 0) << "depth files leave the amplitude range";
    }
}

TEST_F(SegyWellReaders, AFailedReadLeavesTheWellAsItWas) {
    // Rows differ from a readable request in one respect. The file holds seven traces numbered
    // from 1, so 0 lies before it and the range 6 to 8 runs past its end even though it starts
    // inside.
    struct {
        const char* what;
        bool td;
        std::string path;
        int first, last;
        int code;
    } cases[] = {
        {"no time-depth pair", false, file("ieee_little"), 1, 2, 1000005},
        {"no file", true, folder->path().string() + "/missing.sgy", 1, 2, 1000005},
        {"first after last", true, file("ieee_little"), 3, 2, 1000005},
        {"first trace 0", true, file("ieee_little"), 0, 2, 1000005},
        {"last past the file", true, file("ieee_little"), 6, 8, 1000005},
    };
    for (const auto& k : cases) {
        // Drops the code left by the row before, so the check below sees the one this read sets.
        err_clear();
        xs_well w;
        // A narrow range that a successful read would widen; finding 500 again shows that the
        // failure came before the well was touched or was undone.
        w.info.top_depth = 500.0f;
        w.info.bottom_depth = 600.0f;
        if (k.td) add_td_pair(&w);
        const size_t before = w.curves.size();
        const segy_ref ref = reference(k.path, 1, k.first, k.last);
        EXPECT_EQ(get_segy_curve(&w, &ref), -1) << k.what;
        EXPECT_EQ(err_code(), k.code) << k.what;
        EXPECT_EQ(w.curves.size(), before) << k.what;
        EXPECT_TRUE(w.segy.empty()) << k.what;
        EXPECT_EQ(w.info.top_depth, 500.0f) << k.what;
        EXPECT_EQ(w.amp_high, 0) << k.what;
    }
    EXPECT_TRUE(boxes.empty()) << "none of these is a header fault shown at once";
}

// A file of our writer: its marker, an amplitude scalar of 1.5, and trace
// headers with static shifts and sample counts.
std::string writer_file(const std::vector<std::pair<int16_t, int16_t>>& statics_and_counts, bool one_signed) {
    segytest::file_spec spec;
    spec.samples = 50;
    spec.traces = static_cast<int>(statics_and_counts.size());
    std::string s = segytest::make_file(spec);
    segytest::put_maker_fields(s, true, static_cast<int16_t>(spec.traces), 0, 150);
    for (int t = 0; t < spec.traces; ++t) {
        // Traces have a fixed stride of 240 header bytes plus 50 four-byte samples, 440 in all:
        // trace 0 starts at 3600, trace 1 at 4040. The stride holds whatever count the header is
        // given.
        const size_t at = 3600 + size_t(t) * (240 + 50 * 4);
        segytest::put16(s, at + 102, statics_and_counts[size_t(t)].first, true);
        segytest::put16(s, at + 114, statics_and_counts[size_t(t)].second, true);
        for (int k = 0; k < 50; ++k) {
            // Either 10 to 59, all positive, or alternating signs with growing size: -100, 101,
            // -102, 103. The sign pattern is what the variable-area checks depend on.
            const float v = one_signed ? 10.0f + k : (k % 2 ? 1.0f : -1.0f) * (100.0f + k);
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            segytest::put32(s, at + 240 + size_t(k) * 4, static_cast<int32_t>(bits), true);
        }
    }
    return s;
}

TEST_F(SegyWellReaders, OurWritersTracesKeepTheirStaticsAndSampleCountsClampedToTheirArrays) {
    const std::string path = folder->path().string() + "/writer.sgy";
    // The counts cover one above the 50 samples stored, one within them, zero and a negative one.
    // Lengths are unsigned, so -5 has to become 0 before it is stored or it would turn into a huge
    // length.
    fwtest::write_bytes(path, writer_file({{25, 30000}, {-10, 20}, {0, 0}, {0, -5}}, false));
    xs_well w = well_with_td();
    const segy_ref ref = reference(path, 2, 1, 4);
    ASSERT_EQ(get_segy_curve(&w, &ref), 0);
    const well_log& time = w.curves.back().second;
    ASSERT_TRUE(time.trace_values1);
    EXPECT_EQ(*time.trace_values1, (std::vector<float>{2500.0f, -1000.0f, 0.0f, 0.0f})) << "tenths of ms to us";
    ASSERT_TRUE(time.trace_lengths);
    EXPECT_EQ(*time.trace_lengths, (std::vector<uint32_t>{50, 20, 0, 0})) << "30000 clamped to the 50 there are";
    EXPECT_EQ(time.traces[0][3], 103.0f) << "a file scalar of 1.5 keeps zero-centred amplitudes";
    EXPECT_EQ(w.segy[0].variable_area, 1);

    const std::string positive = folder->path().string() + "/positive.sgy";
    fwtest::write_bytes(positive, writer_file({{0, 50}, {0, 50}}, true));
    const segy_ref second = reference(positive, 3, 1, 2);
    // Reads into the same well again, so the second reference must be appended at slot 1 and leave
    // the first in place.
    ASSERT_EQ(get_segy_curve(&w, &second), 0);
    ASSERT_EQ(w.segy.size(), 2u);
    EXPECT_EQ(w.curves.back().segy_slot, 1);
    EXPECT_EQ(w.segy[1].variable_area, 0) << "one-signed traces are not shown as variable area";
}

// The whole-well reader of a cross section loads the references of a well
// through the registered reader and asks about the one it cannot read.
TEST_F(SegyWellReaders, ACrossSectionsWellLoadsItsSeismicThroughTheWholeWellReader) {
    td_register();
    // Registration has to come before open_cross_section, which reaches the SEG-Y reader only
    // through what is registered.
    seismic_register();
    const std::string path = folder->path().string() + "/seismic.xsc";
    xs_dat* xs = new xs_dat();
    xs->info = xsectest::sample_xsec_info(1);
    xs->well_count = 1;
    xs->well_ptr.resize(1);
    xs_well& w = xs->well_ptr[0];
    w.info = welltest::sample_info();
    w.curves.resize(1);
    w.curves[0].log = tdtest::depth_log(5540, 0.0f, 1.0f, std::vector<float>(100, 1.0f));
    w.curves[0].log.desc.flags2 = 1 << 2;   // the time control curve
    build_cross_section(path.c_str(), xs);
    ASSERT_EQ(err_code(), 0);
    free_cross_section(&xs);

    // The section is built without seismic, then reopened for writing to add the time-depth pair
    // and two references to set 0. It must be closed before the load below reads it.
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(h, 0);
    xs_well td;
    add_td_pair(&td);
    for (xs_curve& c : td.curves) well_putcurve(h, CRV_PUT_ALL, &c.log, xsec_synth_set(0));
    // Traces 2 to 4 make three traces, and the first of them lies one block of file_samples into
    // segyio's data.
    segy_ref good = reference(file("ibm_big_ebcdic"), 5, 2, 4);
    segy_ref bad = reference(folder->path().string() + "/gone.sgy", 6, 1, 1);
    well_putsegy(h, &good, xsec_segy_set(0));
    well_putsegy(h, &bad, xsec_segy_set(0));
    ASSERT_EQ(err_code(), 0);
    xsec_close(h);

    open_cross_section(path.c_str(), &xs);
    ASSERT_TRUE(xs);
    ASSERT_EQ(err_code(), 0);
    const xs_well& read = xs->well_ptr[0];
    const xs_curve* seismic = nullptr;
    // Finds the seismic curve by its type, since the well also holds its control curve and the
    // time-depth pair.
    for (const xs_curve& c : read.curves)
        if (c.log.type == 5005) seismic = &c;
    ASSERT_TRUE(seismic) << "the readable reference gives a curve";
    EXPECT_EQ(seismic->log.instance, 5);
    EXPECT_EQ(seismic->second.trace_count, 3);
    const std::vector<float> theirs = segyio_samples(folder->path().string(), "ibm_big_ebcdic");
    expect_scaled(seismic->second.traces[0], theirs.data() + file_samples, file_samples, "IBM trace");
    // The unreadable reference is dropped from the loaded well after its box is answered "no", and
    // loading still ends with no error code set.
    ASSERT_EQ(read.segy.size(), 1u) << "kept once, at the curve's slot";
    EXPECT_EQ(read.segy[size_t(seismic->segy_slot)].key, 5);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Could not open SEGY file " + folder->path().string() + "/gone.sgy"), std::string::npos);
    free_cross_section(&xs);
}

} // namespace

// SEG-Y traces read into a well display: time and depth files made by
// segyio appended as nodes with their copies, pens and amplitude range; the
// faults that leave the curve list and the display as they were; pre-stack
// gathers through a cached index.
#include "display/seismic/segy_field_readers.h"

#include "display/segy/segy_file.h"
#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_convert.h"
#include "platform/ui/message_box.h"
#include "store/records/byte_order.h"
#include "tests/display/seismic/display_test_support.h"
#include "tests/display/seismic/seismic_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using namespace seistest;

// Each test gets an empty display `t`, a one-entry curve type table and a list of the message box
// texts shown, while the sample files come from the suite's shared folder. The table and the box
// handler are installed globally and point into the fixture, so SetUp and TearDown must stay
// paired.
class SegyFieldReaders : public segyio_files_suite<SegyFieldReaders> {
protected:
    void SetUp() override {
        err_clear();
        ASSERT_TRUE(made) << "segyio (python3-segyio) is needed";
        // The handler captures `this` and answers OK at once, so a box is recorded instead of
        // waiting for a user. TearDown must replace it before `boxes` goes away.
        plat::set_message_box_handler([this](const plat::message_box_request& q) {
            boxes.push_back(q.text);
            return plat::id_ok;
        });
        // 5005 is the type the time reader gives its curve. The four display values differ from
        // one another, so a pen field filled from the wrong slot shows up in the first test.
        types_entry.code = 5005;
        types_entry.display[0] = 255;
        types_entry.display[1] = 16711680;
        types_entry.display[2] = 2;
        types_entry.display[3] = 3;
        set_trace_curve_types(&types);
    }
    void TearDown() override {
        // The global table pointer refers to the member `types`, so it is reset while the fixture
        // still exists.
        set_trace_curve_types(nullptr);
        plat::set_message_box_handler({});
        err_clear();
    }
    static std::string file(const char* name) { return folder->path().string() + "/" + name + ".sgy"; }
    // Passes -1 for the sample format, which leaves the choice to the reader; the node's
    // `sample_type` then tells what it found. The 2.5 is the amplitude scale, which the node holds
    // divided by 1000.
    int read_time(const std::string& path, int first, int last, curve_node** out) {
        return get_segy_field_traces(&t.d, path.c_str(), "(1)SEISMIC TR.", -1, first, last, 2.5f, 12.0f, 1, 0.0f,
                                     "Line 12", "Traces 3-7", out);
    }

    std::vector<std::string> boxes;
    crvtype_entry types_entry{};
    crvtype_list types{&types_entry, 1};
    test_display t;
};

TEST_F(SegyFieldReaders, ATimeFileBecomesANodeWithItsDepthCopyPensAndAmplitudeRange) {
    curve_node* node = nullptr;
    // Trace numbers count from 1 and both ends are included, so 3 to 7 gives five traces.
    ASSERT_EQ(read_time(file("ieee_big_ascii"), 3, 7, &node), 0);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(t.count(), 1);
    ASSERT_EQ(node, t.last());
    const well_log& time = *node->time_copy;
    EXPECT_EQ(time.type, 5005);
    EXPECT_EQ(time.instance, 1);
    EXPECT_EQ(time.index_kind, 1);
    EXPECT_STREQ(time.desc.name, "(1)SEISMIC TR.");
    EXPECT_EQ(time.trace_count, 5);
    EXPECT_EQ(time.sample_count, file_samples) << "the display's time step is the file's";
    EXPECT_EQ(time.trace_int1, 1);
    EXPECT_FALSE(time.trace_values1) << "no static shifts without our writer's marker";
    ASSERT_TRUE(time.trace_lengths);
    EXPECT_EQ(*time.trace_lengths, std::vector<uint32_t>(5, file_samples)) << "the resampled counts";
    ASSERT_TRUE(time.trace_geometry);
    EXPECT_EQ(time.trace_geometry->size(), 5u);
    const std::vector<float> theirs = segyio_samples(folder->path().string(), "ieee_big_ascii");
    // segyio's samples lie trace after trace from the file's first, so our trace 0, the file's
    // trace 3, starts at 2 * file_samples.
    for (int i = 0; i < 5; ++i)
        expect_scaled(time.traces[size_t(i)], theirs.data() + size_t(i + 2) * file_samples, file_samples, "trace");

    const well_log& depth = *node->curve;
    EXPECT_EQ(depth.index_kind, 0);
    EXPECT_EQ(depth.trace_count, 5);
    // Two-way time is halved first: 0.4 s one way at 10000 ft/s is 4000 ft.
    EXPECT_NEAR(depth.desc.bottom_depth, 4000.0f, 10.0f) << "0.8 s two-way at 10000 ft/s";
    // The display starts at 500 to 600 ft. A new curve may only widen that, so the top is the
    // smaller of the old limit and the curve's own, while the bottom near 4000 ft replaces 600.
    EXPECT_EQ(t.d.min_depth, std::min(500.0f, depth.desc.top_depth)) << "the display's range widens";
    EXPECT_EQ(t.d.max_depth, depth.desc.bottom_depth);

    int32_t high = 0, low = 0;
    // The range is worked out again from the time copy, not the depth curve. The node stores low
    // before high, the reverse of the order of these output arguments.
    trace_amp_range(&time, &high, &low);
    EXPECT_GT(high, 0);
    EXPECT_EQ(node->colour_values[0], low);
    EXPECT_EQ(node->colour_values[1], high);
    EXPECT_EQ(node->first_trace, 3);
    EXPECT_EQ(node->last_trace, 7);
    EXPECT_FLOAT_EQ(node->amplitude_scale, 0.0025f);
    EXPECT_EQ(node->traces_per_inch, 12.0f);
    EXPECT_EQ(node->variable_area, 1);
    EXPECT_EQ(node->depth_flag, 0);
    EXPECT_EQ(node->sample_type, SEGY_IEEE_BIG);
    EXPECT_STREQ(node->texts[0], file("ieee_big_ascii").c_str());
    EXPECT_STREQ(node->texts[1], "Line 12");
    EXPECT_STREQ(node->texts[2], "Traces 3-7");
    EXPECT_EQ(node->line_colour, 255);
    EXPECT_EQ(node->wrap_colour, 16711680);
    EXPECT_EQ(node->line_style, 2);
    EXPECT_EQ(node->line_width, 3);

    curve_node* second = nullptr;
    // The file holds IBM floats, but an explicit format overrides what the file says. Only the
    // numbering and the recorded format are checked here, not the samples.
    ASSERT_EQ(get_segy_field_traces(&t.d, file("ibm_big_ebcdic").c_str(), "B", SEGY_IEEE_BIG, 1, 1, 1.0f, 12.0f, 1,
                                    0.0f, "", "", &second),
              0);
    EXPECT_EQ(second->time_copy->instance, 2) << "one above the highest trace curve of the list";
    EXPECT_EQ(second->sample_type, SEGY_IEEE_BIG) << "the user's choice for a big-endian float file";
}

TEST_F(SegyFieldReaders, ADepthFileIsKeptAtOneFootOrAMetreWithATimeCopyFromTheSonic) {
    // The expected top is start + KB - datum. In the second case 10 + 100 - 50 = 60 ft; in the
    // third the KB of 100 ft becomes 30.48 m before it is added.
    struct {
        int unit, changed;
        float entered, datum, start;
        float top, step;
    } cases[] = {
        {0, 0, 0, 100, 1000, 1000, 1.0f},          // the file's 4000 is 4 ft; KB 100 ft, datum 100
        {0, 1, 2000, 50, 10, 60, 1.0f},            // an entered 2 ft
        {1, 0, 0, 0, 0, 30.48f, 0.3048f},          // KB 100 ft in metres
    };
    for (const auto& k : cases) {
        // A fresh display for each case keeps the depth range widened by one from hiding a fault
        // in the next.
        test_display d;
        d.d.datum_elevation = k.datum;
        segy_depth_block block;
        block.sonic = d.d.sonic;
        block.interval = k.entered;
        block.interval_changed = k.changed;
        block.depth_unit = k.unit;
        curve_node* node = nullptr;
        ASSERT_EQ(get_segy_field_depth_traces(&d.d, file("ieee_little").c_str(), "D", -1, 1, 2, 1.0f, 12.0f, 1, k.start,
                                              "", "", block, &node),
                  0)
            << k.unit << k.changed;
        const well_log& depth = *node->curve;
        // Intervals are in thousandths of a depth unit: the file's 4000 is a step of 4, an entered
        // 2000 a step of 2.
        const float old_step = (k.changed ? k.entered : 4000.0f) / 1000.0f;
        EXPECT_EQ(depth.desc.depth_units, k.unit);
        EXPECT_NEAR(depth.desc.top_depth, k.top, 0.01f);
        // The bottom lies a full file step below the last sample, since it counts file_samples
        // steps and not file_samples - 1.
        EXPECT_NEAR(depth.desc.bottom_depth, k.top + old_step * file_samples, 0.01f);
        EXPECT_NEAR(depth.desc.step, k.step, 1e-6f);
        // Resampling covers only the gaps between the first and last samples. A 4 ft step kept at
        // 1 ft turns N samples into 4 * (N - 1) + 1; one sample either way is allowed for
        // rounding.
        EXPECT_NEAR(depth.sample_count, (file_samples - 1) * old_step / k.step + 1, 1.0f);
        ASSERT_TRUE(depth.trace_geometry) << "annotations always";
        EXPECT_FALSE(depth.trace_values1);
        ASSERT_TRUE(node->time_copy);
        EXPECT_EQ(node->time_copy->index_kind, 1);
        EXPECT_EQ(node->time_copy->trace_count, 2);
        EXPECT_EQ(node->depth_flag, 1);
        EXPECT_EQ(node->interval_changed, k.changed);
        EXPECT_EQ(node->entered_interval, k.entered);
        EXPECT_EQ(node->datum_elevation, k.datum);
        EXPECT_EQ(node->colour_values[1], 0) << "depth files give no amplitude range";
        // The display's range is in feet whatever the file's unit, so a bottom in metres is
        // converted before it is compared with the starting 600.
        EXPECT_NEAR(d.d.max_depth, std::max(600.0f, conv_depth_units(k.unit, depth.desc.bottom_depth, 0)), 0.01f);
    }
}

TEST_F(SegyFieldReaders, AFailedReadLeavesTheListAndTheDisplayAsTheyWere) {
    // `depth` picks the reader. `spoil` damages the display before the read and is null where the
    // path or the trace range is itself the fault.
    struct {
        const char* what;
        bool depth;
        std::string path;
        int first, last;
        void (*spoil)(test_display*);
    } cases[] = {
        {"no time-depth function", false, file("ieee_little"), 1, 2, [](test_display* d) { d->d.td = nullptr; }},
        {"a function without samples", false, file("ieee_little"), 1, 2,
         [](test_display* d) { d->td->depth_to_time.samples.clear(); d->td->depth_to_time.sample_count = 0; }},
        {"no reference curve", false, file("ieee_little"), 1, 2,
         [](test_display* d) { d->reference_ref = nullptr; }},
        {"no sonic", false, file("ieee_little"), 1, 2, [](test_display* d) { d->sonic_ref = nullptr; }},
        {"no sonic (depth)", true, file("ieee_little"), 1, 2, [](test_display* d) { d->sonic_ref = nullptr; }},
        {"no file", false, folder->path().string() + "/missing.sgy", 1, 2, nullptr},
        {"first after last", false, file("ieee_little"), 3, 2, nullptr},
        {"first after last (depth)", true, file("ieee_little"), 3, 2, nullptr},
        {"first trace 0", false, file("ieee_little"), 0, 2, nullptr},
        {"last past the file", true, file("ieee_little"), 6, 8, nullptr},
    };
    for (const auto& k : cases) {
        // Cleared for each case, so the code checked below comes from this read and not from an
        // earlier one.
        err_clear();
        test_display d;
        if (k.spoil) k.spoil(&d);
        segy_depth_block block;
        block.sonic = d.d.sonic;
        curve_node* node = nullptr;
        const int rc = k.depth ? get_segy_field_depth_traces(&d.d, k.path.c_str(), "X", -1, k.first, k.last, 1.0f,
                                                             12.0f, 1, 0.0f, "", "", block, &node)
                               : get_segy_field_traces(&d.d, k.path.c_str(), "X", -1, k.first, k.last, 1.0f, 12.0f,
                                                       1, 0.0f, "", "", &node);
        EXPECT_EQ(rc, -1) << k.what;
        EXPECT_EQ(err_code(), ERR_INTERNAL) << k.what;
        // A refused read must leave no trace: no node in the list, the output pointer still null
        // and the depth range still 500 to 600.
        EXPECT_EQ(d.count(), 0) << k.what;
        EXPECT_EQ(node, nullptr) << k.what;
        EXPECT_EQ(d.d.min_depth, 500.0f) << k.what;
        EXPECT_EQ(d.d.max_depth, 600.0f) << k.what;
    }
    // `boxes` is not cleared between cases, so this one check covers them all.
    EXPECT_TRUE(boxes.empty()) << "none of these is a header fault shown at once";
}

TEST_F(SegyFieldReaders, PrestackGathersBecomeANodeAndTheCallersIndexStaysItsOwn) {
    prestack_request r;
    r.path = file("ieee_little");
    r.first_cdp = 300;
    r.cdp_groups = 1;
    r.reload = 0;
    r.variable_area = 1;
    // The gather lists its traces from 0, so {5, 1} means the file's traces 6 and 2, in that
    // order. Decoding also fills the request's header.
    r.cached = prestack_index_decode(one_group_index({5, 1}, 500.0f), &r.header);
    ASSERT_TRUE(r.cached);
    // The second pass reuses the same index, which works only if the first read neither freed nor
    // took it over. The instance rises with each read because the first node stays in the list.
    for (int read = 1; read <= 2; ++read) {
        curve_node* node = nullptr;
        ASSERT_EQ(get_prestack_traces(0, &t.d, &r, &node), 0) << read;
        EXPECT_EQ(node->time_copy->type, 5035);
        EXPECT_EQ(node->time_copy->instance, read);
        EXPECT_EQ(node->curve->instance, read);
        EXPECT_EQ(node->curve->index_kind, 0);
        // First and last count positions within the gather, not trace numbers in the file.
        EXPECT_EQ(node->first_trace, 1);
        EXPECT_EQ(node->last_trace, 2);
        EXPECT_FLOAT_EQ(node->amplitude_scale, 0.5f);
        EXPECT_EQ(node->traces_per_inch, 12.0f);
        EXPECT_EQ(node->variable_area, 1);
        EXPECT_STREQ(node->texts[1], "2D SEGY, CDP Groups");
        EXPECT_GT(node->colour_values[1], 0);
        // The pre-stack range is symmetric about zero, unlike the plain time reader's, which keeps
        // the low and high it measured.
        EXPECT_EQ(node->colour_values[0], -node->colour_values[1]);
    }
    EXPECT_EQ(t.count(), 2);
    // The index holds key 300 only; the failed lookup must leave the two earlier nodes alone.
    r.first_cdp = 301;
    curve_node* none = nullptr;
    EXPECT_EQ(get_prestack_traces(0, &t.d, &r, &none), -1) << "a key not in the index";
    EXPECT_EQ(t.count(), 2);
    // The caller owns the index, so it is released here, after the last request that points to it.
    free_prestack_index(r.cached, 0);
}

} // namespace

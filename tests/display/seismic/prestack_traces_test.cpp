// Pre-stack gathers read from a segyio file through a 2D index: traces in
// the order the index lists them, their annotations, the cached index left
// to its owner, and the curve names of the three layouts.
#include "display/seismic/prestack_traces.h"

#include "display/timedepth/td_axes.h"
#include "platform/ui/message_box.h"
#include "store/base/settings.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/support/settings_root.h"

namespace {

using namespace seistest;

// A 2D index of two CDP groups over a file's traces (counted from 0).
std::vector<uint8_t> cdp_index(float start_time) {
    std::vector<uint8_t> b(1024, 0);
    // This writes at a byte offset, not a word number. It captures the vector itself, so it stays
    // valid after add has made the vector grow.
    auto put = [&](size_t at, int32_t v) { swap_copy_int(b.data() + at, &v); };
    auto add = [&](int32_t v) {
        b.resize(b.size() + 4);
        put(b.size() - 4, v);
    };
    auto addf = [&](float v) {
        b.resize(b.size() + 4);
        swap_copy_float(b.data() + b.size() - 4, &v);
    };
    put(4 * 6, 115);   // annotation 2: the four bytes from byte 115
    swap_copy_float(b.data() + 40, &start_time);
    put(4 * 20, 2);
    add(0);
    add(0);
    // Group 200 lists trace 6 before trace 0, so sorting the traces by number would show as a
    // wrong order. Group 201 holds trace 3 alone.
    addf(200.0f);
    add(2);
    add(6);
    add(0);
    addf(201.0f);
    add(1);
    add(3);
    return b;
}

class PrestackTraces : public ::testing::Test {
protected:
    void SetUp() override {
        byte_order_detect();
        err_clear();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its input files.
        ASSERT_TRUE(make_segyio_files(files.path().string())) << "segyio (python3-segyio) is needed";
        write_sys_ini_key("K47", "DATA_PATH", data.path().string().c_str(), nullptr);
        const std::vector<uint8_t> index = cdp_index(1000.0f);
        // The index must carry the base name of the SEG-Y file, since the reader looks in the data
        // folder for that name with the extension psk.
        fwtest::write_bytes(data.file("ieee_little.psk"), std::string(index.begin(), index.end()));
        well = well_with_td();
        request.path = files.path().string() + "/ieee_little.sgy";
        request.first_cdp = 200;
        request.cdp_groups = 2;
    }
    void TearDown() override { err_clear(); }

    fwtest::temp_settings_root root;
    fwtest::scratch_dir files, data;
    xs_well well;
    prestack_request request;
};

TEST_F(PrestackTraces, GathersComeInTheIndexsOrderWithTheirAnnotations) {
    prestack_curves out;
    ASSERT_EQ(prestack_read_curves(0, &request, 4000.0f, &well.curves[0].log, 1.0f, &out), 0);
    ASSERT_EQ(err_code(), 0);
    const well_log& c = out.time;
    EXPECT_EQ(c.type, 5035);
    EXPECT_STREQ(c.desc.name, "ieee_little CDPs");
    EXPECT_EQ(out.layout_text, "2D SEGY, CDP Groups");
    EXPECT_EQ(c.trace_count, 3);
    EXPECT_EQ(td::time_start(&c), 1000.0f) << "the index's start time";
    const std::vector<float> theirs = segyio_samples(files.path().string(), "ieee_little");
    const int order[] = {6, 0, 3};
    for (int i = 0; i < 3; ++i) {
        const float* t = theirs.data() + size_t(order[i]) * file_samples;
        // The curve holds the file's samples times a factor the test does not know. It takes the
        // factor from sample 10 and checks that the other samples tried share it within a
        // thousandth, so the shape is proved and not the absolute scale.
        const double gain = c.traces[size_t(i)][10] / t[10];
        for (int k = 0; k < file_samples; k += 17)
            EXPECT_NEAR(c.traces[size_t(i)][size_t(k)], t[k] * gain, 1e-3 * std::fabs(t[k] * gain) + 1e-3) << i;
        EXPECT_EQ((*c.trace_lengths)[size_t(i)], uint32_t(file_samples));
    }
    ASSERT_TRUE(c.trace_geometry);
    // Bytes 115 to 118 are read as one integer, with the 200 samples in the low half and the
    // interval of 4000 in the high half: 262144200. Floats of this size are 16 apart, so the
    // expected value goes through the same rounding.
    EXPECT_EQ((*c.trace_geometry)[0][2], float(200 + 4000 * 65536)) << "samples and interval of the trace header";
    EXPECT_EQ((*c.trace_geometry)[0][5], 0.0f);
    ASSERT_TRUE(out.depth);
    EXPECT_EQ(out.depth->index_kind, 0);
    EXPECT_EQ(out.depth->trace_count, 3);
    EXPECT_EQ(request.cdp_groups, 2);
    EXPECT_EQ(request.group_counts[0], 2);
}

TEST_F(PrestackTraces, ACachedIndexStaysTheCallersAcrossReads) {
    // With reload at 0 the reader uses request.cached and does not turn to the index file in the
    // data folder, as the last call shows by failing while that file is there.
    request.reload = 0;
    psk_header header{};
    const std::vector<uint8_t> bytes = cdp_index(0.0f);
    request.cached = prestack_index_decode(bytes, &header);
    // The header has to travel with the cached index, because no file is read to fill it.
    request.header = header;
    ASSERT_TRUE(request.cached);
    // The second pass would fail if the first had freed or changed the index.
    for (int read = 0; read < 2; ++read) {
        prestack_curves out;
        // The reader writes the number of groups collected back here. Group 200 alone gives the
        // two traces expected.
        request.cdp_groups = 1;
        ASSERT_EQ(prestack_read_curves(0, &request, 4000.0f, &well.curves[0].log, 1.0f, &out), 0) << read;
        EXPECT_EQ(out.time.trace_count, 2) << read;
    }
    request.first_cdp = 150;
    prestack_curves none;
    EXPECT_EQ(prestack_read_curves(0, &request, 4000.0f, &well.curves[0].log, 1.0f, &none), -1)
        << "a first key not in the index";
    // The caller frees the index once, after its last use, and clears the pointer so that the next
    // call finds none instead of a dangling one.
    free_prestack_index(request.cached, 0);
    request.cached = nullptr;
    EXPECT_EQ(prestack_read_curves(0, &request, 4000.0f, &well.curves[0].log, 1.0f, &none), -1);
    EXPECT_EQ(err_code(), ERR_INTERNAL) << "no index to read with";
}

TEST(PrestackNames, EachLayoutNamesItsGathers) {
    prestack_request r;
    // Just the last dot starts the extension, so "survey.v3" stays whole, and the dot in the
    // folder name does not count.
    r.path = "/d/data.old/survey.v3.sgy";
    EXPECT_EQ(prestack_mnemonic(r), "survey.v3 CDPs");
    r.header.is_3d = 1;
    // The line number is cut, not rounded: 1042.7 gives 1042.
    r.selected_line = 1042.7f;
    EXPECT_EQ(prestack_mnemonic(r), "survey.v3 in-line 1042");
    r.header.crossline_selected = 1;
    EXPECT_EQ(prestack_mnemonic(r), "survey.v3 x-line 1042");
    EXPECT_EQ(prestack_trace_offset(0, 200, 4), 3600) << "trace 0 is the file's first";
    // The 3600 bytes are the text and binary headers. Each trace takes 240 + 1000 * 4 = 4240
    // bytes, which puts this one near 8.48 billion, so the product must be worked out in 64 bits.
    EXPECT_EQ(prestack_trace_offset(2'000'000, 1000, 4), 3600 + 2'000'000LL * 4240) << "past 4 GiB";
}

} // namespace

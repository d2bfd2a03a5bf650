/*
 * Checks the conversion between an editor curve node and a flat segy_ref, in both directions and
 * in the extended form that also carries an extra list. Each test starts from a filled Node, turns
 * it into a reference and compares the fields. The way back then applies such a reference to a
 * node, which keeps what the reference does not supply. Cases with missing parts show which values
 * stand for absence, and one of these, -1 in float6, is read again on the way back.
 */
#include "store/editing/segy_ref_convert.h"

#include "store/base/errors.h"
#include "store/editing/edit_curve_records.h"
#include "store/synthetics/p9_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A seismic node with a depth curve, a trace curve and settings whose values mostly differ, so a
// field taken from the wrong place shows up. The destructor releases whatever still hangs on the
// node, so a test that removes a part must also clear its pointer.
struct Node {
    curve_node node{};
    Node() {
        node.curve = new well_log();
        node.curve->type = 5005;
        node.curve->desc.depth_units = 1;          // metres
        node.curve->desc.top_depth = 1500.0f;
        node.time_copy = new well_log();
        well_log& t = *node.time_copy;
        t.type = 5005;
        t.instance = 4;
        std::strcpy(t.desc.name, "SEIS");
        t.desc.values[6] = 100.0f;                 // start time
        t.desc.values[7] = 900.0f;                 // end time
        t.trace_int7 = 7;
        t.trace_ints[0] = 2;
        t.trace_ints[1] = 3;
        t.trace_ints[2] = 4;
        t.trace_ints[4] = 0x1FE;                   // only the low byte goes over
        node.texts[0] = strdup("/data/line7.sgy");
        // 127 characters are more than the reference keeps, so the copy has to be cut.
        node.texts[1] = strdup(std::string(127, 'x').c_str());
        node.first_trace = 10;
        node.last_trace = 90;
        node.amplitude_scale = 1.5f;
        node.traces_per_inch = 12.0f;
        // The shift is taken off both times on the way into the reference: 100 - 20 = 80 and 900 -
        // 20 = 880.
        node.trace_shift = 20.0f;
        node.variable_area = 7;
        node.sample_type = 5;
        node.ref_values = new trace_ref_values{{1, 2, 3, 4, 5}, {6.5f, 7.5f, 8.5f}};
        auto* w = new p9_wavelet();
        w->value = 30.0f;
        node.wavelet = w;
    }
    ~Node() { edwel_free_node(&node); }
};

TEST(SegyRefConvert, NodeFillsTheReferenceFieldByField) {
    Node n;
    n.node.depth_flag = 1;
    n.node.datum_elevation = 10.0f;
    n.node.interval_changed = 1;
    n.node.entered_interval = 0.25f;
    segy_ref ref;
    std::memset(&ref, 0x55, sizeof ref);               // every field is written
    // 328.084 ft / 3.28084 = 100 m, the unit of the depth curve. With the datum at 10 the start
    // depth becomes 1500 - (100 - 10) = 1410.
    ASSERT_EQ(segy_ref_from_node(&n.node, &ref, 328.084f, 0), 0);   // 100 m given in feet
    struct Row {
        const char* what;
        double got, want;
    };
    // Casting to double lets integer and float fields share one table and one comparison.
    auto row = [](const char* what, auto got, double want) { return Row{what, static_cast<double>(got), want}; };
    Row cases[] = {
        row("key", ref.key, 4),
        row("first trace", ref.first_trace, 10),
        row("last trace", ref.last_trace, 90),
        row("start time less the shift", ref.start_time, 80),
        row("end time less the shift", ref.end_time, 880),
        row("shift", ref.float3, 20),
        row("amplitude x 1000", ref.amplitude, 1500),
        row("traces per inch", ref.float5, 12),
        row("variable area", ref.variable_area, 7),
        row("sample type", ref.sample_type, 5),
        row("1 at 1352", ref.int5, 1),
        row("trace int 7", ref.int6, 7),
        row("1 at 1360", ref.int7, 1),
        row("trace int 2", ref.int8, 2),
        row("depth flag", ref.depth_flag, 1),
        row("depth units", ref.depth_unit, 1),
        row("fifth value", ref.int11, 5),
        row("sixth value", ref.float6, 6.5),
        row("second value", ref.colour, 2),
        row("third value", ref.int12, 3),
        row("fourth value", ref.int13, 4),
        row("first value", ref.int14, 1),
        row("seventh value", ref.float7, 7.5),
        row("eighth value", ref.float8, 8.5),
        row("wavelet float", ref.float9, 30),
        row("datum", ref.datum_elevation, 10),
        row("start depth: top - (100 m - datum)", ref.start_depth, 1410),
        row("own step", ref.own_step, 1),
        row("step", ref.step, 0.25),
        row("not written", ref.int16, 0),
        row("trace int 3", ref.time_flag_word, 3),
        row("trace int 4", ref.int18, 4),
        row("low byte of trace int 6", ref.flag, 0xFE),
    };
    // The tolerance absorbs float rounding, such as that of the feet to metres conversion; integer
    // fields would be off by at least 1.
    for (auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-3) << c.what;
    EXPECT_STREQ(ref.path, "/data/line7.sgy");
    EXPECT_STREQ(ref.curve_name, "SEIS");
    EXPECT_EQ(std::strlen(ref.text1), 79u);            // cut to its field
    EXPECT_STREQ(ref.text2, "");
}

TEST(SegyRefConvert, WithoutDepthFlagBlockOrWaveletTheirFieldsAreEmpty) {
    Node n;
    delete n.node.ref_values;
    // Without this the destructor would release the block a second time.
    n.node.ref_values = nullptr;
    // The node does not hold the wavelet under its own type, so the cast is needed for the right
    // destructor to run.
    delete static_cast<p9_wavelet*>(n.node.wavelet);
    n.node.wavelet = nullptr;
    // Datum and interval are set while the depth flag stays 0, so the zeros expected below show
    // that the flag decides whether they are used.
    n.node.datum_elevation = 10.0f;
    n.node.interval_changed = 1;
    segy_ref ref;
    ASSERT_EQ(segy_ref_from_node(&n.node, &ref, 100.0f, 1), 0);
    // Without the value block, int11 and float6 become -1, while the block's other fields checked
    // here become 0.
    EXPECT_EQ(ref.int11, -1);
    EXPECT_EQ(ref.float6, -1.0f);
    EXPECT_EQ(ref.colour, 0);
    EXPECT_EQ(ref.float8, 0.0f);
    EXPECT_EQ(ref.float9, 0.0f);
    EXPECT_EQ(ref.datum_elevation, 0.0f);
    EXPECT_EQ(ref.start_depth, 0.0f);
    EXPECT_EQ(ref.own_step, 0);
    EXPECT_EQ(ref.step, 0.0f);

    // A node without curves gives their fields as zeros.
    curve_node bare{};
    ASSERT_EQ(segy_ref_from_node(&bare, &ref, 0.0f, 0), 0);
    EXPECT_EQ(ref.key, 0);
    EXPECT_EQ(ref.int5, 1);
    EXPECT_EQ(segy_ref_from_node(nullptr, &ref, 0.0f, 0), -1);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
}

TEST(SegyRefConvert, ExtendedFormStoresAFlagAndCopiesTheExtraList) {
    Node n;
    crv_extra_list list{};
    list.words[5] = 2;
    list.values = {8, 9};
    n.node.time_copy->extra_list = list;
    segy_ref ref;
    crv_extra_list out{};
    // The extended form differs from the plain one in two fields: int6 is 0 instead of the trace
    // curve's 7, and the variable area 7 is reduced to the flag 1.
    ASSERT_EQ(segy_ref_from_node_ext(&n.node, &ref, 0.0f, 1, &out), 0);
    EXPECT_EQ(ref.int6, 0);
    EXPECT_EQ(ref.variable_area, 1);
    EXPECT_EQ(out.values, (std::vector<int32_t>{8, 9}));

    // The list now differs from the one already on the node, so the check below fails if the node
    // keeps its old list.
    list.values = {1, 2, 3};
    ASSERT_EQ(node_from_segy_ref_ext(&n.node, &ref, &list), 0);
    EXPECT_EQ(n.node.time_copy->extra_list->values, (std::vector<int32_t>{1, 2, 3}));
}

TEST(SegyRefConvert, ReferenceSettingsComeBackIntoTheNode) {
    Node from;
    segy_ref ref;
    ASSERT_EQ(segy_ref_from_node(&from.node, &ref, 0.0f, 1), 0);
    // Changed from the 6.5 that the conversion wrote, so the value found in the node must have
    // come from the reference.
    ref.float6 = 16.5f;
    std::strcpy(ref.text2, "third");

    curve_node to{};
    // The value block is there beforehand, ready to take the display values.
    to.ref_values = new trace_ref_values{};
    // An existing text has to give way to the reference's path. It is a heap copy because
    // edwel_free_node() releases this node at the end.
    to.texts[0] = strdup("old");
    ASSERT_EQ(node_from_segy_ref(&to, &ref), 0);
    EXPECT_STREQ(to.texts[0], "/data/line7.sgy");
    EXPECT_EQ(std::strlen(to.texts[1]), 79u);
    EXPECT_STREQ(to.texts[2], "third");
    EXPECT_EQ(to.first_trace, 10);
    EXPECT_EQ(to.last_trace, 90);
    EXPECT_EQ(to.trace_shift, 20.0f);
    EXPECT_EQ(to.amplitude_scale, 1.5f);
    EXPECT_EQ(to.traces_per_inch, 12.0f);
    EXPECT_EQ(to.variable_area, 7);
    EXPECT_EQ(to.sample_type, 0);                      // not copied back
    EXPECT_EQ(to.ref_values->floats[0], 16.5f);
    EXPECT_EQ(to.ref_values->ints[0], 1);
    ASSERT_NE(to.wavelet, nullptr);                    // made for the float
    EXPECT_EQ(static_cast<p9_wavelet*>(to.wavelet)->value, 30.0f);

    // The wavelet float is held to 0..360; a reference without display values
    // leaves the node's as they were.
    for (auto [stored, want] : {std::pair{400.0f, 360.0f}, {-5.0f, 0.0f}, {123.0f, 123.0f}}) {
        ref.float9 = stored;
        // -1 marks a reference without display values, so 16.5 from the first conversion must
        // survive each round.
        ref.float6 = -1.0f;
        ASSERT_EQ(node_from_segy_ref(&to, &ref), 0);
        EXPECT_EQ(static_cast<p9_wavelet*>(to.wavelet)->value, want) << stored;
        EXPECT_EQ(to.ref_values->floats[0], 16.5f);
    }
    edwel_free_node(&to);
}

} // namespace

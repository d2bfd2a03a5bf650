// Editor curve records: the node's settings in their stored places, the
// curve's descriptor and data part byte for byte as in a curve record, the
// modes, and damaged records refused without reading past them.
#include "store/editing/edit_curve_records.h"

#include "store/synthetics/p9_records.h"
#include "store/well/curve_records.h"
#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace welltest;

// Gives the node heap copies, so a node handed to edwel_free_node() holds no pointers to string
// literals.
char* dup(const char* s) { return strdup(s); }

// Makes a depth curve with samples 0, 0.25, 0.5 and so on; sample_count agrees with the vector's
// size. With samples = 0 it is a descriptor without data. The caller owns the result, usually by
// hanging it on a guarded node.
well_log* log_1d(int type, int instance, int samples) {
    auto* log = new well_log();
    log->type = type;
    log->instance = instance;
    log->time_stamp = 1700000000;
    log->spare = 77;
    std::strcpy(log->desc.name, "GR");
    std::strcpy(log->desc.units, "API");
    for (int i = 0; i < 6; ++i) log->desc.values[i] = 10.0f * static_cast<float>(i + 1);
    log->desc.depth_units = 1;
    log->desc.top_depth = 100.0f;
    log->desc.step = 0.5f;
    log->desc.flags2 = 0x1;
    std::strcpy(log->desc.text3, "text three");
    log->sample_count = samples;
    for (int i = 0; i < samples; ++i) log->samples.push_back(0.25f * static_cast<float>(i));
    return log;
}

// Makes a trace curve with one trace per entry of lengths. An entry must not exceed spt, because
// each trace is allocated with spt samples and filled up to its length.
well_log* log_2d(int type, int instance, std::vector<uint32_t> lengths, int spt) {
    auto* log = new well_log();
    log->type = type;
    log->instance = instance;
    log->index_kind = 1;
    std::strcpy(log->desc.name, "SEISMIC");
    for (int i = 0; i < 10; ++i) log->desc.values[i] = 1.5f * static_cast<float>(i);
    size_t n = lengths.size();
    log->sample_count = spt;
    log->trace_count = static_cast<int32_t>(n);
    log->traces.assign(n, std::vector<float>(static_cast<size_t>(spt), 0.0f));
    for (size_t t = 0; t < n; ++t) {
        // Length 0 stands for a full trace. With lengths {100, 60, 0} and spt 100, the traces get
        // 100, 60 and 100 values, and samples 60 to 99 of the second stay 0.
        size_t len = lengths[t] > 0 ? lengths[t] : static_cast<size_t>(spt);
        // The value tells trace and sample apart: trace 0, sample 3 holds 1003, and trace 1,
        // sample 3 holds 2003.
        for (size_t j = 0; j < len; ++j) log->traces[t][j] = static_cast<float>(1000 * (t + 1) + j);
    }
    // The lengths are kept as given, zeros included, so a full trace still has the entry 0.
    log->trace_lengths = lengths;
    log->trace_values1 = std::vector<float>(n, 0.5f);
    return log;
}

// A node with every setting the record keeps, and no wavelet.
curve_node settings_node() {
    curve_node node{};
    node.right_value = 150.0;
    node.left_value = 0.2;
    node.edit_value = 3;
    // The curve code 5020 is set although kind 1 does not store it, so the tests can see it
    // missing from the record and read back as 0.
    node.control = new p9_control{1, 11, 12, 5020, 4, {}};
    node.block3 = new p9_block3{9, {1.5f, 2.5f}};
    node.edit_float = 6.25f;
    node.texts[0] = dup("/data/seismic/line7.sgy");
    node.texts[2] = dup("third");
    node.first_trace = 10;
    node.last_trace = 90;
    node.amplitude_scale = 1.5f;
    node.traces_per_inch = 12.0f;
    node.panel_value = 4;
    node.trace_shift = 0.125f;
    return node;
}

// Releases the node on every way out of a test, also when a failed ASSERT returns early. A curve
// that hangs on the node under two pointers must have one of them cleared before this runs.
struct NodeGuard {
    curve_node node;
    ~NodeGuard() { edwel_free_node(&node); }
};

// Turns a descriptor into its stored bytes, so that two curves can be compared in one step. The
// area starts zeroed, which makes bytes the packer leaves alone compare equal, and the packer gets
// a copy because the log is const here.
std::vector<uint8_t> packed(const well_log& log) {
    std::vector<uint8_t> area(crv_rec::desc_area, 0);
    crv_desc d = log.desc;
    // index_kind selects the descriptor layout: any nonzero kind packs as form b, zero as form a.
    if (log.index_kind != 0)
        crv_desc_pack_b(&d, area);
    else
        crv_desc_pack_a(&d, area);
    return area;
}

class EditCurveRecords : public well_fixture {
protected:
    std::vector<curve_node> read(int type, int key, int mode = 1100, int subkey = 1) {
        std::vector<curve_node> nodes;
        // The return value has to match the number of nodes handed back, so an error return of -1
        // fails here even if the caller does not look at it.
        int n = edwel_getcurve(handle, mode, type, key, &nodes, subkey);
        EXPECT_EQ(n, static_cast<int>(nodes.size()));
        return nodes;
    }
    // Nodes put in read_back are released here, before the base fixture takes down what it set up,
    // so a test may stop at any ASSERT after reading.
    void TearDown() override {
        edwel_free_nodes(&read_back);
        well_fixture::TearDown();
    }
    std::vector<curve_node> read_back;
};

// The same curve written as a curve record and as an editor record: the
// descriptor and the data part are the same bytes.
TEST_F(EditCurveRecords, DescriptorAndDataPartAreThoseOfTheCurveRecord) {
    struct {
        const char* what;
        well_log* (*make)();
        bool as_trace;
        // Three traces with two arrays of 4-byte entries, shifts and sample counts, add 2 * 4 * 3
        // = 24 bytes, which makes the seismic header 2188 + 24 = 2212 bytes long.
        size_t arrays;   // per-trace array bytes in the header part
    } cases[] = {
        {"log", [] { return log_1d(5520, 2, 1000); }, false, 0},
        {"seismic", [] { return log_2d(5005, 3, {100, 60, 0}, 100); }, true, 2 * 4 * 3},
    };
    for (auto& c : cases) {
        NodeGuard g{settings_node()};
        well_log* log = c.make();
        (c.as_trace ? g.node.time_copy : g.node.curve) = log;
        if (c.as_trace) g.node.curve = log_1d(5005, 3, 0);   // a seismic depth curve: the trace curve is written
        ASSERT_EQ(edwel_putcurve(handle, 2103, &g.node, 1), 0) << c.what;
        // The curve record goes in under subkey 0 and the editor record under subkey 1, so both
        // exist side by side for the same type and instance and can be compared.
        well_putcurve(handle, CRV_PUT_ALL, log, 0);
        ASSERT_EQ(err_code(), 0) << c.what;

        stored editor = raw_record(handle, log->type, log->instance, 1);
        stored plain = raw_record(handle, log->type, log->instance, 0);
        ASSERT_TRUE(editor.found && plain.found) << c.what;
        EXPECT_EQ(editor.data, plain.data) << c.what;
        // The wavelet block ends at 68 when the node has no wavelet, and the offsets below count
        // from there. A wavelet with a variable part would move them all back.
        const size_t x = 68;
        EXPECT_EQ(editor.header.size(), 2188 + c.arrays) << c.what;
        // The 380 descriptor bytes, 8 to 387 of the plain header, reappear at 68 + 1360 = 1428.
        // They end at x + 1740, where the sample count begins.
        EXPECT_TRUE(std::equal(plain.header.begin() + 8, plain.header.begin() + 388, editor.header.begin() + x + 1360))
            << c.what;
        EXPECT_EQ(i32_at(editor.header, x + 1348), log->index_kind) << c.what;
        EXPECT_EQ(i32_at(editor.header, x + 1352), log->time_stamp) << c.what;
        EXPECT_EQ(i32_at(editor.header, x + 1356), log->spare) << c.what;
        if (c.as_trace) {
            EXPECT_EQ(i32_at(editor.header, x + 1740), 100);   // samples per trace
            EXPECT_EQ(i32_at(editor.header, x + 1744), 3);     // traces
            EXPECT_EQ(i32_at(editor.header, x + 1748), 1);     // static shifts follow
            // The three shifts fill x + 1752 to x + 1763, which puts the next flag at 1764 and the
            // counts from 1768 on. The second count, 60, is therefore at 1772.
            EXPECT_EQ(f32_at(editor.header, x + 1752), 0.5f);
            EXPECT_EQ(i32_at(editor.header, x + 1764), 1);     // sample counts follow
            EXPECT_EQ(i32_at(editor.header, x + 1772), 60);
        }
    }
}

TEST_F(EditCurveRecords, SettingsSitAtTheirOffsetsWithoutAWavelet) {
    NodeGuard g{settings_node()};
    g.node.curve = log_1d(5520, 1, 4);
    ASSERT_EQ(edwel_putcurve(handle, 2103, &g.node, 1), 0);
    stored s = raw_record(handle, 5520, 1, 1);
    const bytes& h = s.header;
    EXPECT_EQ(f32_at(h, 0), 150.0f);
    EXPECT_EQ(f32_at(h, 4), 0.2f);
    EXPECT_EQ(i32_at(h, 8), 3);
    EXPECT_EQ(i32_at(h, 12), 0);          // no wavelet
    EXPECT_EQ(i32_at(h, 68), 1);          // the control flag right after the wavelet block
    EXPECT_EQ(i32_at(h, 72), 1);          // kind 1 keeps its values, not its curve
    EXPECT_EQ(i32_at(h, 76), 11);
    EXPECT_EQ(i32_at(h, 84), 0);
    EXPECT_EQ(i32_at(h, 92), 1);          // third block
    // The node's curve code 5020 does not reach the record for kind 1.
    EXPECT_EQ(f32_at(h, 104), 2.5f);
    EXPECT_EQ(f32_at(h, 108), 6.25f);
    // The texts lie back to back in fixed fields: 112 + 1024 = 1136, 1136 + 128 = 1264 and 1264 +
    // 128 = 1392, where the first trace number follows.
    EXPECT_EQ(text_at(h, 112, 1024), "/data/seismic/line7.sgy");
    EXPECT_EQ(text_at(h, 1136, 128), "");
    EXPECT_EQ(text_at(h, 1264, 128), "third");
    EXPECT_EQ(i32_at(h, 1392), 10);
    EXPECT_EQ(f32_at(h, 1400), 1.5f);
    EXPECT_EQ(i32_at(h, 1408), 4);
    EXPECT_EQ(f32_at(h, 1412), 0.125f);
}

TEST_F(EditCurveRecords, AWholeNodeReadsBackEqual) {
    NodeGuard g{settings_node()};
    auto* w = new p9_wavelet();
    w->kind = WAVELET_TIME_VARIANT;
    w->value = 45.0f;
    w->params[9] = 3.5f;
    w->tv.resize(2);
    w->tv[1].kind = WAVELET_FILE;
    std::strcpy(w->tv[1].file_name, "ricker.wav");
    // The count is kept apart from the vector and has to agree with its size of 2.
    w->tv_count = 2;
    g.node.wavelet = w;
    g.node.curve = log_1d(5002, 5, 0);               // a synthetic: its trace curve is the record
    g.node.time_copy = log_1d(5002, 5, 50);
    // A nonzero index kind makes this descriptor pack as form b, although the curve has plain
    // samples and no traces.
    g.node.time_copy->index_kind = 1;
    ASSERT_EQ(edwel_putcurve(handle, 2103, &g.node, 1), 0);

    // The wavelet's variable part moves everything behind it.
    int v = p9_size(w);
    EXPECT_EQ(raw_record(handle, 5002, 5, 1).header.size(), static_cast<size_t>(2188 + v));

    // Going through read_back leaves the release to TearDown(), whichever check fails.
    read_back = read(5002, 5);
    ASSERT_EQ(read_back.size(), 1u);
    const curve_node& r = read_back[0];
    EXPECT_EQ(r.curve, nullptr);                     // a 5002 record comes back as the trace curve
    ASSERT_NE(r.time_copy, nullptr);
    EXPECT_EQ(r.right_value, 150.0);
    // The node holds a double but the record a 4-byte float, and 0.2 is not exact in either, so
    // the comparison is made as float. 150.0 survives the narrowing unchanged and can be compared
    // directly.
    EXPECT_FLOAT_EQ(static_cast<float>(r.left_value), 0.2f);
    EXPECT_EQ(r.edit_value, 3);
    ASSERT_NE(r.wavelet, nullptr);
    const auto* rw = static_cast<const p9_wavelet*>(r.wavelet);
    EXPECT_EQ(rw->kind, WAVELET_TIME_VARIANT);
    EXPECT_EQ(rw->value, 45.0f);
    EXPECT_EQ(rw->params[9], 3.5f);
    ASSERT_EQ(rw->tv.size(), 2u);
    EXPECT_STREQ(rw->tv[1].file_name, "ricker.wav");
    ASSERT_NE(r.control, nullptr);
    EXPECT_EQ(r.control->kind, 1);
    EXPECT_EQ(r.control->value1, 11);
    EXPECT_EQ(r.control->curve_code, 0);             // kind 1 stores no control curve
    ASSERT_NE(r.block3, nullptr);
    EXPECT_EQ(r.block3->ivalue, 9);
    EXPECT_STREQ(r.texts[0], "/data/seismic/line7.sgy");
    EXPECT_EQ(r.texts[1], nullptr);                  // empty texts stay absent
    EXPECT_STREQ(r.texts[2], "third");
    EXPECT_EQ(r.edit_float, 6.25f);
    EXPECT_EQ(r.last_trace, 90);
    EXPECT_EQ(r.traces_per_inch, 12.0f);
    EXPECT_EQ(r.panel_value, 4);
    EXPECT_EQ(r.trace_shift, 0.125f);

    const well_log& c = *r.time_copy;
    EXPECT_EQ(packed(c), packed(*g.node.time_copy));
    EXPECT_EQ(c.index_kind, 1);
    EXPECT_EQ(c.time_stamp, g.node.time_copy->time_stamp);
    EXPECT_EQ(c.spare, 77);
    EXPECT_EQ(c.samples, g.node.time_copy->samples);
    EXPECT_EQ(err_code(), 0);
}

TEST_F(EditCurveRecords, HeaderOnlyWriteThenReadGivesSettingsAndDescriptor) {
    NodeGuard g{settings_node()};
    g.node.curve = log_1d(5520, 1, 4);
    // Mode 2101 stores the header part alone, 2102 the data part and 2103 both. On the reading
    // side 1098 gives the header part, 1099 the data part and 1100 both.
    ASSERT_EQ(edwel_putcurve(handle, 2101, &g.node, 1), 0);
    EXPECT_TRUE(raw_record(handle, 5520, 1, 1).data.empty());
    read_back = read(5520, 1, 1098);
    ASSERT_EQ(read_back.size(), 1u);
    ASSERT_NE(read_back[0].curve, nullptr);
    EXPECT_EQ(packed(*read_back[0].curve), packed(*g.node.curve));
    EXPECT_TRUE(read_back[0].curve->samples.empty());
    EXPECT_STREQ(read_back[0].texts[2], "third");

    // The data part alone then fills the node read before.
    ASSERT_EQ(edwel_putcurve(handle, 2102, &g.node, 1), 0);
    // Mode 1099 works on the vector that the header read filled: the node must already be there
    // and hold the same curve, and its samples are then added to it.
    ASSERT_EQ(edwel_getcurve(handle, 1099, 5520, 1, &read_back, 1), 1);
    EXPECT_EQ(read_back[0].curve->samples, g.node.curve->samples);
}

// A curve record rewritten through the editor's data write reads back through
// the curve record reader: the data parts are one and the same.
TEST_F(EditCurveRecords, DataWriteOverACurveRecordReadsBackThroughTheCurveReader) {
    well_log* plain = log_1d(5520, 7, 6);
    well_putcurve(handle, CRV_PUT_ALL, plain, 0);
    NodeGuard g{};
    // The guard takes over the heap curve here; the node carries no other settings, as the data
    // part needs none.
    g.node.curve = plain;
    // The samples change in memory alone, so the stored record still has the old ones. Equal
    // samples after the read can then come just from the data write.
    for (float& s : plain->samples) s += 100.0f;
    // Subkey 0 addresses the curve record itself instead of an editor record beside it.
    ASSERT_EQ(edwel_putcurve(handle, 2102, &g.node, 0), 0);
    std::vector<well_log> logs;
    ASSERT_EQ(WELL_GETCURVE(handle, CRV_GET_ALL, 5520, 7, &logs, 0), 1);
    EXPECT_EQ(logs[0].samples, plain->samples);
    EXPECT_EQ(packed(logs[0]), packed(*plain));
}

TEST_F(EditCurveRecords, TheRecordHoldsTheCurveTheNodeShows) {
    // A trace curve is not taken merely because it is present: 5016 wins over a 5520 depth curve,
    // while 5033 does not. Code 5005 is written when both curves are there, but not from a trace
    // curve alone, whereas 5019 is. A lone 5035 depth curve gives nothing.
    struct {
        int depth, trace;   // 0: none
        int written;        // the code of the curve written, 0 for none
    } cases[] = {
        {5520, 0, 5520}, {5520, 5016, 5016}, {5520, 5033, 5520}, {5005, 5005, 5005}, {5035, 0, 0}, {0, 5019, 5019},
        {0, 5005, 0},
    };
    for (auto& c : cases) {
        // The node points at curves on the stack, so it must not go to edwel_free_node().
        curve_node node{};
        well_log depth, trace;
        depth.type = c.depth;
        trace.type = c.trace;
        if (c.depth) node.curve = &depth;
        if (c.trace) node.time_copy = &trace;
        well_log* got = edwel_record_curve(&node);
        EXPECT_EQ(got ? got->type : 0, c.written) << c.depth << " " << c.trace;
    }
}

TEST_F(EditCurveRecords, BadModesAndArgumentsAreReported) {
    NodeGuard g{settings_node()};
    g.node.curve = log_1d(5520, 1, 4);
    // With a good record in the store, the cases that name 5520, 1 fail because of their mode or
    // node and not because the record is absent.
    edwel_putcurve(handle, 2103, &g.node, 1);
    NodeGuard empty{};
    empty.node.curve = log_1d(5521, 1, 0);
    std::vector<curve_node> none;
    struct {
        const char* what;
        std::function<void()> call;
        int code;
        const char* name;
    } cases[] = {
        {"nodes given with 1100", [&] {
             std::vector<curve_node> given(1);
             edwel_getcurve(handle, 1100, 5520, 1, &given, 1);
         }, ERR_ARGUMENT, "edwel_getcurve"},
        {"read mode", [&] { edwel_getcurve(handle, 2103, 5520, 1, &none, 1); }, ERR_ARGUMENT, "edwel_getcurve"},
        {"1099 of a missing record", [&] {
             std::vector<curve_node> given(1);
             edwel_getcurve(handle, 1099, 5599, 1, &given, 1);
         }, ERR_WELL_RECORD, "edwel_getcurve"},
        {"1099 into another curve", [&] {
             std::vector<curve_node> other(1);
             // The given node holds instance 2 while the record read is instance 1, so the data
             // part must not be filled in.
             other[0].curve = log_1d(5520, 2, 0);
             edwel_getcurve(handle, 1099, 5520, 1, &other, 1);
             EXPECT_TRUE(other.empty());   // released, not handed back
         }, ERR_WELL_RECORD, "edwel_getcurve"},
        {"write mode", [&] { edwel_putcurve(handle, 1100, &g.node, 1); }, ERR_ARGUMENT, "edwel_putcurve"},
        {"no node", [&] { edwel_putcurve(handle, 2103, nullptr, 1); }, ERR_ARGUMENT, "edwel_putcurve"},
        {"data write without samples", [&] { edwel_putcurve(handle, 2102, &empty.node, 1); }, ERR_WELL_RECORD,
         "edwel_putcurve"},
        {"nodes given to the list reader", [&] {
             std::vector<curve_node> given(1);
             edwel_getallcurve(handle, 1100, &given, 1);
         }, ERR_ARGUMENT, "edwel_getallcurve"},
    };
    for (auto& c : cases) {
        // Clearing first makes the code and the name at position 0 belong to this case and not to
        // the one before.
        err_clear();
        c.call();
        EXPECT_EQ(err_code(), c.code) << c.what;
        EXPECT_EQ(name_at(0), c.name) << c.what;
    }
    err_clear();
}

TEST_F(EditCurveRecords, ListReaderLeavesOutTheTimeDepthPair) {
    NodeGuard a{settings_node()}, b{}, td{};
    a.node.curve = log_1d(5520, 1, 4);
    b.node.curve = log_2d(5005, 2, {0}, 8);
    // A 5005 curve is written from the trace pointer, so the one curve is hung on both places for
    // the write.
    b.node.time_copy = b.node.curve;
    td.node.curve = log_1d(5020, 1, 4);
    for (curve_node* n : {&a.node, &td.node}) ASSERT_EQ(edwel_putcurve(handle, 2103, n, 1), 0);
    ASSERT_EQ(edwel_putcurve(handle, 2103, &b.node, 1), 0);
    b.node.time_copy = nullptr;   // the same curve; released once
    // Three records were written, but the 5020 one is not returned, so the count is 2.
    ASSERT_EQ(edwel_getallcurve(handle, 1100, &read_back, 1), 2);
    ASSERT_EQ(read_back.size(), 2u);
    EXPECT_EQ(read_back[0].time_copy->type, 5005);   // store order: type, then key
    // Length 0 made the trace full, so trace 0, sample 3 holds 1000 * 1 + 3 = 1003.
    EXPECT_EQ(read_back[0].time_copy->traces[0][3], 1003.0f);
    EXPECT_EQ(read_back[1].curve->type, 5520);
}

// Damaged header parts: counts that do not fit are refused before anything
// is sized by them, and no node is handed back.
TEST_F(EditCurveRecords, DamagedRecordsAreRefusedNotFollowed) {
    NodeGuard g{settings_node()};
    g.node.curve = log_2d(5005, 1, {0, 0}, 10);
    g.node.time_copy = g.node.curve;
    ASSERT_EQ(edwel_putcurve(handle, 2103, &g.node, 1), 0);
    g.node.time_copy = nullptr;
    // The intact record is the starting point for every case; each one damages its own copy, so
    // the damage does not add up.
    stored good = raw_record(handle, 5005, 1, 1);

    // An intact header has at least 2188 bytes, so cuts at 1000 and 40 end inside fixed parts. The
    // arrays are sized for 2 traces: a count of 400 would read beyond them, and 0x7FFFFFFF entries
    // of 4 bytes would not even fit a 32-bit size.
    struct {
        const char* what;
        std::function<void(bytes&)> damage;
    } cases[] = {
        {"cut before the descriptor ends", [](bytes& h) { h.resize(1000); }},
        {"cut inside the wavelet block", [](bytes& h) { h.resize(40); }},
        {"huge trace count", [](bytes& h) { put32(h, 68 + 1744, 0x7FFFFFFF); }},
        {"trace count beyond the arrays", [](bytes& h) { put32(h, 68 + 1744, 400); }},
        {"time-variant count beyond the record", [](bytes& h) {
             // Setting the flag at 12 and the kind at 16 makes the reader expect a time-variant
             // wavelet. The word at 68, the control flag in a record without a wavelet, is then
             // taken as its count.
             put32(h, 12, 1);
             put32(h, 16, WAVELET_TIME_VARIANT);
             put32(h, 68, 1000000);
         }},
    };
    for (auto& c : cases) {
        bytes h = good.header;
        c.damage(h);
        // The damaged header replaces the record under the same key together with the undamaged
        // data part, so a refusal can come just from the header.
        ASSERT_EQ(R3WRITE(handle, 5005, 1, 1, h.data(), static_cast<int>(h.size()), good.data.data(),
                          static_cast<int>(good.data.size())),
                  0);
        err_clear();
        std::vector<curve_node> nodes;
        EXPECT_EQ(edwel_getcurve(handle, 1100, 5005, 1, &nodes, 1), -1) << c.what;
        EXPECT_EQ(err_code(), ERR_CONTENT) << c.what;
        EXPECT_TRUE(nodes.empty()) << c.what;
    }
    err_clear();
}

} // namespace

// The curve pass joined to its drawers and the header band: the order in
// which curves reach the device, the stop at the first curve that fails,
// the faults of a time display, header rows and hit tests, and the trace
// numbers of panels.
#include "display/curves/curve_draw.h"
#include "display/curves/curve_headers.h"
#include "display/lists/curve_list.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/display/support/plot_recorder.h"
#include "tests/display/timedepth/td_test_support.h"
#include "tests/support/settings_root.h"
#include "display/lists/trace_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace t = plat::testing;

// Element classes of a metafile in the order they were written: 'L' a
// polyline, 'P' a polygon, 'T' a text; with the first x of each.
struct element {
    char kind;
    int x;
};
// Draws into a memory context with metafile output switched on, then splits the bytes into
// elements, so a test can check the sequence of drawing calls and not just their result. Elements
// of other classes or ids, such as attribute settings, are dropped.
std::vector<element> element_order(const std::function<void(plat::hdc)>& draw) {
    // The metafile state and the plot context are shared by the whole process, so both are set
    // here before drawing, and the context is put back to its defaults afterwards for the next
    // test.
    cgm_page_setup(&cgm_current(), 32, 32, 1000);
    plot_current() = plot_ctx{};
    plot_current().ymax = fwtest::record_ymax;
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    const std::string bytes = fwtest::cgm_capture([&](FILE* f) {
        cgm_current().out = f;
        draw(probe);
        // The stream belongs to the capture, so the shared state must let go of it before the
        // lambda returns.
        cgm_current().out = nullptr;
    });
    plat::delete_dc(probe);
    plot_current() = plot_ctx{};
    std::vector<element> out;
    // Class 4 holds the drawing primitives: id 1 becomes 'L', id 7 becomes 'P' and id 4 becomes
    // 'T'. The first 16-bit parameter of each is its first x.
    for (const auto& e : fwtest::cgm_split(bytes))
        if (e.cls == 4 && (e.id == 1 || e.id == 7 || e.id == 4))
            out.push_back({e.id == 1 ? 'L' : e.id == 7 ? 'P' : 'T', e.i16(0)});
    return out;
}

// A display at 10 device units a metre from 1000 m at the area's top, with
// three tracks side by side.
class CurveDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        ASSERT_EQ(curve_init_cntl(), 0);
        curve_new_list(&list);
        // The tracks run from 10 to 110, 120 to 220 and 230 to 330. They never overlap, so an x
        // alone tells which track an element was drawn in.
        for (int i = 0; i < 3; ++i) {
            tracks[i].left = 10 + 110 * i;
            tracks[i].right = 110 + 110 * i;
            tracks[i].top = 40;
            tracks[i].bottom = 340;
        }
        // The area is 300 units high, so at 10 units a metre it shows 1000 to 1030 m, just the
        // span of the 61 samples that add makes by default.
        view.vscale[1] = 10.0f;
        view.vscale[2] = 1000.0f;
        args.area = {0, 40, 400, 340};
        args.ref_unit = 1;
        args.ref_depth = 1000;
        args.display_unit = 1;
        args.area_y_offset = 40;
        err_clear();
    }
    // The list goes before the curve control data, in the reverse of the order in which SetUp made
    // them.
    void TearDown() override {
        curve_free_list(&list);
        curve_free_cntl();
        err_clear();
    }

    // A node of a curve from 1000 m every 0.5 m, shown in the tracks given.
    curve_node* add(int type, const char* name, std::vector<track_node*> in, std::vector<float> samples = {}) {
        // The default samples climb from 0 to 90 and start again every 10 samples, or 5 m, and so
        // stay inside the scale of 0 to 100.
        if (samples.empty())
            for (int i = 0; i < 61; ++i) samples.push_back(float(i % 10) * 10);
        // The image starts zeroed, so a node has no copy in time, no flags and no wavelet until a
        // test sets them. It is a local: tests must change the returned node.
        curve_node image{};
        image.curve = new well_log(tdtest::depth_log(type, 1000, 0.5f, samples, 1));
        std::snprintf(image.curve->desc.name, sizeof image.curve->desc.name, "%s", name);
        image.curve->desc.flags2 = CURVE_LINEAR;
        image.left_value = 0;
        image.right_value = 100;
        image.line_width = 1;
        image.track_count = int(in.size());
        // The three arrays run in parallel with one slot for each track shown. Slot i of
        // header_rows is the curve's row in tracks[i], so one curve can have different rows in
        // different tracks.
        image.tracks = static_cast<track_node**>(std::calloc(in.size(), sizeof(track_node*)));
        image.x_scales = static_cast<float*>(std::calloc(in.size(), sizeof(float)));
        image.header_rows = static_cast<int32_t*>(std::calloc(in.size(), sizeof(int32_t)));
        for (size_t i = 0; i < in.size(); ++i) {
            image.tracks[i] = in[i];
            // The track's count is kept by hand here. It starts at zero in each test because the
            // fixture, tracks included, is built anew.
            ++in[i]->curve_count;
        }
        return curve_append(&list, &image);
    }

    plist list;
    track_node tracks[3]{};
    coord_vw view;
    curve_draw_args args;
};

// The lithology curve is added third but must be drawn first, so plain list order would fail this
// test.
TEST_F(CurveDraw, LithologyFirstThenLogCurvesInListOrder) {
    add(5500, "GR", {&tracks[0]});
    add(5003, "RC", {&tracks[2]}, std::vector<float>(61, 20.0f));
    curve_node* lith = add(5600, "LITH", {&tracks[1]}, std::vector<float>(61, 3.0f));
    lith->curve->desc.flags1 = 0x8;
    add(5005, "SEIS", {&tracks[1]}); // a panel: drawn by the trace-panel drawers
    const auto order = element_order([&](plat::hdc dc) { EXPECT_EQ(curve_draw(dc, &view, &list, args), 0); });
    ASSERT_EQ(err_code(), 0);
    std::string kinds;
    for (const element& e : order) kinds += e.kind;
    ASSERT_FALSE(kinds.empty());
    // The last polygon must come directly before the first line. In "PPLL" they are at 1 and 2; a
    // polygon after any line, as in "PLPL", gives 2 against 0 and fails.
    EXPECT_EQ(kinds.find_last_of('P'), kinds.find('L') - 1) << kinds << ": the column lies under the curves";
    const element first_line = order[kinds.find('L')], last_line = order.back();
    EXPECT_GE(first_line.x, tracks[0].left);
    EXPECT_LE(first_line.x, tracks[0].right) << "the gamma ray comes before the spikes";
    // The panel is added last and lies in track 1, which ends at 220. A last element at 230 or
    // beyond is therefore RC's, and shows that this pass drew nothing for the panel after it.
    EXPECT_GE(last_line.x, tracks[2].left);
}

TEST_F(CurveDraw, TheFirstFailureStopsThePassAndIsShownWithItsPassAndCurve) {
    fwtest::temp_settings_root root;
    err_init(nullptr, 0, "Log display", "fenwold");
    int32_t mode = TD_MODE_NONE;
    // The sonic runs from 900 to 1099.5 m, well past both ends of the displayed depths, for the
    // time-depth function built from it.
    well_log sonic = tdtest::depth_log(5500, 900, 0.5f, std::vector<float>(400, 300.0f), 1);
    sonic.desc.unit_system = 1; // microseconds a metre
    auto td = tdtest::build(sonic, &mode);
    ASSERT_EQ(err_code(), 0);
    curve_node* gr = add(5500, "GR", {&tracks[0]});
    // The copy in time has its own description, so the linear flag that add set on the depth curve
    // has to be set again here.
    gr->time_copy = new well_log(tdtest::time_log(5500, 0, 2000, std::vector<float>(500, 50.0f)));
    gr->time_copy->desc.flags2 = CURVE_LINEAR;
    add(5501, "RES", {&tracks[1]}); // no copy in time
    // This curve has no copy in time either and would fail as well. The log must name RES, which
    // shows that the pass stopped there and did not go on to the last failure.
    add(5502, "NPHI", {&tracks[2]});
    args.mode = CURVE_MODE_TIME;
    // Only a plain pointer is lent to the arguments; td keeps ownership and must outlive the
    // drawing call.
    args.td = td.get();
    // Boxes are compared with the count taken beforehand, so any shown earlier do not matter.
    const size_t boxes = t::boxes().size();
    const auto order = element_order([&](plat::hdc dc) { EXPECT_EQ(curve_draw(dc, &view, &list, args), -1); });
    ASSERT_EQ(t::boxes().size(), boxes + 1) << "shown at once";
    EXPECT_EQ(err_code(), 0) << "and cleared";
    EXPECT_FALSE(order.empty()) << "the curve before it is drawn from its copy in time";
    for (const element& e : order) EXPECT_LT(e.x, tracks[1].left) << "nothing after the failing curve";
    const std::string log = fwtest::read_bytes(root.log_file());
    EXPECT_NE(log.find("curve_draw"), std::string::npos) << log;
    EXPECT_NE(log.find("log_curves pass stopped at curve RES"), std::string::npos) << log;
    // Matches the err_init above, which the fixture's TearDown does not undo, and runs while the
    // temporary settings root still exists.
    err_free();
}

TEST_F(CurveDraw, ATimeDisplayWithoutAFunctionDrawsNothing) {
    add(5500, "GR", {&tracks[0]});
    args.mode = CURVE_MODE_TIME;
    const auto order = element_order([&](plat::hdc dc) { EXPECT_EQ(curve_draw(dc, &view, &list, args), -1); });
    // Unlike a failing curve, whose error is shown and cleared, this error is still set after the
    // call, so its entries can be examined. TearDown clears it.
    EXPECT_EQ(err_code(), ERR_INTERNAL);
    ASSERT_GT(err_depth(), 0);
    EXPECT_STREQ(err_entry_at(0)->name, "curve_draw_area");
    EXPECT_TRUE(order.empty());
}

class HeaderBand : public CurveDraw {
  protected:
    void SetUp() override {
        CurveDraw::SetUp();
        plat::hdc dc = plat::create_compatible_dc(nullptr);
        curve_header_layout(dc, layout);
        plat::delete_dc(dc);
    }
    // Height of one header row, from the top of the name to the bottom of the scale with both ends
    // counted: offsets of -26 and 0 would give 27.
    int pitch() const { return layout[HDR_SCALE_BOTTOM] - layout[HDR_NAME_TOP] + 1; }
    int layout[6];
    const plat::rect band{0, 0, 400, 120};
};

TEST_F(HeaderBand, CurvesSharingATrackTakeOneRowEachEveryTime) {
    curve_node* a = add(5500, "GR", {&tracks[0]});
    curve_node* b = add(5501, "RES", {&tracks[0], &tracks[1]});
    curve_node* c = add(5502, "NPHI", {&tracks[0]});
    // The second round must give the same rows as the first. Numbering that carried on from the
    // rows already stored in the nodes would show up here.
    for (int round = 0; round < 2; ++round) {
        auto r = fwtest::record_plot([&](plat::hdc dc) {
            EXPECT_EQ(curve_draw_headers(dc, &view, band, &list, layout, 0, 0, 0, 0), nullptr);
        });
        EXPECT_EQ(a->header_rows[0], 0);
        EXPECT_EQ(b->header_rows[0], 1);
        EXPECT_EQ(c->header_rows[0], 2);
        EXPECT_EQ(b->header_rows[1], 0);
        std::map<std::string, int> name_y; // in the shared track
        // RES is also headed in track 1, so texts from x 110 on are left out; otherwise its y
        // there could replace the one wanted. The scale values repeat for each curve, so only
        // their presence is checked.
        for (const auto& text : r.texts)
            if (text.at.x < tracks[0].right) name_y[text.text] = text.at.y;
        ASSERT_TRUE(name_y.count("GR") && name_y.count("RES") && name_y.count("NPHI"));
        // Row 0 lies at the bottom of the band and later rows stack upwards. As y grows downwards,
        // GR has the larger y.
        EXPECT_EQ(name_y["GR"] - name_y["RES"], pitch()) << "round " << round;
        EXPECT_EQ(name_y["RES"] - name_y["NPHI"], pitch());
        EXPECT_TRUE(name_y.count("0") && name_y.count("100")) << "scale values";
        EXPECT_EQ(pitch(), -2 * layout[HDR_SCALE_TOP] + 3);
    }
}

TEST_F(HeaderBand, HitTestsFindTheNameAndOnlyTheClickHighlights) {
    add(5500, "GR", {&tracks[0]});
    curve_node* res = add(5501, "RES", {&tracks[0], &tracks[1]});
    // RES is the second row of track 0: its name lies 1.5 rows above the band's base.
    const int y = band.bottom - pitch() - (layout[HDR_NAME_BOTTOM] - layout[HDR_NAME_TOP]) / 2 + layout[HDR_NAME_BOTTOM];
    const int x = (tracks[0].left + tracks[0].right) / 2;
    // Starts on the slot that will not be hit, so that a click moving it to 0 can be told from a
    // call that leaves it alone.
    res->current_slot = 1;
    auto quiet = fwtest::record_plot([&](plat::hdc dc) {
        EXPECT_EQ(curve_draw_headers(dc, &view, band, &list, layout, 1, x, y, HDR_MSG_RBUTTONDOWN), res);
    });
    EXPECT_EQ(res->current_slot, 1) << "516 leaves the slot";
    EXPECT_TRUE(quiet.lines.empty() && quiet.texts.empty()) << "and draws nothing";

    fwtest::canvas screen(400, 120);
    EXPECT_EQ(curve_draw_headers(screen.dc, &view, band, &list, layout, 1, x, y, 0), res);
    EXPECT_EQ(res->current_slot, 0) << "a click works on the slot it hit";
    int cyan = 0;
    for (int px = tracks[0].left; px < tracks[0].right; ++px) cyan += screen.at(px, y) == HDR_HIGHLIGHT_COLOUR;
    EXPECT_GT(cyan, 3);
    EXPECT_EQ(curve_draw_headers(screen.dc, &view, band, &list, layout, 1, x, 2, 0), nullptr) << "above every name";
}

TEST_F(HeaderBand, HiddenCurvesAreHeadedInGrey) {
    curve_node* gr = add(5500, "GAMMA", {&tracks[0]});
    // A colour of its own lets the test tell grey used instead of the line colour from grey drawn
    // in addition to it: no blue pixel may remain.
    gr->line_colour = int32_t(plat::rgb(0, 0, 200));
    gr->curve->desc.flags2 |= 0x800;
    fwtest::canvas screen(400, 120);
    curve_draw_headers(screen.dc, &view, band, &list, layout, 0, 0, 0, 0);
    int grey = 0, blue = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = tracks[0].left; x < tracks[0].right; ++x) {
            grey += screen.at(x, y) == HDR_HIDDEN_COLOUR;
            blue += screen.at(x, y) == plat::rgb(0, 0, 200);
        }
    EXPECT_GT(grey, 5);
    EXPECT_EQ(blue, 0);
}

TEST_F(HeaderBand, TraceNumbersByColumnsPerTrace) {
    struct Case {
        int type;
        int columns;
        int first, last;
        std::vector<std::string> labels;
        int label_spacings; // trace spacings between labelled ticks
    } cases[] = {
        {5005, 1, 1, 10, {"1", "3", "5", "7", "9"}, 2},
        {5005, 0, 1, 10, {"1", "3", "5", "7", "9"}, 2},
        {5027, 3, 0, 4, {"1", "2", "3", "4"}, 3},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message: 50051, 50050 and 50273.
        SCOPED_TRACE(c.type * 10 + c.columns);
        curve_node n{};
        // Curve and wavelet are locals that the node only points to. The node must stay out of the
        // list, whose clean-up is meant for nodes made by add.
        well_log curve;
        curve.type = c.type;
        trace_words::set_columns_per_trace(&curve, c.columns);
        n.curve = &curve;
        n.first_trace = c.first;
        n.last_trace = c.last;
        panel_wavelet wavelet{0, 1, 4, 0, 0};
        n.wavelet = &wavelet;
        double spacing = 0;
        auto r = fwtest::record_plot([&](plat::hdc dc) {
            // Set inside the callback because the resolution is that of the recording context. At
            // 96 dots an inch this gives 9.6 traces an inch, so 10 units each.
            n.traces_per_inch = float(coord_dpi_x(dc)) / 10; // ten units a trace
            spacing = 10;
            curve_draw_trace_numbers(&view, dc, &n, 100, 50, 70);
        });
        EXPECT_EQ(curve.trace_int7, c.columns ? c.columns : 1) << "0 is stored back as 1";
        std::vector<std::string> labels;
        for (const auto& text : r.texts) labels.push_back(text.text);
        EXPECT_EQ(labels, c.labels);
        for (size_t i = 1; i < r.texts.size(); ++i)
            EXPECT_NEAR(r.texts[i].at.x - r.texts[i - 1].at.x, c.label_spacings * spacing, 1.5);
        // For type 5005 both ends of the range count, so 1 to 10 gives 10 ticks; for 5027 the
        // range 0 to 4 gives 4.
        const size_t ticks = size_t(c.type == 5005 ? c.last - c.first + 1 : c.last - c.first);
        EXPECT_EQ(r.lines.size(), ticks);
        if (!r.lines.empty()) {
            // The numbers start at x 100 with 10 units a trace, so the first tick is at 100 + 5.
            EXPECT_EQ(r.lines[0][0].x, 105) << "half a spacing in";
        }
    }
}

} // namespace

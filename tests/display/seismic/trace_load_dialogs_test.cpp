// Traces loaded into a well display through the file dialog and the
// read-trace dialog, driven as a user would: time and depth files made by
// segyio, the unit radios, the refused fields that keep the dialog open and
// the list as it was, the folder the file dialog keeps, and the view refit.
#include "display/seismic/trace_load_dialogs.h"

#include "display/seismic/read_trace_fields.h"
#include "display/segy/segy_file.h"
#include "display/seismic/trace_view_fit.h"
#include "platform/sys/profile.h"
#include "platform/testing/ui_driver.h"
#include "resources/resources.h"
#include "store/base/settings.h"
#include "store/dialogs/number_fields.h"
#include "tests/display/seismic/display_test_support.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/display/segy/segy_test_support.h"
#include "tests/support/settings_root.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using namespace seistest;
namespace t = plat::testing;
using driver = t::dialog_driver;

// The file dialog goes to the file's folder and takes its name.
void pick(t::file_dialog_driver& f, const std::string& path) {
    // The path must hold a slash. Everything before the last one is the folder and the rest is the
    // file name, so "/tmp/a/x.sgy" gives "/tmp/a" and "x.sgy".
    const size_t slash = path.rfind('/');
    f.enter_folder(path.substr(0, slash));
    f.set_name(path.substr(slash + 1));
    f.accept();
}

// The folder of SEG-Y files is made once and shared by the suite's tests, while the settings root
// and the display are members and so new for each test. A list one test has added to is never seen
// by the next.
class TraceLoadDialogs : public segyio_files_suite<TraceLoadDialogs> {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test's body from running, so no test goes on to look for
        // files that were not made.
        ASSERT_TRUE(made) << "segyio (python3-segyio) is needed";
        t::start_ui();
        fenwold_resources_install();
        const std::string messages = root.message_file();
        // Each field error gets a one-line message made of nothing but its two inserts in
        // brackets. The boxes can then be searched for the name of the refused field without
        // depending on the wording of the real messages.
        for (int code : {ERR_FIELD_NOT_NUMBER, ERR_FIELD_NOT_INTEGER, ERR_FIELD_OUT_OF_RANGE}) {
            const std::string section = std::to_string(code);
            plat::write_profile_string(section.c_str(), "COUNT", "1", messages.c_str());
            plat::write_profile_string(section.c_str(), "STR_0", "[%s][%s]", messages.c_str());
        }
        err_init(nullptr, 0, "Read Trace", "fenwold");
        err_clear();
        // The folder is stored with a trailing slash. The first test relies on this: it expects
        // the dialog to start in the folder without the slash, and the key to have it again
        // afterwards.
        write_sys_ini_key("K47", "IMPORT_PATH", (folder->path().string() + "/").c_str(), nullptr);
    }
    void TearDown() override { err_clear(); }
    // Static, so that a lambda which captures nothing can call it too. The name is given without
    // its extension.
    static std::string file(const char* name) { return folder->path().string() + "/" + name + ".sgy"; }
    // The file dialog picks the file; the read-trace dialog gets the action.
    int load(const std::string& path, std::function<void(driver&)> action) {
        // Both answers have to be queued before the call, because load_segy_trace runs the two
        // dialogs itself and returns only when they are over. The result is 1 when traces were
        // added and -3 when the user gave up.
        t::on_next_file_dialog([path](t::file_dialog_driver& f) { pick(f, path); });
        t::on_next_dialog(std::move(action));
        return load_segy_trace(0, &td.d);
    }
    // Looks for the text anywhere in any recorded box, not just in the latest one.
    static bool box_says(const std::string& text) {
        for (const auto& b : t::boxes())
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }

    // Declared before the display, so it is built first and destroyed last. It already exists when
    // SetUp writes the message file and the ini key.
    fwtest::temp_settings_root root;
    test_display td;
};

TEST_F(TraceLoadDialogs, TimeTracesChosenInTheDialogsAreAppendedAndTheViewRefitted) {
    // Filled in by the file dialog's answer while load_segy_trace runs, and checked only after the
    // call has returned.
    std::string started_in;
    t::on_next_file_dialog([&](t::file_dialog_driver& f) {
        started_in = f.folder();
        pick(f, file("ieee_big_ascii"));
    });
    t::on_next_dialog([](driver& d) {
        EXPECT_EQ(d.text(RT_TRACES), "7");
        EXPECT_EQ(d.text(RT_SAMPLES), "200");
        EXPECT_EQ(d.text(RT_INTERVAL), "4.00");
        EXPECT_EQ(d.text(RT_FIRST), "1");
        EXPECT_EQ(d.text(RT_LAST), "7") << "the smaller of the trace count and 10";
        EXPECT_EQ(d.text(RT_TEXT2), "Traces 1-7");
        EXPECT_EQ(d.text(RT_SCALAR), "1.00") << "a file without our writer's scalar";
        EXPECT_EQ(d.text(RT_START_LABEL), "Start Time (ms):");
        EXPECT_EQ(d.text(RT_INTERVAL_UNIT), "ms.");
        EXPECT_TRUE(d.checked(RT_TIME));
        EXPECT_TRUE(d.visible(RT_INTERVAL));
        EXPECT_FALSE(d.visible(RT_DEPTH_INTERVAL));
        EXPECT_FALSE(d.enabled(RT_DATUM));
        EXPECT_TRUE(d.enabled(RT_IBM)) << "a big-endian float file offers IBM or IEEE";
        // Trace numbers count from 1 and both ends are included, so 2 to 5 makes the four traces
        // expected in the time copy below.
        d.type(RT_FIRST, "2");
        d.type(RT_LAST, "5");
        d.type(RT_TEXT1, "Line 12");
        // The picture has to be taken before OK is clicked, while the dialog is still open.
        keep_dialog_png(d.save_png("read-trace-time"));
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(load_segy_trace(0, &td.d), 1);
    EXPECT_EQ(started_in, folder->path().string()) << "IMPORT_PATH without its trailing separator";
    char kept[1024] = {};
    read_sys_ini_key("K47", "IMPORT_PATH", "", kept, sizeof kept);
    EXPECT_EQ(std::string(kept), folder->path().string() + "/") << "the chosen folder is kept";
    ASSERT_EQ(td.count(), 1);
    curve_node* node = td.last();
    EXPECT_EQ(td.d.result, node);
    EXPECT_EQ(td.d.request, TRACES_ADDED);
    EXPECT_EQ(td.d.request_path, nullptr);
    EXPECT_EQ(node->first_trace, 2);
    EXPECT_EQ(node->last_trace, 5);
    EXPECT_EQ(node->time_copy->trace_count, 4);
    EXPECT_STREQ(node->time_copy->desc.name, "(1)SEISMIC TR.");
    EXPECT_STREQ(node->texts[1], "Line 12");
    EXPECT_EQ(node->curve->index_kind, 0);
    const std::vector<float> theirs = segyio_samples(folder->path().string(), "ieee_big_ascii");
    for (int i = 0; i < 4; ++i) {
        // The reference file holds all seven traces end to end, counted from 0. The first trace
        // loaded is the file's trace 2, so for i = 0 the comparison starts at 1 x 200 = 200 floats
        // in.
        const float* trace = theirs.data() + size_t(i + 1) * file_samples;
        const std::vector<float>& ours = node->time_copy->traces[size_t(i)];
        // The gain is worked out afresh for each trace from its sample 10, which must not be zero
        // in the reference. Agreement at the other samples then shows that the trace was scaled as
        // a whole and not shifted.
        const double gain = ours[10] / trace[10];
        // Every seventh sample is compared. The fixed 1e-3 added to the relative tolerance keeps
        // samples near zero from failing on rounding alone.
        for (int k = 0; k < file_samples; k += 7)
            ASSERT_NEAR(ours[size_t(k)], trace[k] * gain, 1e-3 * std::fabs(trace[k] * gain) + 1e-3)
                << "trace " << i + 2 << " sample " << k;
    }
    // The margin is measured from the display's depth limits as they stand after the load: 5 x 100
    // = 500 ft above the top and as much below the bottom.
    EXPECT_EQ(td.d.view.window_top, td.d.min_depth - 500.0f) << "five inches at 100 ft an inch";
    EXPECT_EQ(td.d.view.window_bottom, td.d.max_depth + 500.0f);
    EXPECT_EQ(td.d.view.scroll_entries, std::vector<int32_t>(2, td.d.view.scroll_height));
    EXPECT_EQ(td.d.view.moved, 1);
}

TEST_F(TraceLoadDialogs, DepthTracesTakeTheirUnitAndIntervalFromTheDialog) {
    td.d.datum_elevation = 35.0f;
    const int result = load(file("ieee_little"), [](driver& d) {
        // Choosing depth swaps the time interval field for the depth one and opens the datum
        // field, which is disabled while the traces are in time.
        d.click(RT_DEPTH);
        EXPECT_TRUE(d.visible(RT_DEPTH_INTERVAL));
        EXPECT_FALSE(d.visible(RT_INTERVAL));
        EXPECT_EQ(d.text(RT_DEPTH_INTERVAL), "4.00") << "the file's interval in the depth unit";
        EXPECT_EQ(d.text(RT_START_LABEL), "Start depth (ft.):");
        EXPECT_EQ(d.text(RT_DATUM_LABEL), "Datum elevation (ft.):");
        EXPECT_EQ(d.text(RT_DATUM), "35.00");
        EXPECT_TRUE(d.enabled(RT_DATUM));
        d.type(RT_START, "100.00");
        // Changing the unit converts what is already typed: 100 ft x 0.3048 = 30.48 m. A second
        // conversion on the repeated click below would give 9.29.
        d.click(RT_METRES);
        EXPECT_EQ(d.text(RT_START), "30.48");
        EXPECT_EQ(d.text(RT_START_LABEL), "Start depth (m.):");
        d.click(RT_METRES);
        EXPECT_EQ(d.text(RT_START), "30.48") << "a unit already chosen converts nothing";
        d.click(RT_FEET);
        EXPECT_EQ(d.text(RT_START), "100.00");
        d.type(RT_DATUM, "100");
        d.type(RT_DEPTH_INTERVAL, "2");
        d.focus(RT_SCALAR);
        // Replaces the 100.00 left by the unit checks; this is the start depth the limits below
        // are worked out from.
        d.type(RT_START, "1000");
        keep_dialog_png(d.save_png("read-trace-depth"));
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(result, 1);
    ASSERT_EQ(td.count(), 1);
    const curve_node* node = td.last();
    EXPECT_EQ(node->depth_flag, 1);
    EXPECT_EQ(node->interval_changed, 1);
    EXPECT_EQ(node->entered_interval, 2000.0f) << "thousandths of the depth unit";
    EXPECT_EQ(node->datum_elevation, 100.0f);
    EXPECT_EQ(td.d.datum_elevation, 100.0f);
    EXPECT_EQ(node->curve->desc.depth_units, 0);
    // The two hundreds, one of them the datum typed in the dialog, cancel out and leave the top at
    // the typed 1000 ft. The bottom is 1000 + 2 x 200 = 1400 ft, counting a whole interval for
    // each of the 200 samples and not just the 199 between them.
    EXPECT_NEAR(node->curve->desc.top_depth, 100.0f - 100.0f + 1000.0f, 0.01f);
    EXPECT_NEAR(node->curve->desc.bottom_depth, 1000.0f + 2.0f * file_samples, 0.01f);
    EXPECT_EQ(node->time_copy->index_kind, 1);
}

TEST_F(TraceLoadDialogs, ADepthReadWhoseTimeCopyIsTooLongIsTakenBack) {
    // A sonic deep enough for traces of 200 samples 2000 ft apart.
    well_log deep = tdtest::constant_sonic(100.0f, 0.0f, 100.0f, 4100);
    // The sonic's 4100 values 100 ft apart reach 409900 ft, past the last sample at 199 x 2000 =
    // 398000 ft. At 100 us/ft that depth is about 40 s one way and 80 s two way, which makes the
    // time copy too long.
    std::unique_ptr<TD_sonic> sonic = td_init_TD_sonic(&deep);
    // The display holds the address of this pointer, not the sonic itself, so both locals must
    // live until the load is over.
    TD_sonic* sonic_ref = sonic.get();
    td.d.sonic = &sonic_ref;
    // A value unlike the 0 typed below, so that the last check can tell a datum put back from one
    // left as entered.
    td.d.datum_elevation = 35.0f;
    bool stayed = false;
    const int result = load(file("ieee_little"), [&](driver& d) {
        d.click(RT_DEPTH);
        d.type(RT_LAST, "2");
        d.type(RT_START, "0");
        d.type(RT_DATUM, "0");
        d.type(RT_DEPTH_INTERVAL, "2000");
        d.focus(RT_SCALAR);
        d.click(plat::idc_ok);
        // Asked straight after OK, inside the answer: a refused read leaves the dialog open. It
        // must then be cancelled to let load_segy_trace return, and that is where the -3 comes
        // from.
        stayed = d.is_open();
        d.cancel();
    });
    EXPECT_EQ(result, -3);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(box_says("which exceeds 35000 the maximum allowed"));
    EXPECT_EQ(td.count(), 0) << "the node is taken back";
    EXPECT_EQ(td.d.min_depth, 500.0f);
    EXPECT_EQ(td.d.max_depth, 600.0f);
    EXPECT_EQ(td.d.datum_elevation, 35.0f);
}

TEST_F(TraceLoadDialogs, ARefusedFieldIsNamedAndTheDialogStaysWithTheListAsItWas) {
    struct {
        const char* what;
        const char* first;
        const char* last;
        const char* scalar;
        // Text that a box must contain: the name of the field at fault or, for a zero scalar, a
        // sentence of its own. When the first trace is after the last, it is the last trace that
        // is named.
        const char* named;
    } cases[] = {
        {"first after last", "5", "3", "1", "Last trace"},
        {"first trace 0", "0", "3", "1", "First trace"},
        {"last past the file", "1", "9", "1", "Last trace"},
        {"scalar not a number", "1", "3", "abc", "Amplitude scalar"},
        {"scalar 0", "1", "3", "0", "Invalid amplitude scalar."},
    };
    for (const auto& k : cases) {
        // The first and third cases expect the same text, so the driver starts afresh for each
        // case and an earlier box does not answer for a later one.
        t::reset();
        bool stayed = false;
        const int result = load(file("ieee_little"), [&](driver& d) {
            d.type(RT_FIRST, k.first);
            d.type(RT_LAST, k.last);
            d.type(RT_SCALAR, k.scalar);
            d.click(plat::idc_ok);
            stayed = d.is_open();
            d.cancel();
        });
        EXPECT_EQ(result, -3) << k.what;
        EXPECT_TRUE(stayed) << k.what;
        EXPECT_TRUE(box_says(k.named)) << k.what;
        // All the cases use the same display, so a node left behind by one refusal would also fail
        // the cases after it.
        EXPECT_EQ(td.count(), 0) << k.what;
        EXPECT_EQ(td.d.min_depth, 500.0f) << k.what;
        // The refusal has been shown in a box and must not stay behind as a pending error.
        EXPECT_EQ(err_code(), 0) << k.what;
    }
}

TEST_F(TraceLoadDialogs, ADisplayWithoutATimeDepthFunctionIsToldAndKeepsItsList) {
    // The fields keep their valid defaults, so the missing function is the only thing left to
    // refuse, and it comes up once OK is clicked.
    td.d.td = nullptr;
    bool stayed = false;
    const int result = load(file("ieee_little"), [&](driver& d) {
        d.click(plat::idc_ok);
        stayed = d.is_open();
        d.cancel();
    });
    EXPECT_EQ(result, -3);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(t::boxes().empty()) << "the reader's fault is shown";
    EXPECT_EQ(td.count(), 0);
    EXPECT_EQ(err_code(), 0);
}

TEST_F(TraceLoadDialogs, AFileThatIsNoSegyIsRefusedAndTheNextChoiceGoesOn) {
    const std::string junk = folder->path().string() + "/notes.sgy";
    fwtest::write_bytes(junk, "not a seismic file");
    // Two file choices are queued for a single call: after the refused file, load_segy_trace asks
    // for another by itself.
    t::on_next_file_dialog([&](t::file_dialog_driver& f) { pick(f, junk); });
    t::on_next_file_dialog([](t::file_dialog_driver& f) { pick(f, file("int16_little")); });
    std::string format;
    t::on_next_dialog([&](driver& d) {
        format = d.text(RT_FORMAT);
        EXPECT_FALSE(d.enabled(RT_IBM)) << "no float choice for an integer file";
        d.cancel();
    });
    EXPECT_EQ(load_segy_trace(0, &td.d), -3);
    EXPECT_TRUE(box_says("Not a valid SEGY file"));
    // Filled only if the read-trace dialog opened, which shows that the second file was reached.
    // The -3 alone would not, as a cancelled file dialog returns the same.
    EXPECT_FALSE(format.empty());

    t::on_next_file_dialog([](t::file_dialog_driver& f) { f.cancel(); });
    EXPECT_EQ(load_segy_trace(0, &td.d), -3) << "no file chosen";
    EXPECT_EQ(td.count(), 0);
}

// A revision 2 file whose first-trace offset points into trace 1's samples:
// the user is told the field was not followed, and the traces read from
// where the headers end.
TEST_F(TraceLoadDialogs, AFieldNotReadAsWrittenIsToldWhenTheDialogOpens) {
    std::string bytes = segytest::make_lengths_file(200, std::vector<int16_t>(5, 200));
    bytes[3500] = 2;   // revision 2.0, the byte-order constant, the offset
    segytest::put32(bytes, 3296, 0x01020304, true);
    // Positions count from 0, and this is the low half of revision 2's eight-byte offset field.
    // The headers end at 3600 and trace 1's own header takes 240 bytes, so 3840 is where its
    // samples begin and no trace header can be there.
    segytest::put32(bytes, 3524, 3840, true);
    const std::string path = folder->path().string() + "/offset_in_samples.sgy";
    fwtest::write_bytes(path, bytes);
    // Checks inside an answer are skipped without a word if the dialog never opens, so the opening
    // itself is recorded.
    bool opened = false;
    const int rc = load(path, [&](driver& d) {
        opened = true;
        d.type(RT_FIRST, "1");
        d.type(RT_LAST, "5");
        d.click(plat::idc_ok);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(box_says("byte offset of the first trace 3840: no trace header lies there; the traces are read from 3600"));
    ASSERT_EQ(td.count(), 1);
}

TEST_F(TraceLoadDialogs, AnAssumedFormatIsShownWithHowToChangeItAndTheOtherChosenReadsTheFile) {
    // IEEE samples of a narrow range in a little-endian file under code 1:
    // the samples cannot tell, so IBM is assumed as the code says and the
    // dialog says so.
    std::string format;
    const int rc = load(file("velocity_ieee_ascii_little"), [&](driver& d) {
        format = d.text(RT_FORMAT);
        EXPECT_TRUE(d.checked(RT_IBM));
        keep_dialog_png(d.save_png("read-trace-assumed"));
        // Only the sample format is changed here. The trace range and the scalar stay as the
        // dialog offered them.
        d.click(RT_IEEE);
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(rc, 1);
    EXPECT_NE(format.find("IBM assumed"), std::string::npos) << format;
    EXPECT_NE(format.find("choose IEEE"), std::string::npos) << format;
    ASSERT_EQ(td.count(), 1);
    EXPECT_EQ(td.last()->sample_type, SEGY_IEEE_LITTLE) << "the user's choice holds";

    // A file whose format code settles it shows the label alone.
    load(file("ieee_big_ascii"), [&](driver& d) {
        format = d.text(RT_FORMAT);
        d.cancel();
    });
    // The whole label is compared, not searched, so any hint added to it would fail the test.
    EXPECT_EQ(format, "Workstation, 4-byte Float");
}

TEST_F(TraceLoadDialogs, SamplesThatContradictTheCardsAreShownSoAndTheUserMayOverrule) {
    // IEEE samples under code 1 and EBCDIC cards: the samples decide, and
    // the dialog says that the header said otherwise.
    std::string format;
    int rc = load(file("ieee_code1_ebcdic"), [&](driver& d) {
        format = d.text(RT_FORMAT);
        EXPECT_TRUE(d.checked(RT_IEEE));
        EXPECT_TRUE(d.enabled(RT_IBM)) << "the choice to overrule the samples";
        keep_dialog_png(d.save_png("read-trace-contradicted"));
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(rc, 1);
    EXPECT_EQ(format, "Workstation, 4-byte Float (IEEE samples under a header that says IBM)");
    ASSERT_EQ(td.count(), 1);
    EXPECT_EQ(td.last()->sample_type, SEGY_IEEE_BIG) << "read as the samples show";

    // The same file is loaded again into the same display. The new node is appended after the
    // first, so the count becomes 2 and last() is the one read as IBM.
    rc = load(file("ieee_code1_ebcdic"), [&](driver& d) {
        d.click(RT_IBM);
        d.click(plat::idc_ok);
    });
    ASSERT_EQ(rc, 1);
    ASSERT_EQ(td.count(), 2);
    EXPECT_EQ(td.last()->sample_type, SEGY_IBM_BIG) << "the user's choice overrules the samples";
}

TEST_F(TraceLoadDialogs, WithoutAFolderSetTheFileDialogStartsInTheCommonDataFolder) {
    // Empties the folder SetUp stored, so that the default has to come from the environment.
    write_sys_ini_key("K47", "IMPORT_PATH", "", nullptr);
    fwtest::scratch_dir common;
    const char* old = std::getenv("XDG_DATA_DIRS");
    // Copied before setenv, which may make the pointer from getenv invalid.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_DIRS", (common.path().string() + ":/elsewhere").c_str(), 1);
    // Of the two folders in the list, the first is used. A failed EXPECT does not leave the test,
    // so the variable is still put back below.
    EXPECT_EQ(segy_default_folder(), common.path().string() + "/Holmvetric/Data/Modeling");
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (old)
        setenv("XDG_DATA_DIRS", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_DIRS");
}

TEST(TraceViewFit, TheWindowSpansTheDataWithItsMarginAndTheViewStaysCentred) {
    test_display td;
    td.d.min_depth = 1000.0f;
    td.d.max_depth = 2000.0f;
    td.d.view.top_row = 0;
    view_fit_traces(&td.d);
    const display_view& v = td.d.view;
    EXPECT_EQ(v.window_top, 500.0f);
    EXPECT_EQ(v.window_bottom, 2500.0f);
    EXPECT_EQ(v.scroll_height, 2000) << "one pixel a foot";
    EXPECT_EQ(v.scroll_entries, std::vector<int32_t>(2, 2000));
    // The data's top, 1000 ft, is 1000 - 500 = 500 rows below the window's top, and taking off
    // half the view, 300 rows, gives 200. Without the clamp, 800 ft would give 300 - 300 = 0.
    EXPECT_EQ(v.top_row, 200) << "the middle (800 ft) clamped to the data's top, less half the view";
    // Depths outside the window are held to its first and last pixel, 0 and 2000, and do not run
    // on past them.
    EXPECT_EQ(view_pixel_at_depth(&td.d, 100.0f), 0) << "above the window";
    EXPECT_EQ(view_pixel_at_depth(&td.d, 9000.0f), 2000) << "below it";
    // At one pixel a foot, pixel 1000 is 500 + 1000 = 1500 ft.
    EXPECT_EQ(view_depth_at_pixel(&td.d, 1000), 1500.0f);
}

} // namespace

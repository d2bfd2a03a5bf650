// A SEG-Y file that opens but whose traces vary in length over one range:
// every trace reader keeps the trace reader's reason first on the stack
// under its own entry, the read-trace dialog shows it, and the cross
// section says it and keeps the reference, offering removal only for a file
// that is gone or is no SEG-Y file.
#include "display/segy/segy_file.h"
#include "display/seismic/prestack_traces.h"
#include "display/seismic/read_trace_fields.h"
#include "display/seismic/segy_field_readers.h"
#include "display/seismic/segy_well_readers.h"
#include "display/seismic/seismic_register.h"
#include "display/seismic/trace_load_dialogs.h"
#include "display/timedepth/td_register.h"
#include "platform/sys/file_io.h"
#include "platform/testing/ui_driver.h"
#include "resources/resources.h"
#include "store/base/settings.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"
#include "tests/display/seismic/display_test_support.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/display/segy/segy_test_support.h"
#include "tests/store/xsection/xsec_test_support.h"
#include "tests/support/settings_root.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace seistest;
namespace t = plat::testing;

// The text the tests look for: a general line, then the detail from the trace reader. Trace 100 is
// the first that does not match the binary header, counted from 1.
constexpr const char* reason = "The content of the file cannot be read:\nError reading SEGY traces: trace 100 holds "
                               "480 samples, the binary header 500; traces of varying length are not read";

class RefusedRanges : public ::testing::Test {
protected:
    void SetUp() override {
        t::start_ui();
        fenwold_resources_install();
        err_init(nullptr, 0, "Read Trace", "fenwold");
        err_clear();
        // The binary header promises 500 samples for each trace, and the list gives the lengths
        // really written, so the file opens and fails just where a range reaches the traces that
        // differ.
        fwtest::write_bytes(varying, segytest::make_lengths_file(500, segytest::realigned_lengths()));
    }
    void TearDown() override {
        err_clear();
        err_free();
    }
    // The box that holds the text, or none.
    static const plat::message_box_request* box_with(const std::string& text) {
        // The first match is returned as a pointer into the driver's own list, so it is good until
        // another box is added or the list is cleared.
        for (const auto& b : t::boxes())
            if (b.text.find(text) != std::string::npos) return &b;
        return nullptr;
    }

    fwtest::temp_settings_root root;
    fwtest::scratch_dir folder;
    // Members are built in the order they are declared, so folder must stay above this line.
    const std::string varying = folder.file("realigned.sgy");
};

TEST_F(RefusedRanges, EveryReaderStacksItsOwnEntryOverTheTraceReadersReason) {
    const std::string path = varying;
    // The name is the entry expected on top of the stack, not the function called. Two different
    // functions stack "get_segy_traces", and two stack "get_segy_depth_traces".
    const struct {
        const char* reader;
        std::function<int()> read;
    } readers[] = {
        {"get_segy_traces",
         [&] {
             test_display d;
             curve_node* node = nullptr;
             const int rc = get_segy_field_traces(&d.d, path.c_str(), "X", -1, 95, 105, 1.0f, 12.0f, 1, 0.0f, "",
                                                  "", &node);
             EXPECT_EQ(d.count(), 0) << "the list as it was";
             return rc;
         }},
        {"get_segy_depth_traces",
         [&] {
             test_display d;
             segy_depth_block block;
             // The depth reader takes its sonic from the block, so the display's own is handed
             // over.
             block.sonic = d.d.sonic;
             curve_node* node = nullptr;
             return get_segy_field_depth_traces(&d.d, path.c_str(), "X", -1, 1, 200, 1.0f, 12.0f, 1, 0.0f, "", "",
                                                block, &node);
         }},
        {"get_segy_traces",
         [&] {
             xs_well w = well_with_td();
             // A range of one trace is enough: trace 100 is refused although it has no neighbour
             // in the range to differ from, because its length is held against the binary header.
             const segy_ref ref = reference(path, 5, 100, 100);
             return get_segy_curve(&w, &ref);
         }},
        {"get_segy_depth_traces",
         [&] {
             xs_well w = well_with_td();
             segy_ref ref = reference(path, 5, 90, 110);
             // This flag alone sends get_segy_curve to the depth reader, which is why the same
             // call is expected to stack another name than in the case before.
             ref.depth_flag = 1;
             return get_segy_curve(&w, &ref);
         }},
        {"get_prestack_traces",
         [&] {
             xs_well w = well_with_td();
             prestack_request request;
             request.path = path;
             request.reload = 0;
             psk_header header{};
             // Index files count traces from 0, so 99 is the trace that the reason calls 100.
             request.cached = prestack_index_decode(one_group_index({99}), &header);
             request.header = header;
             request.first_cdp = 300;
             request.cdp_groups = 1;
             prestack_curves out;
             const int rc = prestack_read_curves(0, &request, 4000.0f, &w.curves[0].log, 1.0f, &out);
             // The reader leaves a cached index to its caller even when the read fails, so it is
             // freed here on the way out.
             free_prestack_index(request.cached, 0);
             return rc;
         }},
    };
    for (const auto& r : readers) {
        // Without this the depth and the first entry would still be those of the reader before.
        err_clear();
        EXPECT_EQ(r.read(), -1) << r.reader;
        // A fatal check, because the lines below look up the first and the last entry and need
        // both to be there.
        ASSERT_GE(err_depth(), 2) << r.reader;
        // Entry 0 is the oldest, stacked where the failure happened. The caller's entry comes
        // later and is found at err_depth() - 1.
        EXPECT_STREQ(err_entry_at(0)->name, "segy_read_traces") << r.reader;
        EXPECT_EQ(err_entry_at(0)->message, std::string(reason) + "\n") << r.reader;
        const err_entry* top = err_entry_at(err_depth() - 1);
        EXPECT_STREQ(top->name, r.reader);
        EXPECT_EQ(top->message, path + " Error reading trace data") << r.reader;
    }
    EXPECT_TRUE(t::boxes().empty()) << "nothing is shown by the readers";

    // The loop ends with the last reader's errors still stacked, and the check of err_code below
    // needs an empty stack. The range then stops at 99, one trace before the first bad one.
    err_clear();
    test_display d;
    curve_node* node = nullptr;
    EXPECT_EQ(get_segy_field_traces(&d.d, path.c_str(), "X", -1, 1, 99, 1.0f, 12.0f, 1, 0.0f, "", "", &node), 0)
        << "the traces before the pair read";
    EXPECT_EQ(err_code(), 0);
}

TEST_F(RefusedRanges, TheReadTraceDialogShowsWhyAndStaysOpen) {
    write_sys_ini_key("K47", "IMPORT_PATH", (folder.path().string() + "/").c_str(), nullptr);
    test_display d;
    // Both handlers are set up before load_segy_trace, which runs the file dialog and then the
    // trace dialog before it returns.
    t::on_next_file_dialog([&](t::file_dialog_driver& f) {
        f.enter_folder(folder.path().string());
        f.set_name("realigned.sgy");
        f.accept();
    });
    bool stayed = false;
    t::on_next_dialog([&](t::dialog_driver& dialog) {
        dialog.type(RT_FIRST, "95");
        dialog.type(RT_LAST, "105");
        dialog.click(plat::idc_ok);
        // The state is noted while the dialog still exists and checked after the call. A refused
        // range must not close it, so that the user can enter another.
        stayed = dialog.is_open();
        // The refused OK leaves the dialog waiting, so it takes a cancel to end it, and the load
        // then returns -3.
        dialog.cancel();
    });
    EXPECT_EQ(load_segy_trace(0, &d.d), -3);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_NE(t::boxes()[0].text.find(reason), std::string::npos) << t::boxes()[0].text;
    EXPECT_EQ(t::boxes()[0].text.find("Error reading trace data"), std::string::npos) << "the reason, not the reader's";
    EXPECT_EQ(d.count(), 0);
    // The reason has been shown to the user, so nothing is left on the stack for a later caller to
    // report again.
    EXPECT_EQ(err_code(), 0);
}

// A cross-section file of one well whose references are stored in its SEG-Y
// set: a range over the pair, a range before it, a file that is gone and
// one that is no SEG-Y file.
class RefusedRangesInASection : public RefusedRanges {
protected:
    void SetUp() override {
        // The base set-up comes first, since it writes the varying file that two of the references
        // name and readies the error stack checked below.
        RefusedRanges::SetUp();
        td_register();
        seismic_register();
        fwtest::write_bytes(notes, "not a seismic file");
        std::vector<int16_t> lengths(12, 500);
        // Element 1 is trace 2. Twelve traces with one short one make a file that is refused at
        // the open, unlike the varying file, which opens and fails later.
        lengths[1] = 480;
        fwtest::write_bytes(refused, segytest::make_lengths_file(500, lengths));
        // Following the link never reaches a file, so the system reports ELOOP. The name does
        // exist, which sets this case apart from the file that is gone.
        std::filesystem::create_symlink(loop, loop);
        xs_dat* xs = new xs_dat();
        xs->info = xsectest::sample_xsec_info(1);
        xs->well_count = 1;
        xs->well_ptr.resize(1);
        xs->well_ptr[0].info = welltest::sample_info();
        build_cross_section(section.c_str(), xs);
        ASSERT_EQ(err_code(), 0);
        // The section built in memory is needed just to write the file. From here on the tests
        // work on the stored file through the handle.
        free_cross_section(&xs);
        handle = xsec_open(section.c_str(), R3_MODE_READWRITE);
        ASSERT_GT(handle, 0);
        // The second argument is the key the reference is stored under, 5 to 10, and the tests use
        // it to ask what is still there. The varying file appears twice: 95 to 105 covers trace
        // 100, and 1 to 50 stops before it.
        segy_ref refs[] = {reference(varying, 5, 95, 105), reference(varying, 6, 1, 50),
                                 reference(gone, 7, 1, 1), reference(notes, 8, 1, 1),
                                 reference(refused, 9, 1, 1), reference(loop, 10, 1, 1)};
        for (segy_ref& r : refs) well_putsegy(handle, &r, xsec_segy_set(0));
        ASSERT_EQ(err_code(), 0);
    }
    void TearDown() override {
        // The handle is still 0 if the set-up failed before the section was opened. It is closed
        // here, before the folder goes away with the members.
        if (handle > 0) xsec_close(handle);
        RefusedRanges::TearDown();
    }
    bool stored(int key) { return R3FIND(handle, SEGY_REF_KIND, key, xsec_segy_set(0), nullptr) == 1; }
    // The questions asked, by the file they name.
    static std::vector<std::string> questions() {
        std::vector<std::string> named;
        // A question starts with this text, and the path runs from there to the first line break.
        // Searching backwards from position 0 matches at the start or not at all, so a box that
        // has the words further in is not counted.
        const std::string ask = "Could not open SEGY file ";
        for (const auto& b : t::boxes())
            if (b.text.rfind(ask, 0) == 0) named.push_back(b.text.substr(ask.size(), b.text.find('\n') - ask.size()));
        return named;
    }

    // These names come from the base class's folder, which is built before any member of this
    // class.
    const std::string section = folder.file("line.xsc");
    const std::string gone = folder.file("gone.sgy");
    const std::string notes = folder.file("notes.sgy");
    const std::string refused = folder.file("refused.sgy");   // the open refuses it: trace 2 holds 480 samples
    const std::string loop = folder.file("loop.sgy");         // a link to itself: it does not open
    r3_handle handle = 0;
};

TEST_F(RefusedRangesInASection, NoKeepsEveryReferenceAndTheRangeItCannotReadIsExplained) {
    // The answers are queued before the call, because the boxes come up while it runs. Twelve is
    // more than the two questions need.
    for (int i = 0; i < 12; ++i) t::answer_next_box(plat::id_no);
    xs_well w = well_with_td();
    check_segy_refs(handle, &w, 0);
    EXPECT_EQ(err_code(), 0);
    // Of the six references just two lead to a question. The other files exist and are not known
    // to be something else, so removal is not offered for them.
    EXPECT_EQ(questions(), (std::vector<std::string>{gone, notes}));
    const plat::message_box_request* told = box_with("Could not read the traces of SEGY file ");
    ASSERT_TRUE(told);
    EXPECT_EQ(told->text, "Could not read the traces of SEGY file " + varying + "\n\n" + reason);
    EXPECT_EQ(told->caption, "Well Editor - Read Well File");
    EXPECT_EQ(told->style & plat::mb_yesno, 0u) << "nothing is asked";
    EXPECT_TRUE(box_with(notes + " Error reading ASCII Header")) << "the SEG-Y layer says why it refuses the file";
    // A SEG-Y file the open refuses, and one that does not open, are kept and
    // the user told why.
    EXPECT_TRUE(box_with("trace 2 holds 480 samples, the binary header 500"));
    EXPECT_TRUE(box_with("Could not read the traces of SEGY file " + refused + "\n\nThe SEG-Y reader refused the file"));
    // The system's own text for the error is used, so the check holds whatever wording the
    // platform has.
    EXPECT_TRUE(box_with("Could not read the traces of SEGY file " + loop + "\n\nThe file does not open: " +
                         std::strerror(ELOOP)));
    for (int key : {5, 6, 7, 8, 9, 10}) EXPECT_TRUE(stored(key)) << key;
    int seismic = 0;
    // A loaded curve carries the key of its reference as its instance number, so this counts the
    // curves that came from reference 6.
    for (const xs_curve& c : w.curves) seismic += c.log.type == 5005 && c.log.instance == 6;
    EXPECT_EQ(seismic, 1) << "the range before the pair is loaded";
}

TEST_F(RefusedRangesInASection, YesRemovesOnlyTheFilesThatAreGoneOrNoSegy) {
    xs_well w = well_with_td();
    check_segy_refs(handle, &w, 0);   // every box answered with its first button: Yes
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(questions(), (std::vector<std::string>{gone, notes}));
    EXPECT_TRUE(box_with("Could not read the traces of SEGY file " + varying));
    EXPECT_TRUE(stored(5)) << "the file opens: its reference stays";
    EXPECT_TRUE(stored(6));
    // The answer works on the stored section and not just on the well in memory, because stored()
    // looks through the open handle.
    EXPECT_FALSE(stored(7));
    EXPECT_FALSE(stored(8));
    EXPECT_TRUE(stored(9)) << "a SEG-Y file the open refuses is kept";
    EXPECT_TRUE(stored(10)) << "a file that does not open is kept";
}

TEST_F(RefusedRanges, TheProbeTakesOnlyAShortFileForNoSegyAndAFailedReadForUnopened) {
    std::string why;
    const std::string short_file = folder.file("short.sgy");
    // The text header of 3200 bytes and the binary header of 400 make 3600, so this file is one
    // byte too short to hold both.
    fwtest::write_bytes(short_file, std::string(3599, ' '));
    EXPECT_EQ(segy_probe(short_file.c_str(), &why), SEGY_NOT_SEGY);
    EXPECT_EQ(segy_probe(varying.c_str(), &why), SEGY_PRESENT);
    // The layer is declared before the object that puts it in use, so it is destroyed after it and
    // is never in use once gone.
    segytest::failing_reads layer;
    plat::scoped_file_layer use(layer);
    // The same file was found present a moment ago. A read that fails says nothing about the
    // content, so the answer must not be that it is no SEG-Y file.
    EXPECT_EQ(segy_probe(varying.c_str(), &why), SEGY_UNOPENED);
    EXPECT_EQ(why, std::strerror(EIO)) << "the reason is the failed read's own";
    EXPECT_EQ(segy_probe(short_file.c_str(), &why), SEGY_NOT_SEGY) << "its size alone tells";
}

} // namespace

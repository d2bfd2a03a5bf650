// A cross-section well with synthetics, SEG-Y references, fills and
// annotation texts: read, saved and read back; the SEG-Y question.
#include "platform/ui/message_box.h"
#include "store/synthetics/p9_records.h"
#include "store/xsection/xsec_display.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"
#include "tests/store/well/well_fault_layer.h"
#include "tests/store/xsection/xsec_test_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace xsectest;

constexpr float depth_mark = 77.0f;

// Stand-ins of the display's routines: a depth copy is the curve marked in
// its tenth value; the amplitude range follows the instance; a SEG-Y file
// is readable unless its name says it is missing.
std::unique_ptr<well_log> fake_depth_trace(const well_log* t, const well_log*, float) {
    auto d = std::make_unique<well_log>(*t);
    d->desc.values[9] = depth_mark;
    return d;
}
int32_t fake_amp_range(const well_log* c, int32_t* high, int32_t* low) {
    *high = 100 * c->instance;
    *low = -50 * c->instance;
    return *low;
}
// Why the traces of a file that opens cannot be read, as the trace reader
// words it.
constexpr const char* varying_reason =
    "trace 100 holds 480 samples, the binary header 500; traces of varying length are not read";

// A file whose name says it is missing fails with nothing on the stack, as
// a header the SEG-Y layer refused and showed; one that is gone fails with
// the open's fault; one of varying length with the trace reader's reason.
int fake_segy_curve(xs_well* well, const segy_ref* ref) {
    if (std::strstr(ref->path, "missing") || std::strstr(ref->path, "refused")) return -1;
    if (std::strstr(ref->path, "gone")) {
        err_set("get_segy_traces", ERR_INTERNAL, ref->path, nullptr);
        return -1;
    }
    if (std::strstr(ref->path, "varying")) {
        err_set("segy_read_traces", ERR_CONTENT, "Error reading SEGY traces:", varying_reason);
        err_trace("get_segy_traces", "%s %s", ref->path, "Error reading trace data");
        return -1;
    }
    xs_curve c;
    c.log.type = 5005;
    c.log.instance = ref->key;
    std::strcpy(c.log.desc.name, "line");
    c.second.desc.values[6] = 0.25f;
    c.second.desc.values[7] = 1.75f;
    well->curves.push_back(std::move(c));
    return 0;
}

// The SEG-Y reader's word on a file: gone where its name says so, or no
// SEG-Y file where it is refused; any other file is there.
bool fake_file_gone(const char* path, std::string* why) {
    why->clear();
    return std::strstr(path, "missing") || std::strstr(path, "gone") || std::strstr(path, "refused");
}

well_log one_d(int type, int instance, const char* name, int32_t spare = 0) {
    well_log log;
    log.type = type;
    log.instance = instance;
    log.spare = spare;
    std::strcpy(log.desc.name, name);
    log.desc.step = 0.5f;
    log.sample_count = 3;
    log.samples = {1.0f, 2.0f, 3.0f};
    return log;
}

p9_record passing_p9(int32_t tail1) {
    p9_record r;
    r.values = {1.0f, 4, 8, 0.5f, 12.0f, 60.0f};
    const int32_t tail[4] = {5, tail1, 0, 9};
    std::memcpy(r.tail, tail, sizeof tail);
    return r;
}

segy_ref reference(int key, const char* file) {
    segy_ref r{};
    r.key = key;
    std::strcpy(r.path, file);
    r.amplitude = 2.5f;
    return r;
}

class XsecSynthetics : public ::testing::Test {
protected:
    void SetUp() override {
        err_clear();
        xsec_well_routines r{fake_segy_curve, fake_depth_trace, fake_amp_range, fake_file_gone};
        xsec_register_well_routines(&r);
        plat::set_message_box_handler([this](const plat::message_box_request& q) {
            questions.push_back(q.text);
            return answer;
        });
        path = dir.file("synth.xsc");
        write_fixture();
    }
    void TearDown() override {
        plat::set_message_box_handler({});
        err_clear();
    }

    // One well in slot 0 with a log, a time control curve, a fill between
    // them and a header text; then its synthetic data set and references.
    void write_fixture() {
        xs_dat* xs = new xs_dat();
        xs->info = sample_xsec_info(1);
        xs->well_count = 1;
        xs->well_ptr.resize(1);
        xs_well& w = xs->well_ptr[0];
        w.info = sample_info();
        w.curves.resize(2);
        w.curves[0].log = one_d(5501, 1, "GR");
        w.curves[1].log = one_d(5540, 1, "TIME");
        w.curves[1].log.desc.flags2 = 1 << 2;
        crv_fill f{};
        f.ints1_2[0] = 5501;
        f.ints1_2[1] = 1;
        f.ints3_4[0] = 2;
        f.ints5_6[0] = 5540;
        f.ints5_6[1] = 1;
        w.fills.push_back(f);
        w.ann_header = "Shown above the well";
        build_cross_section(path.c_str(), xs);
        ASSERT_EQ(err_code(), 0);
        free_cross_section(&xs);

        r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
        ASSERT_GT(h, 0);
        const int set = xsec_synth_set(0);
        std::vector<well_log> curves = {one_d(CRV_TD_DEPTH, 1, "TD"), one_d(CRV_TD_TIME, 1, "TD time"),
                                        one_d(5002, 1, "Synthetic", 1), one_d(5003, 1, "Reflectivity", 1),
                                        one_d(5004, 1, "Wavelet", 1), one_d(5002, 2, "No parameters", 2),
                                        one_d(5003, 2, "Reflectivity 2", 2)};
        for (well_log& c : curves) well_putcurve(h, CRV_PUT_ALL, &c, set);
        p9_record p9 = passing_p9(0);
        WELL_PUTP9RECORD(h, &p9, 1, set);
        segy_ref a = reference(3, "/nowhere/missing.sgy");
        segy_ref b = reference(4, "/data/line.sgy");
        well_putsegy(h, &a, xsec_segy_set(0));
        well_putsegy(h, &b, xsec_segy_set(0));
        ASSERT_EQ(err_code(), 0);
        xsec_close(h);
    }

    xs_dat* read() {
        xs_dat* xs = nullptr;
        open_cross_section(path.c_str(), &xs);
        EXPECT_EQ(err_code(), 0);
        return xs;
    }

    static std::vector<std::string> names(const xs_well& w) {
        std::vector<std::string> out;
        for (const xs_curve& c : w.curves) out.push_back(c.log.desc.name);
        return out;
    }

    fwtest::scratch_dir dir;
    std::string path;
    std::vector<std::string> questions;
    int answer = plat::id_no;
};

TEST_F(XsecSynthetics, TheReaderAppendsSynthsInDepthWithTheirParameters) {
    xs_dat* xs = read();
    ASSERT_TRUE(xs);
    const xs_well& w = xs->well_ptr[0];
    EXPECT_EQ(names(w), (std::vector<std::string>{"GR", "TIME", "TD", "TD time", "Synthetic", "Reflectivity", "Wavelet",
                                                  "Reflectivity 2", "(1)Reverse", "line"}))
        << "the synthetic without parameters is left out, its group's reflectivity is not";
    ASSERT_EQ(w.synth.size(), 1u) << "the wavelet of the same instance adds no second entry";
    const synth_info& s = w.synth[0];
    EXPECT_EQ(s.instance, 1);
    EXPECT_EQ(s.p9.tail[1], 1) << "tails 2 and 3 both 0: tail 2 becomes 1";
    EXPECT_EQ(s.amp_high, 200);
    EXPECT_EQ(s.amp_low, -100);
    const xs_curve& synth = w.curves[4];
    EXPECT_EQ(synth.log.desc.values[9], depth_mark) << "the first copy is in depth";
    EXPECT_EQ(synth.second.desc.values[9], 0.0f) << "the second is the stored time curve";
    EXPECT_EQ(synth.second.trace_int7, 5);
    EXPECT_EQ(synth.synth_index, 0);
    EXPECT_EQ(w.curves[6].synth_index, 0) << "the wavelet shares its synthetic's entry";
    EXPECT_EQ(w.curves[8].copy, 1);
    EXPECT_EQ(w.track_control.size(), w.curves.size());
    ASSERT_EQ(w.fills.size(), 1u);
    EXPECT_STREQ(w.fills[0].unstored_a, "GR");
    EXPECT_EQ(w.fills[0].unstored_b[0], 1) << "the fill's second curve by its place";
    ASSERT_TRUE(w.ann_header);
    EXPECT_EQ(*w.ann_header, "Shown above the well");
    ASSERT_EQ(w.segy.size(), 1u);
    EXPECT_EQ(w.curves[9].segy_slot, 0);
    EXPECT_EQ(questions.size(), 1u) << "asked about the unreadable file only";
    free_cross_section(&xs);
}

TEST_F(XsecSynthetics, ASectionSavedAndReadBackKeepsSynthsTailsAndReferences) {
    xs_dat* xs = read();
    ASSERT_TRUE(xs);
    xs->well_ptr[0].synth[0].p9.tail[3] = 42;
    build_cross_section(path.c_str(), xs);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(xs->well_ptr[0].segy[0].amplitude, 2.5f) << "the x 1000 is undone in memory";

    r3_handle h = xsec_open(path.c_str(), R3_MODE_READ);
    stored p9 = raw_record(h, REC_P9, 1, xsec_synth_set(0));
    ASSERT_TRUE(p9.found);
    EXPECT_EQ(i32_at(p9.header, p9.header.size() - 400 + 52 + 92 + 12), 42) << "the entry's own tail is written";
    stored ref = raw_record(h, SEGY_REF_KIND, 4, xsec_segy_set(0));
    EXPECT_EQ(f32_at(ref.header, 1336), 2500.0f);
    EXPECT_EQ(f32_at(ref.header, 1324), 0.25f);
    stored synth = raw_record(h, 5002, 1, xsec_synth_set(0));
    EXPECT_EQ(text_at(synth.header, 8, 40), "Synthetic") << "no reversed copy overwrote it";
    xsec_close(h);

    xs_dat* again = read();
    ASSERT_TRUE(again);
    EXPECT_EQ(names(again->well_ptr[0]), names(xs->well_ptr[0]));
    EXPECT_EQ(again->well_ptr[0].synth[0].p9.tail[3], 42);
    ASSERT_TRUE(again->well_ptr[0].ann_header);
    EXPECT_EQ(again->well_ptr[0].fills.size(), 1u);
    free_cross_section(&again);
    free_cross_section(&xs);
}

TEST_F(XsecSynthetics, AnUnreadableSegyReferenceGoesOnlyWhenTheUserSaysSo) {
    xs_dat* xs = read();
    free_cross_section(&xs);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Could not open SEGY file /nowhere/missing.sgy\n\nDo you want to remove"),
              std::string::npos);
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    EXPECT_EQ(R3FIND(h, SEGY_REF_KIND, 3, xsec_segy_set(0), nullptr), 1) << "No keeps the reference";

    answer = plat::id_yes;
    questions.clear();
    xs_well w;
    check_segy_refs(h, &w, 0);
    EXPECT_EQ(questions.size(), 1u) << "no removal fault on a file open for writing";
    EXPECT_EQ(R3FIND(h, SEGY_REF_KIND, 3, xsec_segy_set(0), nullptr), 0) << "Yes removes it";
    EXPECT_EQ(R3FIND(h, SEGY_REF_KIND, 4, xsec_segy_set(0), nullptr), 1);
    ASSERT_EQ(w.segy.size(), 1u) << "the readable one is loaded";
    EXPECT_EQ(err_code(), 0);
    xsec_close(h);
}

// Answered Yes: a reference whose file is gone or is no SEG-Y file is
// offered and removed; one whose file opens says why its traces cannot be
// read and stays.
TEST_F(XsecSynthetics, OnlyAFileThatIsGoneOrNoSegyIsOfferedForRemoval) {
    fwtest::temp_settings_root root;
    err_init(nullptr, 0, "Cross section", "fenwold");
    fwtest::write_bytes(dir.file("refused.sgy"), "not a seismic file");
    fwtest::write_bytes(dir.file("varying.sgy"), std::string(4000, '\0'));
    const struct {
        std::string path;
        bool offered;
    } cases[] = {
        {"/nowhere/gone.sgy", true},
        {dir.file("refused.sgy"), true},
        {dir.file("varying.sgy"), false},
    };
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(h, 0);
    answer = plat::id_yes;
    int slot = 1;
    for (const auto& c : cases) {
        segy_ref ref = reference(7, c.path.c_str());
        well_putsegy(h, &ref, xsec_segy_set(slot));
        ASSERT_EQ(err_code(), 0) << c.path;
        questions.clear();
        xs_well w;
        check_segy_refs(h, &w, slot);
        EXPECT_EQ(err_code(), 0) << c.path;
        ASSERT_EQ(questions.size(), 1u) << c.path;
        if (c.offered) {
            EXPECT_EQ(questions[0], "Could not open SEGY file " + c.path +
                                        "\n\nDo you want to remove this SEGY file reference from the well file?");
        } else {
            EXPECT_EQ(questions[0], "Could not read the traces of SEGY file " + c.path +
                                        "\n\nThe content of the file cannot be read:\nError reading SEGY traces: " +
                                        varying_reason);
        }
        EXPECT_EQ(R3FIND(h, SEGY_REF_KIND, 7, xsec_segy_set(slot), nullptr), c.offered ? 0 : 1) << c.path;
        ++slot;
    }
    xsec_close(h);
    err_free();
}

} // namespace

namespace {

using namespace xsectest;

class XsecWellSave : public xsec_fixture {};

// With no TVD table after it, a failed header write would otherwise be met
// by no later step and the save would look successful.
TEST_F(XsecWellSave, AFailedHeaderWriteStopsTheSaveWhereItHappens) {
    xs_well w;
    w.info = sample_info();
    w.header = well_newheader();
    ASSERT_TRUE(w.header);
    std::strcpy(w.header->name, "Header that cannot be written");
    {
        welltest::fault_layer layer;
        layer.fail_writes_holding("Header that cannot be written");
        plat::scoped_file_layer use(layer);
        save_well_data(handle, &w, 0);
    }
    EXPECT_NE(err_code(), 0);
    EXPECT_TRUE(stack_names("save_well_data()"));
    bool named = false;
    for (int i = 0; i < err_depth(); ++i)
        named |= std::string(err_entry_at(i)->message ? err_entry_at(i)->message : "").find("well_putheader") != std::string::npos;
    EXPECT_TRUE(named) << "the trace names the header step";
    err_clear();
}

} // namespace

namespace {

using namespace xsectest;

class XsecWellRead : public xsec_fixture {};

// A well whose check-shot record is damaged: the reader stops there, having
// released the tops and TVD table it read; the caller's release of what is
// left frees nothing twice (the sanitizer build proves it).
TEST_F(XsecWellRead, AWellReadInPartIsReleasedOnce) {
    xs_well full;
    full.info = sample_info();
    full.tops = std::make_unique<tops_set>();
    full.tops->tops.push_back(top_entry{});
    full.tvd = std::make_unique<tvd_data>();
    full.tvd->rows = {{1.0f, 1.0f}};
    save_well_data(handle, &full, 0);
    ASSERT_EQ(err_code(), 0);
    bytes header(8, 0);
    put32(header, 0, 1000);   // a thousand sets in no data at all
    ASSERT_EQ(R3WRITE(handle, REC_CSHOT, 1, 0, header.data(), 8, nullptr, 0), 0);

    xs_well w;
    read_well_data(handle, &w, 0);
    EXPECT_NE(err_code(), 0);
    EXPECT_TRUE(stack_names("read_well_data()"));
    EXPECT_FALSE(w.tops) << "released and cleared";
    EXPECT_FALSE(w.tvd);
    err_clear();
    free_xsec_well(&w);
    free_xsec_well(&w);
}

} // namespace

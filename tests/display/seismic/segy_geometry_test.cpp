// Where a SEG-Y file's traces lie, as the open learns it once and every
// reader shares it: files written byte by byte by a script of ours
// (tests/display/segy/make_segy_geometry.py), in both byte orders, with
// what was written beside them. Each range goes through every reader (the
// trace reader through the open's geometry, the display's time reader, the
// well's reader and the pre-stack reader) and is judged against the
// samples written: read as written, or refused naming the first trace of
// another length; never read wrong. segyio's reading stands beside ours
// where it reads the layout.
#include "display/seismic/prestack_traces.h"
#include "display/seismic/segy_field_readers.h"
#include "display/seismic/segy_trace_source.h"
#include "display/seismic/segy_well_readers.h"
#include "display/segy/segy_file.h"
#include "display/segy/segy_traces.h"
#include "display/timedepth/td_axes.h"
#include "platform/sys/file_io.h"
#include "tests/display/segy/segy_open_support.h"
#include "tests/display/seismic/display_test_support.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/support/settings_root.h"

#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

namespace {

using namespace seistest;

// What the script wrote: each trace's length and samples.
struct written {
    std::vector<int32_t> lengths;
    std::vector<float> samples;
    std::vector<int64_t> begins;   // each trace's first sample in samples

    static written of(const std::string& base) {
        written w;
        const std::string len = fwtest::read_bytes(base + ".len"), ref = fwtest::read_bytes(base + ".ref");
        w.lengths.resize(len.size() / 4);
        std::memcpy(w.lengths.data(), len.data(), len.size());
        w.samples.resize(ref.size() / 4);
        std::memcpy(w.samples.data(), ref.data(), ref.size());
        int64_t at = 0;
        for (const int32_t n : w.lengths) {
            w.begins.push_back(at);
            at += n;
        }
        return w;
    }
    int32_t traces() const { return static_cast<int32_t>(lengths.size()); }
    // Trace k (from 1) lies where a file of traces of samples each puts it.
    bool in_place(int32_t k, int32_t samples) const { return begins[size_t(k - 1)] == int64_t{k - 1} * samples; }
    // Traces first..last all lie at their places and are of that length (a
    // longer last trace is read as far as that length).
    bool readable(int32_t first, int32_t last, int32_t samples) const {
        for (int32_t k = first; k <= last; ++k) {
            const int32_t n = lengths[size_t(k - 1)];
            if ((n != samples && !(k == traces() && n > samples)) || !in_place(k, samples)) return false;
        }
        return true;
    }
    // The first trace of another length; 0 when none is.
    int32_t first_other(int32_t samples) const {
        for (int32_t k = 1; k <= traces(); ++k)
            if (lengths[size_t(k - 1)] != samples) return k;
        return 0;
    }
    const float* trace(int32_t k) const { return samples.data() + begins[size_t(k - 1)]; }
};

class SegyGeometry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new fwtest::scratch_dir;
        made = segytest::run_segy_script("make_segy_geometry.py", folder->path().string(), "24 7");
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(made) << "python3 with numpy and segyio is needed";
        byte_order_detect();
        segytest::show_report_texts(root);
        err_clear();
    }
    void TearDown() override { err_clear(); }
    static std::string base(const std::string& name) { return folder->path().string() + "/" + name; }
    static std::string path(const std::string& name) { return base(name) + ".sgy"; }

    static inline fwtest::scratch_dir* folder = nullptr;
    static inline bool made = false;
    fwtest::temp_settings_root root;
    segytest::shown_boxes boxes;
};

// What one reader did with a range: read it (its first trace as the reader
// holds it), or refused it with the trace reader's reason.
struct reading {
    const char* reader = "";
    bool read = false;
    std::vector<float> first_trace;
    std::string reason;
};

std::string first_reason() {
    const err_entry* e = err_depth() > 0 ? err_entry_at(0) : nullptr;
    return e && e->message ? e->message : "";
}

// The pre-stack reader over a gather of the listed traces (from 0), with a
// well's time-depth pair.
int read_gather(const std::string& file, const std::vector<int32_t>& list, prestack_curves* pc) {
    err_clear();
    const xs_well well = well_with_td();
    prestack_request request;
    request.path = file;
    request.reload = 0;
    request.first_cdp = 300;
    request.cdp_groups = 1;
    psk_header header{};
    request.cached = prestack_index_decode(one_group_index(list), &header);
    request.header = header;
    const int rc = prestack_read_curves(0, &request, 4000.0f, &well.curves[0].log, 1.0f, pc);
    free_prestack_index(request.cached, 0);
    return rc;
}

// Every reader over traces first..last of the file.
std::vector<reading> read_everywhere(const std::string& file, int32_t first, int32_t last) {
    std::vector<reading> out;
    {
        reading r;
        r.reader = "segy_read_traces";
        segy_source f;
        err_clear();
        if (open_trace_source("test", file.c_str(), -1, first, last, &f) == 0) {
            std::vector<float> all(size_t(last - first + 1) * size_t(f.samples));
            r.read = segy_read_traces(*f.at.geometry, first, last - first + 1, f.type, f.swap, all.data()) == 0;
            if (r.read) r.first_trace.assign(all.begin(), all.begin() + f.samples);
            // The blocks the display reads with agree with the traces read one by one.
            raw_traces raw;
            const bool blocks = read_trace_range("test", file.c_str(), f, first, last, false, &raw) == 0;
            EXPECT_EQ(blocks, r.read) << file << " " << first << "-" << last;
            if (blocks && r.read) {
                EXPECT_EQ(std::memcmp(raw.samples.data(), all.data(), all.size() * 4), 0) << file;
            }
        }
        r.reason = first_reason();
        out.push_back(r);
    }
    {
        reading r;
        r.reader = "get_segy_field_traces";
        err_clear();
        test_display t;
        curve_node* node = nullptr;
        err_clear();
        r.read = get_segy_field_traces(&t.d, file.c_str(), "X", -1, first, last, 0.0f, 12.0f, 1, 0.0f, "", "",
                                       &node) == 0;
        if (r.read) r.first_trace = node->time_copy->traces[0];
        r.reason = first_reason();
        out.push_back(r);
    }
    {
        reading r;
        r.reader = "get_segy_curve";
        err_clear();
        xs_well w = well_with_td();
        const segy_ref ref = reference(file, 3, first, last);
        err_clear();
        r.read = get_segy_curve(&w, &ref) == 0;
        if (r.read) r.first_trace = w.curves.back().second.traces[0];
        r.reason = first_reason();
        out.push_back(r);
    }
    {
        reading r;
        r.reader = "get_prestack_traces";
        err_clear();
        std::vector<int32_t> list(size_t(last - first + 1));
        std::iota(list.begin(), list.end(), first - 1);
        prestack_curves pc;
        r.read = read_gather(file, list, &pc) == 0;
        if (r.read) r.first_trace = pc.time.traces[0];
        r.reason = first_reason();
        out.push_back(r);
    }
    err_clear();
    return out;
}

// Ours is theirs under one gain and offset (the readers' normalisation
// takes out the mean of one-signed traces), sample for sample.
void expect_affine(const std::vector<float>& ours, const float* theirs, int n, const std::string& what) {
    double st = 0, so = 0, stt = 0, sto = 0, top = 0;
    for (int k = 0; k < n; ++k) {
        st += theirs[k];
        so += ours[size_t(k)];
        stt += double(theirs[k]) * theirs[k];
        sto += double(theirs[k]) * ours[size_t(k)];
        top = std::max(top, std::fabs(double(ours[size_t(k)])));
    }
    const double spread = n * stt - st * st;
    ASSERT_GT(spread, 0) << what;
    const double gain = (n * sto - st * so) / spread, offset = (so - gain * st) / n;
    for (int k = 0; k < n; ++k)
        ASSERT_NEAR(ours[size_t(k)], gain * theirs[k] + offset, 1e-4 * top + 1e-3) << what << " sample " << k;
}

// The range judged: read as written (where the readers scale, by one gain),
// or refused naming the trace; must_read: a range whose traces all lie at
// their places is read; must_refuse: one that does not is refused.
void judge(const std::string& name, const std::string& file, const written& w, int32_t samples, int32_t first,
           int32_t last, bool must_read, bool must_refuse, int32_t named) {
    const std::string what = name + " " + std::to_string(first) + "-" + std::to_string(last);
    const bool readable = w.readable(first, last, samples);
    for (const reading& r : read_everywhere(file, first, last)) {
        if (readable && must_read) {
            EXPECT_TRUE(r.read) << what << " by " << r.reader << ": " << r.reason;
        }
        if (!readable && must_refuse) {
            EXPECT_FALSE(r.read) << what << " by " << r.reader;
        }
        if (!r.read && readable) continue;
        if (!r.read && !readable && named > 0) {
            EXPECT_NE(r.reason.find("trace " + std::to_string(named) + " holds"), std::string::npos)
                << what << " by " << r.reader << ": " << r.reason;
        }
        if (!r.read) continue;
        if (!readable) continue;   // said above
        ASSERT_GE(r.first_trace.size(), size_t(samples)) << what;
        if (std::string(r.reader) == "segy_read_traces")
            EXPECT_EQ(std::memcmp(r.first_trace.data(), w.trace(first), size_t(samples) * 4), 0) << what;
        else
            expect_affine(r.first_trace, w.trace(first), samples, what + " by " + r.reader);
    }
}

// The file read whole through its geometry, against what was written and
// segyio's reading where it has one.
void read_whole(const std::string& name, const std::string& base, const segytest::opened_file& f, const written& w) {
    std::vector<float> ours(size_t(f.traces) * size_t(f.samples));
    ASSERT_EQ(segy_read_traces(*f.at.geometry, 1, f.traces, f.type, f.swap, ours.data()), 0) << name;
    for (int32_t k = 1; k <= f.traces; ++k)
        ASSERT_EQ(std::memcmp(ours.data() + size_t(k - 1) * size_t(f.samples), w.trace(k), size_t(f.samples) * 4), 0)
            << name << " trace " << k;
    if (!std::filesystem::exists(base + ".segyio")) return;
    const std::string theirs = fwtest::read_bytes(base + ".segyio");
    if (theirs.size() != ours.size() * 4) return;   // segyio's layout is another (an offset it does not follow)
    EXPECT_EQ(std::memcmp(theirs.data(), ours.data(), theirs.size()), 0) << name << " against segyio";
}

TEST_F(SegyGeometry, ARevision2OffsetIsFollowedOnlyWhereATraceHeaderLiesPastTheExtendedHeaders) {
    const struct {
        const char* name;
        int64_t start;
        const char* note;   // empty: none
    } cases[] = {
        {"off_stanza", 6800, "byte offset of the first trace 3600: inside the extended textual headers"},
        {"off_two_stanzas", 10000, "byte offset of the first trace 6800: inside the extended textual headers"},
        {"off_samples", 3600, "byte offset of the first trace 3840: no trace header lies there"},
        {"off_inside", 3600, "byte offset of the first trace 3700: no trace header lies there"},
        {"off_one_past", 3600, "byte offset of the first trace 3601: no trace header lies there"},
        {"off_padding", 4000, ""},
        // Headers that leave the count 0: the interval tells.
        {"off_padding_uncounted", 4000, ""},
        {"off_samples_uncounted", 3600, "byte offset of the first trace 3840: no trace header lies there"},
    };
    for (const auto& c : cases)
        for (const std::string end : {"_big", "_little"}) {
            const std::string name = c.name + end;
            const segytest::opened_file f = segytest::open_segy(path(name));
            ASSERT_GE(f.fh, 0) << name;
            EXPECT_EQ(f.at.data_start, c.start) << name;
            EXPECT_EQ(*c.note ? f.at.note.find(c.note) : f.at.note.size(), 0u) << name << ": " << f.at.note;
            if (*c.note) {
                EXPECT_NE(f.at.note.find("the traces are read from " + std::to_string(c.start)), std::string::npos);
            }
            const written w = written::of(base(name));
            read_whole(name, base(name), f, w);
            plat::file_layer().close(f.fh);
            judge(name, path(name), w, 200, 3, 7, true, true, 0);
        }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyGeometry, ChangesOfLengthAreFoundWhereHeadersLeaveTheirMarksZeroOrCountAbove32767) {
    // A change of length the open may meet, and the ranges past it.
    for (const auto& [file, text] : {std::pair{"blank_one", "trace 40 holds 481 samples, the binary header 500"},
                                     std::pair{"long_one", "trace 5 holds 40010 samples, the binary header 40000"}})
        for (const std::string end : {"_big", "_little"}) {
            boxes.clear();
            const std::string name = file + end;
            const segytest::opened_file f = segytest::open_segy(path(name));
            if (f.fh < 0) {
                ASSERT_EQ(boxes.size(), 1u) << name;
                EXPECT_NE(boxes[0].find(text), std::string::npos) << boxes[0];
                continue;
            }
            plat::file_layer().close(f.fh);
            const written w = written::of(base(name));
            const int32_t named = w.first_other(f.samples);
            for (const auto& [first, last] : {std::pair{1, named - 1}, std::pair{named, named}, std::pair{named + 1, named + 3},
                                              std::pair{f.traces - 1, f.traces}})
                judge(name, path(name), w, f.samples, first, last, true, true, named);
        }
    // Two changes that cancel out: the ranges between are refused, those
    // before and after read, from trace 1 or from anywhere.
    const struct {
        const char* name;
        int32_t samples, named;
        std::vector<std::pair<int32_t, int32_t>> ranges;
    } cases[] = {
        // Read from trace 1 over the changes, and from anywhere.
        {"blank_cancel", 500, 41, {{1, 40}, {1, 59}, {1, 1000}, {40, 41}, {41, 59}, {45, 50}, {59, 60}, {60, 70}, {61, 80}, {900, 1000}}},
        {"blank_unnumbered", 500, 41, {{1, 40}, {45, 50}, {61, 80}, {1000, 1000}}},
        {"long_cancel", 40000, 5, {{1, 4}, {5, 7}, {6, 6}, {8, 9}, {9, 20}}},
    };
    for (const auto& c : cases)
        for (const std::string end : {"_big", "_little"}) {
            const std::string name = c.name + end;
            const written w = written::of(base(name));
            boxes.clear();
            const segytest::opened_file f = segytest::open_segy(path(name));
            if (f.fh < 0) {   // the open may meet the change itself
                ASSERT_EQ(boxes.size(), 1u) << name;
                EXPECT_NE(boxes[0].find("trace " + std::to_string(c.named) + " holds"), std::string::npos) << boxes[0];
                continue;
            }
            plat::file_layer().close(f.fh);
            for (const auto& [first, last] : c.ranges) judge(name, path(name), w, c.samples, first, last, true, true, c.named);
        }
}

TEST_F(SegyGeometry, ARangeAtItsRightPlaceReadsWhateverTrace1Holds) {
    const struct {
        const char* name;
        int32_t named;
        std::vector<std::pair<int32_t, int32_t>> ranges;
    } cases[] = {
        {"apart_pair", 50, {{1, 49}, {45, 55}, {50, 50}, {51, 51}, {52, 60}, {71, 80}, {200, 200}}},
        {"apart_cancel", 41, {{1, 40}, {41, 59}, {55, 61}, {61, 70}, {71, 80}}},
        {"apart_clean", 0, {{1, 200}, {2, 2}, {71, 80}}},
    };
    for (const auto& c : cases)
        for (const std::string end : {"_big", "_little"}) {
            const std::string name = c.name + end;
            const written w = written::of(base(name));
            for (const auto& [first, last] : c.ranges) judge(name, path(name), w, 500, first, last, true, true, c.named);
        }
    EXPECT_TRUE(boxes.empty());
}

// One trace a call, as the pre-stack reader reads, through one geometry:
// what the first calls learned holds for the later ones (the traces
// before a range are known once), whatever trace 1 holds.
TEST_F(SegyGeometry, OneTraceACallThroughTheOpensGeometryReadsWhatTheWholeReadDoes) {
    for (const char* name : {"apart_clean_big", "apart_cancel_little", "blank_cancel_big"}) {
        const written w = written::of(base(name));
        segytest::opened_file f = segytest::open_segy(path(name));
        ASSERT_GE(f.fh, 0) << name;
        std::vector<float> one(size_t(f.samples));
        for (int32_t k = 1; k <= f.traces; ++k) {
            err_clear();
            const bool read = segy_read_traces(*f.at.geometry, k, 1, f.type, f.swap, one.data()) == 0;
            ASSERT_EQ(read, w.readable(k, k, f.samples)) << name << " trace " << k << ": " << first_reason();
            if (read) {
                ASSERT_EQ(std::memcmp(one.data(), w.trace(k), one.size() * 4), 0) << name << " trace " << k;
            }
        }
        // Read again backwards from the end, as a gather may list them.
        for (int32_t k = f.traces; k >= 1; k -= 7) {
            err_clear();
            EXPECT_EQ(segy_read_traces(*f.at.geometry, k, 1, f.type, f.swap, one.data()) == 0, w.readable(k, k, f.samples))
                << name << " trace " << k;
        }
        plat::file_layer().close(f.fh);
    }
    err_clear();
}

TEST_F(SegyGeometry, EbcdicCardsWhoseBytesPairAsUtf8LettersReadAsEbcdic) {
    for (const char* name : {"ebcdic_pairs", "ebcdic_pairs_c"}) {
        const segytest::opened_file f = segytest::open_segy(path(name));
        ASSERT_GE(f.fh, 0) << name;
        EXPECT_EQ(f.type, SEGY_IBM_BIG) << name;
        EXPECT_TRUE(f.at.basis == SEGY_FORMAT_CARDS || f.at.basis == SEGY_FORMAT_CARDS_ASSUMED) << name;
        read_whole(name, base(name), f, written::of(base(name)));
        plat::file_layer().close(f.fh);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyGeometry, TheExactIntervalReachesEveryReader) {
    for (const std::string end : {"_big", "_little"}) {
        const std::string file = path("fraction" + end);
        // 4,000 samples of 62.5 microseconds end at 250 ms, not 252.
        constexpr float axis_end = 4000 * 62.5f;
        test_display t;
        curve_node* node = nullptr;
        ASSERT_EQ(get_segy_field_traces(&t.d, file.c_str(), "X", -1, 1, 3, 0.0f, 12.0f, 1, 0.0f, "", "", &node), 0);
        EXPECT_EQ(td::time_end(node->time_copy), axis_end) << end;
        xs_well w = well_with_td();
        const segy_ref ref = reference(file, 3, 1, 3);
        ASSERT_EQ(get_segy_curve(&w, &ref), 0);
        EXPECT_EQ(td::time_end(&w.curves.back().second), axis_end) << end;
        prestack_curves pc;
        ASSERT_EQ(read_gather(file, {0, 2}, &pc), 0);
        EXPECT_EQ(td::time_end(&pc.time), axis_end) << end;
    }
    EXPECT_EQ(err_code(), 0);
}

TEST_F(SegyGeometry, IntervalsAbove32767ReadAsTheRevisionSaysOrAreRefusedNamingTheField) {
    const struct {
        int value, revision;
        bool read;
    } cases[] = {{32767, 1, true}, {32768, 1, false}, {40000, 1, false},
                 {32767, 2, true}, {32768, 2, true},  {40000, 2, true}};
    for (const auto& c : cases)
        for (const std::string end : {"_big", "_little"}) {
            const std::string name = "interval" + std::to_string(c.value) + "_rev" + std::to_string(c.revision) + end;
            boxes.clear();
            const segytest::opened_file f = segytest::open_segy(path(name));
            if (!c.read) {
                EXPECT_EQ(f.fh, SEGY_NO_HANDLE) << name;
                ASSERT_EQ(boxes.size(), 1u) << name;
                EXPECT_NE(boxes[0].find("sample interval " + std::to_string(c.value) + ": above 32,767"),
                          std::string::npos)
                    << boxes[0];
                continue;
            }
            ASSERT_GE(f.fh, 0) << name;
            EXPECT_EQ(f.interval, c.value) << name;
            EXPECT_EQ(f.at.interval, c.value) << name;
            read_whole(name, base(name), f, written::of(base(name)));
            plat::file_layer().close(f.fh);
            EXPECT_TRUE(boxes.empty()) << name;
        }
}

TEST_F(SegyGeometry, ALastTraceOfAnotherLengthIsReadAsFarAsItIsWholeWithANote) {
    const struct {
        const char* name;
        int32_t traces;
        const char* note;
    } cases[] = {
        {"last_short", 29, "trace 30, the last, holds 190 samples, the binary header 200: it is not read"},
        {"last_short1", 29, "trace 30, the last, holds 199 samples, the binary header 200: it is not read"},
        {"last_long", 30, "trace 30, the last, holds 210 samples, the binary header 200: its first samples are read"},
        {"last_long1", 30, "trace 30, the last, holds 201 samples, the binary header 200: its first samples are read"},
        {"last_whole", 30, ""},
    };
    for (const auto& c : cases)
        for (const std::string end : {"_big", "_little"}) {
            const std::string name = c.name + end;
            const segytest::opened_file f = segytest::open_segy(path(name));
            ASSERT_GE(f.fh, 0) << name << ": " << (boxes.empty() ? "" : boxes.back());
            EXPECT_EQ(f.traces, c.traces) << name;
            EXPECT_EQ(f.at.note, c.note) << name;
            read_whole(name, base(name), f, written::of(base(name)));
            plat::file_layer().close(f.fh);
            const written w = written::of(base(name));
            for (const reading& r : read_everywhere(path(name), c.traces - 1, c.traces))
                EXPECT_TRUE(r.read) << name << " by " << r.reader << ": " << r.reason;
        }
    EXPECT_TRUE(boxes.empty());
}

// Files mixed at random from a fixed seed: every header field filled, 0 or
// junk, trace 1 apart or not, lengths that change anywhere, revisions 0-2,
// both byte orders, three kinds of text. Where the headers hold anything
// that tells a header (the counts, the interval or the scalars), every
// range is read as written or refused; where they hold nothing, files of
// one length still read.
TEST_F(SegyGeometry, FilesMixedAtRandomReadAsWrittenOrAreRefused) {
    std::ifstream list(base("mixed.txt"));
    std::mt19937 pick(79);
    int files = 0;
    for (std::string line; std::getline(list, line);) {
        std::istringstream in(line);
        std::string name, change, fields;
        int32_t traces = 0;
        in >> name >> traces >> change >> fields;
        ++files;
        const bool tells = fields.find("count=filled") != std::string::npos ||
                           fields.find("interval=filled") != std::string::npos ||
                           fields.find("scalars=filled") != std::string::npos;
        const written w = written::of(base(name));
        boxes.clear();
        const segytest::opened_file f = segytest::open_segy(path(name));
        const int32_t samples = w.lengths[0];   // changes come after the first traces
        const bool last_only = change == "short_last" || change == "long_last";
        if (f.fh < 0) {
            ASSERT_FALSE(last_only || change == "none") << line << ": " << (boxes.empty() ? "" : boxes[0]);
            ASSERT_EQ(boxes.size(), 1u) << line;
            EXPECT_NE(boxes[0].find("trace " + std::to_string(w.first_other(samples)) + " holds"), std::string::npos)
                << line << ": " << boxes[0];
            continue;
        }
        plat::file_layer().close(f.fh);
        EXPECT_EQ(f.samples, samples) << line;
        if (last_only) {
            EXPECT_EQ(f.traces, change == "short_last" ? traces - 1 : traces) << line;
            // Where the headers hold no counts, the bytes past the whole traces are named.
            const bool counted = fields.find("count=filled") != std::string::npos;
            const std::string said = counted ? "trace " + std::to_string(traces) + ", the last"
                                             : " bytes after trace " + std::to_string(f.traces) + " make no whole trace";
            EXPECT_NE(f.at.note.find(said), std::string::npos) << line << ": " << f.at.note;
        }
        const bool telling = tells || change == "none" || last_only;
        std::vector<std::pair<int32_t, int32_t>> ranges = {{1, f.traces}};
        for (int i = 0; i < 4; ++i) {
            const int32_t first = std::uniform_int_distribution<int32_t>(1, f.traces)(pick);
            const int32_t last = std::min(f.traces, first + std::uniform_int_distribution<int32_t>(0, 12)(pick));
            ranges.push_back({first, last});
        }
        if (!telling) continue;   // nothing in the headers tells where the traces lie
        for (const auto& [first, last] : ranges)
            judge(name, path(name), w, samples, first, last, true, true, w.first_other(samples));
    }
    EXPECT_EQ(files, 24);
}

} // namespace

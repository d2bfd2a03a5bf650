// SEG-Y files in the shapes surveys write them, made by segyio: IBM samples
// under ASCII cards, IEEE samples under the IBM code, little-endian IBM,
// extended textual headers, the one-byte code 8, counts above 30000,
// coordinate scalars; and binary headers that contradict their traces.
// Each is read as segyio reads it (IBM as the exact conversion of its
// words), through the SEG-Y layer and through the trace readers.
#include "display/seismic/segy_field_readers.h"
#include "display/seismic/segy_well_readers.h"

#include "display/segy/segy_file.h"
#include "display/segy/segy_traces.h"
#include "display/seismic/trace_headers.h"
#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "tests/display/seismic/display_test_support.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/display/segy/segy_open_support.h"

#include <cmath>

namespace {

using namespace seistest;

class SegyShapes : public segyio_files_suite<SegyShapes> {
protected:
    void SetUp() override {
        byte_order_detect();
        err_clear();
        ASSERT_TRUE(made) << "segyio (python3-segyio) is needed";
    }
    void TearDown() override { err_clear(); }
    static std::string file(const std::string& name) { return folder->path().string() + "/" + name + ".sgy"; }

    segytest::shown_boxes boxes;
};

using opened = segytest::opened_file;
using segytest::open_segy;

// Counts the samples that differ from theirs bit for bit, naming the first few.
int differences(const std::vector<float>& ours, const std::vector<float>& theirs, const std::string& what) {
    int differ = 0;
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        if (std::memcmp(&ours[i], &theirs[i], 4) != 0 && differ++ < 3)
            ADD_FAILURE() << what << " sample " << i << ": ours " << ours[i] << ", theirs " << theirs[i];
    return differ;
}

TEST_F(SegyShapes, EveryShapeReadsAsSegyioReadsIt) {
    const struct {
        const char* name;
        int type;
        bool big;
        int traces, samples;
        int64_t start;
    } cases[] = {
        {"ibm_big_ascii", SEGY_IBM_BIG, true, 7, 200, 3600},       // the samples overrule the cards
        {"ibm_big_ebcdic", SEGY_IBM_BIG, true, 7, 200, 3600},
        {"ieee_code1_ascii", SEGY_IEEE_BIG, true, 7, 200, 3600},   // IEEE stored under the IBM code
        {"ibm_little", SEGY_IBM_BIG, false, 7, 200, 3600},
        {"ibm_little_ascii", SEGY_IBM_BIG, false, 7, 200, 3600},
        {"ieee_little", SEGY_IEEE_LITTLE, false, 7, 200, 3600},
        {"extended_texts", SEGY_IEEE_BIG, true, 7, 200, 3600 + 2 * 3200},
        {"int8_code8_ebcdic", SEGY_INT8_EBCDIC, true, 7, 200, 3600},
        {"int8_code8_little", SEGY_INT8_LITTLE, false, 7, 200, 3600},
        {"long_traces", SEGY_IEEE_BIG, true, 3, 31000, 3600},
        {"long_traces_little", SEGY_INT32_LITTLE, false, 3, 32767, 3600},
    };
    for (const auto& c : cases) {
        const opened f = open_segy(file(c.name));
        ASSERT_GE(f.fh, 0) << c.name << ": " << (boxes.empty() ? "" : boxes.back());
        EXPECT_EQ(f.type, c.type) << c.name;
        EXPECT_EQ(segy_samples_big_endian(f.swap), c.big) << c.name;
        EXPECT_EQ(f.traces, c.traces) << c.name;
        EXPECT_EQ(f.samples, c.samples) << c.name;
        EXPECT_EQ(f.interval, file_interval) << c.name;
        EXPECT_EQ(f.at.data_start, c.start) << c.name;
        std::vector<float> ours(size_t(f.traces) * size_t(f.samples));
        EXPECT_EQ(segy_read_traces(f.fh, 1, f.traces, f.samples, f.bytes, f.type, f.swap, ours.data(), nullptr,
                                   f.at.data_start, f.at.trace_headers),
                  0)
            << c.name;
        plat::file_layer().close(f.fh);
        const std::vector<float> theirs = segyio_samples(folder->path().string(), c.name);
        ASSERT_EQ(theirs.size(), ours.size()) << c.name;
        EXPECT_EQ(differences(ours, theirs, c.name), 0) << c.name;
        EXPECT_NE(theirs[1], theirs[2]) << c.name;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(err_code(), 0);
}

// Every trace of the file as floats, read as the type.
std::vector<float> read_all(const opened& f, int32_t type) {
    std::vector<float> ours(size_t(f.traces) * size_t(f.samples));
    EXPECT_EQ(segy_read_traces(f.fh, 1, f.traces, f.samples, f.bytes, type, f.swap, ours.data(), nullptr,
                               f.at.data_start, f.at.trace_headers),
              0);
    return ours;
}

TEST_F(SegyShapes, FormatCodeOneFollowsSamplesThatDecideElseTheCards) {
    constexpr int ibm = SEGY_IBM_BIG, ieee = SEGY_IEEE_BIG;
    constexpr auto cards = SEGY_FORMAT_CARDS, samples = SEGY_FORMAT_SAMPLES,
                   assumed_ibm = SEGY_FORMAT_ASSUMED_IBM,
                   contradicted = SEGY_FORMAT_CONTRADICTED, by_cards = SEGY_FORMAT_CARDS_ASSUMED;
    // Each file read equal to segyio in its true format once that is chosen.
    const struct {
        const char* name;
        int truth, read_as;
        segy_format_basis basis;
    } cases[] = {
        // Narrow positive IEEE ranges touch no band from both sides: no
        // evidence; code 1 is then IBM as the code says in either byte
        // order, the user told.
        {"velocity_ieee_ascii_big", ieee, ibm, assumed_ibm},      {"velocity_ieee_ascii_little", ieee, ibm, assumed_ibm},
        {"density_ieee_ascii_big", ieee, ibm, assumed_ibm},       {"density_ieee_ascii_little", ieee, ibm, assumed_ibm},
        {"vpvs_ieee_ascii_big", ieee, ibm, assumed_ibm},          {"vpvs_ieee_ascii_little", ieee, ibm, assumed_ibm},
        // The card rule of big-endian files where the samples cannot tell,
        // and samples that decide over the cards, the user told either way;
        // little-endian code 1 is IBM assumed.
        {"velocity_ieee_ebcdic_big", ieee, ibm, by_cards},        {"velocity_ieee_ebcdic_little", ieee, ibm, assumed_ibm},
        {"ieee_code1_ebcdic", ieee, ieee, contradicted},       {"ieee_code1_ascii", ieee, ieee, samples},
        // IBM under ASCII cards, found past dead traces and long mutes.
        {"dead_first_ibm_ascii_big", ibm, ibm, samples},       {"dead_first_ibm_ascii_little", ibm, ibm, samples},
        {"deep_mute_ibm_ascii_big", ibm, ibm, samples},        {"deep_mute_ibm_ascii_little", ibm, ibm, samples},
        {"ibm_big_ascii", ibm, ibm, samples},                  {"ibm_little", ibm, ibm, samples},
        // Dirty zeros are zeros: no evidence either way.
        {"dirty_zeros_ibm_ebcdic_big", ibm, ibm, cards},       {"dirty_zeros_ibm_ebcdic_little", ibm, ibm, samples},
        {"dirty_zeros_ibm_ascii_big", ibm, ibm, samples},      {"dirty_zeros_ibm_ascii_little", ibm, ibm, samples},
        // Too few levels or values to tell: IBM as the code says in either
        // byte order, the user told.
        {"quantised_ibm_ascii_big", ibm, ibm, assumed_ibm},       {"quantised_ibm_ascii_little", ibm, ibm, assumed_ibm},
        {"spikes_ibm_ascii_big", ibm, ibm, assumed_ibm},          {"spikes_ibm_ascii_little", ibm, ibm, assumed_ibm},
        {"wavelet_ibm_ascii_big", ibm, ibm, assumed_ibm},         {"wavelet_ibm_ascii_little", ibm, ibm, assumed_ibm},
        {"map_ibm_ascii_big", ibm, ibm, assumed_ibm},             {"map_ibm_ascii_little", ibm, ibm, assumed_ibm},
        // The same under EBCDIC cards: the card rule, where the file is
        // big-endian, the user told where the samples cannot tell.
        {"dead_first_ibm_ebcdic_big", ibm, ibm, cards},        {"dead_first_ibm_ebcdic_little", ibm, ibm, samples},
        {"deep_mute_ibm_ebcdic_big", ibm, ibm, cards},         {"deep_mute_ibm_ebcdic_little", ibm, ibm, samples},
        {"quantised_ibm_ebcdic_big", ibm, ibm, by_cards},         {"quantised_ibm_ebcdic_little", ibm, ibm, assumed_ibm},
        {"spikes_ibm_ebcdic_big", ibm, ibm, by_cards},            {"spikes_ibm_ebcdic_little", ibm, ibm, assumed_ibm},
        {"wavelet_ibm_ebcdic_big", ibm, ibm, by_cards},           {"wavelet_ibm_ebcdic_little", ibm, ibm, assumed_ibm},
        {"map_ibm_ebcdic_big", ibm, ibm, by_cards},               {"map_ibm_ebcdic_little", ibm, ibm, assumed_ibm},
    };
    for (const auto& c : cases) {
        opened f = open_segy(file(c.name));
        ASSERT_GE(f.fh, 0) << c.name << ": " << (boxes.empty() ? "" : boxes.back());
        EXPECT_EQ(f.type == SEGY_IBM_BIG ? ibm : ieee, c.read_as) << c.name;
        EXPECT_EQ(f.at.basis, c.basis) << c.name;
        EXPECT_EQ(std::string(segy_format_note(f.at.basis)).empty(),
                  c.basis != assumed_ibm && c.basis != contradicted && c.basis != by_cards)
            << c.name;
        const std::vector<float> ours = read_all(f, segy_apply_float_choice(f.type, f.swap, c.truth));
        plat::file_layer().close(f.fh);
        const std::vector<float> theirs = segyio_samples(folder->path().string(), c.name);
        ASSERT_EQ(theirs.size(), ours.size()) << c.name;
        EXPECT_EQ(differences(ours, theirs, c.name), 0) << c.name;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyShapes, LayoutsAroundTheTracesAreSkippedAsTheHeadersCountThem) {
    const struct {
        const char* name;
        int64_t start;
        int32_t headers;
    } cases[] = {
        {"rev0_junk", 3600, 1},             // EBCDIC blanks in a revision-0 file's unassigned bytes
        {"rev0_cards", 3600 + 3200, 1},     // a revision-0 count with text cards behind the headers
                                            // (in the kind of the file's own cards)
        {"rev1_endtext", 3600 + 6400, 1},   // count -1: up to the EndText stanza
        {"rev2_headers", 3600, 3},          // two additional trace headers a trace
        {"rev2_trailer", 3600, 1},          // one trailer stanza after the last trace
        {"rev2_long_count", 3600, 1},       // samples per trace in the extended field
        {"rev2_interval", 3600, 1},         // the interval in the extended field
        {"interval_in_traces", 3600, 1},    // the interval in the trace headers only
    };
    for (const auto& c : cases)
        for (const char* variant : {"_big", "_little", "_ascii_big", "_ascii_little"}) {
            const std::string name = c.name + std::string(variant);
            opened f = open_segy(file(name));
            ASSERT_GE(f.fh, 0) << name << ": " << (boxes.empty() ? "" : boxes.back());
            EXPECT_EQ(f.traces, 60) << name;
            EXPECT_EQ(f.samples, file_samples) << name;
            EXPECT_EQ(f.interval, file_interval) << name;
            EXPECT_EQ(f.at.data_start, c.start) << name;
            EXPECT_EQ(f.at.trace_headers, c.headers) << name;
            const std::vector<float> ours = read_all(f, f.type);
            plat::file_layer().close(f.fh);
            const std::vector<float> theirs = segyio_samples(folder->path().string(), name);
            ASSERT_EQ(theirs.size(), ours.size()) << name;
            EXPECT_EQ(differences(ours, theirs, name), 0) << name;
        }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyShapes, HeadersThatContradictTheirTracesAreRefusedNamingWhatTheyMet) {
    fwtest::temp_settings_root root;
    segytest::show_report_texts(root);
    const struct {
        const char* name;
        std::vector<std::string> named;
    } cases[] = {
        {"wrong_format", {"format code 3", "2-byte", "4-byte"}},
        {"extended_negative", {"extended textual headers -2"}},
        {"extended_beyond", {"extended textual headers 400"}},
        {"rev1_no_endtext", {"extended textual headers -1", "((SEG: EndText))"}},
        {"rev2_trailer_missing", {"data trailer stanzas 3"}},
        {"rev2_no_count", {"extended samples per trace 0"}},
        {"rev2_headers_absent", {"additional trace headers 2"}},
    };
    for (const auto& c : cases) {
        boxes.clear();
        const opened f = open_segy(file(c.name));
        EXPECT_EQ(f.fh, SEGY_NO_HANDLE) << c.name;
        EXPECT_EQ(f.traces, -1) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].find("Error reading SEGY format"), std::string::npos) << c.name << ": " << boxes[0];
        for (const std::string& text : c.named)
            EXPECT_NE(boxes[0].find(text), std::string::npos) << c.name << ": " << boxes[0];
    }
    EXPECT_EQ(err_code(), 0) << "shown at once, not stacked";
    // A binary count that no trace header names, where every header names
    // one count whose traces fill the file: the headers rule, the note
    // naming both counts.
    for (const auto& [name, binary] : {std::pair{"wrong_count_high", 20000}, std::pair{"wrong_count_low", 20}}) {
        boxes.clear();
        const opened f = open_segy(file(name));
        ASSERT_GE(f.fh, 0) << name;
        EXPECT_EQ(f.samples, 200) << name;
        EXPECT_EQ(f.traces, 7) << name;
        EXPECT_NE(f.at.note.find("every trace header names 200 samples, the binary header " + std::to_string(binary)),
                  std::string::npos)
            << f.at.note;
        const std::vector<float> ours = read_all(f, f.type);
        plat::file_layer().close(f.fh);
        EXPECT_EQ(differences(ours, segyio_samples(folder->path().string(), "ieee_big_ebcdic"), name), 0) << name;
        EXPECT_TRUE(boxes.empty()) << name;
    }
}

TEST_F(SegyShapes, AFileCutInsideItsLastTraceReadsItsWholeTraces) {
    const opened f = open_segy(file("cut_short"));
    ASSERT_GE(f.fh, 0);
    EXPECT_EQ(f.traces, 6);
    std::vector<float> ours(6 * size_t(file_samples));
    EXPECT_EQ(segy_read_traces(f.fh, 1, 6, f.samples, f.bytes, f.type, f.swap, ours.data()), 0);
    plat::file_layer().close(f.fh);
    std::vector<float> theirs = segyio_samples(folder->path().string(), "ieee_big_ebcdic");
    theirs.resize(ours.size());
    EXPECT_EQ(differences(ours, theirs, "cut_short"), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyShapes, TheWellReaderSkipsExtendedHeadersAndReadsLittleEndianIbm) {
    for (const char* name : {"extended_texts", "ibm_little", "ibm_big_ascii"}) {
        xs_well w = well_with_td();
        const segy_ref ref = reference(file(name), 4, 2, 6);
        ASSERT_EQ(get_segy_curve(&w, &ref), 0) << name;
        ASSERT_EQ(err_code(), 0) << name;
        const well_log& time = w.curves.back().second;
        ASSERT_EQ(time.trace_count, 5) << name;
        const std::vector<float> theirs = segyio_samples(folder->path().string(), name);
        for (int i = 0; i < 5; ++i)
            expect_scaled(time.traces[size_t(i)], theirs.data() + size_t(i + 1) * file_samples, file_samples,
                          std::string(name) + " trace " + std::to_string(i) + " sample ");
    }
}

TEST_F(SegyShapes, ATypeChosenByTheUserHoldsForFloatsOfEitherByteOrder) {
    test_display t;
    const struct {
        const char* name;
        int32_t choice, used;
    } cases[] = {
        {"ibm_big_ascii", -1, SEGY_IBM_BIG},          {"ibm_big_ascii", SEGY_IEEE_BIG, SEGY_IEEE_BIG},
        {"ieee_little", SEGY_IBM_BIG, SEGY_IBM_BIG},  {"ibm_little", SEGY_IEEE_BIG, SEGY_IEEE_LITTLE},
        {"ibm_little", -1, SEGY_IBM_BIG},             {"int32_little", SEGY_IBM_BIG, SEGY_INT32_LITTLE},
    };
    for (const auto& c : cases) {
        curve_node* node = nullptr;
        ASSERT_EQ(get_segy_field_traces(&t.d, file(c.name).c_str(), "(1)SEISMIC TR.", c.choice, 1, file_traces, 0.0f,
                                        12.0f, 1, 0.0f, "", "", &node),
                  0)
            << c.name;
        EXPECT_EQ(node->sample_type, c.used) << c.name << " choice " << c.choice;
    }
    EXPECT_EQ(err_code(), 0);
}

TEST_F(SegyShapes, CoordinatesTakeTheirScalarEitherWay) {
    test_display t;
    curve_node* node = nullptr;
    ASSERT_EQ(get_segy_field_traces(&t.d, file("ieee_big_ebcdic").c_str(), "(1)SEISMIC TR.", -1, 1, file_traces, 0.0f,
                                    12.0f, 1, 0.0f, "", "", &node),
              0);
    ASSERT_TRUE(node->time_copy->trace_geometry);
    const std::vector<float> theirs = segyio_samples(folder->path().string(), "coords");
    ASSERT_EQ(theirs.size(), 2u * file_traces);
    for (int i = 0; i < file_traces; ++i) {
        const trace_annotation& a = (*node->time_copy->trace_geometry)[size_t(i)];
        EXPECT_FLOAT_EQ(a[5], theirs[2 * size_t(i)]) << "x of trace " << i;
        EXPECT_FLOAT_EQ(a[6], theirs[2 * size_t(i) + 1]) << "y of trace " << i;
    }
}

} // namespace

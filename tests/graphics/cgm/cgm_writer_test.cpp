// The metafile writer byte for byte: element headers in both forms, the
// prologue, long polylines, the colour table and the attribute caches.
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/graphics/support/cgm_elements_read.h"
#include "tests/graphics/support/colour_plots.h"
#include "store/base/errors.h"
#include "tests/support/cgm_check.h"
#include "tests/support/scratch.h"
#include "tests/support/plain_user.h"
#include "tests/support/settings_root.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using fwtest::cgm_capture;
using fwtest::cgm_split;
using fwtest::hex;

class CgmWriter : public ::testing::Test {
  protected:
    void SetUp() override { cgm_page_setup(&cgm_current(), 8.5, 11, 1000); }
};

std::vector<plat::point> line_of(int n) {
    std::vector<plat::point> points;
    for (int i = 0; i < n; ++i) points.push_back({i, 2 * i});
    return points;
}

TEST_F(CgmWriter, ElementsHaveTheirHeadersAndPadding) {
    struct row {
        const char* what;
        std::function<void(FILE*)> write;
        const char* bytes;
    } rows[] = {
        {"BEGIN METAFILE", [](FILE* f) { cgm_begin_metafile(f, "HVX : CGM"); },
         "00 2A 09 48 56 58 20 3A 20 43 47 4D"},
        {"END PICTURE", [](FILE* f) { cgm_end_picture(f); }, "00 A0"},
        {"odd TEXT is padded", [](FILE* f) { cgm_text(f, 1, 2, "ab"); },
         "40 89 00 01 00 02 00 01 02 61 62 00"},
        {"LINE WIDTH 2 VDC units", [](FILE* f) { cgm_line_width(f, 2); }, "50 62 00 02"},
        {"BACKGROUND COLOUR", [](FILE* f) { cgm_background_colour(f, 255, 255, 255); },
         "20 E6 00 FF 00 FF 00 FF"},
        {"COLOUR TABLE", [](FILE* f) { cgm_colour_table(f, 101, 10, 20, 30); },
         "54 48 00 65 00 0A 00 14 00 1E"},
        {"rectangle corners ordered", [](FILE* f) { cgm_rectangle_polygon(f, 5, 9, 1, 2); },
         "40 F0 00 01 00 02 00 01 00 09 00 05 00 09 00 05 00 02"},
        {"SCALING MODE real", [](FILE* f) { cgm_scaling_mode(f, 1, 10.0f); },
         "20 26 00 01 41 20 00 00"},
    };
    for (const row& r : rows) {
        cgm_current() = cgm_state{};
        EXPECT_EQ(hex(cgm_capture(r.write)), r.bytes) << r.what;
    }
}

TEST_F(CgmWriter, PolylinesTakeTheShortFormUpToSevenPointsAndSplitAfter8000) {
    std::vector<plat::point> seven = line_of(7), eight = line_of(8), long_line = line_of(8001);
    std::string a = cgm_capture([&](FILE* f) { cgm_polyline(f, seven.data(), 7); });
    EXPECT_EQ(hex(a.substr(0, 2)), "40 3C");
    std::string b = cgm_capture([&](FILE* f) { cgm_polyline(f, eight.data(), 8); });
    EXPECT_EQ(hex(b.substr(0, 4)), "40 3F 00 20");

    auto parts = cgm_split(cgm_capture([&](FILE* f) { cgm_polyline(f, long_line.data(), 8001); }));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].points(), 8000);
    EXPECT_EQ(parts[1].points(), 2);
    EXPECT_EQ(parts[1].i16(0), 7999) << "the second piece starts on the first's last point";
    EXPECT_EQ(parts[1].i16(4), 8000);
}

TEST_F(CgmWriter, APolylineHandedOverInBlocksIsWrittenAsAllAtOnce) {
    // Around each length where an element fills or a new one starts.
    for (int n : {1, 2, 7, 8, 7999, 8000, 8001, 8002, 15998, 15999, 16000, 24000}) {
        const std::vector<plat::point> line = line_of(n);
        const std::string whole = cgm_capture([&](FILE* f) { cgm_polyline(f, line.data(), n); });
        for (size_t block : {size_t(1), size_t(3), size_t(4096), size_t(8000), size_t(30000)}) {
            const std::string blocks = cgm_capture([&](FILE* f) {
                cgm_polyline_writer writer(f);
                for (size_t at = 0; at < line.size(); at += block)
                    writer.add(line.data() + at, std::min(block, line.size() - at));
                writer.finish();
            });
            EXPECT_EQ(blocks, whole) << n << " points in blocks of " << block;
        }
    }
    const std::string nothing = cgm_capture([](FILE* f) {
        cgm_polyline_writer writer(f);
        writer.finish();
    });
    EXPECT_TRUE(nothing.empty()) << "a line of no points writes no element";
}

// Twice the area a polygon encloses (shoelace), for polygons written as
// elements.
long long twice_area(const std::vector<plat::point>& p) {
    long long sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const plat::point a = p[i], b = p[(i + 1) % p.size()];
        sum += (long long)a.x * b.y - (long long)b.x * a.y;
    }
    return sum < 0 ? -sum : sum;
}

std::vector<plat::point> points_of(const fwtest::cgm_element& e) {
    std::vector<plat::point> out;
    for (int i = 0; i < e.points(); ++i) out.push_back({e.i16(4 * size_t(i)), e.i16(4 * size_t(i) + 2)});
    return out;
}

TEST_F(CgmWriter, APolygonTooLongForOneElementIsCutIntoPartsOfTheSameArea) {
    // A shaded band: a wavy curve of 10000 points down one side, a straight
    // edge back up the other.
    std::vector<plat::point> band;
    for (int i = 0; i < 10000; ++i)
        band.push_back({3000 + int(800 * std::sin(i / 150.0)), 200 + i * 3});
    band.push_back({1000, 200 + 9999 * 3});
    band.push_back({1000, 200});
    int result = 1;
    auto parts = cgm_split(cgm_capture([&](FILE* f) { result = cgm_polygon(f, band.data(), int(band.size())); }));
    EXPECT_EQ(result, 0);
    ASSERT_GE(parts.size(), 2u);
    long long area = 0;
    for (const auto& e : parts) {
        EXPECT_EQ(e.id, 7);
        EXPECT_LE(e.points(), 8191);
        area += twice_area(points_of(e));
    }
    const long long whole = twice_area(band);
    EXPECT_GE(double(area), double(whole) * 0.9999) << "the parts cover the band";
    EXPECT_LE(double(area), double(whole) * 1.05) << "and overlap only slightly";

    // Points that cannot be cut apart are refused with nothing written.
    std::vector<plat::point> heap(9000, plat::point{5, 5});
    std::string bytes = cgm_capture([&](FILE* f) { EXPECT_EQ(cgm_polygon(f, heap.data(), 9000), -1); });
    EXPECT_TRUE(bytes.empty());
}

TEST_F(CgmWriter, CellArraysThatCannotHoldTheirCellsAreRefused) {
    // Indexes beyond a byte take two bytes a cell.
    std::vector<int16_t> cells(16374, 300);
    std::string bytes = cgm_capture([&](FILE* f) {
        EXPECT_EQ(cgm_cell_array(f, {0, 0}, {10, 10}, {10, 0}, 16374, 1, cells.data()), -1);
        EXPECT_EQ(cgm_cell_array(f, {0, 0}, {10, 10}, {10, 0}, 16373, 1, cells.data()), 0);
    });
    ASSERT_EQ(cgm_split(bytes).size(), 1u);
    EXPECT_EQ(cgm_split(bytes)[0].i16(16), 16);
    // Indexes within a byte take one.
    const int16_t small[3] = {1, 2, 255};
    auto parts = cgm_split(cgm_capture([&](FILE* f) { cgm_cell_array(f, {0, 0}, {3, 1}, {3, 0}, 3, 1, small); }));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].i16(16), 8);
    EXPECT_EQ(hex(parts[0].params.substr(20)), "01 02 FF 00");
    std::vector<plat::point> many = line_of(4);
    EXPECT_EQ(cgm_polyline(nullptr, many.data(), -1), -1);
}

TEST_F(CgmWriter, PageSetUpGivesTheLongerSideTheResolution) {
    cgm_state& s = cgm_current();
    EXPECT_EQ(s.vdc_x2, 8500);
    EXPECT_EQ(s.vdc_y2, 11000);
    EXPECT_DOUBLE_EQ(s.units_per_inch_x, 1000);
    EXPECT_NEAR(s.metric_scale, 8.5 * 25.4 / 8500, 1e-7);
    cgm_page_setup(&s, 8.5, 11, 4000);
    EXPECT_EQ(s.vdc_y2, 32000);
    EXPECT_EQ(s.vdc_x2, 24727);
    cgm_page_setup(&s, 11, 8.5, 4000);
    EXPECT_EQ(s.vdc_x2, 32000);
    EXPECT_EQ(s.vdc_y2, 24727);
}

TEST_F(CgmWriter, AColourIsDefinedOnceAndKeepsItsIndex) {
    int first = 0, again = 0, other = 0;
    auto parts = cgm_split(cgm_capture([&](FILE* f) {
        first = cgm_colour_index(f, 10, 20, 30);
        again = cgm_colour_of(f, plat::rgb(10, 20, 30));
        other = cgm_colour_index(f, 0, 0, 0);
    }));
    EXPECT_EQ(first, 101);
    EXPECT_EQ(again, 101);
    EXPECT_EQ(other, 102);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].i16(0), 101);

    // A palette that brings the same colour in below gives it its lower
    // index from then on, however often it was asked for before.
    int before = 0, after = 0;
    cgm_capture([&](FILE* f) {
        before = cgm_colour_index(f, 0, 0, 0);
        const plat::colorref palette[6] = {plat::rgb(9, 9, 9), plat::rgb(8, 8, 8), plat::rgb(7, 7, 7),
                                           plat::rgb(6, 6, 6), plat::rgb(5, 5, 5), plat::rgb(0, 0, 0)};
        cgm_palsetup(f, palette, 6);
        after = cgm_colour_index(f, 0, 0, 0);
    });
    EXPECT_EQ(before, 102);
    EXPECT_EQ(after, 6);
}

TEST_F(CgmWriter, AttributesAreWrittenOnlyWhenTheyChange) {
    auto parts = cgm_split(cgm_capture([](FILE* f) {
        cgm_line_width(f, 2);
        cgm_line_width(f, 2);
        cgm_line_type(f, 10); // written as 2
        cgm_line_type(f, 2);
        cgm_char_orientation(f, 0, 10000, 10000, 0);
        cgm_orientation_for_angle(f, 0);
        cgm_orientation_for_angle(f, 45);
        cgm_orientation_for_angle(f, 90);
        cgm_text_alignment(f, 1, 2, 0.5f, 0.5f);
        cgm_text_alignment(f, 1, 2, 0.5f, 0.5f);
    }));
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].id, 3);
    EXPECT_EQ(parts[1].id, 2);
    EXPECT_EQ(parts[1].i16(0), 2);
    EXPECT_EQ(parts[2].id, 16);
    EXPECT_EQ(parts[3].id, 16);
    EXPECT_EQ(parts[3].i16(0), -10000);
    EXPECT_EQ(parts[4].id, 18);
}

TEST_F(CgmWriter, APatternIsSentAgainOnlyWhenItsCellsChange) {
    const int16_t cells[4] = {1, 2, 3, 4}, moved[4] = {1, 2, 3, 9};
    auto parts = cgm_split(cgm_capture([&](FILE* f) {
        cgm_pattern_table(f, 7, 2, 2, cells);
        cgm_pattern_table(f, 7, 2, 2, cells);
        cgm_pattern_table(f, 8, 2, 2, cells);
        cgm_pattern_table(f, 7, 2, 2, moved);
    }));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].params.size(), 2u * 2 * 2 + 8);
    EXPECT_EQ(parts[2].i16(0), 7);
    EXPECT_EQ(parts[2].i16(14), 9);
}

TEST_F(CgmWriter, AMetafileHasItsPrologueAndEveryFileDefinesItsOwnAttributes) {
    fwtest::scratch_dir dir;
    auto write = [&](const std::string& name) {
        FILE* f = cgm_open(dir.file(name).c_str(), 3, dir.path().c_str());
        EXPECT_NE(f, nullptr);
        cgm_colour_index(f, 1, 2, 3);
        EXPECT_EQ(cgm_close(f), 0);
        return cgm_split(fwtest::read_bytes(dir.file(name)));
    };
    fwtest::box_recorder boxes;
    auto first = write("one.cgm");
    auto second = write("two.cgm"); // no page set-up between
    ASSERT_GE(first.size(), 25u);
    EXPECT_EQ(first.size(), second.size()) << "the second file lacks elements it relies on";
    EXPECT_EQ(first[0].id, 1);
    EXPECT_EQ(first[2].id, 11);
    EXPECT_EQ(first[2].params.size(), 2u + 4u * size_t(first[2].i16(0)));
    EXPECT_EQ(fwtest::cgm_file_faults(dir.file("one.cgm")), "");
    EXPECT_EQ(fwtest::cgm_file_faults(dir.file("two.cgm")), "");
    EXPECT_EQ(first[10].id, 13) << "default font list";
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "FONT SECTION /TYPE unsupported");
    EXPECT_EQ(first.back().id, 2);
    EXPECT_EQ(cgm_current().out, nullptr);
    EXPECT_EQ(cgm_open((dir.file("missing") + "/x.cgm").c_str(), 1, ""), nullptr);
}

// A plot that replaces one is written to a file that has the old plot's
// permission bits and group before its first byte, whatever the umask, and
// the published plot keeps them.
TEST_F(CgmWriter, APlotThatReplacesOneHasItsAccessFromItsFirstByte) {
    fwtest::scratch_dir dir;
    const std::string plot = dir.file("shared.cgm");
    for (const unsigned mode : {0660u, 0600u}) {
        SCOPED_TRACE(mode);
        fwtest::write_bytes(plot, "an older plot");
        ASSERT_EQ(::chmod(plot.c_str(), mode), 0);
        struct stat old_plot{};
        ASSERT_EQ(::stat(plot.c_str(), &old_plot), 0);
        const mode_t umask_before = ::umask(022);
        FILE* f = cgm_open(plot.c_str(), 1, dir.path().c_str());
        ::umask(umask_before);
        ASSERT_NE(f, nullptr);
        struct stat work{};
        ASSERT_EQ(::fstat(::fileno(f), &work), 0);
        EXPECT_EQ(work.st_mode & 07777, mode) << "the work file, as it is made";
        EXPECT_EQ(work.st_gid, old_plot.st_gid);
        ASSERT_EQ(cgm_close(f), 0);
        struct stat published{};
        ASSERT_EQ(::stat(plot.c_str(), &published), 0);
        EXPECT_EQ(published.st_mode & 07777, mode);
        EXPECT_EQ(published.st_gid, old_plot.st_gid);
    }
}

// The error stack's top entry: code and message.
std::pair<int, std::string> reported() {
    const err_entry* e = err_depth() > 0 ? err_entry_at(0) : nullptr;
    return e ? std::pair<int, std::string>{e->code, e->message ? e->message : ""} : std::pair<int, std::string>{0, ""};
}

// Failures read through the message texts of a settings root.
class CgmFailures : public ::testing::Test {
  protected:
    void SetUp() override {
        err_init(nullptr, 0, "CGM Driver", "fenwold");
        cgm_page_setup(&cgm_current(), 8, 6, 1000);
    }
    void TearDown() override {
        err_clear();
        err_free();
    }
    fwtest::temp_settings_root root;
    fwtest::scratch_dir dir;
    fwtest::box_recorder boxes;
};

TEST_F(CgmFailures, AMetafileThatCannotBeWrittenSaysWhyOnTheErrorStack) {
    namespace fs = std::filesystem;
    // 0 when the open fails with its code on the stack (and the path in its
    // message, when named) and nothing held.
    auto refused = [this](const std::string& folder, bool named) {
        err_clear();
        const std::string path = folder + "/x.cgm";
        if (cgm_open(path.c_str(), 1, dir.path().c_str()) != nullptr) return 1;
        const auto [code, message] = reported();
        if (code != ERR_CREATE) return 2;
        if (named && message.find(path) == std::string::npos) return 3;
        return cgm_current().out == nullptr ? 0 : 4;
    };
    EXPECT_EQ(refused(dir.file("missing"), true), 0) << "a missing folder";

    // A read-only folder, tried with an ordinary user's rights: root's
    // ignore the folder's permissions. That user cannot read the settings
    // root's message texts, so only the code is looked at.
    const std::string locked = dir.file("locked");
    fs::create_directories(locked);
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const int rc = fwtest::as_plain_user([&] { return refused(locked, false); });
    fs::permissions(locked, fs::perms::owner_all);
    if (rc == fwtest::plain_user_unavailable)
        std::printf("skipped a read-only folder: the test cannot drop root's rights\n");
    else
        EXPECT_EQ(rc, 0) << "a read-only folder";

    // Closed after its folder went: the plot is lost, and says so.
    const std::string gone = dir.file("gone");
    std::filesystem::create_directories(gone);
    FILE* f = cgm_open((gone + "/x.cgm").c_str(), 1, dir.path().c_str());
    ASSERT_NE(f, nullptr);
    std::filesystem::remove_all(gone);
    err_clear();
    EXPECT_EQ(cgm_close(f), -1);
    EXPECT_EQ(reported().first, ERR_WRITE);
    EXPECT_NE(reported().second.find(gone + "/x.cgm"), std::string::npos) << reported().second;
    EXPECT_EQ(cgm_current().out, nullptr);
}

TEST_F(CgmFailures, ASecondMetafileIsRefusedWhileTheFirstIsOpen) {
    FILE* first = cgm_open(dir.file("first.cgm").c_str(), 1, dir.path().c_str());
    ASSERT_NE(first, nullptr);
    err_clear();
    EXPECT_EQ(cgm_open(dir.file("second.cgm").c_str(), 1, dir.path().c_str()), nullptr);
    EXPECT_EQ(reported().first, ERR_OPEN);
    EXPECT_NE(reported().second.find("first.cgm"), std::string::npos) << reported().second;
    err_clear();
    // The first goes on and is published whole.
    EXPECT_EQ(cgm_current().out, first);
    const plat::point line[2] = {{0, 0}, {100, 100}};
    cgm_polyline(first, line, 2);
    EXPECT_EQ(cgm_close(first), 0);
    EXPECT_EQ(fwtest::cgm_file_faults(dir.file("first.cgm")), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("second.cgm")));
    // And a metafile opens again once it is closed.
    FILE* again = cgm_open(dir.file("second.cgm").c_str(), 1, dir.path().c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(cgm_close(again), 0);
}

// A file layer whose first read or write on one handle fails, with the
// error given, or finds the end of the file (a read, error 0). Only the
// first: once the stream is closed, its handle's number is another file's.
class failing_transfers : public plat::file_ops_forward {
  public:
    enum class fault { reads, writes };
    failing_transfers(int fh, fault what, int error)
        : file_ops_forward(plat::posix_file_ops()), fh_(fh), what_(what), error_(error) {}
    long read(int fh, void* b, size_t n) override {
        return fails(fh, fault::reads) ? fail() : next_.read(fh, b, n);
    }
    long write(int fh, const void* b, size_t n) override {
        return fails(fh, fault::writes) ? fail() : next_.write(fh, b, n);
    }

  private:
    bool fails(int fh, fault what) {
        if (failed_ || fh != fh_ || what != what_) return false;
        return failed_ = true;
    }
    long fail() const {
        errno = error_;
        return error_ ? -1 : 0;
    }
    bool failed_ = false;
    int fh_;
    fault what_;
    int error_;
};

// A plot past the colour table, whose settling rewrites what was written
// before it: the old file stays when the rewrite fails, and the close's
// box says why.
TEST_F(CgmFailures, AColourTableThatCannotBeSettledNamesTheReasonOfTheCallThatFailed) {
    using fault = failing_transfers::fault;
    const struct {
        const char* what;
        fault transfers;
        int error;
        std::string reason;
    } cases[] = {
        {"the rewrite cannot be written", fault::writes, ENOSPC, std::strerror(ENOSPC)},
        {"the file cannot be read back", fault::reads, EIO, std::strerror(EIO)},
        {"the file ends before a noted place", fault::reads, 0, "the file ends before a place to rewrite"},
    };
    const std::string path = dir.file("plot.cgm");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fwtest::write_bytes(path, "the old plot");
        FILE* f = cgm_open(path.c_str(), 1, dir.path().c_str());
        ASSERT_NE(f, nullptr);
        failing_transfers layer(::fileno(f), c.transfers, c.error);
        plat::scoped_file_layer installed(layer);
        fwtest::draw_colours(f, fwtest::plot_colours(0, 400), 0);
        ASSERT_TRUE(cgm_colours_settled());
        err_clear();
        EXPECT_EQ(cgm_close(f), -1);
        const auto [code, message] = reported();
        EXPECT_EQ(code, ERR_WRITE);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(message.find(std::strerror(0)), std::string::npos) << message;
        EXPECT_TRUE(fwtest::read_bytes(path) == "the old plot") << "the old plot was replaced";
        EXPECT_EQ(cgm_current().out, nullptr);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"plot.cgm"}) << "no temporary left";
    }
}

// The colour table belongs to the metafile being written: closing any
// other stream neither writes to it nor settles the table with its bytes.
TEST_F(CgmFailures, AStreamCgmOpenDidNotOpenIsNotClosedAsAMetafile) {
    FILE* f = cgm_open(dir.file("plot.cgm").c_str(), 1, dir.path().c_str());
    ASSERT_NE(f, nullptr);
    fwtest::draw_colours(f, fwtest::plot_colours(0, 400), 0);
    FILE* other = std::tmpfile();
    ASSERT_NE(other, nullptr);
    const std::string mine(4096, 'm');
    std::fwrite(mine.data(), 1, mine.size(), other);
    err_clear();
    EXPECT_EQ(cgm_close(other), -1);
    EXPECT_EQ(reported().first, ERR_ARGUMENT);
    std::string bytes(8192, '\0');
    std::rewind(other);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), other));
    EXPECT_EQ(bytes, mine) << "the other stream was written to";
    EXPECT_EQ(std::fclose(other), 0) << "the other stream stays its owner's to close";
    // The metafile goes on, and is settled and published whole.
    EXPECT_EQ(cgm_current().out, f);
    EXPECT_EQ(cgm_close(f), 0);
    const std::string plot = fwtest::read_bytes(dir.file("plot.cgm"));
    EXPECT_EQ(fwtest::cgm_faults(plot), std::vector<std::string>{});
    EXPECT_EQ(fwtest::drawn_colours(plot).size(), 2 * 400u);
}

// On file systems without hard links or locks (FAT and exFAT drives, network
// mounts) a metafile replaces the old one whole all the same, and leaves no
// temporary behind.
TEST_F(CgmFailures, AMetafileIsPublishedWhereLinksOrLocksAreRefused) {
    const plat::fs_refusals cases[] = {
        {.hard_links = true, .noreplace_renames = true},
        {.record_locks = true, .locks_through_read = true},
    };
    const std::string path = dir.file("plot.cgm");
    for (const plat::fs_refusals& refused : cases) {
        fwtest::write_bytes(path, "the old plot");
        plat::scoped_fs_refusals refuse(refused);
        FILE* f = cgm_open(path.c_str(), 1, dir.path().c_str());
        ASSERT_NE(f, nullptr);
        const plat::point line[2] = {{0, 0}, {100, 100}};
        cgm_polyline(f, line, 2);
        EXPECT_EQ(cgm_close(f), 0);
        EXPECT_EQ(fwtest::cgm_file_faults(path), "");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, std::vector<std::string>{"plot.cgm"}) << "no temporary left";
    }
}

} // namespace

namespace {

// A plot of many small elements, flushed as it goes; every 50 elements a
// byte to `progress`, so that a kill can be timed by what was written.
void write_plot(const std::string& path, const std::string& font_folder, int shade, int progress) {
    FILE* f = cgm_open(path.c_str(), 1, font_folder.c_str());
    if (!f) return;
    cgm_line_colour(f, cgm_colour_index(f, shade, 0, 0));
    for (int i = 0; i < 400; ++i) {
        const plat::point line[2] = {{i, 0}, {i, 1000}};
        cgm_polyline(f, line, 2);
        std::fflush(f);
        if (progress >= 0 && i % 50 == 49 && write(progress, "p", 1) != 1) _exit(1);
    }
    cgm_close(f);
}

// A child process that runs body with the write end of a pipe, whose read
// end the parent gets in *from_child; the child ends when body returns.
pid_t fork_writer(int* from_child, const std::function<void(int)>& body) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        body(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    *from_child = ends[0];
    return child;
}

// The files beside the target other than the target and its font list.
std::vector<std::string> others_beside(const fwtest::scratch_dir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "plot.cgm" && name != "cgmfont.prm") names.push_back(name);
    }
    return names;
}

TEST(CgmPublish, AKilledPlotLeavesTheOldFileOrTheNewNeverATornOne) {
    fwtest::scratch_dir dir;
    fwtest::write_bytes(dir.file("cgmfont.prm"), "[SDI_MONTAGE]\nNUM_FONTS=1\nAUTO_FONT=Helvetica\n"
                                                 "FONT_1=DejaVu Sans,Helvetica,0,0\n");
    const std::string target = dir.file("plot.cgm");
    cgm_page_setup(&cgm_current(), 8, 6, 1000);
    write_plot(target, dir.path(), 1, -1);
    const std::string old = fwtest::read_bytes(target);
    ASSERT_EQ(fwtest::cgm_faults(old).size(), 0u);
    int renewed = 0;
    // Eight marks a plot: kills land early in the first plot, at its end,
    // and in the middle of later ones.
    for (int marks = 1; marks <= 20; ++marks) {
        int from_child = -1;
        const pid_t child = fork_writer(&from_child, [&](int progress) {
            for (int shade = 2;; ++shade) write_plot(target, dir.path(), shade % 256, progress);
        });
        ASSERT_GE(child, 0);
        char mark;
        for (int seen = 0; seen < marks && read(from_child, &mark, 1) == 1;) ++seen;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(from_child);
        const std::string now = fwtest::read_bytes(target);
        const auto faults = fwtest::cgm_faults(now);
        EXPECT_TRUE(faults.empty()) << "killed after " << marks << " marks: " << faults.front();
        if (now != old) ++renewed;
        // A killed writer leaves its temporary at most until the next
        // writer of the target opens it.
        EXPECT_LE(others_beside(dir).size(), 1u) << "killed after " << marks << " marks";
    }
    EXPECT_GT(renewed, 0) << "no kill came after a finished plot: the test proves nothing";

    // The next open removes what the last killed writer left; a writer
    // still at work keeps its file, and names that only look alike stay.
    for (const char* alike : {"plot.cgm.~12.x", "plot.cgm.~notes", "plot.cgm.~1.2.3", "xplot.cgm.~1.2"})
        fwtest::write_bytes(dir.file(alike), "mine");
    int from_holder = -1;
    const pid_t holder = fork_writer(&from_holder, [&](int opened) {
        if (!cgm_open(target.c_str(), 1, dir.path().c_str()) || write(opened, "o", 1) != 1) return;
        pause();
    });
    ASSERT_GE(holder, 0);
    char opened;
    ASSERT_EQ(read(from_holder, &opened, 1), 1);
    FILE* f = cgm_open(target.c_str(), 1, dir.path().c_str());
    ASSERT_NE(f, nullptr);
    // Beside the target: the holder's file, ours, and the look-alikes.
    EXPECT_EQ(others_beside(dir).size(), 2u + 4u);
    EXPECT_EQ(cgm_close(f), 0);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(from_holder);
    f = cgm_open(target.c_str(), 1, dir.path().c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(cgm_close(f), 0);
    std::vector<std::string> left = others_beside(dir);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"plot.cgm.~1.2.3", "plot.cgm.~12.x", "plot.cgm.~notes", "xplot.cgm.~1.2"}));
}

} // namespace

// Names of existing files are found whatever their case, by the one
// routine of the platform layer: every open of an existing file in the
// system's own rooms goes through it (the file-handle layer, read_file,
// open_stream), never through a raw fopen, an input file stream or the
// host's open. Creating a file with fopen's "w" modes takes the name as
// given and is left alone.
#include "platform/sys/files.h"
#include "tests/support/scratch.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The rooms of the system outside the platform layer.
const char* const rooms[] = {"store", "workarea", "import", "graphics", "display", "legacy"};

// The line without a trailing // comment.
std::string code_of(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '/' && line[i + 1] == '/') {
            return line.substr(0, i);
        }
    }
    return line;
}

// What the line opens past the case-blind routine, or nothing.
std::string raw_open(const std::string& code) {
    static const std::regex stream(R"(\b(std::)?(i|)fstream\b)");
    static const std::regex host_open(R"((^|[^\w>.:])::open\s*\()");
    static const std::regex any_fopen(R"(\bfopen\s*\()");
    static const std::regex creating_fopen(R"(\bfopen\s*\([^;]*,\s*"w[^"]*"\s*\))");
    if (std::regex_search(code, stream)) return "an input file stream";
    if (std::regex_search(code, host_open)) return "the host's open";
    if (std::regex_search(code, any_fopen) && !std::regex_search(code, creating_fopen))
        return "fopen of an existing file";
    return {};
}

TEST(CaseBlindOpens, NoRoomOpensAnExistingFileByItsExactNameOnly) {
    const fs::path root = fs::path(FENWOLD_TEST_DATA).parent_path().parent_path();
    size_t files = 0;
    std::vector<std::string> found;
    for (const char* room : rooms) {
        for (const auto& entry : fs::recursive_directory_iterator(root / room)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++files;
            std::string text;
            ASSERT_TRUE(plat::read_file(entry.path().string(), text)) << entry.path();
            size_t number = 0, at = 0;
            while (at <= text.size()) {
                const size_t end = std::min(text.find('\n', at), text.size());
                ++number;
                const std::string what = raw_open(code_of(text.substr(at, end - at)));
                if (!what.empty())
                    found.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(number) +
                                    ": " + what);
                at = end + 1;
            }
        }
    }
    EXPECT_GT(files, 100u) << "the source tree was not found";
    for (const std::string& f : found) ADD_FAILURE() << f;
}

TEST(CaseBlindOpens, TheWalkerKnowsARawOpenWhenItSeesOne) {
    struct row {
        const char* code;
        bool raw;
    } rows[] = {
        {R"(FILE* f = std::fopen(path, "rb");)", true},
        {R"(FILE* f = fopen(path.c_str(), "r+");)", true},
        {R"(FILE* out = std::fopen(path, "wb");)", false},
        {R"(std::ifstream in(path, std::ios::binary);)", true},
        {R"(int fh = ::open(p.c_str(), O_RDONLY);)", true},
        {R"(int wa_item_files::open(const char* path, int kind, bool write) {)", false},
        {R"(int fh = io.open(path.c_str(), plat::f_read);)", false},
        {R"(FILE* f = plat::open_stream(path, "rb");)", false},
    };
    for (const row& r : rows) EXPECT_EQ(!raw_open(code_of(r.code)).empty(), r.raw) << r.code;
    EXPECT_TRUE(raw_open(code_of(R"(x(); // std::fopen(path, "rb") once)")).empty()) << "comments are not code";
}

TEST(CaseBlindOpens, AStreamFindsAnExistingFileWhateverItsCaseAndCreatesUnderTheNameGiven) {
    fwtest::scratch_dir dir;
    fwtest::write_bytes(dir.file("Mixed.TXT"), "text");
    std::FILE* in = plat::open_stream(dir.file("mixed.txt"), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, in), 4u);
    std::fclose(in);
    EXPECT_STREQ(buffer, "text");

    std::FILE* out = plat::open_stream(dir.file("MIXED.txt"), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("new", out);
    std::fclose(out);
    EXPECT_EQ(fwtest::read_bytes(dir.file("Mixed.TXT")), "new") << "the entry in another case is replaced, not twinned";
    EXPECT_FALSE(fs::exists(dir.file("MIXED.txt")));

    EXPECT_EQ(plat::open_stream(dir.file("none.txt"), "rb"), nullptr);
    EXPECT_EQ(plat::open_stream(dir.file("none.txt"), ""), nullptr);
}

} // namespace

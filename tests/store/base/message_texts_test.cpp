// The message file of a default root against the source: every code the
// system raises has a text there, and every text shows the texts its
// reports pass. The source is read as it stands, so a new code or a new
// report with a second text is checked without touching this test.
#include "store/base/message_texts.h"

#include "platform/sys/files.h"
#include "platform/sys/profile.h"
#include "store/base/errors.h"
#include "store/base/settings_root.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;

// The folders of the system's own code.
const char* const code_folders[] = {"platform", "store",    "workarea", "import", "graphics",
                                    "display",  "legacy",   "siblings", "host"};

// A source file in two blanked copies of the same length, so a position means the same place in
// both. Calls are looked for in code, bare numbers in numbers.
struct source_file {
    std::string path;
    std::string code;    // comments blanked
    std::string numbers; // comments and literals blanked
};

// Blanks comments (and, with `literals`, the insides of string and
// character literals), keeping every other character where it was.
std::string blanked(const std::string& text, bool literals) {
    // The scan reads text and writes only to out, so what is already blanked cannot change how the
    // rest is read.
    std::string out = text;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            size_t end = text.find('\n', i);
            end = end == std::string::npos ? text.size() : end;
            // Stops short of the newline, which keeps the line count right.
            std::fill(out.begin() + i, out.begin() + end, ' ');
            i = end;
        } else if (text.compare(i, 2, "/*") == 0) {
            size_t end = text.find("*/", i + 2);
            end = end == std::string::npos ? text.size() : end + 2;
            std::fill(out.begin() + i, out.begin() + end, ' ');
            i = end;
        } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
            // A single quote straight after a hexadecimal digit does not open a literal, so the
            // separators in 1'000'000 are stepped over as plain characters.
            const char quote = text[i];
            size_t j = i + 1;
            while (j < text.size() && text[j] != quote) j += text[j] == '\\' ? 2 : 1;
            // The quotes themselves stay. An escape advances j by two and can carry it past the
            // end of the text, hence the min.
            if (literals) std::fill(out.begin() + i + 1, out.begin() + std::min(j, text.size()), ' ');
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<source_file> system_sources() {
    // The test data folder lies two levels below the root of the tree.
    const fs::path root = fs::path(FENWOLD_TEST_DATA).parent_path().parent_path();
    std::vector<source_file> out;
    for (const char* folder : code_folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::string text;
            // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
            EXPECT_TRUE(plat::read_file(entry.path().string(), text)) << entry.path();
            out.push_back({fs::relative(entry.path(), root).string(), blanked(text, false), blanked(text, true)});
        }
    }
    // Guards the checks built on this walk: with few or no files read, their loops would pass for
    // want of anything to check.
    EXPECT_GT(out.size(), 100u) << "the source tree was not found";
    return out;
}

// The bounds themselves are left out: 1000001 is a code, 1000000 and 1010000 are not. Other
// seven-digit numbers in the source, such as 2000000, are ignored this way.
bool is_code(long v) {
    return (v > 1000000 && v < 1010000) || (v > 3000000 && v < 4000000);
}

// The arguments of a call whose opening parenthesis ends at `at`.
std::vector<std::string> call_arguments(const std::string& code, size_t at) {
    // Begins with one empty argument, so a call without arguments yields one empty text and not an
    // empty list.
    std::vector<std::string> args(1);
    int depth = 0;
    for (size_t i = at; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < code.size() && code[j] != c) j += code[j] == '\\' ? 2 : 1;
            // Literals are copied whole, so commas and brackets inside them neither split an
            // argument nor end the call.
            args.back() += code.substr(i, j + 1 - i);
            i = j;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            // Inner brackets have raised depth before they close, so only the call's own closing
            // bracket meets 0. In ("a", f(x, y), t) the comma after x is at depth 1 and does not
            // split, which gives three arguments.
            if (depth-- == 0) break;
        }
        if (c == ',' && depth == 0) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    for (std::string& a : args) {
        // For an argument of blanks only, the search returns npos and the whole text is erased;
        // the next line then works on an empty string, which is harmless.
        a.erase(0, a.find_first_not_of(" \t\n"));
        a.erase(a.find_last_not_of(" \t\n") + 1);
    }
    return args;
}

struct report_site {
    std::string where;
    int texts; // how many texts it passes
};

// What the walk gathers. A code can be raised without a report, since a bare mention of its number
// is enough, so the two maps are checked separately.
struct code_uses {
    std::map<int, std::set<std::string>> raised; // code -> files naming it
    std::map<int, std::vector<report_site>> reports;
};

code_uses walk_sources() {
    const std::vector<source_file> sources = system_sources();
    // Filled from all files before any report is read, because a report may name a constant
    // defined in a file that comes later.
    std::map<std::string, int> names; // ERR_OPEN -> 1000501
    const std::regex definition(R"(\b([A-Za-z_]\w*)\s*=\s*(\d{7})\b)");
    for (const source_file& f : sources)
        for (std::sregex_iterator m(f.code.begin(), f.code.end(), definition), end; m != end; ++m)
            names[(*m)[1]] = std::stoi((*m)[2]);

    code_uses uses;
    // The first group catches a dot before the digits, so the decimals of 0.1000501 are matched
    // but then passed over as no code.
    const std::regex number(R"(([\w.]?)\b(\d{7})\b)");
    // The reporting routines, the code second and up to two texts after it.
    const std::regex report(
        R"(\b(err_set|err_show|err_show_clear|err_warn|err_warn_clear|err_info|err_info_clear|)"
        R"(err_show_retry|err_ask|err_ask_clear|err_log_clear|fail|fail_number)\s*\()");
    for (const source_file& f : sources) {
        for (std::sregex_iterator m(f.numbers.begin(), f.numbers.end(), number), end; m != end; ++m)
            if ((*m)[1].length() == 0 && is_code(std::stol((*m)[2]))) uses.raised[std::stoi((*m)[2])].insert(f.path);
        for (std::sregex_iterator m(f.code.begin(), f.code.end(), report), end; m != end; ++m) {
            // The match ends just after the opening parenthesis, which is where call_arguments has
            // to start.
            auto args = call_arguments(f.code, m->position() + m->length());
            if (args.size() < 2) continue;
            // Stays 0 when the second argument is neither a seven-digit number nor a known name,
            // as in a declaration or for a variable; is_code then drops the call.
            int code = 0;
            if (std::regex_match(args[1], std::regex(R"(\d{7})"))) code = std::stoi(args[1]);
            else if (auto n = names.find(args[1]); n != names.end()) code = n->second;
            if (!is_code(code)) continue;
            // Counts the third and fourth arguments that are not null: ("R3OPEN", ERR_OPEN, path,
            // nullptr) passes one text. fail_number counts as one text whatever its arguments are.
            int texts = 0;
            if ((*m)[1] == "fail_number") texts = 1;
            for (size_t i = 2; i < std::min<size_t>(args.size(), 4) && (*m)[1] != "fail_number"; ++i)
                texts += args[i] != "nullptr" && args[i] != "NULL";
            const size_t line = std::count(f.code.begin(), f.code.begin() + m->position(), '\n') + 1;
            uses.reports[code].push_back({f.path + ":" + std::to_string(line), texts});
        }
    }
    return uses;
}

class MessageTexts : public ::testing::Test {
  protected:
    void SetUp() override { err_init(nullptr, 0, "Messages", "fenwold"); }
    void TearDown() override {
        err_clear();
        err_free();
    }
    // The message a report of the code gets, through the stack itself.
    std::string message_of(int code, const char* text1, const char* text2) {
        err_set("walk", code, text1, text2);
        char* message = nullptr;
        err_get(&message);
        // Copied before err_clear empties the stack the message came from.
        std::string out = message ? message : "";
        err_clear();
        return out;
    }

    fwtest::temp_settings_root root;
};

TEST_F(MessageTexts, EveryCodeRaisedHasATextShowingTheTextsItsReportsPass) {
    const code_uses uses = walk_sources();
    // These two checks test the walk itself: it must find a code known to be in the code, and must
    // not take one from a comment.
    EXPECT_TRUE(uses.raised.count(1000806)) << "the walk finds codes named in the source";
    EXPECT_FALSE(uses.raised.count(3000001) && uses.raised.at(3000001).count("store/base/errors.h"))
        << "a code named only in a comment is none";
    for (const auto& [code, files] : uses.raised) {
        if (code == ERR_PASS) continue; // a trace, not a fault: no text of its own
        const std::string shown = message_of(code, "<first>", "<second>");
        // The numbered text is what err_set falls back to when the message file has no usable
        // section for the code.
        EXPECT_EQ(shown.find("HVX Error Code"), std::string::npos)
            << code << " (" << *files.begin() << ") has no text in the message file";
    }
    // Without a known report the loop below could run over nothing and still pass.
    ASSERT_TRUE(uses.reports.count(1000009));
    for (const auto& [code, sites] : uses.reports) {
        if (code == ERR_PASS) continue;
        // Both markers are passed every time, but a site asks only for those it supplies; a
        // message with room for two texts may serve a report with one.
        const std::string shown = message_of(code, "<first>", "<second>");
        for (const report_site& site : sites) {
            if (site.texts >= 1) {
                EXPECT_NE(shown.find("<first>"), std::string::npos) << code << " at " << site.where;
            }
            if (site.texts >= 2) {
                EXPECT_NE(shown.find("<second>"), std::string::npos) << code << " at " << site.where;
            }
        }
    }
}

TEST_F(MessageTexts, AnEarlierRootGainsTheTextsItLacksAndKeepsItsOwn) {
    const std::string file = root.message_file();
    // Leaves a message file with a single, edited section, so every other text has to come from
    // the seeding below.
    ASSERT_TRUE(plat::replace_file(file, "[1000501]\nHELP=0\nCOUNT=1\nSTR_0=Edited: %s\n"));
    std::string seeded, problem;
    ASSERT_TRUE(seed_settings_root("", &seeded, &problem)) << problem;
    EXPECT_EQ(seeded, root.root());
    EXPECT_EQ(plat::profile_value(file, "1000501", "STR_0"), "Edited: %s");
    for (const message_text& m : library_messages())
        if (m.code != ERR_OPEN) {
            // Compares the number of lines, not their wording. ERR_OPEN is left out because its
            // section is the edited one, checked above.
            EXPECT_EQ(plat::profile_value(file, std::to_string(m.code), "COUNT"),
                      std::to_string(m.lines.size()))
                << m.code;
        }
}

} // namespace

// The help viewer: which page of a book a viewer call leads to, the one
// help window that shows it, and the box when there is nothing to show.
#include "platform/testing/ui_driver.h"
#include "platform/ui/help.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <string>

namespace {
using namespace plat;
namespace t = plat::testing;

class HelpWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        // The trailing slash lets file names be appended directly, here and in the expected pages.
        book_ = dir_.file("guide") + "/";
        std::filesystem::create_directories(book_);
        // The map mixes what the lookup must cope with: a comment, CRLF line ends, a page with an
        // anchor, a line that is no entry, and topic 9, whose page is deliberately not written
        // below.
        fwtest::write_bytes(book_ + "topics.map",
                            "# comment\r\n42=topic.htm\r\n7=topic.htm#second\r\n9=gone.htm\r\n"
                            "junk line\r\n");
        fwtest::write_bytes(book_ + "index.htm", "<html><head><title>Guide</title></head></html>");
        fwtest::write_bytes(book_ + "topic.htm",
                            "<html><head><title>A topic</title></head><body>"
                            "<h1><a name=\"second\">Second</a></h1></body></html>");
    }
    void TearDown() override { t::start_ui(); } // closes the help window

    // Fills in only the file, the command and its data; the remaining fields stay zero or empty,
    // as these tests do not depend on them.
    help_call call(const std::string& file, unsigned command, uintptr_t data = 0) const {
        return {0, file, command, data, {}, 0};
    }

    fwtest::scratch_dir dir_;
    std::string book_;
};

TEST_F(HelpWindow, CallsLeadToTheirPage) {
    // Neither of these files is created. Only the folder "guide" exists, so a call that finds its
    // page shows that the book is located from the file name without its suffix.
    const std::string chm = dir_.file("guide.chm"), hlp = dir_.file("guide.hlp");
    struct {
        const char* name;
        help_call c;
        // Each case fills either page or problem and leaves the other empty, and the loop checks
        // both, so a target with a page must carry no problem and the other way round.
        std::string page;    // expected page, or
        std::string problem; // a part of the expected problem
    } cases[] = {
        {"topic by id", call(chm, hh_help_context, 42), book_ + "topic.htm", ""},
        {"topic with an anchor", call(chm, hh_help_context, 7), book_ + "topic.htm#second", ""},
        {"the older help file name, same book", call(hlp, hh_help_context, 42),
         book_ + "topic.htm", ""},
        {"the book folder itself", call(book_, hh_help_context, 42), book_ + "topic.htm", ""},
        {"contents", call(chm, hh_display_toc), book_ + "index.htm", ""},
        {"search page", call(chm, hh_display_search), book_ + "index.htm", ""},
        {"keyword", call(chm, hh_alink_lookup), book_ + "index.htm", ""},
        {"a topic the map lacks", call(chm, hh_help_context, 43), "",
         "has no page for topic 43"},
        {"ids compare as unsigned", call(chm, hh_help_context, uintptr_t(-42)), "",
         "has no page for topic 4294967254"},
        {"a page the map names but the book lacks", call(chm, hh_help_context, 9), "",
         "gone.htm is missing"},
        {"a book not installed", call(dir_.file("other.chm"), hh_help_context, 42), "",
         "is not installed"},
        {"no help file at all", call("", hh_help_context, 42), "", "No help file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resolving is tested apart from showing, so the table needs no window and a wrong page
        // can be told from a window fault.
        const help_target target = resolve_help(c.c);
        EXPECT_EQ(target.page, c.page);
        // An empty string is found in every string, so a search alone would pass for a call that
        // wrongly reports a problem; the empty case therefore needs an exact comparison.
        if (c.problem.empty())
            EXPECT_EQ(target.problem, "");
        else
            EXPECT_NE(target.problem.find(c.problem), std::string::npos) << target.problem;
    }
}

TEST_F(HelpWindow, OneWindowShowsEachTopicAndAMissingOneSaysSo) {
    show_help(call(dir_.file("guide.chm"), hh_display_toc));
    EXPECT_EQ(help_window_page(), book_ + "index.htm");
    EXPECT_EQ(help_window_title(), "Guide");
    // The same window must move on from the contents page. The title now comes from topic.htm,
    // while the anchor stays part of the page name but not of the title.
    show_help(call(dir_.file("guide.chm"), hh_help_context, 7));
    EXPECT_EQ(help_window_page(), book_ + "topic.htm#second");
    EXPECT_EQ(help_window_title(), "A topic");
    EXPECT_TRUE(t::boxes().empty());

    // The map has no topic 43, so this call must end in a box. No box was recorded before it,
    // which is why the count is exactly one and the box sits at index 0.
    show_help(call(dir_.file("guide.chm"), hh_help_context, 43));
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].caption, "Help");
    EXPECT_EQ(t::boxes()[0].style, mb_ok | mb_iconinformation);
    EXPECT_EQ(help_window_page(), book_ + "topic.htm#second") << "the window keeps its page";
}

} // namespace

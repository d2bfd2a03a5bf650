// Message boxes as a user sees them: the title bar shows the whole caption,
// however short the message.
#include "platform/testing/ui_driver.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>
#include <string>

namespace {
using namespace plat;
namespace t = plat::testing;

// Caption and text lengths are set against each other: "NO SCROLL" is half as long as its caption,
// so a box sized by its text alone would cut the title, while the import message is longer than
// its caption.
TEST(MessageBoxes, TheTitleBarShowsTheWholeCaption) {
    t::start_ui();
    const struct {
        const char* png;
        const char* caption;
        const char* text;
        unsigned style;
    } cases[] = {
        {"message-box-short-text", "User Defined ASCII", "NO SCROLL", mb_ok},
        {"message-box-import", "Import User Defined ASCII", "Your template was correctly loaded...",
         mb_ok | mb_iconinformation},
        {"message-box-question", "Import User Defined ASCII", "Replace it?", mb_yesno | mb_iconquestion},
    };
    for (const auto& c : cases) {
        const t::box_picture p = t::picture_box({0, c.text, c.caption, c.style}, c.png);
        // An empty picture means the box was not captured, which is reported apart from a cut
        // title.
        EXPECT_FALSE(p.png.empty()) << c.png;
        EXPECT_EQ(p.title, c.caption) << "the title bar of " << p.png << " cuts the caption";
    }
}

} // namespace

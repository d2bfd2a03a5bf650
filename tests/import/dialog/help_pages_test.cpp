// The help a new settings root is given: every topic the dialogs ask for
// has a page, and every link between the pages leads somewhere.
#include "import/reformat/curve_labels.h"
#include "import/xref/xref_dlg.h"
#include "platform/ui/help.h"
#include "tests/support/settings_root.h"
#include "workarea/list/wa_filter.h"
#include "workarea/selector/wa_dialogs.h"
#include "workarea/selector/wa_fill_fields.h"
#include "workarea/selector/wa_print.h"
#include "workarea/selector/wa_selector.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace {

// Merges the fixed topic numbers with whatever wasl_help_for gives for 5 modes times 8 flag
// combinations, 40 calls in all. The set folds repeats together, so a topic several dialogs share
// is looked up once per book.
std::set<int> asked_topics() {
    std::set<int> topics = {1209, IDC_XREF_HELP, NWL_HELP, UWL_HELP, DUP_HELP,
                            1,    2,             14023,    FILL_HELP, WA_NAME_HELP,
                            WELLID_HELP, WA_PRINT_HELP};
    for (int mode : {WASEL_WELLS, WASEL_XSECS, WASEL_DICTS, WASEL_WELLS_PICK, WASEL_WELLS_MULTI})
        for (bool xsec : {false, true})
            for (bool project : {false, true})
                for (bool workspaces : {false, true})
                    topics.insert(wasl_help_for(mode, xsec, project, workspaces).topic);
    // Topic 0 is not looked up as a page. Erasing it does nothing when no combination gave it.
    topics.erase(0);
    return topics;
}

TEST(HelpPages, EveryTopicTheDialogsAskForHasAPage) {
    fwtest::temp_settings_root root;
    for (const char* file : {"reformat.chm", "reformat.hlp"})
        for (int topic : asked_topics()) {
            // The path is joined without a separator, so root() has to end in one.
            plat::help_call call{0, root.root() + "help/" + file, plat::hh_help_context,
                                 uintptr_t(topic), {}, 0};
            // An empty problem means the page was found. EXPECT rather than ASSERT lets one run
            // name every topic without a page.
            EXPECT_EQ(plat::resolve_help(call).problem, "") << file << " topic " << topic;
        }
    // The earlier build's Load and Save template dialogs.
    for (int topic : {15544, 15545}) {
        plat::help_call call{0, root.root() + "help/k47lib.chm", plat::hh_help_context,
                             uintptr_t(topic), {}, 0};
        EXPECT_EQ(plat::resolve_help(call).problem, "") << "k47lib.chm topic " << topic;
    }
}

TEST(HelpPages, EveryLinkLeadsToAPageAndItsAnchor) {
    fwtest::temp_settings_root root;
    // Group 1 is the target file and group 3 the anchor without its "#": href="a.htm#x" gives
    // "a.htm" and "x". Excluding ":" passes over links with a scheme, and a bare "#x" does not
    // match either, since group 1 needs a character.
    const std::regex link("href=\"([^\"#:]+)(#([^\"]+))?\"");
    int links = 0;
    for (const std::filesystem::path book : {root.root() + "help/reformat", root.root() + "help/k47lib"}) {
        for (const auto& entry : std::filesystem::directory_iterator(book)) {
            if (entry.path().extension() != ".htm") continue;
            const std::string page = fwtest::read_bytes(entry.path().string());
            // The iterator refers to page and link without copying them, so both must outlive the
            // loop.
            for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it) {
                ++links;
                const std::filesystem::path target = book / (*it)[1].str();
                // ASSERT, since the target is read below when the link has an anchor.
                ASSERT_TRUE(std::filesystem::exists(target))
                    << entry.path().filename() << " links to " << (*it)[1];
                if (!(*it)[3].matched) continue;
                const std::string anchor = "name=\"" + (*it)[3].str() + "\"";
                EXPECT_NE(fwtest::read_bytes(target.string()).find(anchor), std::string::npos)
                    << entry.path().filename() << " links to " << (*it)[0];
            }
        }
    }
    // Without a floor on the count, a pattern that matched nothing would let the test pass.
    EXPECT_GT(links, 14);
}

} // namespace

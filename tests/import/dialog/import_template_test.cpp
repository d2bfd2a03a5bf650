// Import templates: saving every page's settings and getting them back on
// the next file of the same layout, what a template that does not fit a file
// does, foreign and hand-made files, and saves that cannot be made.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/dialog/import_template.h"
#include "platform/sys/file_io.h"
#include "platform/ui/dialog.h"

#include <filesystem>
#include <string_view>

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

// state_of fills dialog_state::pages in this order, so pages[0] is the log page. Moving an entry
// changes what the tests that index pages look at.
constexpr dt_tab section_tabs[] = {TAB_LOGS,  TAB_TOPS,    TAB_CHECK_SHOTS,
                                   TAB_TVD,   TAB_DEV_XYZ, TAB_DEV_IAD};

// Everything a template keeps, as the dialog holds and shows it.
struct page_state {
    // Each tuple is key, kind, line, start, end, in the order state_of packs them and operator<<
    // unpacks them.
    std::vector<std::tuple<std::string, int, int32_t, int32_t, int32_t>> desc;
    int32_t start_choice, end_choice;
    std::string start_edit, end_edit;
    bool import;
    std::vector<int> columns; // the column combo boxes' selections
    // Being defaulted, the comparison takes in any field added later, so state_of has to fill that
    // field too.
    bool operator==(const page_state&) const = default;
};
struct dialog_state {
    std::vector<page_state> pages;
    int kb_units, time_unit;
    bool one_way, two_way;
    bool operator==(const dialog_state&) const = default;
};

// GoogleTest picks up these operators to show both sides when two dialog states differ.
std::ostream& operator<<(std::ostream& os, const page_state& p) {
    os << "choices " << p.start_choice << "," << p.end_choice << " edits '" << p.start_edit
       << "','" << p.end_edit << "' import " << p.import << "\n";
    for (const auto& [key, kind, line, start, end] : p.desc)
        os << "  " << key << " " << kind << ": " << line << "," << start << "," << end << "\n";
    return os;
}
std::ostream& operator<<(std::ostream& os, const dialog_state& s) {
    for (const page_state& p : s.pages)
        os << p;
    return os << "kb " << s.kb_units << " time " << s.time_unit << " one way " << s.one_way;
}

// Takes a snapshot from two sides: the descriptors and choices the pages hold, and the texts,
// ticks and selections their controls show. A template that reached only one of the two would make
// the snapshots differ.
dialog_state state_of(CFenwoldDlg& dlg) {
    dialog_state s{};
    for (dt_tab tab : section_tabs) {
        dt_page& page = dlg.page(tab);
        dialog_driver p(page.handle());
        const dt_page_layout& l = page.layout();
        page_state ps{{}, page.start_choice(), page.end_choice(), p.text(l.start_edit),
                      p.text(l.end_edit), p.checked(l.import_box), {}};
        for (size_t i = 0; i < page.descriptors().size(); ++i) {
            const dt_descriptor& d = page.descriptors()[i];
            ps.desc.emplace_back(d.key, int(d.kind), d.line, d.start, d.end);
            // Descriptors and layout fields run in parallel, so index i names the same item in
            // both. Only column descriptors have their combo box selection recorded.
            if (d.kind == DT_COLUMN) ps.columns.push_back(p.selection(l.fields[i].control));
        }
        s.pages.push_back(ps);
    }
    dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
    dialog_driver cshot(dlg.page(TAB_CHECK_SHOTS).handle());
    s.kb_units = winfo.selection(WINFO_KB_UNITS);
    s.time_unit = cshot.selection(1306);
    s.one_way = cshot.checked(CSHOT_ONE_WAY);
    s.two_way = cshot.checked(CSHOT_TWO_WAY);
    return s;
}

// A section chosen and typed as a user does; leaving the end edit (or
// choosing a file's edge) fills the column lists.
void section(dialog_driver& p, const dt_page_layout& l, int start, const char* start_text, int end,
             const char* end_text) {
    p.select(l.start_combo, start);
    // A null text leaves the edit alone, as for DT_CHOICE_EDGE, where there is nothing to type.
    if (start_text) p.type(l.start_edit, start_text);
    p.select(l.end_combo, end);
    if (end_text) p.type(l.end_edit, end_text);
    // Fields 0 and 1 are the section's start and end, so field 2 is the first control past them.
    // Moving the focus there is what leaves the end edit, and it must come last: a column selected
    // before the lists are filled would have nothing to select from.
    p.focus(l.fields[2].control);
}

class ImportTemplates : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        well = write_file("well.txt", sample_log_text(40));
        tpl = files.file("layout.tpl");
    }

    // Arms a handler for the next file dialog, so it has to be called before the click that opens
    // one. The path is captured by value because the handler runs after this function has
    // returned.
    static void choose_file(const std::string& path) {
        t::on_next_file_dialog([path](t::file_dialog_driver& f) {
            std::filesystem::path p(path);
            f.enter_folder(p.parent_path().string());
            f.set_name(p.filename().string());
            f.accept();
        });
    }
    static void save_template(dialog_driver& d, const std::string& path) {
        choose_file(path);
        d.click(IDC_SAVE_TEMPLATE);
        t::pump();
    }
    static void load_template(dialog_driver& d, const std::string& path) {
        t::on_next_file_dialog([path](t::file_dialog_driver& f) {
            std::filesystem::path p(path);
            f.enter_folder(p.parent_path().string());
            std::vector<std::string> listed = f.listed();
            // The name is looked for in the list before it is typed, so a file that has vanished
            // or changed its name is reported as such. The dialog is then cancelled, not left open
            // with the click still waiting on it.
            if (std::find(listed.begin(), listed.end(), p.filename().string()) == listed.end()) {
                ADD_FAILURE() << p.filename() << " is not listed: the dialog renamed it";
                f.cancel();
                return;
            }
            f.set_name(p.filename().string());
            f.accept();
        });
        d.click(IDC_LOAD_TEMPLATE);
        t::pump();
    }

    // Every kind of section on some page (sample_log_text(40): "~A" on
    // line 2, rows 3..42, "~TOPS" 43, two comma-separated tops, "~END" 46),
    // three import boxes, milliseconds two way, KB in feet; then saved.
    void make_template(dialog_driver& d, CFenwoldDlg& dlg) {
        // Brings the tab to the front first, as a user would, then hands back a driver for that
        // page's controls.
        auto on = [&](dt_tab tab) {
            t::pick_tab(dlg.tab_control(), tab);
            return dialog_driver(dlg.page(tab).handle());
        };
        dialog_driver logs = on(TAB_LOGS);
        section(logs, dt_layout(TAB_LOGS), DT_CHOICE_IDENT, "~A", DT_CHOICE_IDENT, "~TOPS");
        logs.select(1360, 0);
        logs.click(1364);
        dialog_driver tops = on(TAB_TOPS);
        // An identifier holding the section's own delimiter.
        section(tops, dt_layout(TAB_TOPS), DT_CHOICE_IDENT, "~TOPS", DT_CHOICE_IDENT,
                "1010.0,Lower Shale");
        tops.select(1155, 0);
        tops.select(1156, 1);
        dialog_driver cshot = on(TAB_CHECK_SHOTS);
        section(cshot, dt_layout(TAB_CHECK_SHOTS), DT_CHOICE_LINE, "6", DT_CHOICE_LINE, "20");
        cshot.select(1308, 0);
        cshot.select(1307, 2);
        cshot.select(1306, 1);
        cshot.click(CSHOT_TWO_WAY);
        cshot.click(1310);
        dialog_driver tvd = on(TAB_TVD);
        section(tvd, dt_layout(TAB_TVD), DT_CHOICE_EDGE, nullptr, DT_CHOICE_EDGE, nullptr);
        tvd.select(1322, 1);
        // Selection 3 is the fourth column. It is the one choice here that a file of three columns
        // cannot meet, and ATemplateForMoreColumnsSaysWhichPageDoesNotFit depends on that.
        tvd.select(1323, 3);
        tvd.click(1327);
        dialog_driver xyz = on(TAB_DEV_XYZ);
        // Start and end are chosen independently, so this page mixes a line number with an
        // identifier.
        section(xyz, dt_layout(TAB_DEV_XYZ), DT_CHOICE_LINE, "6", DT_CHOICE_IDENT, "~TOPS");
        xyz.select(1206, 1);
        xyz.select(1207, 2);
        // The (incl, azim, md) page keeps no section of its own.
        dialog_driver winfo = on(TAB_WELL_INFO);
        winfo.select(WINFO_KB_UNITS, 1);
        // Saving comes last so that the file holds every page set above.
        save_template(d, tpl);
    }

    // A template file written by hand.
    std::string hand_made(const std::string& name, const std::string& body) {
        // The body continues the [OWNER] section, so a caller's "OWNER=" line must come first,
        // before any section header of its own.
        return write_file(name, "[OWNER]\nVERSION=3.0\n" + body);
    }

    std::string well, tpl;
};

std::vector<std::string> box_texts() {
    std::vector<std::string> out;
    for (const auto& b : t::boxes())
        out.push_back(b.text);
    return out;
}

// Settings are saved once and then brought back by two routes: by loading another file while the
// template is current, and by the Load Template command. Both must give the snapshot taken right
// after the save.
TEST_F(ImportTemplates, ASavedTemplateGivesTheSameSettingsOnTheNextFile) {
    std::string copy = write_file("copy.txt", sample_log_text(40));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, well);
        make_template(d, dlg);
        const dialog_state saved = state_of(dlg);
        ASSERT_EQ(saved.pages[0].desc[2], std::make_tuple(std::string("LOG_DV_COL"), 6, 3, 0, 42));
        // A save makes its file the current template, which is why the next load applies it
        // unasked.
        ASSERT_EQ(std::string(dlg.template_path), tpl);

        // Select ASCII applies it again to the new file.
        load(d, copy);
        EXPECT_EQ(state_of(dlg), saved);
        EXPECT_EQ(dlg.kb_units, 1);

        // Load Template over pages changed since, from the same folder.
        dialog_driver tvd(dlg.page(TAB_TVD).handle());
        // Two pages are disturbed so that the reload has something to put back; otherwise equality
        // would prove nothing.
        tvd.select(1320, DT_CHOICE_LINE);
        dialog_driver(dlg.page(TAB_CHECK_SHOTS).handle()).click(CSHOT_ONE_WAY);
        load_template(d, tpl);
        EXPECT_EQ(state_of(dlg), saved);
    });
    // One box for the second file and one for Load Template. Neither the first load, with no
    // template yet, nor the save shows any.
    EXPECT_EQ(box_texts(), std::vector<std::string>(2, "Your template was correctly loaded..."));
    EXPECT_TRUE(std::filesystem::exists(tpl)) << "the Load dialog kept the template's name";
    EXPECT_NE(read_bytes(tpl).find("OWNER=USER_DEFINED_ASCII"), std::string::npos);
}

TEST_F(ImportTemplates, IdentifierSectionsAreFoundWhereTheyLieInTheNewFile) {
    std::string shifted = write_file("shifted.txt", "COMPANY: NORTH SEA OIL\r\nFIELD: WEST OF SHETLAND\r\n" + sample_log_text(40));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, well);
        make_template(d, dlg);
        load(d, shifted);
        const std::vector<dt_descriptor>& logs = dlg.page(TAB_LOGS).descriptors();
        EXPECT_EQ(logs[0].line, 5) << "the row after \"~A\", two lines further down";
        EXPECT_EQ(logs[2].line, 5) << "the depth column starts with the section";
        EXPECT_EQ(logs[2].end, 44) << "and ends before \"~TOPS\"";
        const std::vector<dt_descriptor>& tops = dlg.page(TAB_TOPS).descriptors();
        EXPECT_EQ(tops[3].line, 46);
        EXPECT_EQ(tops[3].end, 46);
    });
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Your template was correctly loaded..."});
}

TEST_F(ImportTemplates, ATemplateForMoreColumnsSaysWhichPageDoesNotFit) {
    // Three words on the first line and three numbers on each row.
    std::string narrow = "WELL NAME: T7\r\nKB: 120.5\r\n~A DEPTH GR\r\n";
    // Three numbers a row give columns 0 to 2. The other pages select no column above 2, so TVD
    // alone should be named.
    for (int i = 0; i < 40; ++i)
        narrow += std::to_string(1000 + i) + " 40.5 2.3\r\n";
    narrow += "~TOPS\r\n1003.5,Upper Sand\r\n1010.0,Lower Shale\r\n~END\r\n";
    std::string path = write_file("narrow.txt", narrow);
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, well);
        make_template(d, dlg);
        load(d, path);
        // The template asks for column 3, and the page falls back to 2 while still reporting the
        // misfit.
        EXPECT_EQ(dlg.page(TAB_TVD).descriptors()[3].start, 2) << "the last column there is";
        EXPECT_EQ(dlg.page(TAB_LOGS).start_choice(), DT_CHOICE_IDENT) << "the rest stays applied";
        EXPECT_TRUE(dialog_driver(dlg.page(TAB_TVD).handle()).checked(1327));
    });
    // The misfit message takes the place of the one for a correct load; the two do not both
    // appear.
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text,
              "Your currently loaded template could not be applied because:\n\n"
              "   [TVD] The selected column for True Vertical Depth does not exist in the ASCII "
              "file.\n");
    EXPECT_EQ(t::boxes()[0].caption, "User Defined ASCII");
}

TEST_F(ImportTemplates, AnotherOwnersFileIsSilentlyNotApplied) {
    // The second owner differs from the accepted one only in case, so the comparison must be
    // case-sensitive.
    const char* owners[] = {"SOMEBODY_ELSE", "user_defined_ascii"};
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, well);
        for (const char* owner : owners) {
            std::string path = hand_made(std::string(owner) + ".tpl",
                                         std::string("OWNER=") + owner +
                                             "\n[TVD_DATA_SECTION]\nIMPORT=1\nDATA_SECTION=0,0\n");
            load_template(d, path);
            // The template sets a choice of 0 and ticks the import box, so -1 and an unticked box
            // show that neither was taken over.
            EXPECT_EQ(dlg.page(TAB_TVD).start_choice(), -1) << owner;
            EXPECT_FALSE(dialog_driver(dlg.page(TAB_TVD).handle()).checked(1327)) << owner;
        }
    });
    // The streamed text is evaluated only when the expectation fails, which means there is a box
    // for front() to return.
    EXPECT_TRUE(t::boxes().empty()) << t::boxes().front().text;
}

TEST_F(ImportTemplates, TheKbUnitsApplyToANewWellOnly) {
    std::string path = hand_made("feet.tpl", "OWNER=USER_DEFINED_ASCII\n[WELLINFO]\nKB_UNIT=1\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, well);
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        // Updating is tried first, while the units still stand at 0. Loading the same template
        // again after switching to a new well then shows that the mode alone makes the difference.
        d.click(IDC_UPDATE_WELL);
        load_template(d, path);
        EXPECT_EQ(dlg.kb_units, 0);
        EXPECT_EQ(winfo.selection(WINFO_KB_UNITS), 0);
        d.click(IDC_NEW_WELL);
        load_template(d, path);
        EXPECT_EQ(dlg.kb_units, 1);
        EXPECT_EQ(winfo.selection(WINFO_KB_UNITS), 1);
    });
}

TEST_F(ImportTemplates, AFilesEdgeKeepsNoPositionFromTheTemplate) {
    std::string path = hand_made("edges.tpl", "OWNER=USER_DEFINED_ASCII\n[TVD_DATA_SECTION]\n"
                                              "DATA_SECTION=0,0\nTVD_DS_SVAL=5,5,5\n"
                                              "TVD_DS_EVAL=9,0,0\nTVD_DC_DEP=5,1,9\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        // DATA_SECTION=0,0 chooses the file's edge at both ends. The positions given with it,
        // 5,5,5 and 9,0,0, are there to be thrown away.
        load(d, well);
        load_template(d, path);
        const std::vector<dt_descriptor>& tvd = dlg.page(TAB_TVD).descriptors();
        for (size_t i : {0, 1})
            EXPECT_EQ(std::make_tuple(tvd[i].line, tvd[i].start, tvd[i].end),
                      std::make_tuple(-2, -2, -2)) << tvd[i].key;
        // Of 5,1,9 only the middle value, the column itself, survives. Line and end become -2, the
        // same mark the edges carry.
        EXPECT_EQ(std::make_tuple(tvd[2].line, tvd[2].start, tvd[2].end), std::make_tuple(-2, 1, -2))
            << "the column runs over the whole file";
    });
}

TEST_F(ImportTemplates, WithoutAFileNeitherCommandRuns) {
    // No file is loaded and no file dialog handler is armed, so each click must stop at its
    // message.
    run([&](dialog_driver& d, CFenwoldDlg&) {
        d.click(IDC_LOAD_TEMPLATE);
        d.click(IDC_SAVE_TEMPLATE);
    });
    EXPECT_EQ(box_texts(), (std::vector<std::string>{
                               "Please select an ASCII file before loading a template.",
                               "Please select an ASCII file before saving a template."}));
}

// A failed replace of any template file.
class refuse_templates : public plat::file_ops_forward {
  public:
    // Wraps the layer in force at construction, so everything but rename still goes to it.
    refuse_templates() : file_ops_forward(plat::file_layer()) {}
    int rename(const char* from, const char* to) override {
        // Only a destination ending in ".tpl" fails. Other renames go through, so the failure
        // stays with the template.
        return std::string_view(to).ends_with(".tpl") ? -1 : file_ops_forward::rename(from, to);
    }
};

TEST_F(ImportTemplates, ASaveThatCannotBeMadeIsReportedAndKeepsTheTemplatePath) {
    // A folder deep enough that its template's path is past what the dialog holds.
    std::filesystem::path deep = files.path();
    // Three folder names of 90 characters with their separators come to 273, past the 259 limit
    // before the root or file name is counted.
    for (int i = 0; i < 3; ++i)
        deep /= std::string(90, char('a' + i));
    std::filesystem::create_directories(deep);
    std::string too_long = (deep / "layout.tpl").string();
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, well);
        {
            // refuse is declared before layer, so it is destroyed after it and outlives its use.
            // The block closes before the second save, which must fail for its length and not for
            // the refused rename.
            refuse_templates refuse;
            plat::scoped_file_layer layer(refuse);
            save_template(d, tpl);
        }
        EXPECT_EQ(std::string(dlg.template_path), "");
        save_template(d, too_long);
        EXPECT_EQ(std::string(dlg.template_path), "");
    });
    // The long path is turned down without leaving a file behind.
    EXPECT_FALSE(std::filesystem::exists(too_long));
    std::vector<std::string> texts = box_texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Writing to the file failed:\n" + tpl), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find(too_long), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("at most 259 characters"), std::string::npos) << texts[1];
}

// The readers alone, over hand-made sections.
TEST(ImportTemplateKeys, MissingOddAndCommaHoldingValuesReadAsExpected) {
    scratch_dir dir;
    const std::string file = dir.file("keys.tpl");
    // Each section covers a different gap: a value with commas in its identifier and one with bad
    // numbers, a missing end choice and a short list, no keys at all, and choices out of range.
    write_bytes(file, "[IDENT]\nDATA_SECTION=1,2\nS=3,0,7,DEPTH,GR\nC=x,99999999999,5\n"
                      "[BARE]\nDATA_SECTION=2\nE=-2,-2\n"
                      "[JUNK]\nDATA_SECTION=1,1\n"
                      "[ODD]\nDATA_SECTION=7,-3\n");
    // positions[i] holds line, start and end for descriptor i. Only two kinds are listed because
    // the third descriptor is a column in every case.
    struct expected {
        const char* section;
        int32_t start_choice, end_choice;
        dt_desc_kind kinds[2];
        int32_t positions[3][3];
        const char *start_ident, *end_ident;
    };
    // In S=3,0,7,DEPTH,GR the first three values are positions and all the rest, comma included,
    // is the identifier. In C=x,99999999999,5 the word and the number too large for 32 bits both
    // read as -1, while the 5 is kept. An identifier section without its key, as in JUNK, takes
    // the section's own name.
    const expected cases[] = {
        {"IDENT", 1, 2, {DT_IDENT, DT_LINE}, {{3, 0, 7}, {-1, -1, -1}, {-1, -1, 5}}, "DEPTH,GR", ""},
        {"BARE", 2, -1, {DT_LINE, DT_BOF_EOF}, {{-1, -1, -1}, {-2, -2, -1}, {-1, -1, -1}}, "", ""},
        {"JUNK", 1, 1, {DT_IDENT, DT_IDENT}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}, "JUNK", "JUNK"},
        {"ODD", -1, -1, {DT_BOF_EOF, DT_BOF_EOF}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}, "", ""},
    };
    for (const expected& c : cases) {
        std::vector<dt_descriptor> desc = {dt_make("S", 0, 0, DT_BOF_EOF),
                                           dt_make("E", 0, 0, DT_BOF_EOF),
                                           dt_make("C", 0, 0, DT_COLUMN)};
        // No case expects 9, so a choice the reader leaves untouched fails the comparison, even
        // where -1 is expected.
        int32_t start = 9, end = 9;
        ReadTemplateSection(file, c.section, start, end, 0, 1364, desc);
        std::string start_ident = "?", end_ident = "";
        ReadTemplateKeys(file, desc.size(), desc, c.section, start_ident, end_ident);
        EXPECT_EQ(start, c.start_choice) << c.section;
        EXPECT_EQ(end, c.end_choice) << c.section;
        for (size_t i = 0; i < 3; ++i) {
            if (i < 2) {
                EXPECT_EQ(desc[i].kind, c.kinds[i]) << c.section << " " << i;
            }
            EXPECT_EQ(desc[i].line, c.positions[i][0]) << c.section << " " << i;
            EXPECT_EQ(desc[i].start, c.positions[i][1]) << c.section << " " << i;
            EXPECT_EQ(desc[i].end, c.positions[i][2]) << c.section << " " << i;
        }
        // An identifier is compared only where that end is of kind DT_IDENT. For other kinds the
        // table's empty strings are fillers and the returned text is not looked at.
        if (c.kinds[0] == DT_IDENT) {
            EXPECT_EQ(start_ident, c.start_ident) << c.section;
        }
        if (c.kinds[1] == DT_IDENT) {
            EXPECT_EQ(end_ident, c.end_ident) << c.section;
        }
    }
}

} // namespace

// Reformat from the text to the well file: a new well described in the
// header editor and registered in the work area, an update of an existing
// well, two runs in a row. Each well is read back with the record routines.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/ipc/ipc_link.h"
#include "store/base/settings.h"
#include "store/well/well_file.h"
#include "store/well/well_header_records.h"
#include "store/well/well_records.h"
#include "workarea/list/workarea_list.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

enum : int {
    IMPORT_TOPS = 1158,
    IMPORT_CSHOTS = 1310,
    IMPORT_TVD = 1327,
    IMPORT_DEV_IAD = 1259,
    EDITOR_NAME = 101,
    EDITOR_IDENT = 102,
    EDITOR_KB = 105,
    EDITOR_FIRST_LOCATION = 120,
};

// Lines as the user counts them: tops 4-5, check shots 7-8, TVD 10-11,
// deviation (md, inclination, azimuth) 13-14.
const char* const well_text = "WELL NAME: E2E ONE\n"
                              "KB: 120.5\n"
                              "~TOPS\n"
                              "1000.5,Upper Sand\n"
                              "1010.0,Lower Shale\n"
                              "~CSHOT\n"
                              "1000 0.5\n"
                              "1100 0.6\n"
                              "~TVD\n"
                              "1000 999\n"
                              "1100 1095\n"
                              "~DEV\n"
                              "1000 0 0\n"
                              "1100 2 45\n"
                              "~END\n";

class ReformatWell : public ImportDialog {
  protected:
    // The settings root's dictionary folder holds the default dictionary
    // that new well headers are described by.
    void SetUp() override {
        ImportDialog::SetUp();
        const std::filesystem::path defaults =
            std::filesystem::path(FENWOLD_TEST_DATA).parent_path().parent_path() / "defaults";
        std::filesystem::create_directories(settings.root() + "datadict");
        std::filesystem::copy_file(defaults / "dd" / "wcdn_twp.ddx",
                                   settings.root() + "datadict/wcdn_twp.ddx");
        wa_dd_folder_reset(); // the dictionaries of this test's settings
    }
    void TearDown() override {
        wa_dd_folder_reset();
        ImportDialog::TearDown();
    }
    static void column(dialog_driver& p, int combo, int field) {
        p.select(combo, field);
        p.focus(combo);
    }
    static void datum(dialog_driver& p, int edit, const char* value) {
        p.type(edit, value);
        p.focus(edit - 1);
    }
    // The pages of well_text, every datum at the KB so depths stay as read.
    static void fill_pages(CFenwoldDlg& dlg, const char* kb) {
        dialog_driver tops = line_section(dlg, TAB_TOPS, 4, 5);
        column(tops, 1156, 1);
        datum(tops, 1154, kb);
        tick(dlg, TAB_TOPS, IMPORT_TOPS);
        dialog_driver cshot = line_section(dlg, TAB_CHECK_SHOTS, 7, 8);
        column(cshot, 1307, 1);
        tick(dlg, TAB_CHECK_SHOTS, IMPORT_CSHOTS);
        dialog_driver tvd = line_section(dlg, TAB_TVD, 10, 11);
        column(tvd, 1323, 1);
        datum(tvd, 1326, kb);
        tick(dlg, TAB_TVD, IMPORT_TVD);
        dialog_driver dev = line_section(dlg, TAB_DEV_IAD, 13, 14);
        column(dev, 1256, 1);
        column(dev, 1257, 2);
        datum(dev, 1254, kb);
        tick(dlg, TAB_DEV_IAD, IMPORT_DEV_IAD);
    }
    // Accepts the header editor, checking what Reformat handed it.
    static void accept_editor(const char* name, const char* kb) {
        t::on_next_dialog([=](dialog_driver& e) {
            EXPECT_EQ(e.caption(), "Well Header");
            EXPECT_EQ(e.text(EDITOR_NAME), name);
            EXPECT_EQ(e.text(EDITOR_KB), kb);
            e.type(EDITOR_IDENT, "100/06-12-045-22W4/00");
            e.type(EDITOR_FIRST_LOCATION, "06");
            e.click(plat::idc_ok);
        });
    }
    // Saves the tops of rows 2..last of the file at path as a new well
    // typed as `name`, the header editor checked for `kept`.
    static void save_tops(dialog_driver& d, CFenwoldDlg& dlg, const std::string& path, int last,
                          const std::string& name, const std::string& kept) {
        load(d, path);
        dialog_driver tops = line_section(dlg, TAB_TOPS, 2, last);
        column(tops, 1156, 1);
        if (!dlg.page(TAB_TOPS).imported()) tick(dlg, TAB_TOPS, IMPORT_TOPS);
        t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
        dialog_driver(dlg.page(TAB_WELL_INFO).handle()).type(WINFO_NAME, name);
        accept_editor(kept.c_str(), "0");
        d.click(plat::idc_ok);
    }
    std::string new_waentry() const {
        char value[256] = "";
        read_sys_ini_key("REFORMAT", "NEW_WAENTRY", "", value, sizeof value);
        return value;
    }
    const plat::message_box_request* last_box() const {
        return t::boxes().empty() ? nullptr : &t::boxes().back();
    }
};

TEST_F(ReformatWell, ANewWellHoldsWhatTheTextSaysAndIsListed) {
    std::string path = write_file("well.txt", well_text);
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        fill_pages(dlg, "120.5");
        // The name and KB typed last, and Reformat pressed without leaving
        // the KB field.
        t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        winfo.type(WINFO_NAME, "E2E ONE");
        winfo.type(WINFO_KB, "120.5");
        accept_editor("E2E ONE", "120.5");
        ASSERT_EQ(ipc_attach(dlg.handle(), 23), ipc_ok);
        d.click(plat::idc_ok);
        EXPECT_EQ(ipc_own_slot(), -1) << "the link is left after the save";
        EXPECT_TRUE(d.is_open());
    });
    const std::string listed = new_waentry();
    ASSERT_FALSE(listed.empty());
    ASSERT_NE(last_box(), nullptr);
    EXPECT_EQ(last_box()->style, plat::mb_ok | plat::mb_iconwarning);
    EXPECT_EQ(last_box()->text.rfind("The well :\n" + listed + "\nhas been reformated to:\n", 0), 0u)
        << last_box()->text;
    std::string file = last_box()->text.substr(last_box()->text.rfind('\n') + 1);
    std::string well = work_area.file(file);
    EXPECT_NE(read_bytes(work_area.file("workarea.lst")).find(file), std::string::npos);

    r3_handle h = WELL_OPEN(well.c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    EXPECT_STREQ(info.identifier, listed.c_str());
    EXPECT_STREQ(info.name, "E2E ONE");
    EXPECT_FLOAT_EQ(info.kb, 120.5f) << "the KB standing in the field when Reformat was pressed";
    EXPECT_EQ(info.units, 1);
    well_header* header = well_getheader(h, WELL_DATA_SET);
    ASSERT_NE(header, nullptr);
    EXPECT_FLOAT_EQ(header->kb, 120.5f);
    well_freeheader(header);

    auto tops = well_gettops(h, WELL_DATA_SET);
    ASSERT_TRUE(tops);
    ASSERT_EQ(tops->tops.size(), 2u);
    EXPECT_STREQ(tops->tops[0].name, "Upper Sand");
    EXPECT_FLOAT_EQ(tops->tops[0].depth, 1000.5f);
    EXPECT_FLOAT_EQ(tops->tops[0].elevation, 120.5f - 1000.5f);
    EXPECT_STREQ(tops->tops[1].name, "Lower Shale");
    EXPECT_FLOAT_EQ(tops->tops[1].depth, 1010.0f);

    auto cshots = well_getallcshot(h, WELL_DATA_SET, nullptr);
    ASSERT_TRUE(cshots);
    ASSERT_EQ(cshots->sets.size(), 1u);
    ASSERT_EQ(cshots->sets[0].samples.size(), 2u);
    EXPECT_FLOAT_EQ(cshots->sets[0].samples[1].depth, 1100.0f);
    EXPECT_EQ(cshots->sets[0].samples[1].time, 600000) << "0.6 s one way, in microseconds";

    auto tvd = well_gettvd(h, WELL_DATA_SET);
    ASSERT_TRUE(tvd);
    ASSERT_EQ(tvd->rows.size(), 2u);
    EXPECT_FLOAT_EQ(tvd->rows[1].md, 1100.0f);
    EXPECT_FLOAT_EQ(tvd->rows[1].tvd, 1095.0f) << "the page's table, not one computed";

    auto survey = well_getdeviation(h, WELL_DATA_SET);
    ASSERT_TRUE(survey);
    ASSERT_EQ(survey->stations.size(), 2u);
    EXPECT_FLOAT_EQ(survey->stations[1].v[0], 2.0f);
    EXPECT_FLOAT_EQ(survey->stations[1].v[1], 45.0f);
    EXPECT_FLOAT_EQ(survey->stations[1].v[2], 1100.0f);
    well_close(h);
}

// An update keeps the well's own KB and check-shot sets and adds the new
// set after them; a run that aborts changes nothing; two runs in a row are
// each complete.
TEST_F(ReformatWell, AnUpdateAddsToTheWellOnlyWhenItsRunSucceeds) {
    std::string path = write_file("well.txt", well_text);
    std::string well = work_area.file("old.wel");
    {
        well_info info{};
        std::snprintf(info.identifier, sizeof info.identifier, "%s", "OLD-1");
        info.kb = 300.0f;
        info.units = 1;
        r3_handle h = well_create(well.c_str(), &info);
        ASSERT_GT(h, 0);
        cshot_list old;
        old.sets.resize(1);
        old.sets[0].id = 1;
        std::snprintf(old.sets[0].name, sizeof old.sets[0].name, "%s", "Old shots");
        old.sets[0].samples.push_back({500.0f, 250000, 0, 0});
        well_putallcshot(h, &old, WELL_DATA_SET);
        well_close(h);
        ASSERT_EQ(err_code(), 0);
    }
    std::string untouched;
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        d.click(IDC_UPDATE_WELL);
        std::snprintf(dlg.well_path, sizeof dlg.well_path, "%s", well.c_str());
        std::snprintf(dlg.well_identifier, sizeof dlg.well_identifier, "%s", "OLD-1");
        dialog_driver cshot = line_section(dlg, TAB_CHECK_SHOTS, 7, 8);
        column(cshot, 1307, 1);
        tick(dlg, TAB_CHECK_SHOTS, IMPORT_CSHOTS);
        // The tops' labels column read as depths: the run aborts.
        dialog_driver tops = line_section(dlg, TAB_TOPS, 4, 5);
        column(tops, 1155, 1);
        tick(dlg, TAB_TOPS, IMPORT_TOPS);
        untouched = read_bytes(well);
        d.click(plat::idc_ok);
        EXPECT_EQ(read_bytes(well), untouched);
        ASSERT_NE(last_box(), nullptr);
        EXPECT_EQ(last_box()->text,
                  "The following problems were encountered reformatting your file:\n"
                  "[TOPS] error reading tops data column @ line 4, column 2\nABORTING...");
        // Tops left out: the run succeeds, and once more.
        tick(dlg, TAB_TOPS, IMPORT_TOPS);
        d.click(plat::idc_ok);
        d.click(plat::idc_ok);
    });
    ASSERT_GE(t::boxes().size(), 3u);
    for (size_t i = t::boxes().size() - 2; i < t::boxes().size(); ++i)
        EXPECT_EQ(t::boxes()[i].text, "The well :\nOLD-1 \nhas been updated with ASCII Data.");
    r3_handle h = WELL_OPEN(well.c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    EXPECT_FLOAT_EQ(info.kb, 300.0f);
    auto sets = well_getallcshot(h, WELL_DATA_SET, nullptr);
    ASSERT_TRUE(sets);
    ASSERT_EQ(sets->sets.size(), 3u) << "the old set, then one new set per run";
    EXPECT_STREQ(sets->sets[0].name, "Old shots");
    EXPECT_EQ(sets->sets[1].id, 2);
    EXPECT_EQ(sets->sets[2].id, 3);
    EXPECT_EQ(sets->sets[2].samples.size(), 2u);
    EXPECT_FALSE(well_gettops(h, WELL_DATA_SET));
    well_close(h);
    EXPECT_FALSE(std::filesystem::exists(work_area.file("workarea.lst")));
}

// The tops of a well file; none when it cannot be opened or holds none.
std::unique_ptr<tops_set> well_tops(const std::string& well) {
    r3_handle h = WELL_OPEN(well.c_str(), R3_MODE_READ);
    if (h <= 0) return nullptr;
    std::unique_ptr<tops_set> tops = well_gettops(h, WELL_DATA_SET);
    well_close(h);
    return tops;
}

// Tops named outside ASCII, in UTF-8 and in Windows-1252, are stored in
// UTF-8; a name longer than its field is cut on a character boundary.
TEST_F(ReformatWell, TopsKeepTheirLettersInUtf8) {
    const std::string utf8 = "~TOPS\n1000.5,\xC3\x98rn\xC3\xB8y Skifer\n"
                             "1010.0,\xC3\x86sir Sandstein\n"
                             "1020.0,Mannville Upper Sandstone \xC3\xB8\n~END\n";
    const std::string cp1252 = "~TOPS\n1000.5,\xD8rn\xF8y Skifer\n"
                               "1010.0,\xC6sir Sandstein\n"
                               "1020.0,Mannville Upper Sandstone \xF8\n~END\n";
    for (const std::string& text : {utf8, cp1252}) {
        const std::string path = write_file("tops.txt", text);
        std::string well;
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            save_tops(d, dlg, path, 4, "TOPS", "TOPS");
            ASSERT_NE(last_box(), nullptr);
            const std::string& box = last_box()->text;
            const size_t at = box.find("has been reformated to:\n");
            ASSERT_NE(at, std::string::npos) << box;
            const size_t file = at + std::strlen("has been reformated to:\n");
            well = work_area.file(box.substr(file, box.find('\n', file) - file));
        });
        std::unique_ptr<tops_set> tops = well_tops(well);
        ASSERT_TRUE(tops);
        ASSERT_EQ(tops->tops.size(), 3u);
        EXPECT_STREQ(tops->tops[0].name, "\xC3\x98rn\xC3\xB8y Skifer");
        EXPECT_STREQ(tops->tops[1].name, "\xC3\x86sir Sandstein");
        EXPECT_STREQ(tops->tops[2].name, "Mannville Upper Sandstone")
            << "27 bytes hold no whole '\xC3\xB8', and the blank before it goes";
        std::filesystem::remove(well);
        std::filesystem::remove(work_area.file("workarea.lst"));
    }
}

// A well whose name has letters outside ASCII gets a file named from its
// first five characters, and the work area lists that file whole.
TEST_F(ReformatWell, AWellNamedOutsideAsciiKeepsItsLettersInItsFileName) {
    const std::string name = "\u00C6r\u00F8-1";
    const std::string path = write_file("tops.txt", "~TOPS\n1000.5,Upper Sand\n~END\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        save_tops(d, dlg, path, 2, name, name);
    });
    const std::string file = "\u00E6r\u00F8-1000.wr3";
    ASSERT_NE(last_box(), nullptr);
    EXPECT_TRUE(last_box()->text.ends_with("has been reformated to:\n" + file)) << last_box()->text;
    r3_handle h = WELL_OPEN(work_area.file(file).c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    EXPECT_EQ(info.name, name);
    well_close(h);
    const std::string filename_field = "MFILENAME:" + file + '\x7f';
    EXPECT_NE(read_bytes(work_area.file("workarea.lst")).find(filename_field), std::string::npos);
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A well name or identifier made only of characters the preview does not
// show (zero-width spaces and joiners, a no-break space, a word joiner, the
// braille blank, control bytes, a lone byte-order mark) would make a well
// that looks nameless: the run ends with a box that says so, and nothing is
// written or listed. An identifier is judged by what its field keeps.
TEST_F(ReformatWell, ANameOfCharactersNotShownIsRefused) {
    const std::string path = write_file("tops.txt", "~TOPS\n1000.5,Upper Sand\n~END\n");
    struct {
        std::string name;
        std::string identifier;
        std::string said;
    } cases[] = {
        {"\u200B", "W-1", "The well name holds only blanks or characters that are not shown (U+200B)"},
        {"\u200B\u200C", "W-1", "The well name holds only blanks or characters that are not shown (U+200B)"},
        {" \xC2\xA0", "W-1", "The well name holds only blanks or characters that are not shown (U+00A0)"},
        {"Named 1", "\u2060 ", "The well identifier holds only blanks or characters that are not shown (U+2060)"},
        {"\u2800", "W-1", "The well name holds only blanks or characters that are not shown (U+2800)"},
        // The edit control does not keep it: the name comes empty.
        {"\uFEFF", "W-1", "The well name is empty: the well would look nameless."},
        {"\f", "W-1", "The well name holds only blanks or characters that are not shown (byte 0x0C)"},
        {"\x1C", "W-1", "The well name holds only blanks or characters that are not shown (byte 0x1C)"},
        {"\u200B\u2800", "W-1", "The well name holds only blanks or characters that are not shown (U+200B)"},
        {"Named 1", "\u2800", "The well identifier holds only blanks or characters that are not shown (U+2800)"},
        {"Named 1", "\f", "The well identifier holds only blanks or characters that are not shown (byte 0x0C)"},
        {"Named 1", "\x1C", "The well identifier holds only blanks or characters that are not shown (byte 0x1C)"},
        // What is kept of the identifier, its first 27 bytes whole
        // characters, is what must show.
        {"Named 1", repeated("\u200B", 9) + "1",
         "The well identifier holds only blanks or characters that are not shown (U+200B)"},
        {"Named 1", repeated("\u00A0", 14) + "1",
         "The well identifier holds only blanks or characters that are not shown (U+00A0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            dialog_driver tops = line_section(dlg, TAB_TOPS, 2, 2);
            column(tops, 1156, 1);
            if (!dlg.page(TAB_TOPS).imported()) tick(dlg, TAB_TOPS, IMPORT_TOPS);
            t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
            // Pasted: a no-break space has no key of its own.
            plat::set_dlg_item_text(dlg.page(TAB_WELL_INFO).handle(), WINFO_NAME, c.name.c_str());
            t::on_next_dialog([&](dialog_driver& e) {
                plat::set_dlg_item_text(e.handle(), EDITOR_IDENT, c.identifier.c_str());
                e.type(EDITOR_FIRST_LOCATION, "06");
                e.click(plat::idc_ok);
            });
            d.click(plat::idc_ok);
        });
        ASSERT_NE(last_box(), nullptr);
        EXPECT_TRUE(last_box()->text.starts_with(c.said)) << last_box()->text;
        EXPECT_FALSE(std::filesystem::exists(work_area.file("workarea.lst")));
        for (const auto& entry : std::filesystem::directory_iterator(work_area.path()))
            EXPECT_NE(entry.path().extension(), ".wr3") << entry.path();
    }
}

// A top named with nothing the preview shows is refused, naming its line,
// its cell and the character; nothing is written.
TEST_F(ReformatWell, ATopNamedWithNothingShownIsRefused) {
    struct {
        std::string name;
        std::string said;
    } cases[] = {
        {"\u2800", "a braille pattern blank (U+2800)"},
        {"\x1C", "a control character (byte 0x1C)"},
        {"\u200B\u2800", "a braille pattern blank (U+2800)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string path =
            write_file("tops.txt", "~TOPS\n1000.5\tUpper Sand\n1010.0\t" + c.name + "\n~END\n");
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            dialog_driver tops = line_section(dlg, TAB_TOPS, 2, 3);
            column(tops, 1156, 1);
            if (!dlg.page(TAB_TOPS).imported()) tick(dlg, TAB_TOPS, IMPORT_TOPS);
            t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
            dialog_driver(dlg.page(TAB_WELL_INFO).handle()).type(WINFO_NAME, "TOPS");
            accept_editor("TOPS", "0");
            d.click(plat::idc_ok);
        });
        ASSERT_NE(last_box(), nullptr);
        EXPECT_NE(last_box()->text.find("[TOPS] Line 3, column 2 holds a name of " + c.said +
                                        " and nothing else the preview shows"),
                  std::string::npos)
            << last_box()->text;
        for (const auto& entry : std::filesystem::directory_iterator(work_area.path()))
            EXPECT_NE(entry.path().extension(), ".wr3") << entry.path();
    }
}

// Names longer than their fields are cut, and the box that ends the run
// says which, as written, and what was kept; a name that fills its field
// exactly is kept whole.
TEST_F(ReformatWell, NamesCutToFitAreReported) {
    const std::string long_name = "BRONNOY DEEP EXPLORATION WELL NUMBER ONE SIDETRACK TWO 20245";
    ASSERT_EQ(long_name.size(), 60u);
    const std::string full_name = long_name.substr(0, 40);
    const std::string path =
        write_file("long.txt", "~TOPS\n1000.5,Upper Mannville Glauconitic Sandstone Member\n"
                               "1010.0,Lower Shale\n~END\n");
    for (const std::string& name : {long_name, full_name}) {
        SCOPED_TRACE(name);
        const std::string kept = name.substr(0, 40); // what the header editor is handed
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            save_tops(d, dlg, path, 3, name, kept);
        });
        ASSERT_NE(last_box(), nullptr);
        const std::string& text = last_box()->text;
        ASSERT_NE(text.find("has been reformated to:\n"), std::string::npos) << text;
        const std::string well_cut =
            name == kept ? ""
                         : "[WELL] Well name \"" + name + "\" cut to fit, kept: \"" + kept + "\"\n";
        EXPECT_TRUE(text.ends_with(
            "\n\n" + well_cut +
            "[TOPS] Top name \"Upper Mannville Glauconitic Sandstone Member\" cut to fit, kept: "
            "\"Upper Mannville Glauconitic\"\n"))
            << text;
        std::filesystem::remove(work_area.file("workarea.lst"));
    }
}

// A work area the new well cannot be written into: one box, with the error
// icon, naming the well's file and the system's reason; nothing is written
// and nothing listed. A folder without write permission does not stop the
// superuser; a folder that became a plain file stops everyone.
TEST_F(ReformatWell, AFailedSaveShowsOneBoxThatSaysWhy) {
    struct {
        const char* name;
        bool read_only; // else the folder is replaced by a file
        const char* reason;
    } cases[] = {
        {"read-only work area", true, "Permission denied."},
        {"work area replaced by a file", false, "Not a directory."},
    };
    const std::string path = write_file("well.txt", well_text);
    namespace fs = std::filesystem;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.read_only && geteuid() == 0) {
            std::printf("skipped \"%s\": file permissions do not bind the superuser\n", c.name);
            continue;
        }
        scratch_dir area;
        const fs::path folder = area.path() / "wells";
        fs::create_directories(folder);
        const size_t boxes = t::boxes().size();
        run(
            [&](dialog_driver& d, CFenwoldDlg& dlg) {
                load(d, path);
                fill_pages(dlg, "120.5");
                t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
                dialog_driver(dlg.page(TAB_WELL_INFO).handle()).type(WINFO_NAME, "E2E ONE");
                // The folder becomes unwritable once the header editor has
                // named the well's file in it.
                t::on_next_dialog([&](dialog_driver& e) {
                    e.type(EDITOR_IDENT, "100/06-12-045-22W4/00");
                    e.type(EDITOR_FIRST_LOCATION, "06");
                    e.click(plat::idc_ok);
                    if (c.read_only) {
                        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                    } else {
                        fs::rename(folder, area.path() / "moved");
                        write_bytes(folder.string(), "not a folder");
                    }
                });
                d.click(plat::idc_ok);
            },
            folder.string());
        if (c.read_only) fs::permissions(folder, fs::perms::owner_all);
        ASSERT_EQ(t::boxes().size(), boxes + 1) << "one box";
        const plat::message_box_request& box = t::boxes().back();
        EXPECT_EQ(box.style, plat::mb_ok | plat::mb_iconerror);
        const std::string head = "The well could not be saved to:\n" + folder.string() + "/";
        EXPECT_EQ(box.text.rfind(head, 0), 0u) << box.text;
        EXPECT_TRUE(box.text.ends_with(std::string(".wr3\n") + c.reason +
                                       "\nNothing was saved; mend the cause, then import again."))
            << box.text;
        EXPECT_EQ(box.text.find(".saving-"), std::string::npos) << "never the work file";
        const fs::path left = c.read_only ? folder : area.path() / "moved";
        EXPECT_TRUE(fs::is_empty(left)) << "nothing written, nothing listed";
    }
}

// Two files in a row, the tops' datum never typed: each file's tops lie
// below its own well's KB, and a KB changed after the tops page was shown
// carries the datum with it.
TEST_F(ReformatWell, EachFileTakesItsOwnKbAsTheUntypedDatum) {
    const std::string first = write_file("first.txt", well_text);
    const std::string second = write_file("second.txt", well_text);
    std::vector<std::string> wells;
    auto reformat = [&](dialog_driver& d, CFenwoldDlg& dlg, const char* name, const char* kb,
                        const char* kb_after) {
        t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        winfo.type(WINFO_NAME, name);
        winfo.type(WINFO_KB, kb);
        dialog_driver tops = line_section(dlg, TAB_TOPS, 4, 5);
        column(tops, 1156, 1);
        if (!dlg.page(TAB_TOPS).imported()) tick(dlg, TAB_TOPS, IMPORT_TOPS);
        t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
        winfo.type(WINFO_KB, kb_after);
        accept_editor(name, kb_after);
        d.click(plat::idc_ok);
        ASSERT_NE(last_box(), nullptr);
        const std::string& text = last_box()->text;
        ASSERT_NE(text.find("has been reformated to:\n"), std::string::npos) << text;
        wells.push_back(work_area.file(text.substr(text.rfind('\n') + 1)));
    };
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, first);
        reformat(d, dlg, "FIRST", "412.75", "412.75");
        load(d, second);
        reformat(d, dlg, "SECOND", "0", "50");
    });
    ASSERT_EQ(wells.size(), 2u);
    const float kbs[] = {412.75f, 50.0f};
    for (size_t w = 0; w < wells.size(); ++w) {
        SCOPED_TRACE(wells[w]);
        std::unique_ptr<tops_set> tops = well_tops(wells[w]);
        ASSERT_TRUE(tops);
        ASSERT_EQ(tops->tops.size(), 2u);
        EXPECT_FLOAT_EQ(tops->tops[0].depth, 1000.5f) << "the depth as written, below the KB";
        EXPECT_FLOAT_EQ(tops->tops[0].elevation, kbs[w] - 1000.5f);
        EXPECT_FLOAT_EQ(tops->tops[1].depth, 1010.0f);
    }
}

} // namespace

// The import utility run headless: wells chosen in the import file dialog
// from another folder, copied and registered; name collisions; dictionaries
// of the wrong kind; Cancel and stops; the list read back after each.
#include "workarea/importing/wa_import.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/ui/common_dialogs.h"
#include "store/upgrade/revision_upgrade.h"
#include "store/well/well_dd_records.h"
#include "tests/workarea/selector/selector_fixture.h"
#include "workarea/importing/wa_launchers.h"
#include "workarea/selector/wa_dialogs.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {

using namespace seltest;
using namespace plat;

// Adds a second folder with incoming files to the selector's work area, and the steps to run an
// import without a user. Dialog answers must be queued before the call that opens the dialog, in
// the order the dialogs will appear.
class ImportUtility : public selector_area {
  protected:
    void SetUp() override {
        selector_area::SetUp();
        wa_importing_install();
        src_dir = (dir.path() / "incoming").string() + "/";
        std::filesystem::create_directories(src_dir);
        // The import dialog starts in the folder kept under this key, so most tests need not
        // choose one.
        write_sys_ini_key("K47", "IMPORT_PATH", src_dir.c_str(), nullptr);
    }

    // A well as another work area keeps it: info record, attributes and
    // the dictionary with its file-name template.
    void make_source_well(const std::string& file, const std::string& id) {
        const std::string path = src_dir + file;
        make_well(path, id.c_str(), ("Name " + id).c_str(), {}, false);
        // The file is opened again to add what make_well leaves out. The attribute WELLNAME:
        // begins with "Name ", which is why a file name made from the template below starts with
        // "name" in the collision test.
        r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
        ASSERT_GT(h, 0);
        std::vector<ddinfo_entry> list = {watest::attr("WELLNAME:", ("Name " + id).c_str()),
                                          watest::attr("KB:", "100.5")};
        well_put_db(h, list.data(), int(list.size()));
        data_dict d = watest::make_dict("Township", DD_WELL);
        std::snprintf(d.header.filename_template, dd_template_size, "%s", "WELLNAME:_5_V_3_w_1_r_1_3_1");
        DD_PUT_REC(h, REC_WELL_DD, &d);
        dd_free(&d);
        // Errors stay on the stack, so this one check covers the attribute and dictionary writes
        // above.
        ASSERT_EQ(err_code(), 0);
        well_close(h);
    }

    // Queues the import file dialog: Find Now, the given lines chosen (all
    // when none given), then OK.
    void choose_in_dialog(std::vector<int> lines = {}, std::vector<std::string>* listed = nullptr) {
        // The answer runs later, when the dialog opens, so the line numbers are captured by value.
        // The vector behind listed must still exist at that time.
        t::on_next_dialog([this, lines, listed](t::dialog_driver& d) {
            caption = d.caption();
            d.click(WAIMP_FIND_NOW);
            if (listed) *listed = items(d, WAIMP_NAMES_LIST);
            count_label = d.text(WAIMP_COUNT);
            std::vector<int> pick = lines;
            // An empty choice means the whole list, and it can be counted only after Find Now has
            // filled it.
            if (pick.empty())
                for (int i = 0; i < d.count(WAIMP_NAMES_LIST); ++i) pick.push_back(i);
            for (int i : pick)
                send_dlg_item_message(d.handle(), WAIMP_NAMES_LIST, lb_setsel, 1, i);
            d.click(plat::idc_ok);
        });
    }

    // Runs the import on the work area and hands back its request, which is null after Cancel.
    // Files that were refused are still counted in it, with an empty name.
    wa_import_request* import(int mode, const char* filter = " ") {
        int has_list = 1;
        return import_wa_files(0, mode, &has_list, wa_dir.c_str(), filter);
    }

    wa_list_image list() {
        wa_list_image image;
        // The list is read from disk on each call, so the tests see what the import wrote and not
        // a copy it holds in memory.
        EXPECT_TRUE(wa_read_list(wa_dir.c_str(), &image));
        return image;
    }
    // The entry for a file name, or empty.
    std::string entry_of(const std::string& file) {
        // File names are compared without padding or case. An empty result means that the file is
        // not registered, and the tests use it in both senses.
        wa_entry_head head;
        for (const wa_entry& e : list().entries) {
            wa_parse_entry(e, &head);
            if (wa_equal_nocase(wa_trim(head.file), file)) return e;
        }
        return {};
    }
    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const auto& b : t::boxes()) out.push_back(b.text);
        return out;
    }

    // Filled by choose_in_dialog when its dialog runs, so they are empty before the import call.
    std::string src_dir, caption, count_label;
};

// Records what the progress dialog shows whenever the import opens one of
// the chosen files.
struct progress_recorder : plat::file_ops_forward {
    // Passes file calls on to the normal layer and uses the opening of a source file as the moment
    // to look at the progress dialog. That avoids timers, since the text is current whenever the
    // import reaches a file.
    explicit progress_recorder(std::string folder)
        : plat::file_ops_forward(plat::posix_file_ops()), folder(std::move(folder)) {}
    int open(const char* path, int flags) override {
        plat::hwnd p = wa_import_progress_window();
        // Without a progress window nothing is recorded, which is how the test with three wells
        // proves that none was shown. The rfind call with position 0 tests whether the path begins
        // with the folder.
        if (p && std::string(path).rfind(folder, 0) == 0) {
            std::string text = dlg_item_text(p, WAIMP_PROGRESS_TEXT);
            std::lock_guard<std::mutex> hold(lock);
            // A file is opened more than once during an import; dropping a repeat of the last text
            // leaves one line for each step.
            if (seen.empty() || seen.back() != text) seen.push_back(text);
        }
        return next_.open(path, flags);
    }
    std::string folder;
    std::mutex lock;
    std::vector<std::string> seen;
};

TEST_F(ImportUtility, SelectorImportsFourWellsFromAnotherFolder) {
    for (int i = 1; i <= 4; ++i) make_source_well("new" + std::to_string(i) + ".wr3", "NEW-" + std::to_string(i));
    progress_recorder recorder(src_dir);
    plat::set_file_layer(&recorder);
    std::vector<std::string> listed;
    std::string selected;
    int r = run(WASEL_WELLS, [&](t::dialog_driver& d) {
        // Queued before the click, because the click opens the import dialog.
        choose_in_dialog({}, &listed);
        d.select(WASL_FORMAT, 0);
        d.click(WASL_IMPORT);
        // The import may still be running when the click returns, so messages are handled until
        // the selector is idle and its button is enabled again, with a limit on the wait.
        EXPECT_TRUE(t::run_until([&] { return !state(d).busy && d.enabled(WASL_IMPORT); }, 20000));
        selected = d.text(WASL_NAME_EDIT);
        d.save_png("import-utility-selector-after");
        d.cancel();
    });
    // The recorder is a local object, so the normal layer has to be back in place before it goes
    // out of scope.
    plat::set_file_layer(nullptr);
    EXPECT_EQ(r, wasel_cancelled);
    EXPECT_EQ(caption, "Import Velk Wells");
    EXPECT_EQ(listed, (std::vector<std::string>{"NEW-1", "NEW-2", "NEW-3", "NEW-4"}));
    EXPECT_EQ(count_label, "(4)");
    for (int i = 1; i <= 4; ++i) {
        std::string file = "new" + std::to_string(i) + ".wr3";
        EXPECT_TRUE(std::filesystem::exists(wa_dir + file)) << file;
        EXPECT_NE(entry_of(file), "") << file << " registered";
    }
    EXPECT_EQ(list().entries.size(), standard_entries().size() + 4);
    EXPECT_EQ(selected, "NEW-4") << "the last entry imported is selected";
    // Other texts may appear in the dialog as well; those with the counter are kept, and four
    // wells must give exactly four of them, numbered from 1.
    std::vector<std::string> counted;
    for (const std::string& s : recorder.seen)
        if (s.find("Importing file:") != std::string::npos) counted.push_back(s);
    ASSERT_EQ(counted.size(), 4u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(counted[size_t(i - 1)].find("Importing file:     " + std::to_string(i) + "  of  4"),
                  std::string::npos) << counted[size_t(i - 1)];
    char path[1024] = "";
    read_sys_ini_key("K47", "IMPORT_PATH", "", path, sizeof path);
    EXPECT_EQ(std::string(path), src_dir);
}

// Four wells show the progress dialog in the test above and three do not, so together the two
// tests fix the limit.
TEST_F(ImportUtility, ThreeWellsShowNoProgress) {
    for (int i = 1; i <= 3; ++i) make_source_well("tri" + std::to_string(i) + ".wr3", "TRI-" + std::to_string(i));
    progress_recorder recorder(src_dir);
    plat::set_file_layer(&recorder);
    choose_in_dialog();
    wa_import_request* r = import(WA_IMPORT_MODE_WELLS);
    plat::set_file_layer(nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 3);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(ImportUtility, OneWellWhoseNameIsTakenComesInUnderAGeneratedName) {
    make_source_well("alpha1.wr3", "ALPHA-9");
    // The work area has its own alpha1.wr3. Its bytes are kept to prove that the incoming file of
    // the same name did not overwrite it.
    const std::string before = fwtest::read_bytes(wa_dir + "alpha1.wr3");
    choose_in_dialog();
    std::string asked;
    // For a single well a second dialog asks for the entry name. It is queued after the file
    // dialog, as the answers are used in that order.
    t::on_next_dialog([&](t::dialog_driver& d) {   // the entry name, asked for one file
        asked = d.text(WA_NAME_EDIT);
        d.click(plat::idc_ok);
    });
    wa_import_request* r = import(WA_IMPORT_MODE_WELLS);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(asked, "ALPHA-9");
    EXPECT_EQ(r->entry_name, "ALPHA-9");
    EXPECT_EQ(fwtest::read_bytes(wa_dir + "alpha1.wr3"), before) << "the work area's own file is kept";
    std::string renamed;
    // The generated number is not fixed here, so the copy is found by the start of its name, which
    // comes from the well's name.
    for (auto& f : std::filesystem::directory_iterator(wa_dir))
        if (f.path().filename().string().rfind("name", 0) == 0) renamed = f.path().filename().string();
    ASSERT_FALSE(renamed.empty()) << "copied under a name from the template";
    std::string entry = entry_of(renamed);
    EXPECT_NE(entry.find("MWELLNAME:ALPHA-9"), std::string::npos) << entry;
    EXPECT_NE(entry_of("alpha1.wr3").find("Alpha 1"), std::string::npos) << "the old entry stays";
}

// What an import killed half way leaves: its journal (nobody holds it
// locked any more), copies it made that the list does not hold, half-made
// copies. The next import removes them, and nothing else.
TEST_F(ImportUtility, AnImportRemovesWhatAKilledOneLeft) {
    for (const char* f : {"cut1.wr3", "cut2.wr3.cpy", "cutx.xsc", "xptx.xsc", "mine.txt", "live.wr3"})
        fwtest::write_bytes(wa_dir + f, "bytes");
    ASSERT_NE(entry_of("alpha1.wr3"), "");
    const std::string listed = fwtest::read_bytes(wa_dir + "alpha1.wr3");
    // A journal line holds a copy and, after the tab, its companion, which may be empty. cut2.wr3
    // itself does not exist, just its half-made copy with .cpy added. alpha1.wr3 is named too but
    // is in the list, and that protects it.
    fwtest::write_bytes(wa_dir + "waimport-1-0.jnl", "cut1.wr3\t\ncut2.wr3\t\ncutx.xsc\txptx.xsc\nalpha1.wr3\t\n");
    // An import running in another process: its journal is locked.
    fwtest::write_bytes(wa_dir + "waimport-2-0.jnl", "live.wr3\t\n");
    // The lock lasts as long as this handle, so the handle is closed only after the import. Closed
    // earlier, the journal would look abandoned and live.wr3 would be removed.
    int live = plat::file_layer().open((wa_dir + "waimport-2-0.jnl").c_str(), plat::f_readwrite);
    ASSERT_EQ(plat::try_lock(live, plat::lock_kind::exclusive), 0);
    // A user's file that only looks like a journal, naming a user's file.
    fwtest::write_bytes(wa_dir + "waimport-notes.jnl", "mine.txt\t\n");

    make_source_well("new1.wr3", "NEW-1");
    choose_in_dialog();
    t::on_next_dialog([](t::dialog_driver& d) { d.click(plat::idc_ok); });
    ASSERT_NE(import(WA_IMPORT_MODE_WELLS), nullptr);
    plat::file_layer().close(live);

    std::set<std::string> names;
    for (auto& f : std::filesystem::directory_iterator(wa_dir)) names.insert(f.path().filename().string());
    for (const char* gone : {"cut1.wr3", "cut2.wr3.cpy", "cutx.xsc", "xptx.xsc", "waimport-1-0.jnl"})
        EXPECT_FALSE(names.contains(gone)) << gone;
    for (const char* kept : {"mine.txt", "live.wr3", "waimport-2-0.jnl", "waimport-notes.jnl", "alpha1.wr3", "new1.wr3"})
        EXPECT_TRUE(names.contains(kept)) << kept;
    EXPECT_EQ(fwtest::read_bytes(wa_dir + "alpha1.wr3"), listed) << "a listed file stays whatever a journal says";
    // The two left are the locked journal and the user's file; a third would be the one this
    // import made for itself.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".jnl"); }), 2)
        << "the import's own journal goes when it ends";
}

// Find Now lists every well of the folder, long names too; the list keeps
// 12 characters of a file name, so a longer one comes in under a name made
// for it and its entry leads to the copy. Twelve characters that take more
// bytes fit.
TEST_F(ImportUtility, AWellWithALongFileNameIsListedAndComesInUnderAFittingName) {
    // The name has twelve characters but fourteen bytes in UTF-8, as the two Nordic letters take
    // two bytes each. A limit counted in bytes would wrongly rename it.
    const std::string twelve = "\u00E6r\u00F8-1000.wr3";
    make_source_well("short1.wr3", "SHORT-1");
    make_source_well("a well with a long name.wr3", "LONG-1");
    make_source_well(twelve, "AERO-1");
    std::vector<std::string> listed;
    choose_in_dialog({}, &listed);
    wa_import_request* r = import(WA_IMPORT_MODE_WELLS);
    ASSERT_NE(r, nullptr);
    // The test is about which wells are listed, so the order in which the folder gives them is
    // taken out of the comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"AERO-1", "LONG-1", "SHORT-1"}));
    EXPECT_EQ(r->count, 3);
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "a well with a long name.wr3"));
    wa_entry_head head;
    // The entry is looked up by the well's name, since the generated file name is not known
    // beforehand. Counting the hits also shows that the well was registered once.
    int longs = 0;
    for (const wa_entry& e : list().entries) {
        if (e.find("MWELLNAME:LONG-1") == std::string::npos) continue;
        ++longs;
        wa_parse_entry(e, &head);
        std::string file(wa_trim(head.file));
        EXPECT_LE(file.size(), wa_list_file_width) << file;
        EXPECT_TRUE(std::filesystem::exists(wa_dir + file)) << "the entry leads to " << file;
    }
    EXPECT_EQ(longs, 1);
    EXPECT_NE(entry_of("short1.wr3"), "");
    EXPECT_NE(entry_of(twelve), "");
    EXPECT_TRUE(std::filesystem::exists(wa_dir + twelve));
}

TEST_F(ImportUtility, FindNowInTheWorkAreaLeavesOutWhatTheListNames) {
    std::vector<std::string> listed;
    t::on_next_dialog([&](t::dialog_driver& d) {
        // The dialog is sent to the work area itself, where the wells of the list already lie
        // beside one that is not in it.
        send_message(d.handle(), cdm_setfolder, 0, reinterpret_cast<intptr_t>(wa_dir.c_str()));
        d.click(WAIMP_FIND_NOW);
        listed = items(d, WAIMP_NAMES_LIST);
        d.click(plat::idc_cancel);
    });
    // Created after the answer was queued but before import opens the dialog, so Find Now sees it.
    // It is the one file the list does not name.
    make_well(wa_dir + "delta4.wr3", "DELTA-4", "Delta 4", {}, false);
    EXPECT_EQ(import(WA_IMPORT_MODE_WELLS), nullptr) << "Cancel imports nothing";
    EXPECT_EQ(listed, (std::vector<std::string>{"DELTA-4"}));
    EXPECT_EQ(list().entries.size(), standard_entries().size());
}

TEST_F(ImportUtility, TwelveWellsInOneBatchReplaceTwoAndAppendTen) {
    std::vector<std::string> entries = standard_entries();
    // Entries for two of the files, whose files have gone from the folder.
    entries.insert(entries.begin() + 1, entry("WELLNAME:", "Old W02", "wcdn_twp", "w02.wr3"));
    // One old entry stands near the front and one at the end, the latter in capitals, so replacing
    // must work from both places and without regard to case.
    entries.push_back(entry("WELLNAME:", "Old W07", "wcdn_twp", "W07.wr3"));
    write_list(entries);
    for (int i = 1; i <= 12; ++i) {
        char file[16], id[16];
        // Two digits keep the order of the names the same as that of the numbers, with w02 before
        // w10, which the check by index below relies on.
        std::snprintf(file, sizeof file, "w%02d.wr3", i);
        std::snprintf(id, sizeof id, "W-%02d", i);
        make_source_well(file, id);
    }
    choose_in_dialog();
    wa_import_request* r = import(WA_IMPORT_MODE_WELLS);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 12);
    wa_list_image after = list();
    // Twelve wells come in and two old entries go, so the list grows by ten.
    ASSERT_EQ(after.entries.size(), entries.size() + 10);
    // The entries that were not replaced keep their order at the front.
    std::vector<std::string> kept = entries;
    // What should be left of the old list: the two "Old W" entries are taken out and the others
    // must stand unchanged at the front, with the imported wells following from index kept.size()
    // in the order they were chosen.
    std::erase_if(kept, [](const std::string& e) { return e.find("Old W") != std::string::npos; });
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), after.entries.begin()));
    for (int i = 1; i <= 12; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "W-%02d", i);
        EXPECT_NE(after.entries[kept.size() + size_t(i - 1)].find(std::string("MWELLNAME:") + id), std::string::npos)
            << after.entries[kept.size() + size_t(i - 1)];
    }
    EXPECT_NE(after.entries.back().find("OLatitude:"), std::string::npos);
}

TEST_F(ImportUtility, ADictionaryOfTheWrongKindIsRefusedBeforeAnythingIsCopied) {
    // The incoming "wcdn_twp.ddx" is a cross-section dictionary.
    watest::write_dict(src_dir + "wcdn_twp.ddx", "Intruder", DD_XSEC);
    const std::string before = fwtest::read_bytes(dd_dir + "wcdn_twp.ddx");
    t::on_next_dialog([&](t::dialog_driver& d) {
        send_message(d.handle(), cdm_setfolder, 0, reinterpret_cast<intptr_t>(src_dir.c_str()));
        d.click(WAIMP_FIND_NOW);
        send_dlg_item_message(d.handle(), WAIMP_NAMES_LIST, lb_setsel, 1, 0);
        d.click(plat::idc_ok);
    });
    // The filter asks for well dictionaries, but the file offered was written as DD_XSEC, so its
    // kind is found out from its contents and not from its name.
    wa_import_request* r = import(WA_IMPORT_MODE_DICTS, "WELL    ");
    ASSERT_NE(r, nullptr) << "the file is skipped, the import goes on";
    // The request counts the files chosen, not those imported. Code that uses it has to look for
    // an empty name to find a refused file.
    ASSERT_EQ(r->count, 1);
    EXPECT_EQ(r->names[0], "") << "a refused file has no name";
    EXPECT_EQ(r->entry_name, "");
    EXPECT_EQ(fwtest::read_bytes(dd_dir + "wcdn_twp.ddx"), before) << "the folder's own dictionary is kept";
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(list().entries.size(), standard_entries().size());
}

TEST_F(ImportUtility, ADictionaryRenamedOnTheWayInIsRegistered) {
    // Unlike the dictionary in the test above, this one has a name the folder does not hold and is
    // of the right kind, so it reaches the question for an entry name.
    watest::write_dict(src_dir + "wnew_sys.ddx", "Fresh System", DD_WELL);
    t::on_next_dialog([&](t::dialog_driver& d) {
        send_message(d.handle(), cdm_setfolder, 0, reinterpret_cast<intptr_t>(src_dir.c_str()));
        d.click(WAIMP_FIND_NOW);
        send_dlg_item_message(d.handle(), WAIMP_NAMES_LIST, lb_setsel, 1, 0);
        d.click(plat::idc_ok);
    });
    t::on_next_dialog([](t::dialog_driver& d) {
        d.type(WA_NAME_EDIT, "Renamed System");
        d.click(plat::idc_ok);
    });
    wa_import_request* r = import(WA_IMPORT_MODE_DICTS, "WELL    ");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->entry_name, "Renamed System");
    // The new name goes into the list entry alone. The file keeps its own name and is put in the
    // dictionary folder, not in the work area.
    EXPECT_TRUE(std::filesystem::exists(dd_dir + "wnew_sys.ddx"));
    std::string e = entry_of("wnew_sys.ddx");
    EXPECT_NE(e.find("MDADINAME:Renamed System"), std::string::npos) << e;
}

TEST_F(ImportUtility, AStopRegistersWhatWasHandledAndSaysSo) {
    make_source_well("good1.wr3", "GOOD-1");
    make_source_well("good2.wr3", "GOOD-2");
    // A list in the source folder that names a dictionary as a well, so the
    // dictionary is offered with the wells.
    watest::write_dict(src_dir + "zz.ddx", "Stray", DD_WELL);
    // Find Now trusts a list in the source folder about the kind of file, which lets the
    // dictionary through to the import, where it is refused.
    write_list({entry("WELLNAME:", "Stray", "wcdn_twp", "zz.ddx")}, src_dir);
    choose_in_dialog();
    // A stop in the middle still returns a request, unlike Cancel, because the two wells before it
    // were copied and the caller has to show them.
    EXPECT_NE(import(WA_IMPORT_MODE_WELLS), nullptr) << "what was imported is refreshed";
    std::vector<std::string> texts = box_texts();
    // The order of the boxes matters: the first carries the number of the refusal, the second
    // names the files that came in.
    ASSERT_EQ(texts.size(), 2u) << "the refusal, then what was imported";
    EXPECT_NE(texts[0].find("3000052"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("good1.wr3"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("good2.wr3"), std::string::npos) << texts[1];
    EXPECT_NE(entry_of("good1.wr3"), "");
    EXPECT_NE(entry_of("good2.wr3"), "");
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "zz.ddx"));
}

// With refuse set, an existing target is an error and is left alone; without it the target may be
// replaced. A missing source and a missing target folder have numbers of their own.
TEST_F(ImportUtility, WacopyfileReportsEachFault) {
    std::string source = src_dir + "a.bin", target = wa_dir + "a.bin";
    fwtest::write_bytes(source, std::string(200000, 'x'));
    struct {
        int refuse;
        std::string from, to;
        int code;
    } cases[] = {
        {0, src_dir + "missing.bin", target, 1000509},
        {1, source, wa_dir + "alpha1.wr3", 1000511},
        {0, source, wa_dir + "no/such/folder/a.bin", 1000502},
        {0, source, target, 0},
    };
    for (auto& c : cases) {
        // Without this the fault of the case before would still be reported, and the last case,
        // which expects 0, would fail.
        err_clear();
        wacopyfile(c.refuse, c.from.c_str(), c.to.c_str());
        EXPECT_EQ(err_code(), c.code) << c.from << " -> " << c.to;
    }
    // The last case is the successful one, so the target now holds its copy.
    EXPECT_EQ(fwtest::read_bytes(target), fwtest::read_bytes(source));
}

// The copy of a well another program writes is waited for as a writer
// waits, then refused with the reason; nothing is copied.
TEST_F(ImportUtility, WacopyfileSaysTheSourceIsBeingWritten) {
    err_init(nullptr, 0, "Import", "fenwold");  // the message file names what failed in words
    make_source_well("held.wr3", "HELD-1");
    const std::string source = src_dir + "held.wr3", target = wa_dir + "held.wr3";
    const int holder = file_layer().open(source.c_str(), f_readwrite);
    // The lock is taken on the part that marks a writer, as a program does that has the well open
    // for writing. It belongs to the handle and ends when that is closed.
    ASSERT_EQ(try_lock(holder, lock_kind::exclusive, lock_part::writer_mark), lock_taken);
    err_clear();
    wacopyfile(0, source.c_str(), target.c_str());
    EXPECT_EQ(err_code(), ERR_OPEN);
    ASSERT_GT(err_depth(), 0);
    // The message must name the source with its full path and give the reason, so that the user
    // knows which file to release.
    EXPECT_NE(std::string(err_entry_at(0)->message).find(source + r3_busy_text), std::string::npos)
        << err_entry_at(0)->message;
    EXPECT_FALSE(std::filesystem::exists(target));
    err_clear();
    err_free();
    file_layer().close(holder);
}

// A well whose entry name changed on the way in gets its new name written
// into the copy; when another program holds the copy by then, the import
// says so and leaves the well out, rather than registering it unchanged.
TEST_F(ImportUtility, ARenamedWellItsCopyHeldIsReportedAndLeftOut) {
    err_init(nullptr, 0, "Import", "fenwold");
    make_source_well("beta7.wr3", "BETA-7");
    // Another program takes the copy for writing as soon as it has its name.
    struct holds_copies : plat::file_ops_forward {
        explicit holds_copies(std::string folder)
            : file_ops_forward(plat::posix_file_ops()), folder(std::move(folder)) {}
        // The handles are closed through the layer below. The layer object is declared before the
        // scope that installs it and so outlives it, which keeps the copy held during the whole
        // import.
        ~holds_copies() override {
            for (int fh : held) next_.close(fh);
        }
        // A copy gets its final name by a rename when it is complete. Taking the lock right after
        // that rename puts it between the copying and the writing of the new entry name.
        int rename(const char* from, const char* to) override {
            const int rc = next_.rename(from, to);
            if (rc == 0 && std::string(to) == folder + "beta7.wr3") {
                const int fh = next_.open(to, f_readwrite);
                if (try_lock(fh, lock_kind::exclusive, lock_part::writer_mark) == lock_taken) held.push_back(fh);
            }
            return rc;
        }
        std::string folder;
        std::vector<int> held;
    } layer(wa_dir);
    plat::scoped_file_layer use(layer);
    choose_in_dialog();
    t::on_next_dialog([](t::dialog_driver& d) {   // the entry name, changed
        d.type(WA_NAME_EDIT, "BETA-RENAMED");
        d.click(plat::idc_ok);
    });
    import(WA_IMPORT_MODE_WELLS);
    // Makes sure the situation really came about. If the copy had not been held, the checks below
    // would be testing an ordinary import.
    ASSERT_EQ(layer.held.size(), 1u) << "the copy was held";
    const std::vector<std::string> texts = box_texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.find(wa_dir + "beta7.wr3" + r3_busy_text) != std::string::npos;
    })) << "the refusal is shown";
    EXPECT_TRUE(entry_of("beta7.wr3").empty()) << "not registered without its new name";
    // The copy is removed although another handle has it open, so no file is left in the work area
    // without an entry.
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "beta7.wr3")) << "the copy goes";
    err_free();
}

} // namespace

namespace {

using namespace seltest;

// Rewrites the revision as a four-byte number with the low byte first: the value goes into byte 24
// and the next three are cleared. The file must be at least 28 bytes long.
void set_revision(const std::string& path, char revision) {
    std::string bytes = fwtest::read_bytes(path);
    bytes[24] = revision; // the header's revision, after the magic and the type name
    bytes[25] = bytes[26] = bytes[27] = 0;
    fwtest::write_bytes(path, bytes);
}

// Acts as a successful conversion: it marks the file as revision 2 and returns 0. A result other
// than 0, as from the function below, means failure.
int converts(const char* path) {
    set_revision(path, 2);
    return 0;
}
int fails_to_convert(const char*) {
    return 1;
}

// The conversion function is set for the whole program, so it is taken out after each test.
// Otherwise later tests would convert files with it.
class OldRevisionImport : public ImportUtility {
  protected:
    void TearDown() override {
        well_set_revision_upgrade(nullptr);
        ImportUtility::TearDown();
    }
    // Good for exactly one well in the source folder: the second queued answer is for the entry
    // name, which is asked when a single well is imported.
    wa_import_request* import_one() {
        choose_in_dialog();
        t::on_next_dialog([](t::dialog_driver& d) { d.click(plat::idc_ok); }); // the entry name
        return import(WA_IMPORT_MODE_WELLS);
    }
};

TEST_F(OldRevisionImport, TheCopyIsConvertedAndTheSourceLeftAsItWas) {
    make_source_well("old1.wr3", "OLD-1");
    set_revision(src_dir + "old1.wr3", 0);
    const std::string source = fwtest::read_bytes(src_dir + "old1.wr3");
    well_set_revision_upgrade(converts);
    wa_import_request* r = import_one();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->entry_name, "OLD-1");
    // The conversion must work on the copy. The source is compared byte for byte, so even a
    // changed revision number in it would show.
    EXPECT_EQ(fwtest::read_bytes(src_dir + "old1.wr3"), source);
    EXPECT_EQ(fwtest::read_bytes(wa_dir + "old1.wr3")[24], 2);
    EXPECT_NE(entry_of("old1.wr3"), "");
}

TEST_F(OldRevisionImport, TheConvertedCopyKeepsNoOriginalBesideIt) {
    make_source_well("old3.wr3", "OLD-3");
    set_revision(src_dir + "old3.wr3", 1);
    well_set_revision_upgrade(convert_to_msd);
    ASSERT_NE(import_one(), nullptr);
    EXPECT_EQ(fwtest::read_bytes(wa_dir + "old3.wr3")[24], 2);
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "old3.wr3.rev1")) << "the source is the original";
    EXPECT_EQ(fwtest::read_bytes(src_dir + "old3.wr3")[24], 1);
}

TEST_F(OldRevisionImport, AFailedConversionSkipsTheFileAndRemovesItsCopy) {
    make_source_well("old2.wr3", "OLD-2");
    set_revision(src_dir + "old2.wr3", 0);
    well_set_revision_upgrade(fails_to_convert);
    wa_import_request* r = import_one();
    // A failed conversion is not expected to show a message. The loop reports the text of an
    // unexpected one, which says more than a wrong count.
    for (auto& b : t::boxes()) ADD_FAILURE() << "unexpected box: " << b.text;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->entry_name, "");
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "old2.wr3")) << "no copy without an entry";
    EXPECT_EQ(entry_of("old2.wr3"), "");
    EXPECT_EQ(list().entries.size(), standard_entries().size());
}

// A kept original already beside the target (a killed import's, or any
// other) makes the conversion of the copy keep its original under the next
// suffix: that one goes as well, and the import's journal names it while
// it may exist, so an import killed then leaves it to the next to remove.
TEST_F(OldRevisionImport, WhatTheConversionOfTheCopyKeptGoesWhateverItsSuffix) {
    make_source_well("old3.wr3", "OLD-3");
    set_revision(src_dir + "old3.wr3", 1);
    // With .rev1 taken, the conversion keeps its original as old3.wr3.rev1.2. The import must
    // remove that file and leave this older one, so it cannot go by a fixed suffix.
    fwtest::write_bytes(wa_dir + "old3.wr3.rev1", "an earlier kept copy");
    well_set_revision_upgrade(convert_to_msd);
    struct journal_at_rename : plat::file_ops_forward {
        journal_at_rename() : file_ops_forward(plat::posix_file_ops()) {}
        std::string target, folder, journals;
        int rename(const char* from, const char* to) override {
            // The journals are read just before a file takes the target's name. They are gone when
            // the import ends, so this is the way to see what they named while it ran.
            if (target == to)
                for (auto& f : std::filesystem::directory_iterator(folder))
                    if (f.path().extension() == ".jnl") journals += fwtest::read_bytes(f.path().string());
            return file_ops_forward::rename(from, to);
        }
    } layer;
    layer.target = wa_dir + "old3.wr3";
    layer.folder = wa_dir;
    {
        plat::scoped_file_layer use(layer);
        ASSERT_NE(import_one(), nullptr);
    }
    EXPECT_EQ(fwtest::read_bytes(wa_dir + "old3.wr3")[24], 2);
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "old3.wr3.rev1.2")) << "the source is the original";
    EXPECT_EQ(fwtest::read_bytes(wa_dir + "old3.wr3.rev1"), "an earlier kept copy") << "not this import's";
    // The tab after the name closes the first part of a journal line, so a longer name that merely
    // begins the same way does not match.
    EXPECT_NE(layer.journals.find("old3.wr3.rev1.2\t"), std::string::npos) << layer.journals;
}

TEST_F(OldRevisionImport, AKilledImportsKeptOriginalsAndWorkFilesGoWithItsJournal) {
    for (const char* f : {"gone.wr3", "gone.wr3.rev0", "gone.wr3.upgrade-9-1", "gone.wr3.upgrade-notes"})
        fwtest::write_bytes(wa_dir + f, "bytes");
    // The journal names the copy and its kept original but not the work file. gone.wr3.upgrade-9-1
    // is found by its name beside the copy, with two numbers at the end; upgrade-notes lacks them
    // and stays.
    fwtest::write_bytes(wa_dir + "waimport-9-0.jnl", "gone.wr3\t\ngone.wr3.rev0\t\n");
    make_source_well("new1.wr3", "NEW-1");
    ASSERT_NE(import_one(), nullptr);
    for (const char* f : {"gone.wr3", "gone.wr3.rev0", "gone.wr3.upgrade-9-1", "waimport-9-0.jnl"})
        EXPECT_FALSE(std::filesystem::exists(wa_dir + f)) << f;
    EXPECT_TRUE(std::filesystem::exists(wa_dir + "gone.wr3.upgrade-notes")) << "the user's";
}

} // namespace

namespace {

using namespace seltest;
using XsecImport = ImportUtility;

TEST_F(XsecImport, ACrossSectionComesWithItsCompanionAndItsName) {
    const std::string path = src_dir + "south.xs1";
    make_xsec(path, "South Line", {""});
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(h, 0);
    xsec_info info{};
    // The record is read, changed in one field and written back, so the name that make_xsec stored
    // is kept. The text set here later appears as the type in the list entry.
    xsec_getinfo(h, &info);
    std::snprintf(info.text2, sizeof info.text2, "xsec_sys");
    xsec_putinfo(h, &info);
    std::vector<ddinfo_entry> list = {watest::attr("WELLNAME:", "South Line")};
    xsec_put_db(h, list.data(), int(list.size()));
    data_dict d = watest::make_dict("Sections", DD_XSEC);
    DD_PUT_REC(h, REC_XSEC_DD, &d);
    dd_free(&d);
    ASSERT_EQ(err_code(), 0);
    xsec_close(h);
    // The companion has the name of the cross section with its first two characters replaced by
    // "xp", so south.xs1 goes with xputh.xs1. It is not chosen in the dialog and must come along
    // by itself.
    fwtest::write_bytes(src_dir + "xputh.xs1", "companion");

    choose_in_dialog();
    std::string asked;
    t::on_next_dialog([&](t::dialog_driver& n) {   // asked for every cross section
        asked = n.caption();
        n.type(WA_NAME_EDIT, "South Renamed");
        n.click(plat::idc_ok);
    });
    wa_import_request* r = import(WA_IMPORT_MODE_XSECS);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(caption, "Import Velk Cross Section Files");
    EXPECT_EQ(asked, "Edit Cross Section Name");
    EXPECT_EQ(r->entry_name, "South Renamed");
    EXPECT_EQ(fwtest::read_bytes(wa_dir + "xputh.xs1"), "companion");
    std::string e = entry_of("south.xs1");
    EXPECT_NE(e.find("MXSECNAME:South Renamed"), std::string::npos) << e;
    EXPECT_NE(e.find("MTYPE:xsec_sys"), std::string::npos) << e;
    // The copy is opened again because the list entry alone does not prove that the new name was
    // also written into the file.
    h = xsec_open((wa_dir + "south.xs1").c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    xsec_getinfo(h, &info);
    xsec_close(h);
    EXPECT_STREQ(info.name, "South Renamed") << "the copy carries the new name";
}

} // namespace

/*
 * Checks what callers get when they read a work-area list by kind. A hand-written list goes
 * through the filtered read, which returns entries, the union of their column labels, one view per
 * entry that maps columns to values, and the matching dictionaries. Further tests call the field
 * helpers directly on entry text and read models sorted by log name. Results are checked together
 * with the error stack and the recorded message boxes, since a missing, an empty and a corrupt
 * list are told apart by those.
 */
#include "workarea/list/wa_filter.h"

#include "tests/workarea/list/wa_fixture.h"
#include "workarea/list/wa_fields.h"
#include "workarea/list/wa_models.h"

#include <gtest/gtest.h>

namespace {

using namespace watest;
using FilteredList = watest::work_area;

// Joins the three parts of a dictionary with bars. The leading "All Types" item has no file, so
// its string ends in a bar.
std::vector<std::string> dict_names(const wa_list_result& r) {
    std::vector<std::string> out;
    for (const auto& d : r.dicts)
        out.push_back(std::string(d.prefix) + "|" + d.name + "|" + d.file);
    return out;
}

// Builds a model entry by hand, since entry() would add the TYPE and FILENAME fields that models
// lack. A trace is two fields in a row, file first and then name, and the label must bring its own
// colon.
std::string model(const char* label, const std::string& name, const std::string& log_name,
                  const std::vector<std::pair<std::string, std::string>>& traces) {
    std::string text = "[M" + std::string(label) + name + del() + field('M', "LOGFILE:", "log.lf") +
                       field('M', "LOGNAME:", log_name) + field('M', "CORFILE:", "c.cor");
    for (const auto& [file, tname] : traces)
        text += field('O', "TRACEFILE:", file) + field('O', "TRACENAME:", tname);
    return text + "]";
}

// Supplies one list that mixes wells, a section, dictionaries of two kinds and a model, so a
// filter that lets a wrong kind through changes the counts.
class FilteredListData : public FilteredList {
  protected:
    void SetUp() override {
        // The base set-up must run first, because it creates the folder that put_list writes into.
        FilteredList::SetUp();
        put_list(
            list_bytes(wa_tag_current,
                       {entry("WELLNAME:", "W1", "wcdn_twp", "w1.wr3", field('O', "KB:", "10")),
                        entry("XSECNAME:", "X1", "wcdn_twp", "x1.xsc"),
                        entry("DADINAME:", "Well DLS", "WELL    ", "wcdn_twp.ddx"),
                        entry("WELLNAME:", "W2", "other", "w2.wr3", field('O', "Zone:", "Z")),
                        entry("DADINAME:", "Sections", "XSEC    ", "xsstd.ddx"),
                        model("PLTMODEL:", "P1", "log", {})}));
    }
};

TEST_F(FilteredListData, WellsWithTheirColumnsAndDictionaries) {
    wa_list_result r;
    ASSERT_EQ(get_work_area_list(wa_dir.c_str(), WASEL_WELLS, " ", &r), 0);
    ASSERT_EQ(r.entries.size(), 2u);
    // Columns appear in the order they are first met: KB comes from W1 and Zone from W2. TYPE gets
    // no column.
    EXPECT_EQ(r.fields, (std::vector<std::string>{"WELLNAME", "FILENAME", "KB", "Zone"}));
    // The section dictionary is left out for a well read. The prefix is the file name without its
    // ending, so wcdn_twp.ddx gives wcdn_twp, the TYPE value of W1.
    EXPECT_EQ(dict_names(r),
              (std::vector<std::string>{"*|All Types|", "wcdn_twp|Well DLS|wcdn_twp.ddx"}));
    ASSERT_EQ(r.views.size(), 2u);
    EXPECT_EQ(r.views[0].value(r.entries[0], 2), "10");
    // Column 3 is Zone, which W1 lacks. A view answers for the shared column numbers, so has()
    // tells an absent field from a present one.
    EXPECT_FALSE(r.views[0].has(3));
    EXPECT_EQ(r.views[1].value(r.entries[1], 3), "Z");
    EXPECT_EQ(r.views[1].value(r.entries[1], 1), "w2.wr3");
}

TEST_F(FilteredListData, DictionaryFilter) {
    struct {
        const char* dd_filter;
        size_t count;
    } cases[] = {{"XSEC    ", 1}, {"WELL    ", 1}, {" ", 2}, {nullptr, 2}};
    // The filter is compared with the dictionary's TYPE value, padding included in these cases; a
    // blank or null filter lets both dictionaries through.
    for (const auto& c : cases) {
        wa_list_result r;
        ASSERT_EQ(get_work_area_list(wa_dir.c_str(), WASEL_DICTS, c.dd_filter, &r), 0);
        EXPECT_EQ(r.entries.size(), c.count) << (c.dd_filter ? c.dd_filter : "none");
    }
}

TEST_F(FilteredListData, ModelsWithoutTypeField) {
    wa_list_result r;
    ASSERT_EQ(get_work_area_list(wa_dir.c_str(), WASEL_PLOT_MODELS, "", &r), 0);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.fields[0], "PLTMODEL");
    EXPECT_EQ(err_code(), 0);
}

// An entry whose fields cannot be taken fails the whole read, except a
// model entry, which carries no TYPE field.
TEST_F(FilteredList, AnEntryWithoutTypeFieldFailsTheReadUnlessItIsAModel) {
    // Both entries are well formed except for the absent TYPE field, so that alone accounts for
    // the failures below.
    const std::string no_type = "[MWELLNAME:W3" + del() + field('M', "FILENAME:", "w3.wr3") + "]";
    const std::string wavelet_no_type = "[MWVLTNAME:R" + del() + field('M', "FILENAME:", "r.wvl") + "]";
    put_list(list_bytes(wa_tag_current, {entry("WELLNAME:", "W1", "wcdn_twp", "w1.wr3"), no_type,
                                         wavelet_no_type, model("PLTMODEL:", "P1", "log", {}),
                                         model("AVOMODEL:", "A1", "log", {})}));
    // W1 is complete and stands before the faulty well, yet the well read must return no entries:
    // a fault midway also discards what was already collected.
    struct {
        int filter;
        int result;
        size_t entries;
    } cases[] = {
        {WASEL_WELLS, -1, 0},
        {WASEL_WAVELETS, -1, 0},
        {WASEL_PLOT_MODELS, 0, 1},
        {WASEL_AVO_MODELS, 0, 1},
    };
    for (const auto& c : cases) {
        // The error stack outlives a call, so without this a failing case would leave its code for
        // the next one.
        err_clear();
        wa_list_result r;
        EXPECT_EQ(get_work_area_list(wa_dir.c_str(), c.filter, " ", &r), c.result) << c.filter;
        EXPECT_EQ(r.entries.size(), c.entries) << c.filter;
        EXPECT_EQ(r.views.size(), c.entries) << c.filter;
        if (c.result == 0) {
            EXPECT_EQ(err_code(), 0) << c.filter;
            continue;
        }
        EXPECT_TRUE(r.fields.empty() && r.dicts.empty()) << c.filter << ": every output empty";
        EXPECT_EQ(err_code(), ERR_MEMORY) << c.filter;
        EXPECT_STREQ(err_entry_at(0)->name, "get_work_area_list()") << c.filter;
    }
    err_clear();
}

TEST_F(FilteredList, OlderDictionaryEntriesAreClassifiedByTheirFile) {
    write_dict(wa_dir + "oldwell.000", "Old well dictionary", DD_WELL);
    write_dict(wa_dir + "oldxs.ddx", "Old section dictionary", DD_XSEC);
    // A blank TYPE says nothing about the kind, so the dictionary file has to be opened. The
    // entries name their files without an ending, and oldwell.000 and oldxs.ddx show two endings
    // on disk.
    put_list(list_bytes(wa_tag_current, {entry("DADINAME:", "Old W", " ", "oldwell"),
                                         entry("DADINAME:", "Old X", " ", "oldxs"),
                                         entry("DADINAME:", "Missing", " ", "gone")}));
    wa_list_result r;
    ASSERT_EQ(get_work_area_list(wa_dir.c_str(), WASEL_XSECS, " ", &r), 0);
    // The well dictionary is filtered out, and the one whose file is gone is dropped without an
    // error.
    EXPECT_EQ(dict_names(r), (std::vector<std::string>{"*|All Types|", "oldxs|Old X|oldxs"}));
    EXPECT_EQ(err_code(), 0);
}

TEST_F(FilteredList, EmptyAndMissingLists) {
    wa_list_result r;
    EXPECT_EQ(get_work_area_list(wa_dir.c_str(), WASEL_WELLS, " ", &r), -1);
    EXPECT_EQ(err_code(), 0) << "a folder without a list is no fault";

    // A list that exists but holds no entries is a successful read: the result is 0 and the error
    // code alone tells it from a full one. Even the "All Types" item is absent then.
    put_list(list_bytes(wa_tag_current, {}, 2));
    EXPECT_EQ(get_work_area_list(wa_dir.c_str(), WASEL_WELLS, " ", &r), 0);
    EXPECT_EQ(err_code(), ERR_NO_ENTRIES);
    EXPECT_TRUE(r.entries.empty() && r.dicts.empty() && r.fields.empty());
}

TEST_F(FilteredList, CorruptListGivesNothing) {
    // The count starts at byte 82 and takes four bytes, and the entry's length takes two more, so
    // cutting at 90 leaves two bytes of the entry itself.
    put_list(list_bytes(wa_tag_current, {entry("WELLNAME:", "W", "t", "w")}).substr(0, 90));
    wa_list_result r;
    EXPECT_EQ(get_work_area_list(wa_dir.c_str(), WASEL_WELLS, " ", &r), -1);
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(FilteredListData, GetWorkareaSplitsWellsAndSections) {
    std::vector<wa_entry> wells, xsecs;
    // Success is 1 here and failure 0, unlike get_work_area_list, where success is 0 and failure
    // -1.
    EXPECT_EQ(get_workarea(wa_dir.c_str(), &wells, &xsecs), 1);
    EXPECT_EQ(wells.size(), 2u);
    EXPECT_EQ(xsecs.size(), 1u);
    std::filesystem::remove(list_path());
    EXPECT_EQ(get_workarea(wa_dir.c_str(), &wells, &xsecs), 0);
    // The missing list is told to the user in a box and leaves no error code behind.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(err_code(), 0);
}

TEST(EntryFields, UnionOfFields) {
    std::vector<std::string> labels;
    wa_field_view view;
    const std::string well = entry("WELLNAME:", "W1", "wcdn_twp", "a.wr3");
    // The labels vector grows from call to call, while the view describes one entry; slot n of the
    // view belongs to label n.
    EXPECT_EQ(get_union_of_fields(well, &view, labels), 0);
    EXPECT_EQ(labels, (std::vector<std::string>{"WELLNAME", "FILENAME"}));
    ASSERT_EQ(view.slots.size(), 2u);
    EXPECT_EQ(view.value(well, 0), "W1");
    EXPECT_EQ(view.value(well, 1), "a.wr3");

    // A TYPE value of one character: the fields after it are still found.
    std::vector<std::string> wl;
    const std::string wavelet =
        entry("WVLTNAME:", "Ricker", " ", "r.wvl", field('O', "Freq:", "30"));
    EXPECT_EQ(get_union_of_fields(wavelet, &view, wl), 0);
    EXPECT_EQ(wl, (std::vector<std::string>{"WVLTNAME", "FILENAME", "Freq"}));
    EXPECT_EQ(view.value(wavelet, 2), "30");

    std::vector<std::string> ml;
    // The model name is taken before the absent TYPE field stops the scan, so its label stays in
    // the list although the call fails.
    EXPECT_EQ(get_union_of_fields(model("PLTMODEL:", "P", "L", {}), &view, ml), -2);
    EXPECT_EQ(ml, (std::vector<std::string>{"PLTMODEL"}));
    EXPECT_EQ(get_union_of_fields("", &view, ml), -2);
}

TEST(EntryFields, GetFieldAndGatherValues) {
    const std::string e = entry("WELLNAME:", "W1", "t", "a.wr3", field('O', "KB:", " 12 "));
    std::string value;
    EXPECT_EQ(wa_get_field(&value, e, "FILENAME"), 0);
    EXPECT_EQ(value, "a.wr3");
    // A miss also clears the output, so the value of the previous call cannot be mistaken for a
    // new one.
    EXPECT_EQ(wa_get_field(&value, e, "MISSING:"), -1);
    EXPECT_EQ(value, "");
    // The values passed in are ignored: "x" is replaced by the stored " 12 ", blanks kept, and "y"
    // by an empty string because the field is missing.
    std::vector<ddinfo_entry> got = wa_gather_values(e, {attr("KB", "x"), attr("Nope:", "y")});
    EXPECT_STREQ(got[0].code, "KB");
    EXPECT_STREQ(got[0].value, " 12 ");
    EXPECT_STREQ(got[1].value, "");
    std::vector<std::string> labels = {"A"};
    // The result is 1 when the label was added and 0 when it was there already.
    EXPECT_EQ(add_field_to_list("A", labels), 0);
    EXPECT_EQ(add_field_to_list("B", labels), 1);
}

TEST_F(FilteredList, ModelLists) {
    put_list(list_bytes(wa_tag_current,
                        {model("PLTMODEL:", "P1", "gamma",
                               {{"t3.trc", "zeta"}, {"t1.trc", "alpha"}, {"t2.trc", "mid"}}),
                         model("AVOMODEL:", "A1", "abc", {}),
                         model("AVOMODEL:", "A2", "Abd", {{"x", "y"}}),
                         model("PLTMODEL:", "P2", "beta", {})}));
    std::vector<wa_model> models;
    // Models come back sorted by log name, so P2 with "beta" precedes P1 with "gamma" although it
    // stands last in the list. Traces are sorted by name, and their files move with them: zeta and
    // t3.trc go from first to last.
    ASSERT_EQ(wa_get_model(wa_dir.c_str(), &models, WASEL_PLOT_MODELS), 2);
    EXPECT_STREQ(models[0].name, "P2");
    ASSERT_EQ(models[1].traces.size(), 3u);
    EXPECT_STREQ(models[1].traces[0].name, "alpha");
    EXPECT_STREQ(models[1].traces[2].file, "t3.trc");
    EXPECT_STREQ(models[1].log_file, "log.lf");
    EXPECT_STREQ(models[1].cor_file, "c.cor");
    EXPECT_TRUE(models[0].traces.empty());

    // The vector still holds the plot models here; a count of 2 with an AVO model in front shows
    // they were replaced, not added to.
    ASSERT_EQ(wa_get_model(wa_dir.c_str(), &models, WASEL_AVO_MODELS), 2);
    EXPECT_STREQ(models[0].log_name, "Abd") << "plain byte order puts upper case first";
    wa_free_models(&models);
    EXPECT_TRUE(models.empty());

    std::filesystem::remove(list_path());
    EXPECT_EQ(wa_get_model(wa_dir.c_str(), &models, WASEL_PLOT_MODELS), -1);
    EXPECT_TRUE(models.empty());
}

TEST_F(FilteredList, ModelsBuiltOnACrossSection) {
    // A model's name is the file of the cross section it is built on.
    put_list(list_bytes(wa_tag_current, {model("PLTMODEL:", "xs1.xsc", "L", {}),
                                         model("PLTMODEL:", "xs2.xsc", "L", {}),
                                         model("AVOMODEL:", "xs1.xsc", "L", {})}));
    int found = 0;
    std::vector<ddinfo_entry> criteria = {attr("PLTMODEL:", "xs1.xsc")};
    // The AVO model has the same name but is not counted, because the kind must match too.
    wa_list_read_sel(WA_PLTMODEL, wa_dir.c_str(), criteria, &found);
    EXPECT_EQ(found, 1);
    // Matching is exact here, unlike wa_delete_models, which ignores letter case. The count is
    // also reset from 1 to 0.
    criteria = {attr("PLTMODEL:", "XS1.XSC")};
    wa_list_read_sel(WA_PLTMODEL, wa_dir.c_str(), criteria, &found);
    EXPECT_EQ(found, 0);
    // Empty criteria select nothing rather than everything.
    wa_list_read_sel(WA_PLTMODEL, wa_dir.c_str(), {}, &found);
    EXPECT_EQ(found, 0);
}

} // namespace

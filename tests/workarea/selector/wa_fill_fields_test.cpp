// The attribute form laid out from a dictionary, its checks, and the name
// and identifier it gives a new well; the save-as decision.
#include "store/dialogs/dialogs.h"
#include "tests/workarea/selector/selector_fixture.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/selector/wa_dialogs.h"
#include "workarea/selector/wa_fill_fields.h"

namespace {
using namespace seltest;
using namespace plat;

// Replaces the fixture's township dictionary with one that also has an integer field, real fields,
// a box and templates for file names and identifiers, so that the form has something to lay out
// and check.
class FillFields : public selector_area {
  protected:
    void SetUp() override {
        // The base writes a plain dictionary under the same file name, so it must run before the
        // one built here is written over it.
        selector_area::SetUp();
        dd_field depth = watest::dd_text_field("DEPTH:", "Depth:", 5, 6);
        depth.kind = DD_INTEGER;
        // The upper limit 99999 is the largest number that fits the field's width of 5.
        depth.int_min = 0;
        depth.int_max = 99999;
        depth.entry_column = 20;
        depth.label_row = 6;
        depth.label_column = 1;
        data_dict d = watest::make_dict("Township", DD_WELL, {depth});
        // Labels and entries share a row, labels at column 1 and entries at column 20, so that
        // they do not overlap on the form.
        for (int i = 0; i < d.header.field_count; ++i) {
            d.fields[i].label_row = d.fields[i].entry_row;
            d.fields[i].label_column = 1;
            d.fields[i].entry_column = 20;
        }
        d.fields[3].kind = d.fields[4].kind = DD_REAL; // stays real on reading
        d.fields[3].real_min = d.fields[4].real_min = -180;
        d.fields[3].real_max = d.fields[4].real_max = 180;
        std::snprintf(d.header.filename_template, dd_template_size, "WELLNAME:_5_V_3_w_1_r_1_3_1");
        std::snprintf(d.header.wellid_template, dd_template_size, "WELLNAME:_10");
        d.header.box_count = 1;
        d.boxes = static_cast<dd_index_entry*>(std::calloc(1, sizeof(dd_index_entry)));
        d.boxes[0] = {0, 6, 0, 60};
        ASSERT_EQ(wr_dd_file((dd_dir + "wcdn_twp.ddx").c_str(), &d.header, d.fields, d.boxes), 0);
        // The file now holds everything the tests need. The box array hangs on d, and nothing but
        // d is released here.
        dd_free(&d);
    }
};

// Edit boxes are numbered in field order from FILL_EDIT_FIRST: 0 is the name, 3 the first real
// field and 5 the added DEPTH:. Two attempts to accept the form fail before the third succeeds.
TEST_F(FillFields, TheFormChecksValuesAndNamesTheNewWell) {
    well_info info{};
    std::snprintf(info.name, sizeof info.name, "Echo");
    std::snprintf(info.dict_name, sizeof info.dict_name, "wcdn_twp");
    std::vector<ddinfo_entry> list;
    std::string stem;
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Well Information - Township");
        EXPECT_EQ(d.text(FILL_EDIT_FIRST), "Echo");
        d.type(FILL_EDIT_FIRST + 3, "12.5");
        d.type(FILL_EDIT_FIRST + 5, "4x");
        invalidate_rect(d.handle(), nullptr, true);
        d.save_png("wa-fill-fields");
        // The fields before the faulty one have already been checked by this attempt, so 12.5 is
        // rewritten as 12.50 although the form stays open.
        d.click(FILL_OK);
        ASSERT_TRUE(d.is_open()) << "not an integer";
        d.type(FILL_EDIT_FIRST + 5, "42");
        d.type(FILL_EDIT_FIRST, "");
        d.click(FILL_OK);
        ASSERT_TRUE(d.is_open()) << "the name is missing";
        d.type(FILL_EDIT_FIRST, "Echo");
        d.click(FILL_OK);
    });
    std::string shown_id;
    // Queued before the call, because the identifier dialog follows the form within the same
    // fill_dd_fields call.
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Well ID");
        shown_id = d.text(WELLID_EDIT);
        d.click(idc_ok);
    });
    data_dict dict{};
    auto name = fill_dd_fields(0, nullptr, wa_dir.c_str(), &stem, &list, &info, nullptr, &dict);
    ASSERT_TRUE(name.has_value());
    // The template turns Echo into the stem echo-000, and the well extension is added to the name
    // returned but not to the stem.
    EXPECT_EQ(*name, "echo-000.wr3");
    EXPECT_EQ(stem, "echo-000");
    // Five fields come with every well dictionary of the fixture, and DEPTH: is the sixth.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_STREQ(list[5].code, "DEPTH:");
    EXPECT_STREQ(list[5].value, "00042") << "an integer is stored at its width";
    EXPECT_STREQ(list[3].value, "12.50") << "written back formatted by the first OK";
    // OK was pressed without typing, so the identifier offered is the one stored.
    EXPECT_EQ(std::string(info.identifier), shown_id);
    EXPECT_EQ(dict.header.field_count, 6) << "the dictionary goes to the caller";
    // One box for "4x" and one for the missing name.
    ASSERT_EQ(t::boxes().size(), 2u);
    // The caller takes over the dictionary and has to free it.
    dd_free(&dict);
}

// Cancelling returns no name and leaves the attribute list empty. The stem and the dictionary are
// optional outputs and may be null.
TEST_F(FillFields, CancelGivesNothing) {
    well_info info{};
    std::snprintf(info.dict_name, sizeof info.dict_name, "wcdn_twp");
    std::vector<ddinfo_entry> list;
    t::on_next_dialog([](t::dialog_driver& d) { d.click(FILL_CANCEL); });
    EXPECT_FALSE(fill_dd_fields(0, nullptr, wa_dir.c_str(), nullptr, &list, &info, nullptr, nullptr));
    EXPECT_TRUE(list.empty());
}

// Text that is not a number of the field's kind gives 3000060, a number outside the limits
// 3000066, and text outside the choices 3005133. So 4.5 is refused for an integer by its form, but
// 2000 by its range.
TEST(FillCheck, ValuesAgainstTheirFields) {
    dd_field integer{};
    integer.kind = DD_INTEGER;
    integer.width = 5;
    integer.int_min = 0;
    integer.int_max = 1000;
    dd_field real{};
    real.kind = DD_REAL;
    real.decimals = 2;
    real.real_min = -10;
    real.real_max = 10;
    dd_field text{};
    // A choice with two texts is a range and one with a null second text is a single value. "B7"
    // lies between A and C and is accepted, "D" lies beyond; "x" fails because case counts.
    dd_choice choices[2] = {{const_cast<char*>("A"), const_cast<char*>("C")}, {const_cast<char*>("X"), nullptr}};
    text.choices = choices;
    text.choice_count = 2;
    struct {
        const dd_field* f;
        const char* value;
        int code;
        const char* stored;
    } cases[] = {
        {&integer, "42", 0, "00042"}, {&integer, "4.5", 3000060, ""}, {&integer, "2000", 3000066, ""},
        {&real, "3.14159", 0, "3.14"}, {&real, "x", 3000060, ""},       {&real, "11", 3000066, ""},
        {&text, "B7", 0, "B7"},         {&text, "X", 0, "X"},             {&text, "x", 3005133, ""},
        {&text, "D", 3005133, ""},
    };
    for (auto& c : cases) {
        std::string stored;
        EXPECT_EQ(fill_check_value(*c.f, c.value, &stored), c.code) << c.value;
        // The stored form is compared only for accepted values.
        if (c.code == 0) {
            EXPECT_EQ(stored, c.stored) << c.value;
        }
    }
}

using SaveAs = selector_area;

// The result tells what is taken: 0 nothing, 1 the file, 2 the name, 3 both by the same entry, and
// 243 when name and file belong to different entries. Blanks around a name do not count, so "
// Alpha 1 " is found.
TEST_F(SaveAs, TakenNamesAndFiles) {
    EXPECT_EQ(wa_name_file_taken(wa_dir.c_str(), WA_WELL, "Nobody", "none.wr3"), 0);
    EXPECT_EQ(wa_name_file_taken(wa_dir.c_str(), WA_WELL, "Nobody", "alpha1.wr3"), 1);
    EXPECT_EQ(wa_name_file_taken(wa_dir.c_str(), WA_WELL, " Alpha 1 ", "none.wr3"), 2);
    EXPECT_EQ(wa_name_file_taken(wa_dir.c_str(), WA_WELL, "Alpha 1", "alpha1.wr3"), 3);
    EXPECT_EQ(wa_name_file_taken(wa_dir.c_str(), WA_WELL, "Alpha 1", "bravo2.wr3"), 243);
    std::string file = "alpha1.wr3";
    // With only the file taken, a new file name is chosen without a question and saving goes on.
    EXPECT_EQ(wa_save_as_decide(1, "Well", wa_dir.c_str(), "alpha", &file), 0);
    EXPECT_NE(file, "alpha1.wr3");
    // With the name taken the user is asked, and cancelling gives 1, which stops the save.
    t::answer_next_box(id_cancel);
    file = "x.wr3";
    EXPECT_EQ(wa_save_as_decide(2, "Well", wa_dir.c_str(), "alpha", &file), 1);
}

} // namespace

// Whole cross sections: a section with several wells, correlations, bodies,
// entities and well parameters written, closed, reopened and compared; what
// the reader and writer do to correlation states, ranges and empty tables.
#include "display/bodies/xsec_geometry.h"
#include "store/xsection/xsec_correlations.h"
#include "store/xsection/xsec_display.h"
#include "store/well/well_display_records.h"
#include "store/xsection/xsec_entities.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"

#include "tests/store/xsection/xsec_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace xsectest;

// Builds a three-well section in memory, sends it through build_cross_section and
// open_cross_section on a scratch file, and checks what comes back. The builders at the top feed
// make_section, and the section struct frees the result when a test ends. The fixture's write and
// reopen carry out the round trip, and expect_same compares the result with constants that
// make_section planted, so the builders and that function must change together. Several tests
// alter the file through a record handle between the two steps to provoke a default or a refusal.
// The last two tests need no file and exercise the ordering of correlation lines directly.
well_log gamma_ray(int instance, float top, int samples) {
    well_log log;
    log.type = 5501;
    log.instance = instance;
    std::strcpy(log.desc.name, "GR");
    std::strcpy(log.desc.units, "API");
    log.desc.values[2] = 3.0f;
    log.desc.values[3] = 4.0f;
    log.desc.top_depth = top;
    log.desc.bottom_depth = top + 0.5f * static_cast<float>(samples - 1);
    log.desc.step = 0.5f;
    log.sample_count = samples;
    for (int i = 0; i < samples; ++i) log.samples.push_back(i % 7 == 3 ? WELL_NULL : 40.0f + static_cast<float>(i));
    return log;
}

// Values depend on the slot so that wells can be told apart and ranges worked out by hand. The
// curve starts at 300 + 10 * slot and has 41 samples half a unit apart, so it ends 20 lower: 300
// to 320, 310 to 330 and 320 to 340. value2 becomes 0, 1.5 and 3. Only slot 1 gets a deviation
// survey, which lets the comparison check a missing survey as well as a present one.
xs_well make_well(int slot, int units, float kb) {
    xs_well w;
    w.info = sample_info();
    std::snprintf(w.info.name, sizeof w.info.name, "Well %d", slot + 1);
    w.info.units = units;
    w.info.kb = kb;
    w.info.value2 = static_cast<float>(slot) * 1.5f;
    // The well holds this value twice, and expect_same compares the reopened outer copy with the
    // info copy, so the two have to start equal.
    w.value2 = w.info.value2;
    std::snprintf(w.text, sizeof w.text, "Remarks of well %d", slot + 1);
    w.tops = std::make_unique<tops_set>();
    top_entry t{};
    std::strcpy(t.name, "Belly River");
    t.depth = 400.0f + static_cast<float>(slot);
    t.state = 1;
    std::strcpy(t.source, "GEO");
    t.occurrence = 1;
    w.tops->tops.push_back(t);
    w.tvd = std::make_unique<tvd_data>();
    w.tvd->rows = {{100.0f, 99.0f}, {200.0f, 195.0f}};
    if (slot == 1) {
        w.survey = std::make_unique<deviation>();
        w.survey->stations = {{{0.0f, 0.0f, 0.0f}}, {{3.0f, 45.0f, 500.0f}}};
    }
    xs_curve c;
    c.log = gamma_ray(1, 300.0f + 10.0f * static_cast<float>(slot), 41);
    w.curves.push_back(std::move(c));
    w.track_control.assign(1, 0);
    return w;
}

// Returns the block by value with heap pointers inside. Assigning it into the parms array copies
// those pointers, so the array entry becomes their owner and the temporary must not free them.
// Only slot 2 has kind 4 and a free text; the other blocks keep a null free_text.
xsec_well_parms parm_block(int slot) {
    xsec_well_parms b{};
    std::snprintf(b.text_a, sizeof b.text_a, "track %d", slot);
    b.a2 = 100 * slot;
    b.item_count = 1;
    b.items = static_cast<xsec_parm_item*>(std::calloc(1, sizeof(xsec_parm_item)));
    b.items[0].ints[0] = slot;
    b.kind = slot == 2 ? 4 : 0;
    if (slot == 2) b.free_text = strdup("free text");
    return b;
}

// A section built in memory: three wells (the second in metres), three
// correlation lines, three body polygons (one a child), parameters,
// attribute entries, a comment, tops sources and random annotations.
xs_dat* make_section() {
    // The caller owns the returned section, and the tests hand it to the section struct for
    // release. The counts are set by hand beside the data they describe, so adding a well, line,
    // body or entry means changing its count too.
    auto* xs = new xs_dat();
    xs->info = sample_xsec_info(3);
    xs->info.units = 0;
    xs->well_count = 3;
    for (int i = 0; i < 3; ++i) xs->well_ptr.push_back(make_well(i, i == 1 ? 1 : 0, 800.0f));

    corr_data* top = add_line(&xs->correlations, "Top", {{0, 300}, {1, 310}, {2, 320}});
    add_line(&xs->correlations, "Middle", {{0, 350}, {1.5f, 355}, {2, 360}});
    add_line(&xs->correlations, "Base", {{0, 400}, {2, 420}});
    // These three settings are there for the writer and reader to change: a zero ninth value, a
    // deleted mark on the first point and a state of 200 on the second. The correlation state test
    // expects 1, 0 and 0 in their place.
    top->values[8] = 0;
    top->points->flags[0] = cor_state_deleted;
    top->points->next->flags[0] = 200;
    xs->corr_count = 3;

    // Both pools must be ready before the polygon list is initialised on one of them and before
    // init_poly draws from them.
    plist_pool_init(&xs->poly_pool, sizeof(body_poly), poly_pool_per_block);
    plist_pool_init(&xs->point_pool, sizeof(poly_point), point_pool_per_block);
    plist_init(&xs->poly_pool, &xs->polygons);
    int id = 1;
    // All three calls share the id counter, so the order of creation fixes the ids: a is 1, its
    // child 2 and b 3. The comparison looks for id 2 among the children of the first polygon, so
    // swapping these calls would break it.
    body_poly* a = init_poly(&xs->point_pool, &xs->poly_pool, &xs->polygons, &id);
    body_poly* child = init_poly(&xs->point_pool, &xs->poly_pool, &a->children, &id);
    body_poly* b = init_poly(&xs->point_pool, &xs->poly_pool, &xs->polygons, &id);
    for (body_poly* p : {a, child, b}) {
        // Each body gets one point on its top and one on its bottom, which is why point_total is
        // 2. The top value includes the id, giving 301, 302 and 303, so no two bodies share the
        // same top.
        auto* q = static_cast<poly_point*>(plist_add(&p->top));
        *q = poly_point{0, 0.0f, 300.0f + static_cast<float>(p->id), 0.0f, 0, 0, nullptr};
        q = static_cast<poly_point*>(plist_add(&p->bottom));
        *q = poly_point{1, 1.0f, 350.0f, 0.0f, 0, 0, nullptr};
        p->point_total = 2;
        p->simple = 1;
    }
    b->relation_count = 1;
    b->relations = static_cast<strat_relation*>(std::malloc(sizeof(strat_relation)));
    b->relations[0] = {1.0f, 0.5f, 'S'};
    // The count takes in the child, although the top-level list holds only two polygons.
    xs->body_count = 3;
    // A fill of -1 means unset. Setting only entries 0 and 2 leaves a gap at 1, so the comparison
    // of the whole array also shows that unset entries survive between set ones.
    std::fill(std::begin(xs->body_fills), std::end(xs->body_fills), int16_t{-1});
    xs->body_fills[0] = 7;
    xs->body_fills[2] = 9;

    xs->parm_count = 3;
    xs->parms = static_cast<xsec_well_parms*>(std::calloc(3, sizeof(xsec_well_parms)));
    for (int i = 0; i < 3; ++i) xs->parms[i] = parm_block(i);

    xs->db_count = 2;
    xs->db = static_cast<ddinfo_entry*>(std::calloc(2, sizeof(ddinfo_entry)));
    std::strcpy(xs->db[0].code, "XSNAME:");
    std::strcpy(xs->db[0].value, "Line A");
    std::strcpy(xs->db[1].code, "AREA:");
    std::strcpy(xs->db[1].value, "North");

    // The section's own dictionary: two fields in position order.
    xs->dict.header.field_count = 2;
    xs->dict.header.rows = 4;
    xs->dict.header.columns = 40;
    std::strcpy(xs->dict.header.title, "Sections");
    xs->dict.fields = static_cast<dd_field*>(std::calloc(2, sizeof(dd_field)));
    std::strcpy(xs->dict.fields[0].code, "XSNAME:");
    std::strcpy(xs->dict.fields[0].label, "Name:");
    std::strcpy(xs->dict.fields[1].code, "AREA:");
    std::strcpy(xs->dict.fields[1].label, "Area:");
    for (int i = 0; i < 2; ++i) {
        xs->dict.fields[i].width = 20;
        xs->dict.fields[i].entry_row = i + 1;
        xs->dict.fields[i].entry_column = 1;
    }
    // The array has one slot more than there are fields, because -1 closes the list. The order 1,
    // 0 differs from the order in which the fields are stored, so a reader that merely numbered
    // the fields would fail the comparison.
    xs->dict.position_order = static_cast<int32_t*>(std::calloc(3, sizeof(int32_t)));
    xs->dict.position_order[0] = 1;
    xs->dict.position_order[1] = 0;
    xs->dict.position_order[2] = -1;

    std::strcpy(xs->comment, "Tied to the 1987 seismic line.");
    xs->tops_source_count = 2;
    // The section owns the array and each string separately. They come from calloc and strdup, so
    // they belong to the C heap and not to new and delete.
    xs->tops_sources = static_cast<char**>(std::calloc(2, sizeof(char*)));
    xs->tops_sources[0] = strdup("Velk");
    xs->tops_sources[1] = strdup("GEO");
    xs->rnd_count = 1;
    xs->rnd_annots = static_cast<rnd_annot*>(std::calloc(1, sizeof(rnd_annot)));
    xs->rnd_annots[0].text1 = strdup("Gas show");
    xs->rnd_annots[0].text2 = strdup("DST 1");
    xs->rnd_annots[0].values[0] = 1.25f;
    return xs;
}

// Frees the section at the end of the scope, also when a failed ASSERT leaves the test early.
struct section {
    xs_dat* xs = nullptr;
    ~section() { free_cross_section(&xs); }
};

// The length is bounded by the size of the array, so a name that fills it without a closing zero
// is still read within its limits.
std::vector<std::string> names_of(const corr_data* c) {
    std::vector<std::string> out;
    for (; c; c = c->next) out.emplace_back(c->name, strnlen(c->name, sizeof c->name));
    return out;
}

// Walks one level of the list and does not descend into children. For the built section the top
// level gives 1 and 3, so children need a call of their own.
std::vector<int> ids_of(const plist* l) {
    std::vector<int> out;
    for (auto* p = static_cast<body_poly*>(plist_first(l)); p;
         p = static_cast<body_poly*>(plist_step(PLIST_NEXT, p)))
        out.push_back(p->id);
    return out;
}

class XsecSection : public ::testing::Test {
protected:
    // Registers the display routines before each test, since saving fails without them and one
    // test takes them away.
    void SetUp() override {
        err_clear();
        xsec_geometry_register();
        path = dir.file("line_a.xsc");
    }
    void TearDown() override { err_clear(); }
    // A failed ASSERT here returns from this helper only; the test that called it carries on.
    void write(xs_dat* xs) {
        build_cross_section(path.c_str(), xs);
        ASSERT_EQ(err_code(), 0);
    }
    // Uses EXPECT because ASSERT needs a function returning void. A caller that cannot go on
    // without a section has to check xs itself.
    section reopen() {
        section s;
        open_cross_section(path.c_str(), &s.xs);
        EXPECT_EQ(err_code(), 0);
        EXPECT_NE(s.xs, nullptr);
        return s;
    }
    fwtest::scratch_dir dir;
    std::string path;
};

// Takes the section as built first and the reopened one second. Some checks use fixed values from
// make_section, such as the 500 of the second survey station, so it suits only sections that come
// from there. The ASSERT checks on counts and pointers come before the indexing that relies on
// them; when one fails, only this function is left.
void expect_same(const xs_dat* a, const xs_dat* b) {
    EXPECT_EQ(std::memcmp(&a->info, &b->info, sizeof a->info), 0);
    ASSERT_EQ(b->well_count, a->well_count);
    for (int i = 0; i < a->well_count; ++i) {
        const xs_well& wa = a->well_ptr[static_cast<size_t>(i)];
        const xs_well& wb = b->well_ptr[static_cast<size_t>(i)];
        EXPECT_STREQ(wb.info.name, wa.info.name);
        EXPECT_EQ(wb.info.units, wa.info.units);
        EXPECT_EQ(wb.value2, wa.info.value2);
        EXPECT_STREQ(wb.text, wa.text);
        ASSERT_TRUE(wb.tops && wa.tops);
        ASSERT_EQ(wb.tops->tops.size(), wa.tops->tops.size());
        EXPECT_EQ(wb.tops->tops[0].depth, wa.tops->tops[0].depth);
        ASSERT_TRUE(wb.tvd);
        EXPECT_EQ(wb.tvd->rows.size(), wa.tvd->rows.size());
        EXPECT_EQ(static_cast<bool>(wb.survey), static_cast<bool>(wa.survey)) << i;
        if (wa.survey) {
            EXPECT_EQ(wb.survey->stations[1].v[2], 500.0f);
        }
        ASSERT_EQ(wb.curves.size(), wa.curves.size());
        const well_log& la = wa.curves[0].log;
        const well_log& lb = wb.curves[0].log;
        EXPECT_EQ(lb.type, la.type);
        EXPECT_EQ(lb.samples, la.samples);
        EXPECT_EQ(lb.desc.top_depth, la.desc.top_depth);
        // The 4 is the descriptor's values[3] set by gamma_ray, which the reader has copied to the
        // second display value.
        EXPECT_EQ(wb.curves[0].display[1], 4.0f) << "display values from the descriptor";
        EXPECT_EQ(wb.track_control.size(), 1u);
    }
    // Only the names of the lines are compared, since the writer and reader change some point
    // states and the ninth value on purpose.
    EXPECT_EQ(names_of(b->correlations), names_of(a->correlations));
    EXPECT_EQ(b->corr_count, 3);
    EXPECT_EQ(b->body_count, a->body_count);
    EXPECT_EQ(std::memcmp(b->body_fills, a->body_fills, sizeof a->body_fills), 0);
    EXPECT_EQ(ids_of(&b->polygons), ids_of(&a->polygons));
    auto* pa = static_cast<body_poly*>(plist_first(&b->polygons));
    EXPECT_EQ(ids_of(&pa->children), std::vector<int>{2}) << "the child stays a child";
    ASSERT_EQ(b->parm_count, 3);
    EXPECT_STREQ(b->parms[1].text_a, "track 1");
    EXPECT_STREQ(b->parms[2].free_text, "free text");
    ASSERT_EQ(b->db_count, 2);
    EXPECT_STREQ(b->db[1].value, "North");
    ASSERT_EQ(b->dict.header.field_count, 2);
    EXPECT_STREQ(b->dict.header.title, "Sections");
    EXPECT_STREQ(b->dict.fields[1].label, "Area:");
    ASSERT_NE(b->dict.position_order, nullptr);
    EXPECT_EQ(b->dict.position_order[0], 1);
    EXPECT_EQ(b->dict.position_order[2], -1);
    EXPECT_STREQ(b->comment, a->comment);
    ASSERT_EQ(b->tops_source_count, 2);
    EXPECT_STREQ(b->tops_sources[1], "GEO");
    ASSERT_EQ(b->rnd_count, 1);
    EXPECT_STREQ(b->rnd_annots[0].text2, "DST 1");
}

TEST_F(XsecSection, ASectionWrittenAndReopenedHoldsEverythingItHeld) {
    section made{make_section()};
    write(made.xs);

    // Entities live beside the section in the same file.
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(h, 0);
    // The entity is filled with heap memory and freed by the test after the put calls. The
    // entities are put through a handle and are not part of make_section, so the later checks show
    // that building the section again leaves them in the file.
    xsec_entity legend{};
    legend.kind = 2;
    legend.line_count = 1;
    legend.lines = static_cast<char**>(std::calloc(1, sizeof(char*)));
    legend.lines[0] = strdup("Legend");
    ASSERT_EQ(xsec_putentity(h, &legend), 1);
    xsec_entity logo{};
    logo.kind = ENT_BITMAP;
    logo.bitmap_file = strdup("logo.bmp");
    ASSERT_EQ(xsec_put_bitmap_ent(h, &logo, 0), 1);
    xsec_free_entity(&legend);
    xsec_free_entity(&logo);
    xsec_close(h);

    section back = reopen();
    ASSERT_NE(back.xs, nullptr);
    expect_same(made.xs, back.xs);

    // Opened and written again into the existing file: nothing is lost.
    write(back.xs);
    section again = reopen();
    ASSERT_NE(again.xs, nullptr);
    expect_same(made.xs, again.xs);
    h = xsec_open(path.c_str(), R3_MODE_READ);
    xsec_entity e{};
    // The kind is set before the call because it tells xsec_getentity which entity to fetch.
    e.kind = 2;
    EXPECT_EQ(xsec_getentity(h, &e), 1);
    EXPECT_STREQ(e.lines[0], "Legend");
    xsec_free_entity(&e);
    xsec_entity* bitmaps = nullptr;
    int count = 0;
    EXPECT_EQ(xsec_get_bitmap_ent(h, &bitmaps, &count), 1);
    EXPECT_EQ(count, 1);
    xsec_free_entities(bitmaps, count);
    xsec_close(h);
}

TEST_F(XsecSection, CorrelationStatesAndTheNinthValueOnTheWayThrough) {
    section made{make_section()};
    write(made.xs);
    // Checked on the section that was written, not on the one read back: saving itself changes the
    // states and the ninth value in the caller's memory.
    EXPECT_EQ(made.xs->correlations->points->flags[0], 0) << "a deleted mark is written as 0";
    EXPECT_EQ(made.xs->correlations->values[8], 1);
    section back = reopen();
    const cor_pts* p = back.xs->correlations->points;
    EXPECT_EQ(p->flags[0], 0);
    EXPECT_EQ(p->next->flags[0], 0) << "a state of 128 or more reads as 0";
    EXPECT_EQ(back.xs->correlations->values[8], 1);
}

TEST_F(XsecSection, RangesAndViewDefaultsOfAReadSection) {
    section made{make_section()};
    write(made.xs);
    section back = reopen();
    const xs_dat* xs = back.xs;
    // Well 2 (metres) has its curve top at 310: (800 - 310) x 3.28084 in this
    // section in feet is the highest top.
    EXPECT_FLOAT_EQ(xs->elev_top, (800.0f - 310.0f) * 3.28084f);
    // The curves of wells 1 and 3 end at 320 and 340, giving 480 and 460, so 460 is the lowest
    // base. Well 2 converts to about 1542 and cannot be the lowest.
    float base_1 = 800.0f - (300.0f + 20.0f);
    float base_3 = 800.0f - (320.0f + 20.0f);
    EXPECT_FLOAT_EQ(xs->elev_base, std::min(base_1, base_3));
    EXPECT_EQ(xs->elev_top_copy, xs->elev_top);
    // The three wells carry 0, 1.5 and 3, so the range runs from 0 to 3.
    EXPECT_EQ(xs->value2_min, 0.0f);
    EXPECT_EQ(xs->value2_max, 3.0f);
    EXPECT_EQ(xs->view.ints[1], 3);
    EXPECT_EQ(xs->view.group2[0], -1000.0f);
    EXPECT_EQ(xs->view.tail[0], -0.5f);
}

TEST_F(XsecSection, ASectionWithoutBodyFillsReadsThemAsUnset) {
    section made{make_section()};
    write(made.xs);
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    // With this record gone the body count reads as 0 too, although three polygons were written.
    ASSERT_EQ(R3DELETE(h, REC_XSEC_BODY_FILLS, 1, 0), 0);
    xsec_close(h);
    section back = reopen();
    EXPECT_EQ(back.xs->body_count, 0);
    for (int16_t f : back.xs->body_fills) ASSERT_EQ(f, -1);
}

TEST_F(XsecSection, TheTrackLayoutKeepsAllButIntsNineAndTen) {
    section made{make_section()};
    write(made.xs);
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(h, 0);
    well_layout layout;
    std::strcpy(layout.text1, "Section track");
    layout.ints2_8[6] = 7;
    layout.rows = {layout_row{"GR"}, layout_row{"RHOB"}};
    layout.int9 = 9;
    layout.int10 = 10;
    ASSERT_EQ(xsec_putlayout(h, &layout, 2), 0);
    auto back = xsec_getlayout(h, 2);
    xsec_close(h);
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->text1, "Section track");
    EXPECT_EQ(back->ints2_8[6], 7);
    ASSERT_EQ(back->rows.size(), 2u);
    EXPECT_STREQ(back->rows[1].text, "RHOB");
    // They went in as 9 and 10, so 0 shows that these two are not kept, while the seventh of
    // ints2_8 and both rows are.
    EXPECT_EQ(back->int9, 0);
    EXPECT_EQ(back->int10, 0);
    EXPECT_EQ(err_code(), 0);
}

TEST_F(XsecSection, TablesEmptiedInMemoryAreEmptiedOnDisk) {
    section made{make_section()};
    write(made.xs);
    section back = reopen();
    xs_dat* xs = back.xs;
    // Each table freed by hand also has its pointer or count cleared, because the section struct
    // will free this section again at the end of the test. corr_count is not reset here, yet the
    // reopened section must report 0.
    free_correlations(xs->correlations);
    xs->correlations = nullptr;
    std::free(xs->db);
    xs->db = nullptr;
    xs->db_count = 0;
    dd_free(&xs->dict);
    xsec_free_rnd_annot(xs->rnd_annots, xs->rnd_count);
    xs->rnd_annots = nullptr;
    xs->rnd_count = 0;
    // Goes into the file that still holds the full tables, so the writer has to remove or empty
    // the old records and not just skip tables with nothing in them.
    write(xs);
    section again = reopen();
    EXPECT_EQ(again.xs->correlations, nullptr);
    EXPECT_EQ(again.xs->corr_count, 0);
    EXPECT_EQ(again.xs->db_count, 0);
    EXPECT_EQ(again.xs->dict.header.field_count, 0);
    EXPECT_EQ(again.xs->rnd_count, 0);
}

TEST_F(XsecSection, AFileThatIsNoCrossSectionIsNeverOverwritten) {
    well_info info = sample_info();
    r3_handle h = well_create(path.c_str(), &info);
    well_close(h);
    // The bytes are taken after the well file is closed, so the later comparison covers its
    // finished content.
    std::string before = fwtest::read_bytes(path);
    section made{make_section()};
    build_cross_section(path.c_str(), made.xs);
    EXPECT_EQ(err_code(), ERR_XSEC_NOT_XSEC);
    EXPECT_TRUE(stack_names("build_cross_section()"));
    EXPECT_EQ(fwtest::read_bytes(path), before);
    err_clear();

    // Starts as a non-null marker that is never followed, so a null afterwards proves that the
    // failed open set the pointer itself.
    xs_dat* none = reinterpret_cast<xs_dat*>(1);
    open_cross_section(path.c_str(), &none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(err_code(), ERR_XSEC_NOT_XSEC);
}

TEST_F(XsecSection, AWellCountBeyondTheWellsStoredIsRefused) {
    section made{make_section()};
    write(made.xs);
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    xsec_info info{};
    xsec_getinfo(h, &info);
    // Only the count in the info record is raised; the file still holds three wells. The open has
    // to fail with ERR_CONTENT and hand back no partly read section.
    info.well_count = 1000000;
    xsec_putinfo(h, &info);
    xsec_close(h);
    xs_dat* xs = nullptr;
    open_cross_section(path.c_str(), &xs);
    EXPECT_EQ(xs, nullptr);
    EXPECT_EQ(err_code(), ERR_CONTENT);
}

TEST_F(XsecSection, SavingNeedsTheDisplayRoutinesToOrderCorrelations) {
    section made{make_section()};
    xsec_register_display(nullptr);
    build_cross_section(path.c_str(), made.xs);
    EXPECT_NE(err_code(), 0);
    EXPECT_TRUE(stack_names("build_cross_section()"));
    err_clear();
    // Puts the routines back for whatever runs next, as the registration outlasts this test's
    // objects.
    xsec_geometry_register();
    free_cross_section(&made.xs);   // released either way
}

// ---- correlation order ------------------------------------------------------------------

TEST_F(XsecSection, SortingOrdersLinesByRisingValueAndTheCurrentLineFollows) {
    corr_data* first = nullptr;
    add_line(&first, "three", {{0, 30}, {1, 30}});
    add_line(&first, "one", {{0, 10}, {1, 10}});
    add_line(&first, "two", {{0.5f, 20}, {2, 20}});
    // Remembers the nodes by address before sorting, so that the checks can tell a node from the
    // line it holds.
    corr_data* links[3] = {first, first->next, first->next->next};
    int32_t current = 1;
    EXPECT_EQ(sort_cor(3, first, &current), first);
    EXPECT_EQ(names_of(first), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(current, 3);
    // Sorting moves the contents between nodes and leaves the nodes chained as they were. The
    // first pointer therefore stays valid, but a pointer kept to a certain line may hold another
    // line afterwards.
    EXPECT_EQ(first->next, links[1]) << "the chain links stay";
    EXPECT_EQ(point_count(links[2]), 2);
    EXPECT_EQ(links[2]->points->y, 30.0f) << "point chains move with their lines";
    free_correlations(first);
}

TEST_F(XsecSection, ComparingCrossingLinesDecidesAtTheFirstDifference) {
    corr_data* first = nullptr;
    corr_data* a = add_line(&first, "a", {{0, 10}, {2, 30}});
    corr_data* b = add_line(&first, "b", {{1, 15}, {2, 5}});
    // At x = 1, a's value on its segment is 20: a is the greater there,
    // although b's is greater nowhere further on.
    EXPECT_EQ(cor_compare_depth(a, b), 1);
    EXPECT_EQ(cor_compare_depth(b, a), -1);
    EXPECT_EQ(cor_compare_depth(a, a), 0);
    corr_data* empty = add_line(&first, "empty", {});
    // A result of 0 does not prove that two lines are equal: a line without points and a line with
    // no x range in common give it as well.
    EXPECT_EQ(cor_compare_depth(a, empty), 0);
    corr_data* apart = add_line(&first, "apart", {{5, 1}, {6, 1}});
    EXPECT_EQ(cor_compare_depth(a, apart), 0) << "no overlap";
    free_correlations(first);
}

} // namespace

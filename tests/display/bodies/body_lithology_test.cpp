// The body under a click, and lithology given to and taken from bodies and
// the correlation points on their outlines.
#include "display/bodies/body_build.h"
#include "display/bodies/body_lithology.h"
#include "display/bodies/body_tree.h"
#include "display/bodies/body_fill.h"
#include "display/fills/fill_set.h"

#include "platform/testing/ui_driver.h"
#include "tests/display/bodies/body_fixture.h"
#include "tests/display/support/plot_recorder.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace bodytest;

// Checks which body a click finds and how a lithology is stored on it. SetUp builds the body tree
// from the section's correlation lines; a click leaves a cursor position in the view, and
// define_body_lith and undefine_body_lith act on the body under it. A value lives in two places,
// the body's attribute and the short slots of the correlation points on its outline, and
// body_common_lith can restore the first from the second. Refusals appear as message boxes, which
// the recorder collects for the tests to read.
class BodyLithology : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_init(nullptr, 0, "Edit Cross Section", "fenwold");
        // Listening starts before the bodies are built, so a box raised by the build is recorded
        // as well.
        boxes.listen();
        ASSERT_EQ(build_bodies(&s.view), 1);
    }
    void TearDown() override { err_free(); }
    // Follows each outline node to its correlation point and lists that point once, even if
    // several nodes share it. Children's outlines are not included.
    std::vector<cor_pts*> points_of(const body_poly* b) {
        std::vector<cor_pts*> out;
        for (const plist* line : {&b->top, &b->bottom})
            for (const poly_point* p = first_node(line); p; p = next_node(p))
                if (std::find(out.begin(), out.end(), p->point) == out.end()) out.push_back(p->point);
        return out;
    }
    // Also leaves the cursor at the place, so a define or undefine call straight after it acts on
    // the same body. The cursor is in window units, so the scroll is added back for the lookup.
    // Returns null where no body lies.
    body_poly* clicked(float position, float depth) {
        s.click(position, depth);
        return body_at_point(first_body(&s.xs->polygons), &s.view, s.view.cursor_x + s.view.scroll_x,
                             s.view.cursor_y + s.view.scroll_y);
    }
    fwtest::temp_settings_root root;
    fwtest::box_recorder boxes;
    section s;
};

TEST(BodyPosition, DeviceXToSectionPosition) {
    xsec_view view;
    view.columns = {{100, 120, {}}, {200, 220, {}}};
    struct {
        int x;
        // The gap runs from 120 to 200 and is divided by 81, one more than its width, so x 160
        // gives 40/81 and no x inside the gap reaches position 2. Column edges count as the column
        // itself, left of the first column is -1, and right of the last is the well count plus
        // one.
        float position;
    } cases[] = {{160, 1 + 40.0f / 81.0f}, {100, 1}, {120, 1}, {210, 2}, {121, 1 + 1.0f / 81.0f}, {99, -1}, {221, 3}};
    for (const auto& k : cases) EXPECT_FLOAT_EQ(xsec_x_to_position(&view, k.x), k.position) << k.x;
}

TEST_F(BodyLithology, AClickFindsTheInnermostBody) {
    body_poly* lens = clicked(1.5f, 1300);
    ASSERT_NE(lens, nullptr);
    body_poly* host = clicked(1.3f, 1250);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(first_body(&host->children), lens);
    EXPECT_EQ(clicked(2.0f, 1300), nullptr) << "on a well column";
    EXPECT_EQ(clicked(1.5f, 1010), nullptr) << "above every body";
}

// The section drawn scrolled: a click at a place of the window finds the
// body whose colour is drawn there.
TEST_F(BodyLithology, AClickOnTheScrolledDrawingFindsTheBodyDrawnThere) {
    fill_set set;
    int lith = 1;
    for (const place& p : places) {
        // Done before the scroll is set. The lithologies 1 to 6 get distinct colours, from (30,
        // 180, 0) to (180, 80, 0), none of them white.
        clicked(p.position, p.depth)->attribute = lith;
        fill_pattern solid;
        solid.id = lith;
        solid.type = fill_solid;
        solid.red = 30 * lith;
        solid.green = 200 - 20 * lith;
        set.patterns.push_back(solid);
        set.list_order.push_back(lith++);
    }
    // With this scroll all six places still fall on the page: the leftmost, at x 202, shows at 32.
    s.view.scroll_x = 170;
    s.view.scroll_y = 45;
    fwtest::canvas page(700, 600);
    body_fill(page.dc, -1, &s.view, 1.0f, &set, 0);
    ASSERT_EQ(err_code(), 0);
    // Kept apart because the loop below overwrites each body's attribute with 9, while the page
    // still shows the earlier colours. One level of children is enough to reach the lens.
    std::map<int32_t, int> drawn_lith;   // body id: the lithology it was drawn with
    for (body_poly* b = first_body(&s.xs->polygons); b; b = next_body(b)) {
        drawn_lith[b->id] = b->attribute;
        for (body_poly* c = first_body(&b->children); c; c = next_body(c)) drawn_lith[c->id] = c->attribute;
    }
    for (const place& p : places) {
        // Where the place shows in the window.
        const int wx = x_of(p.position) - s.view.scroll_x, wy = y_of(p.depth) - s.view.scroll_y;
        const plat::colorref drawn = page.at(wx, wy);
        // White is what a body without lithology gets, so it would prove nothing about which body
        // was hit.
        ASSERT_NE(drawn, plat::rgb(255, 255, 255)) << p.position << "/" << p.depth;
        s.view.cursor_x = wx;
        s.view.cursor_y = wy;
        ASSERT_EQ(define_body_lith(&s.view, 9), 1) << p.position << "/" << p.depth;
        // Without this check the lookup below would quietly add an unknown id with lithology 0.
        ASSERT_EQ(drawn_lith.count(s.view.selected_body), 1u);
        const fill_pattern* pattern = fill_find(&set, drawn_lith[s.view.selected_body]);
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(plat::rgb(pattern->red, pattern->green, pattern->blue), drawn) << p.position << "/" << p.depth;
    }
}

TEST_F(BodyLithology, DefiningNeedsABodyInAGap) {
    struct {
        float position, depth;
        const char* message;
    } cases[] = {{2.0f, 1300, "You must select a body outside the well..."},
                 {1.5f, 1010, "Cannot Define An Unclosed Body..."}};
    for (const auto& k : cases) {
        boxes.boxes.clear();
        s.click(k.position, k.depth);
        EXPECT_EQ(define_body_lith(&s.view, 7), 0);
        EXPECT_EQ(undefine_body_lith(&s.view), 0);
        // One box from each of the two refused calls; the list is emptied for each case so the
        // count starts afresh.
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_NE(boxes.boxes[0].text.find(k.message), std::string::npos) << boxes.boxes[0].text;
    }
    EXPECT_EQ(err_code(), 0) << "a warning leaves the stack clear";
}

TEST_F(BodyLithology, NoCorrelationsNoBodies) {
    xsec_view bare;
    // A section of zeros has no correlation lines, so there is nothing a body could be built from.
    xs_dat empty{};
    bare.xs = &empty;
    EXPECT_EQ(define_body_lith(&bare, 3), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Must have correlations to define bodies"), std::string::npos);
}

TEST_F(BodyLithology, DefineRecordsOnEveryPointAndClearFreesIt) {
    s.click(1.3f, 1250);
    ASSERT_EQ(define_body_lith(&s.view, 7), 1);
    body_poly* host = clicked(1.3f, 1250);
    EXPECT_EQ(host->attribute, 7);
    EXPECT_EQ(s.view.selected_body, host->id);
    for (const cor_pts* p : points_of(host)) EXPECT_EQ(p->shorts[0], 7) << p->x << "/" << p->y;
    // Defining again takes the next free slot and leaves the earlier value
    // where it stands.
    ASSERT_EQ(define_body_lith(&s.view, 8), 1);
    for (const cor_pts* p : points_of(host)) {
        EXPECT_EQ(p->shorts[0], 7) << p->x << "/" << p->y;
        EXPECT_EQ(p->shorts[1], 8) << p->x << "/" << p->y;
    }
    // Undefining frees the slot that holds the body's current value, 8. The older 7 stays on the
    // points but does not return to the body.
    ASSERT_EQ(undefine_body_lith(&s.view), 1);
    EXPECT_EQ(host->attribute, poly_no_attribute);
    for (const cor_pts* p : points_of(host)) {
        EXPECT_EQ(p->shorts[0], 7) << p->x << "/" << p->y;
        EXPECT_EQ(p->shorts[1], 0) << "the current value's slot is freed";
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BodyLithology, FullSlotsLeaveTheValueOnTheBodyAlone) {
    body_poly* host = clicked(1.3f, 1250);
    // Slots filled with 20, 21 and so on leave no zero, which marks a free slot, and no 7 that
    // could be mistaken for the new value.
    for (cor_pts* p : points_of(host))
        for (int k = 0; k < cor_lith_slot_count; ++k) p->shorts[k] = static_cast<int16_t>(20 + k);
    s.click(1.3f, 1250);
    // Still reports success, although only the body holds the value.
    ASSERT_EQ(define_body_lith(&s.view, 7), 1);
    EXPECT_EQ(host->attribute, 7);
    for (const cor_pts* p : points_of(host)) {
        EXPECT_EQ(std::count(p->shorts, p->shorts + cor_lith_slot_count, 7), 0) << p->x << "/" << p->y;
        EXPECT_EQ(p->shorts[0], 20) << "no value is pushed out";
    }
}

TEST_F(BodyLithology, ValuesOnThePointsFindTheBodyAgainAndARebuildKeepsIt) {
    // Line c is the lower edge of the host and the upper edge of this body, so its points end up
    // carrying both 5 and 7. The second definition must not displace the first.
    body_poly* below = clicked(1.5f, 1420);
    ASSERT_EQ(define_body_lith(&s.view, 5), 1);
    s.click(1.3f, 1250);
    ASSERT_EQ(define_body_lith(&s.view, 7), 1);
    body_poly* host = clicked(1.3f, 1250);
    for (const cor_pts* p : points_of(below))
        EXPECT_EQ(std::count(p->shorts, p->shorts + cor_lith_slot_count, 5), 1) << "kept at " << p->x << "/" << p->y;

    // Wipes only the body's copy. The value 7 stands on the points of both lines b and c, so it
    // can be found again as the one they share.
    host->attribute = poly_no_attribute;
    body_common_lith(0, first_body(&s.xs->polygons), nullptr, 0);
    EXPECT_EQ(clicked(1.3f, 1250)->attribute, 7);
    // The old value is the index: 7 becomes 70, while 5 maps to itself and leaves the body below
    // unchanged.
    const int32_t table[8] = {0, 0, 0, 0, 0, 5, 0, 70};
    body_common_lith(1, first_body(&s.xs->polygons), table, 8);
    EXPECT_EQ(clicked(1.3f, 1250)->attribute, 70);
    // Undoes the mapping so that the rebuild starts from the value first defined.
    clicked(1.3f, 1250)->attribute = 7;
    // This point lies on the outlines of both bodies, so the rebuild changes the shape of each.
    // The bodies are then looked up by click again instead of through the earlier pointers.
    cor_pts* moved = point_at(s.c, 3);
    moved->y = 1383;
    rebuild_bodies(&s.view);
    EXPECT_EQ(clicked(1.3f, 1250)->attribute, 7);
    EXPECT_EQ(clicked(1.5f, 1420)->attribute, 5);
}

} // namespace

namespace {

TEST_F(BodyLithology, ATreeThatNoLongerFitsItsLinesIsReported) {
    // The untouched tree must match first, so the mismatch reported later comes from the moved
    // point alone.
    EXPECT_EQ(body_check_links(first_body(&s.xs->polygons), s.xs->correlations), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    point_at(s.d, 2)->y = 1495;   // moved after the bodies were built
    // Line d borders only the deepest body, whose outline still has depth 1490 at well 2. The
    // result counts bodies that differ, here one.
    EXPECT_EQ(body_check_links(first_body(&s.xs->polygons), s.xs->correlations), 1) << "one body lies on it";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Correlations and Bodies DO NOT match"), std::string::npos);
    EXPECT_NE(boxes.boxes[0].text.find("Load Cross Section"), std::string::npos);
    // The mismatch is shown in a box and leaves no error behind.
    EXPECT_EQ(err_code(), 0);
}

} // namespace

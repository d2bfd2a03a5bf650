// The display's cross-section routines the record layer reaches: tree
// release, correlation walk and release, interpolation, and registration.
#include "display/bodies/xsec_geometry.h"
#include "store/xsection/xsec_display.h"

#include "tests/store/xsection/xsec_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace xsectest;

TEST(XsecGeometry, NthCorrelationStopsAtTheLastLine) {
    corr_data* first = nullptr;
    corr_data* a = add_line(&first, "a", {});
    corr_data* b = add_line(&first, "b", {});
    corr_data* c = add_line(&first, "c", {});
    struct {
        int n;
        // The index is clamped at both ends: with three lines, 3 and 100 both give c, and -1 gives
        // a.
        corr_data* want;
    } cases[] = {{0, a}, {1, b}, {2, c}, {3, c}, {100, c}, {-1, a}};
    for (const auto& k : cases) EXPECT_EQ(get_nth_cor(first, k.n), k.want) << k.n;
    EXPECT_EQ(get_nth_cor(nullptr, 2), nullptr);
    // A null list of points must be accepted.
    free_cor_pts(nullptr);
    xsec_free_corr_list(first);
}

TEST(XsecGeometry, LerpInExtendedPrecision) {
    // The arguments are x0, y0, x1, y1 and the x to read at: 10 + (1 - 0) * (30 - 10) / (2 - 0) =
    // 20.
    EXPECT_DOUBLE_EQ(lerp(0, 10, 2, 30, 1), 20.0);
    EXPECT_DOUBLE_EQ(lerp(1, 1, 4, 2, 2), 1.0 + 1.0 / 3.0);
    // An x of 100 lies far outside 0 to 1; on a level line the depth must stay exactly 5 there
    // too.
    EXPECT_DOUBLE_EQ(lerp(0, 5, 1, 5, 100), 5.0);
    // Worked step by step in doubles this gives 6.8925156508691856.
    EXPECT_EQ(lerp(822.71609582235351, -58.495735019535232, -851.14991985766653, 139.69429740419332,
                   270.46243662747224),
              6.8925156508691945);
}

TEST(XsecGeometry, FreeingATreeReleasesEveryPolygonAfterTheFirst) {
    plist_pool polys{}, points{};
    plist_pool_init(&polys, sizeof(body_poly), poly_pool_per_block);
    plist_pool_init(&points, sizeof(poly_point), point_pool_per_block);
    plist list{};
    plist_init(&polys, &list);
    int id = 1;
    // The list holds keep, from and a last polygon; child hangs under from, and one more under
    // child, so the release has to go both along the list and down two levels.
    body_poly* keep = init_poly(&points, &polys, &list, &id);
    body_poly* from = init_poly(&points, &polys, &list, &id);
    body_poly* child = init_poly(&points, &polys, &from->children, &id);
    init_poly(&points, &polys, &child->children, &id);
    init_poly(&points, &polys, &list, &id);
    for (body_poly* p : {from, child}) {
        p->relation_count = 2;
        p->relations = static_cast<strat_relation*>(std::calloc(2, sizeof(strat_relation)));
        // Points in both outlines give the check on the point pool something to find.
        plist_add(&p->top);
        plist_add(&p->bottom);
    }
    // The release starts at from itself and runs to the end of the list, so only keep, which
    // stands before it, remains.
    poly_free_tree(&list, from);
    EXPECT_EQ(plist_count(&list), 1);
    EXPECT_EQ(plist_first(&list), keep);
    // A null start must leave keep alive, as the next call passes it.
    poly_free_tree(&list, nullptr);
    poly_free_tree(&list, keep);
    EXPECT_EQ(plist_count(&list), 0);
    // Checked before the pools are freed, while a block still in use would show.
    EXPECT_EQ(polys.block_head, nullptr) << "every polygon went back to its pool";
    EXPECT_EQ(points.block_head, nullptr) << "and every point";
    plist_pool_free(&polys);
    plist_pool_free(&points);
}

TEST(XsecGeometry, RegistrationHandsTheRoutinesToTheRecordLayer) {
    // Clearing the table first makes sure that the routines found below come from this
    // registration and not from an earlier one in the same process.
    xsec_register_display(nullptr);
    EXPECT_EQ(xsec_display(), nullptr);
    xsec_geometry_register();
    const xsec_display_routines* d = xsec_display();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lerp(0, 0, 1, 1, 0.5), 0.5);
    EXPECT_EQ(d->poly_free_tree, &poly_free_tree);
}

} // namespace

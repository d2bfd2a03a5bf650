// Bodies built from correlation lines: which areas become bodies, how they
// nest, their relations per well gap, and what a rebuild carries over.
#include "display/bodies/body_build.h"
#include "display/bodies/body_tree.h"
#include "display/bodies/corr_copies.h"
#include "store/xsection/xsec_correlations.h"

#include "tests/display/bodies/body_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace bodytest;

void all_bodies(body_poly* first, std::vector<body_poly*>* out) {
    for (body_poly* b = first; b; b = next_body(b)) {
        out->push_back(b);
        all_bodies(first_body(&b->children), out);
    }
}

// The closed body whose outline holds the place, the innermost one.
body_poly* body_around(const xs_dat* xs, float position, float depth) {
    poly_point probe{};
    probe.x = position;
    probe.y = depth;
    std::vector<body_poly*> bodies;
    all_bodies(first_body(&xs->polygons), &bodies);
    body_poly* found = nullptr;
    for (body_poly* b : bodies)
        if (b->simple == 1 && point_in_body(&probe, b) == 1) found = b;   // children come after parents
    return found;
}

struct span {
    float from, to;
};

span span_of(const body_poly* b) {
    span s{1e9f, -1e9f};
    for (const plist* line : {&b->top, &b->bottom})
        for (const poly_point* p = first_node(line); p; p = next_node(p)) {
            s.from = std::min(s.from, p->x);
            s.to = std::max(s.to, p->x);
        }
    return s;
}

TEST(BodyBuild, TheSectionsAreasBecomeBodies) {
    section s;
    ASSERT_EQ(build_bodies(&s.view), 1);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(s.xs->body_count, 6);
    EXPECT_EQ(plist_count(&s.xs->polygons), 5) << "the lens is nested, not at the top level";

    struct {
        float position, depth;
        span expected;
        int relations;
    } cases[] = {
        {1.5f, 1150, {1, 2}, 1},   // ends at well 2, where a line starts
        {1.5f, 1300, {1.4f, 1.7f}, 1},   // the lens
        {1.3f, 1250, {1, 3}, 2},   // runs on through well 2
        {2.5f, 1330, {1, 3}, 2},
        {1.5f, 1420, {1, 3}, 2},
        {2.3f, 1225, {2, 2.6f}, 1},   // the wedge
        {2.8f, 1150, {2, 3}, 1},
    };
    for (const auto& k : cases) {
        body_poly* b = body_around(s.xs, k.position, k.depth);
        ASSERT_NE(b, nullptr) << k.position << "/" << k.depth;
        span got = span_of(b);
        EXPECT_FLOAT_EQ(got.from, k.expected.from) << k.position << "/" << k.depth;
        EXPECT_FLOAT_EQ(got.to, k.expected.to) << k.position << "/" << k.depth;
        EXPECT_EQ(b->relation_count, k.relations) << k.position << "/" << k.depth;
    }
    EXPECT_EQ(body_around(s.xs, 1.3f, 1250), body_around(s.xs, 2.5f, 1330)) << "one body across well 2";

    body_poly* lens = body_around(s.xs, 1.5f, 1300);
    body_poly* host = body_around(s.xs, 1.3f, 1250);
    EXPECT_EQ(first_body(&host->children), lens);
    EXPECT_EQ(lens->attr_ints[body_single_gap_slot], 1) << "inside one gap, touching no well";
    EXPECT_EQ(host->attr_ints[body_single_gap_slot], 0);
    ASSERT_EQ(host->relation_count, 2);
    EXPECT_FLOAT_EQ(host->relations[0].key, 1);
    EXPECT_FLOAT_EQ(host->relations[0].value, 2);
    EXPECT_FLOAT_EQ(host->relations[1].key, 2);
    EXPECT_FLOAT_EQ(host->relations[1].value, 3);
    EXPECT_EQ(host->relations[0].flag, 'B') << "its shallower line is a base";
    EXPECT_EQ(body_around(s.xs, 1.5f, 1150)->relations[0].flag, 'T') << "the shallowest line is a top";
}

TEST(BodyBuild, EveryBodyRunsRightAndStandsOnItsPoints) {
    section s;
    ASSERT_EQ(build_bodies(&s.view), 1);
    std::vector<body_poly*> bodies;
    all_bodies(first_body(&s.xs->polygons), &bodies);
    ASSERT_EQ(bodies.size(), 6u);
    for (const body_poly* b : bodies) {
        EXPECT_EQ(b->simple, 1) << "body " << b->id;
        EXPECT_EQ(b->point_total, plist_count(&b->top) + plist_count(&b->bottom));
        for (const plist* line : {&b->top, &b->bottom}) {
            float last = -1;
            for (const poly_point* p = first_node(line); p; p = next_node(p)) {
                EXPECT_GT(p->x, last) << "body " << b->id << " runs with increasing position";
                last = p->x;
                ASSERT_NE(p->point, nullptr) << "body " << b->id << " node at " << p->x;
                EXPECT_EQ(p->point->x, p->x);
                EXPECT_EQ(p->point->y - p->point->shift, p->y - p->shift);
                EXPECT_EQ(p->i2, p->point->ints[cor_device_y_slot]);
            }
        }
        // The top line holds the greater depths.
        EXPECT_GE(first_node(&b->top)->y, first_node(&b->bottom)->y);
    }
}

TEST(BodyBuild, BodiesOfALineAndTheirDevicePoints) {
    section s;
    ASSERT_EQ(build_bodies(&s.view), 1);
    std::vector<int32_t> ids;
    bodies_of_correlation(&s.view, first_body(&s.xs->polygons), s.g->values[corr_number_slot], &ids);
    std::vector<int32_t> want = {body_around(s.xs, 2.3f, 1225)->id, body_around(s.xs, 2.8f, 1150)->id};
    std::sort(ids.begin(), ids.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want) << "the wedge and the body above it";
    EXPECT_EQ(body_touches_correlation(body_around(s.xs, 2.3f, 1225), s.g), 1);
    EXPECT_EQ(body_touches_correlation(body_around(s.xs, 1.5f, 1300), s.g), 0);

    // The window scrolls the points; the nodes follow.
    for (corr_data* c = s.xs->correlations; c; c = c->next)
        for (cor_pts* p = c->points; p; p = p->next) p->ints[cor_device_y_slot] += 7;
    body_refresh_device_points(first_body(&s.xs->polygons));
    const poly_point* n = first_node(&body_around(s.xs, 1.5f, 1300)->top);
    EXPECT_EQ(n->i2, y_of(1300) + 7);
}

TEST(BodyBuild, RelationsCountTheGapsABodySpans) {
    section s;
    plist_pool_init(&s.xs->poly_pool, sizeof(body_poly), poly_pool_per_block);
    plist_pool_init(&s.xs->point_pool, sizeof(poly_point), point_pool_per_block);
    plist_init(&s.xs->poly_pool, &s.xs->polygons);
    struct {
        float from, to;
        int entries;
        int single;
    } cases[] = {{1.2f, 3.0f, 2, 0}, {1.0f, 1.9995f, 1, 0}, {1.2f, 1.8f, 1, 1}, {2.0f, 3.0f, 1, 0}};
    int id = 1;
    for (const auto& k : cases) {
        body_poly* b = init_poly(&s.xs->point_pool, &s.xs->poly_pool, &s.xs->polygons, &id);
        b->simple = 1;
        for (float x : {k.from, k.to}) {
            auto* t = static_cast<poly_point*>(plist_add(&b->top));
            auto* u = static_cast<poly_point*>(plist_add(&b->bottom));
            *t = poly_point{};
            *u = poly_point{};
            t->x = u->x = x;
            t->y = 1200;
            u->y = std::floor(x) == x ? 1100 : 1200;
        }
        body_relations(b, &s.view, 1);
        EXPECT_EQ(b->relation_count, k.entries) << k.from << ".." << k.to;
        EXPECT_EQ(b->attr_ints[body_single_gap_slot], k.single) << k.from << ".." << k.to;
    }
}

TEST(BodyBuild, RebuildKeepsWhatMatchingBodiesHad) {
    section s;
    ASSERT_EQ(build_bodies(&s.view), 1);
    int lith = 1;
    for (const place& p : places) {
        body_poly* b = body_around(s.xs, p.position, p.depth);
        b->attribute = lith++;
        b->attr_ints[1] = 40;
        b->attr_floats[2] = 2.5f;
    }
    // One point of the third line moves: every body keeps its own.
    cor_pts* moved = point_at(s.c, 3);
    moved->y = 1385;
    moved->ints[cor_device_y_slot] = y_of(1385);
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(s.xs->body_count, 6);
    lith = 1;
    for (const place& p : places) {
        body_poly* b = body_around(s.xs, p.position, p.depth);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->attribute, lith++) << p.position << "/" << p.depth;
        EXPECT_EQ(b->attr_ints[1], 40);
        EXPECT_EQ(b->attr_floats[2], 2.5f);
    }
    // The deepest line moves whole: the body above it keeps half of its
    // outline, and no other body as much of it.
    for (cor_pts* p = s.d->points; p; p = p->next) p->y += 5;
    rebuild_bodies(&s.view);
    EXPECT_EQ(body_around(s.xs, 1.5f, 1420)->attribute, 4);
    // Then it moves again, and the line above it at well 3: a quarter is
    // not enough.
    for (cor_pts* p = s.d->points; p; p = p->next) p->y += 5;
    point_at(s.c, 3)->y = 1375;
    rebuild_bodies(&s.view);
    body_poly* lost = body_around(s.xs, 1.5f, 1420);
    EXPECT_EQ(lost->attribute, poly_no_attribute);
    EXPECT_EQ(lost->attr_floats[2], 0.0f);
    EXPECT_EQ(body_around(s.xs, 1.3f, 1250)->attribute, 3);
    // Both go back: the body is the one that had 4 come back, and has it.
    for (cor_pts* p = s.d->points; p; p = p->next) p->y -= 5;
    point_at(s.c, 3)->y = 1385;
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(body_around(s.xs, 1.5f, 1420)->attribute, 4);
    EXPECT_EQ(body_around(s.xs, 1.5f, 1420)->attr_floats[2], 2.5f);
}

// A rebuild whose lines cannot be copied (a fault stands) leaves the old
// tree as it was, lithology and all; the next rebuild carries it over.
TEST(BodyBuild, ARebuildThatCannotCopyTheLinesKeepsTheOldTree) {
    section s;
    ASSERT_EQ(build_bodies(&s.view), 1);
    body_poly* b = body_around(s.xs, 1.5f, 1420);
    ASSERT_NE(b, nullptr);
    b->attribute = 9;
    b->attr_floats[1] = 0.5f;
    point_at(s.c, 3)->y = 1385;
    err_set("test", ERR_ARGUMENT, "", nullptr);
    rebuild_bodies(&s.view);
    err_clear();
    EXPECT_EQ(s.xs->body_count, 6);
    EXPECT_EQ(body_around(s.xs, 1.5f, 1420), b) << "the very same tree";
    EXPECT_EQ(b->attribute, 9);
    rebuild_bodies(&s.view);
    ASSERT_EQ(err_code(), 0);
    b = body_around(s.xs, 1.5f, 1420);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->attribute, 9);
    EXPECT_EQ(b->attr_floats[1], 0.5f);
}

// A body along a line stepping straight down in a gap, cut where lines
// cross the step: its nodes worked out again may lie float steps to either
// side, so that each piece of the step has its deeper end first by
// position. The body is the same, and keeps what it had.
TEST(BodyBuild, ARebuildMatchesAStepWhoseNodesLieFloatStepsToTheOtherSide) {
    section s;
    plist_pool_init(&s.xs->poly_pool, sizeof(body_poly), poly_pool_per_block);
    plist_pool_init(&s.xs->point_pool, sizeof(poly_point), point_pool_per_block);
    plist fresh{};
    plist_init(&s.xs->poly_pool, &s.xs->polygons);
    plist_init(&s.xs->poly_pool, &fresh);
    const float step = 2.5f, right = std::nextafter(step, 3.0f), further = std::nextafter(right, 3.0f);
    const float left = std::nextafter(step, 2.0f);
    const auto outline = [&s](plist* list, std::vector<std::pair<float, float>> top,
                              std::vector<std::pair<float, float>> bottom) {
        int id = 1;
        body_poly* b = init_poly(&s.xs->point_pool, &s.xs->poly_pool, list, &id);
        b->simple = 1;
        for (auto [line, at] : {std::pair{&b->top, &top}, std::pair{&b->bottom, &bottom}})
            for (auto [x, e] : *at) {
                auto* n = static_cast<poly_point*>(plist_add(line));
                *n = poly_point{};
                n->x = x;
                n->y = e;
            }
        return b;
    };
    body_poly* old = outline(&s.xs->polygons, {{step, 1100}, {step, 1200}, {step, 1300}, {step, 1400}},
                             {{step, 1100}, {3, 1250}, {step, 1400}});
    old->attribute = 7;
    body_poly* again = outline(&fresh, {{further, 1100}, {right, 1200}, {step, 1300}, {left, 1400}},
                               {{further, 1100}, {3, 1250}, {left, 1400}});
    transfer_body_attrs(first_body(&fresh), first_body(&s.xs->polygons), &s.view);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(again->attribute, 7);
    poly_free_tree(&fresh, first_body(&fresh));
}

TEST(BodyBuild, CopiesOfLinesAreWholeAndRefusedUnderAFault) {
    section s;
    number_correlations(s.xs->correlations);
    EXPECT_EQ(s.g->values[corr_number_slot], 6);
    corr_data* copy = dup_correlations(s.xs);
    ASSERT_NE(copy, nullptr);
    int lines = 0;
    for (corr_data *c = copy, *o = s.xs->correlations; c || o; c = c->next, o = o->next, ++lines) {
        ASSERT_TRUE(c && o);
        EXPECT_NE(c, o);
        EXPECT_EQ(c->values[corr_number_slot], o->values[corr_number_slot]);
        for (cor_pts *p = c->points, *q = o->points; p || q; p = p->next, q = q->next) {
            ASSERT_TRUE(p && q);
            EXPECT_NE(p, q);
            EXPECT_EQ(p->ints[cor_device_y_slot], q->ints[cor_device_y_slot]);
            EXPECT_EQ(p->prev ? p->prev->next : p, p);
        }
    }
    EXPECT_EQ(lines, 7);
    free_correlations(copy);
    err_set("test", ERR_ARGUMENT, "", nullptr);
    EXPECT_EQ(dup_corr_info(s.xs->correlations), nullptr) << "no copy while a fault stands";
    EXPECT_EQ(dup_cor_pts(s.a->points), nullptr);
    err_clear();
}

} // namespace

namespace {

// Sections of random lines that never cross: each line keeps its rank at
// every well it meets, with room between ranks for the wiggles.
void random_section(section* s, std::mt19937* rng) {
    free_correlations(s->xs->correlations);
    s->xs->correlations = nullptr;
    std::uniform_int_distribution<int> pick(0, 1000);
    const int wells = 3;
    const int lines = 3 + pick(*rng) % 4;
    for (int r = 0; r < lines; ++r) {
        int from = 1 + pick(*rng) % (wells - 1);
        int to = from + 1 + pick(*rng) % (wells - from);
        if (r == 0 || r == lines - 1) from = 1, to = wells;   // the section is closed above and below
        std::vector<std::pair<float, float>> pts;
        for (int w = from; w <= to; ++w) {
            pts.push_back({float(w), 1000.0f + 100.0f * float(r) + float(pick(*rng) % 40)});
            if (w < to && pick(*rng) % 2)
                pts.push_back({float(w) + 0.5f, 1000.0f + 100.0f * float(r) + float(pick(*rng) % 40)});
        }
        corr_data* c = static_cast<corr_data*>(std::calloc(1, sizeof(corr_data)));
        cor_pts* last = nullptr;
        for (auto [x, depth] : pts) {
            auto* p = static_cast<cor_pts*>(std::calloc(1, sizeof(cor_pts)));
            p->x = x;
            p->y = depth;
            p->ints[cor_device_x_slot] = x_of(x);
            p->ints[cor_device_y_slot] = y_of(depth) / 2;
            p->prev = last;
            (last ? last->next : c->points) = p;
            last = p;
        }
        corr_data** at = &s->xs->correlations;
        while (*at) at = &(*at)->next;
        *at = c;
    }
}

} // namespace

TEST(BodyBuild, RandomSectionsGiveSimpleLinkedBodies) {
    std::mt19937 rng(20261214);
    for (int round = 0; round < 40; ++round) {
        section s;
        random_section(&s, &rng);
        ASSERT_EQ(build_bodies(&s.view), 1) << "round " << round;
        ASSERT_EQ(err_code(), 0) << "round " << round;
        std::vector<body_poly*> bodies;
        all_bodies(first_body(&s.xs->polygons), &bodies);
        EXPECT_FALSE(bodies.empty()) << "round " << round;
        for (const body_poly* b : bodies) {
            EXPECT_EQ(b->simple, 1) << "round " << round << " body " << b->id;
            for (const plist* line : {&b->top, &b->bottom})
                for (const poly_point* p = first_node(line); p; p = next_node(p))
                    EXPECT_NE(p->point, nullptr) << "round " << round << " body " << b->id;
        }
        rebuild_bodies(&s.view);
        EXPECT_EQ(err_code(), 0) << "round " << round;
    }
}

namespace {

// A node where the points of two lines coincide, read with the point of
// the line that ends there: its code is the one of the line that runs on
// along the body.
TEST(BodyBuild, ARelationTakesTheLineThatRunsOnFromCoincidingPoints) {
    section s;
    ASSERT_EQ(build_bodies(&s.view), 1);
    body_poly* host = body_around(s.xs, 1.3f, 1250);
    ASSERT_EQ(host->relation_count, 2);
    poly_point* shared = nullptr;
    for (poly_point* p = first_node(&host->bottom); p; p = next_node(p))
        if (p->x == 2.6f) shared = p;
    ASSERT_NE(shared, nullptr);
    shared->point = point_at(s.g, 2.6f);   // the wedge's line ends there
    host->relations[1].flag = 0;
    body_relation_codes(host, s.xs->correlations);
    EXPECT_EQ(host->relations[1].flag, 'B') << "the second line runs on to well 3; it is a base";
    body_relation_codes(host);
    EXPECT_EQ(host->relations[1].flag, 'S') << "without the lines, the node's own point";
}


// A line's lookup finds the very point and segment a walk along the line
// finds (the line's first point at a place, the first segment passing
// within the tolerance of it), over random lines of 2 to 200 points that
// may go back and forth, repeat points or step straight down, at places on
// their points, on their segments, a little beside them and anywhere.
TEST(BodyBuild, ALinesLookupFindsWhatAWalkAlongItFinds) {
    std::mt19937 rng(11);
    const auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int trial = 0; trial < 200; ++trial) {
        xs_dat xs{};
        std::vector<std::pair<float, float>> at;
        const int n = std::uniform_int_distribution<int>(2, 200)(rng);
        float x = 1;
        for (int i = 0; i < n; ++i) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            if (kind == 0 && !at.empty()) at.push_back(at.back());                            // a repeated point
            else if (kind == 1 && !at.empty()) at.push_back({at.back().first, uniform(1000, 1500)});   // a step
            else at.push_back({x = trial % 3 == 0 ? uniform(1, 3) : std::min(3.0f, x + uniform(0, 0.05f)), uniform(1000, 1500)});
        }
        corr_data* line = add_line(&xs, {});
        cor_pts* last = nullptr;
        for (auto [px, pe] : at) {
            auto* p = static_cast<cor_pts*>(std::calloc(1, sizeof(cor_pts)));
            p->x = px;
            p->y = pe;
            p->prev = last;
            (last ? last->next : line->points) = p;
            last = p;
        }
        const body_tolerance near_by = body_tolerance_of(xs.correlations);
        const line_lookup lookup(line);
        for (int q = 0; q < 100; ++q) {
            const auto& [ax, ae] = at[std::uniform_int_distribution<size_t>(0, at.size() - 1)(rng)];
            const auto& [bx, be] = at[std::uniform_int_distribution<size_t>(0, at.size() - 1)(rng)];
            const float t = uniform(0, 1);
            float qx = ax + t * (bx - ax), qe = ae + t * (be - ae);
            if (q % 4 == 0) qx = ax, qe = ae;
            if (q % 4 == 1) qx += float(uniform(-3, 3) * near_by.position), qe += float(uniform(-3, 3) * near_by.depth);
            if (q % 4 == 2) qx = uniform(0.9f, 3.1f), qe = uniform(990, 1510);
            const cor_pts* walked = nullptr;
            for (const cor_pts* p = line->points; p && !walked; p = p->next)
                if (p->x == qx && p->y == qe) walked = p;
            EXPECT_EQ(lookup.point_at(qx, qe), walked) << trial << " " << q;
            EXPECT_EQ(lookup.segment_under(qx, qe, near_by), segment_under(qx, qe, line, near_by)) << trial << " " << q;
        }
        free_correlations(xs.correlations);
        if (HasFailure()) return;
    }
}

} // namespace

/*
 * Exercises a list whose elements come from a pool of equal-sized blocks. The pool owns the
 * memory, as a chain of blocks and a chain of free elements; a list only links elements taken from
 * its pool, so several lists can share one. Adding uses a free element or a new block, and
 * removing the last element in use of a block releases that block. The tests inspect both chains
 * directly and walk lists both ways, since a bad relink can show in one direction only. A pool is
 * set up before its lists, and setting it up again means initialising them again.
 */
#include "store/base/plist.h"

#include "store/base/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

// Counts by walking the chain, so a block that was released but left linked, or linked but
// forgotten, changes the result.
int block_count(const plist_pool& pool) {
    int n = 0;
    for (plist_link* b = pool.block_head; b; b = b->next) ++n;
    return n;
}

// Free elements of the whole pool, whichever block they lie in. Releasing a block has to take its
// elements out of this chain too, or the chain would lead into freed memory.
int free_count(const plist_pool& pool) {
    int n = 0;
    for (plist_link* e = pool.free_head; e; e = e->next) ++n;
    return n;
}

// The ints the list's elements hold, walked forward with plist_step.
std::vector<int> forward(const plist& list) {
    std::vector<int> out;
    for (void* e = plist_first(&list, list.head); e; e = plist_step(PLIST_NEXT, e)) out.push_back(*static_cast<int*>(e));
    return out;
}

// The same ints from the tail over the previous links. Compared with the reversed expectation, it
// catches a relink that mended only the next links.
std::vector<int> backward(const plist& list) {
    std::vector<int> out;
    for (void* e = plist_last(&list, list.tail); e; e = plist_step(PLIST_PREV, e)) out.push_back(*static_cast<int*>(e));
    return out;
}

// Gives each test an empty list on a pool of four ints per block, which is where the block counts
// below come from. The pool owns the elements, so tests may end with lists still filled: TearDown
// releases the memory through the pool alone.
class PooledList : public ::testing::Test {
protected:
    void SetUp() override {
        err_clear();
        ASSERT_EQ(plist_pool_init(&pool, sizeof(int), 4), &pool);
        ASSERT_EQ(plist_init(&pool, &list), &list);
    }
    void TearDown() override {
        plist_pool_free(&pool);
        err_clear();
    }
    // Appends at the tail and stores the value, because plist_add leaves the content of a reused
    // element as it was. Returns the element's data address, which the other plist calls take as
    // the element, or null when nothing could be added.
    int* add(int value) {
        auto* e = static_cast<int*>(plist_add(&list));
        if (e) *e = value;
        return e;
    }

    plist_pool pool;
    plist list;
};

TEST_F(PooledList, BlocksAreAddedWhenFreeChainRunsDryAndFreedWithTheirLastElement) {
    std::vector<int*> e;
    for (int i = 1; i <= 5; ++i) e.push_back(add(i));
    // Five elements at four per block need two blocks; of the 8 elements 5 are in use, which
    // leaves 3 free.
    EXPECT_EQ(block_count(pool), 2);
    EXPECT_EQ(free_count(pool), 3);
    // Null here means that the element's block went away with it, not that the call failed. The
    // block's three other elements leave the free chain at the same time, so the free count drops
    // from 3 to 0.
    EXPECT_EQ(plist_remove(&list, e[4]), nullptr) << "the second block held only the fifth element";
    EXPECT_EQ(block_count(pool), 1);
    EXPECT_EQ(free_count(pool), 0);
    EXPECT_NE(plist_remove(&list, e[0]), nullptr) << "the first block still has elements in use";
    EXPECT_EQ(forward(list), (std::vector<int>{2, 3, 4}));
    plist_clear(&list);
    EXPECT_EQ(block_count(pool), 0);
    EXPECT_EQ(pool.free_head, nullptr);
    EXPECT_EQ(plist_first(&list), nullptr);
}

TEST_F(PooledList, OldestFreeElementIsReusedAndKeepsItsBytes) {
    int* a = add(1);
    int* b = add(2);
    int* c = add(3);
    (void)a;
    (void)c;
    // Freed elements join the end of the free chain and new ones are taken from its front, so the
    // next add gets the fourth element and only the one after that gets b.
    plist_remove(&list, b);   // free chain: the untouched fourth element, then b
    int* d = static_cast<int*>(plist_add(&list));
    EXPECT_NE(d, b);
    EXPECT_EQ(*d, 0) << "an element of a new block starts as zeros";
    int* again = static_cast<int*>(plist_add(&list));
    EXPECT_EQ(again, b);
    EXPECT_EQ(*again, 2) << "a reused element keeps what it held";
    EXPECT_EQ(block_count(pool), 1);
}

TEST_F(PooledList, ElementDataIsAlignedAndDoesNotOverlap) {
    // 13 bytes is no multiple of any usual alignment, so the pool has to pad between elements to
    // keep each one aligned.
    plist_pool odd;
    plist_pool_init(&odd, 13, 3);
    plist l;
    plist_init(&odd, &l);
    std::vector<unsigned char*> data;
    for (int i = 0; i < 10; ++i) {
        auto* e = static_cast<unsigned char*>(plist_add(&l));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e) % alignof(std::max_align_t), 0u);
        std::memset(e, i + 1, 13);
        data.push_back(e);
    }
    // The bytes are checked only after the last element is written, so that a later element
    // running into an earlier one is seen.
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 13; ++k) ASSERT_EQ(data[i][k], i + 1) << "element " << i << " was overwritten";
    // Ten elements at three per block: three full blocks and a fourth holding one.
    EXPECT_EQ(block_count(odd), 4);
    // This pool is local to the test, so TearDown does not release it.
    plist_pool_free(&odd);
    EXPECT_EQ(odd.block_head, nullptr);
}

// One move in a list of 1 to 5: the element's value, the mode, the target's value, and the order
// expected from head to tail.
struct move_case {
    int element, mode, target;
    std::vector<int> expected;
};

TEST_F(PooledList, MoveRelinksBeforeOrAfterTheTarget) {
    const move_case cases[] = {
        {1, PLIST_AFTER, 5, {2, 3, 4, 5, 1}},   // after the tail: new tail
        {5, PLIST_BEFORE, 1, {5, 1, 2, 3, 4}},  // before the head: new head
        {1, PLIST_AFTER, 2, {2, 1, 3, 4, 5}},   // the head moves, its successor leads
        {5, PLIST_BEFORE, 4, {1, 2, 3, 5, 4}},  // the tail moves, its predecessor ends
        {2, PLIST_AFTER, 4, {1, 3, 4, 2, 5}},
        {4, PLIST_BEFORE, 2, {1, 4, 2, 3, 5}},
        {3, PLIST_AFTER, 3, {1, 2, 3, 4, 5}},   // onto itself: nothing
        {2, PLIST_BEFORE, 3, {1, 2, 3, 4, 5}},  // already there
    };
    for (const move_case& c : cases) {
        // Each case starts from a fresh 1 to 5, as the case before has left the list reordered.
        plist_clear(&list);
        // Finds an element's address by its value. Moving relinks an element without changing its
        // address, so the return value can be compared with the same entry.
        std::map<int, int*> at;
        for (int i = 1; i <= 5; ++i) at[i] = add(i);
        EXPECT_EQ(plist_move(at[c.element], c.mode, at[c.target], &list), at[c.element]);
        std::vector<int> reversed(c.expected.rbegin(), c.expected.rend());
        EXPECT_EQ(forward(list), c.expected) << "moving " << c.element << " mode " << c.mode << " of " << c.target;
        EXPECT_EQ(backward(list), reversed) << "moving " << c.element << " mode " << c.mode << " of " << c.target;
    }
}

TEST_F(PooledList, CountsAndTheCountPlusOne) {
    // An empty list gives 0 for both calls; the extra one is added only when there are elements,
    // so three elements give 3 and 4.
    EXPECT_EQ(plist_count(&list), 0);
    EXPECT_EQ(plist_count_plus_one(&list), 0);
    for (int i = 0; i < 3; ++i) add(i);
    EXPECT_EQ(plist_count(&list), 3);
    EXPECT_EQ(plist_count_plus_one(&list), 4);
    plist_remove_all(&list);
    EXPECT_EQ(plist_count(&list), 0);
    EXPECT_EQ(block_count(pool), 0);
}

TEST_F(PooledList, ListsSharingAPoolKeepEachOthersBlocks) {
    plist other;
    plist_init(&pool, &other);
    // The adds alternate, so each block of four ends up with two elements of either list: 0, 10,
    // 1, 11 in the first and 2, 12, 3, 13 in the second. Clearing one list therefore must not
    // release a block.
    for (int i = 0; i < 4; ++i) {
        add(i);
        *static_cast<int*>(plist_add(&other)) = 10 + i;
    }
    EXPECT_EQ(block_count(pool), 2);
    plist_clear(&list);
    EXPECT_EQ(forward(other), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_GE(block_count(pool), 1);
    plist_clear(&other);
    EXPECT_EQ(block_count(pool), 0);
}

TEST_F(PooledList, TransferMovesAnElementToAnotherListOfThePool) {
    plist other;
    plist_init(&pool, &other);
    int* one = add(1);
    add(2);
    int* three = add(3);
    *static_cast<int*>(plist_add(&other)) = 10;
    // The element keeps its address and is appended at the tail of the receiving list. Starting
    // from 10, moving 3 and then 1 gives 10, 3, 1, which reads 1, 3, 10 backward.
    EXPECT_EQ(plist_transfer(&list, three, &other), three);
    EXPECT_EQ(plist_transfer(&list, one, &other), one);
    EXPECT_EQ(forward(list), (std::vector<int>{2}));
    EXPECT_EQ(backward(other), (std::vector<int>{1, 3, 10}));
    EXPECT_EQ(block_count(pool), 1);
    plist_clear(&list);
    EXPECT_EQ(block_count(pool), 1) << "the moved elements still hold the block";
    plist_clear(&other);
    EXPECT_EQ(block_count(pool), 0);

    plist_pool elsewhere;
    plist_pool_init(&elsewhere, sizeof(int), 4);
    plist foreign;
    plist_init(&elsewhere, &foreign);
    int* kept = add(4);
    err_clear();
    EXPECT_EQ(plist_transfer(&list, kept, &foreign), nullptr) << "lists of different pools";
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    EXPECT_EQ(forward(list), (std::vector<int>{4}));
    err_clear();
    // Here both lists share a pool and only the element is foreign, so comparing the lists' pools
    // is not enough to refuse it.
    void* stranger = plist_add(&foreign);
    EXPECT_EQ(plist_transfer(&list, stranger, &other), nullptr) << "an element of another pool";
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    EXPECT_EQ(plist_count(&foreign), 1);
    EXPECT_EQ(plist_count(&other), 0);
    plist_pool_free(&elsewhere);
}

// An element in use in the pool but held by another list of it, or lying
// free, is no element of the list it would leave: both lists stay as they were.
TEST_F(PooledList, TransferRefusesAnElementOfAnotherList) {
    plist other;
    plist_init(&pool, &other);
    add(1);
    add(2);
    add(3);
    // Head, middle and tail of the other list, because an element at an end lacks one neighbour
    // and may be told apart differently from one in the middle.
    int* theirs[3];
    for (int i = 0; i < 3; ++i) *(theirs[i] = static_cast<int*>(plist_add(&other))) = 10 + i;
    // This element lands in the second block beside 11 and 12. They keep the block alive after the
    // removal, so the address is still a valid element start and only its being free can rule it
    // out.
    int* freed = add(4);
    plist_remove(&list, freed);
    plist third;
    plist_init(&pool, &third);
    for (void* element : {static_cast<void*>(theirs[0]), static_cast<void*>(theirs[1]), static_cast<void*>(theirs[2])}) {
        err_clear();
        EXPECT_EQ(plist_transfer(&list, element, &third), nullptr);
        EXPECT_EQ(err_code(), ERR_ARGUMENT);
    }
    err_clear();
    EXPECT_EQ(plist_transfer(&other, freed, &third), nullptr) << "a free element";
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    EXPECT_EQ(forward(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(forward(other), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(plist_count(&third), 0);
    err_clear();
    // The same element that was refused above goes through once the list that really holds it is
    // named, and no error is set.
    EXPECT_EQ(plist_transfer(&other, theirs[1], &third), theirs[1]) << "its own list lets it go";
    EXPECT_EQ(err_code(), 0);
    plist_clear(&other);
    plist_clear(&third);
}

TEST_F(PooledList, FreeingOrReinitialisingThePoolReleasesBlocksInUse) {
    // Nine elements at four per block take three blocks, the last holding one element.
    for (int i = 0; i < 9; ++i) add(i);
    ASSERT_EQ(block_count(pool), 3);
    EXPECT_EQ(plist_pool_init(&pool, sizeof(double), 2), &pool);   // the sanitizer build sees any leak
    EXPECT_EQ(block_count(pool), 0);
    EXPECT_EQ(pool.data_size, sizeof(double));
    EXPECT_EQ(pool.per_block, 2);
    // Setting up the pool again gets no hold of the list, whose links still lead to the released
    // blocks, so the list has to be initialised before the next add.
    plist_init(&pool, &list);
    add(1);
    // TearDown frees this pool a second time, so freeing has to leave it in a state that can be
    // freed again.
    plist_pool_free(&pool);
    EXPECT_EQ(block_count(pool), 0);
    EXPECT_EQ(pool.per_block, 0);
}

TEST_F(PooledList, MisuseIsRefusedWithTheListUnchanged) {
    int* a = add(1);
    int* b = add(2);
    add(3);
    const std::vector<int> before{1, 2, 3};

    // 5 is neither PLIST_BEFORE nor PLIST_AFTER. The mode has to be checked before the element is
    // unlinked, or the refusal would leave it in no list.
    EXPECT_EQ(plist_move(a, 5, b, &list), nullptr) << "an unknown mode must not drop the element";
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    EXPECT_EQ(forward(list), before);
    err_clear();
    EXPECT_EQ(plist_move(a, PLIST_AFTER, nullptr, &list), nullptr);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    EXPECT_EQ(forward(list), before);
    err_clear();

    plist_pool elsewhere;
    plist_pool_init(&elsewhere, sizeof(int), 4);
    plist foreign;
    plist_init(&elsewhere, &foreign);
    // A genuine element, but of another pool: its address lies in no block of the pool behind the
    // list.
    void* stranger = plist_add(&foreign);
    EXPECT_EQ(plist_remove(&list, stranger), nullptr);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    EXPECT_EQ(forward(list), before);
    EXPECT_EQ(plist_count(&foreign), 1);
    err_clear();
    int inside_a_block = 0;
    EXPECT_EQ(plist_remove(&list, reinterpret_cast<unsigned char*>(b) + 1), nullptr) << "not an element start";
    // The address of a local variable, outside the pool's blocks altogether, whereas the pointer
    // just above lies inside a block but off an element start.
    EXPECT_EQ(plist_remove(&list, &inside_a_block), nullptr);
    EXPECT_EQ(forward(list), before);
    plist_pool_free(&elsewhere);
    err_clear();

    EXPECT_EQ(plist_step(PLIST_NEXT, nullptr), nullptr);
    EXPECT_EQ(plist_init(nullptr, &list), nullptr);
    EXPECT_EQ(plist_add(nullptr), nullptr);
    EXPECT_EQ(plist_remove(&list, nullptr), nullptr);
    EXPECT_EQ(err_code(), 0) << "a missing argument alone is not reported";
}

// Runs without the fixture, because it needs a pool whose setup was refused, and so clears the
// error state itself at both ends.
TEST(PooledListPool, BadSizesAreRefused) {
    err_clear();
    plist_pool pool;
    EXPECT_EQ(plist_pool_init(&pool, sizeof(int), 0), nullptr);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    EXPECT_EQ(plist_pool_init(nullptr, sizeof(int), 4), nullptr);

    plist list;
    plist_init(&pool, &list);
    err_clear();
    EXPECT_EQ(plist_add(&list), nullptr) << "a pool that is not set up hands out nothing";
    EXPECT_EQ(err_code(), ERR_ARGUMENT);

    // Setup takes the size as given and the refusal comes with the first add. Four elements of
    // SIZE_MAX / 2 bytes pass the range of size_t, so the block size must not be trusted to a
    // plain product. After the failure no block may be linked.
    plist_pool_init(&pool, SIZE_MAX / 2, 4);   // a block this size cannot be had
    plist_init(&pool, &list);
    err_clear();
    EXPECT_EQ(plist_add(&list), nullptr);
    EXPECT_EQ(err_code(), ERR_MEMORY);
    EXPECT_EQ(pool.block_head, nullptr);
    err_clear();
}

// Three lists on one pool follow a long seeded run of random operations; the
// lists must match their std:: mirrors and the pool must hold no empty block
// and lose no element.
TEST(PooledListRandom, MatchesMirrorsThroughRandomOperations) {
    // An odd, small block size makes blocks fill and empty often, at points unrelated to the
    // lists' lengths.
    constexpr int per_block = 7;
    plist_pool pool;
    plist_pool_init(&pool, sizeof(int), per_block);
    plist lists[3];
    // The value and element address of each entry in list order; the address is needed to name
    // elements in later calls.
    std::vector<std::pair<int, void*>> mirror[3];
    for (plist& l : lists) plist_init(&pool, &l);

    // A fixed seed makes the run repeatable, so a step number in a failure message can be reached
    // again.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1; n must not be 0.
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Compares lists, mirrors and pool. An ASSERT in here leaves only this lambda, so the run goes
    // on after a failed check.
    auto check = [&](int step) {
        size_t in_use = 0;
        std::vector<std::uintptr_t> elements;
        for (int k = 0; k < 3; ++k) {
            std::vector<int> expected;
            for (auto& [value, data] : mirror[k]) {
                expected.push_back(value);
                elements.push_back(reinterpret_cast<std::uintptr_t>(data));
            }
            ASSERT_EQ(forward(lists[k]), expected) << "list " << k << " after step " << step;
            std::reverse(expected.begin(), expected.end());
            ASSERT_EQ(backward(lists[k]), expected) << "list " << k << " after step " << step;
            ASSERT_EQ(plist_count(&lists[k]), static_cast<int>(mirror[k].size()));
            in_use += mirror[k].size();
        }
        std::vector<std::uintptr_t> blocks;
        for (plist_link* b = pool.block_head; b; b = b->next) blocks.push_back(reinterpret_cast<std::uintptr_t>(b));
        // Each element is either in use or free, so with 3 blocks of 7 the two counts must add up
        // to 21.
        ASSERT_EQ(blocks.size() * per_block, in_use + free_count(pool)) << "an element went missing at step " << step;
        std::sort(blocks.begin(), blocks.end());
        std::vector<int> used(blocks.size(), 0);
        for (std::uintptr_t e : elements) {
            // Finds the block holding e: the last one starting at or below it. With blocks at 100,
            // 200 and 300, e = 250 gives the position of 300, and one step back is 200.
            auto it = std::upper_bound(blocks.begin(), blocks.end(), e);
            ASSERT_NE(it, blocks.begin());
            used[it - blocks.begin() - 1]++;
        }
        for (int u : used) ASSERT_GT(u, 0) << "an empty block was kept at step " << step;
    };

    int next_value = 0;
    for (int step = 0; step < 20000; ++step) {
        int k = below(3);
        auto& m = mirror[k];
        int op = below(100);
        // Half the steps add, 30 in 100 remove, 19 move and 1 clears. Lists shorter than two
        // elements always grow, so the other branches never call below with 0.
        if (op < 50 || m.size() < 2) {
            auto* e = static_cast<int*>(plist_add(&lists[k]));
            ASSERT_NE(e, nullptr);
            *e = next_value;
            m.emplace_back(next_value++, e);
        } else if (op < 80) {
            int i = below(static_cast<int>(m.size()));
            plist_remove(&lists[k], m[i].second);
            m.erase(m.begin() + i);
        } else if (op < 99) {
            int i = below(static_cast<int>(m.size()));
            int j = below(static_cast<int>(m.size()));
            int mode = below(2) ? PLIST_BEFORE : PLIST_AFTER;
            // Entry and target address are copied first, as the erase below shifts the positions.
            auto moved = m[i];
            void* target = m[j].second;
            ASSERT_EQ(plist_move(moved.second, mode, target, &lists[k]), moved.second);
            // Moving an element onto itself changes nothing, and erasing it from the mirror would
            // lose the target as well.
            if (i != j) {
                m.erase(m.begin() + i);
                // The target is looked up again by address. Moving A after C in A B C D leaves B C
                // D, with C now at 1, and inserting at 2 gives B C A D.
                auto at = std::find_if(m.begin(), m.end(), [&](auto& p) { return p.second == target; });
                m.insert(mode == PLIST_BEFORE ? at : at + 1, moved);
            }
        } else {
            plist_clear(&lists[k]);
            m.clear();
        }
        if (step % 500 == 0) check(step);
    }
    check(20000);
    for (plist& l : lists) plist_remove_all(&l);
    EXPECT_EQ(pool.block_head, nullptr);
    EXPECT_EQ(pool.free_head, nullptr);
    // Nothing in this test clears the error state first, so earlier tests must leave none behind.
    EXPECT_EQ(err_code(), 0);
    plist_pool_free(&pool);
}

} // namespace

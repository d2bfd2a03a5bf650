/*
 * Exercises a threaded, height-balanced tree through its calls and also inspects its links
 * directly. Small factories build trees from different sets of operations; the counting set shares
 * one global record with the tests, which is how leaks, double frees and forced failures become
 * visible. check_tree follows the threads from the head, numbers the nodes in that order, and then
 * compares balances and threads with the real heights and that numbering. The fixture resets the
 * record and the error list before each test, and the made and freed counts can agree only once
 * the tree is destroyed.
 */
#include "store/base/tavl.h"

#include "store/base/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Operations that count what the tree asks of them; the allocator fails once
// its budget is spent and make item fails on request.
struct op_counts {
    // The first pair counts memory for the tree, its head and its nodes, the second pair counts
    // stored items. Refused requests are not counted, so each pair must match after a destroy.
    int allocated = 0, released = 0, made = 0, freed = 0;
    int budget = -1;           // allocations left, -1 for no limit
    bool make_fails = false;
} counts;

void* counting_alloc(std::size_t size) {
    // A budget of -1 passes both tests and never runs out. With a budget of 1 the first request
    // succeeds and leaves 0, so the second one fails.
    if (counts.budget == 0) return nullptr;
    if (counts.budget > 0) --counts.budget;
    ++counts.allocated;
    return std::malloc(size);
}

void counting_release(void* memory) {
    ++counts.released;
    std::free(memory);
}

void* counting_make(const void* item) {
    // Refused before counting, so a failed make does not upset the comparison of made with freed.
    if (counts.make_fails) return nullptr;
    ++counts.made;
    return tavl_dup_item(item);
}

void counting_free(void* item) {
    ++counts.freed;
    tavl_free(item);
}

tavl_ops* counted_tree() {
    // The order of the operations is compare, key, make item, free item, copy item, allocate and
    // release. Make and free must stay a matching pair, as must allocate and release.
    return tavl_new(tavl_cmp_float, tavl_key, counting_make, counting_free, tavl_copy_item, counting_alloc,
                    counting_release);
}

tavl_ops* value_index() {
    // tavl_dup_item carries the list pointer over unchanged and tavl_free leaves the list alone,
    // so whatever an item points to keeps its own owner.
    return tavl_new(tavl_cmp_float, tavl_key, tavl_dup_item, tavl_free, tavl_copy_item, tavl_malloc, tavl_free);
}

tavl_ops* list_index() {
    // tavl_new_item stores a null list whatever the given item holds, so the list has to be
    // attached to the node's item after the insertion.
    return tavl_new(tavl_cmp_float2, tavl_key2, tavl_new_item, tavl_free_item, tavl_copy_item_list, tavl_malloc,
                    tavl_free);
}

tavl_node* add(tavl_ops* tree, float key, int count = 0, int replace = 0) {
    // The item may live on the stack because the tree stores a copy made by its own operation. The
    // node returned is the new one or the one that already had the key, and null means failure.
    tavl_item item{key, count, nullptr};
    return tavl_add(tree, &item, replace);
}

const tavl_item& item_of(const tavl_node* node) { return *static_cast<const tavl_item*>(node->item); }

std::vector<float> walk(const tavl_ops* tree) {
    std::vector<float> keys;
    // Follows the threads only, so keys come in ascending order and an empty tree gives an empty
    // vector. It has no guard against a cycle; check_tree has one.
    for (tavl_node* n = tavl_next(tavl_head(tree)); n; n = tavl_next(n)) keys.push_back(item_of(n).key);
    return keys;
}

// The real root hangs on the left of the head. The flag has to be asked first, because in an empty
// tree that link is a thread back to the head and not a root.
tavl_node* root_of(const tavl_ops* tree) { return tree->head->left_is_child ? tree->head->left : nullptr; }

// Checks heights, balances and every thread; returns the height.
using walk_order = std::vector<const tavl_node*>;
using walk_place = std::unordered_map<const tavl_node*, long>;

int check_subtree(const tavl_node* node, const walk_order& order, const walk_place& place, const tavl_node* head) {
    // A link is followed only when its flag marks a child; a thread would lead back up the tree
    // and the recursion would not end. Heights are computed afresh here, not taken from the stored
    // balance: a node with just a left leaf has heights 1 and 0, so its balance must be 1 and it
    // returns 2.
    int hl = node->left_is_child ? check_subtree(node->left, order, place, head) : 0;
    int hr = node->right_is_child ? check_subtree(node->right, order, place, head) : 0;
    EXPECT_EQ(node->balance, hl - hr) << "key " << item_of(node).key;
    EXPECT_LE(std::abs(hl - hr), 1) << "key " << item_of(node).key;
    // at() throws for a node that hangs in the tree but was missed by the walk, so a thread that
    // skips a node fails the test.
    long at = place.at(node);
    // The smallest key has no predecessor and the largest no successor, so their outer threads
    // must end at the head.
    const tavl_node* before = at == 0 ? head : order[at - 1];
    const tavl_node* after = at + 1 == static_cast<long>(order.size()) ? head : order[at + 1];
    if (!node->left_is_child) {
        EXPECT_EQ(node->left, before) << "left thread of " << item_of(node).key;
    }
    if (!node->right_is_child) {
        EXPECT_EQ(node->right, after) << "right thread of " << item_of(node).key;
    }
    return 1 + std::max(hl, hr);
}

int check_tree(const tavl_ops* tree) {
    const tavl_node* head = tree->head;
    // The head is its own right child. The usual threaded successor step from the head therefore
    // goes right to the head again and then down the left links to the smallest key.
    EXPECT_EQ(head->right, head);
    EXPECT_TRUE(head->right_is_child);
    if (!head->left_is_child) {
        EXPECT_EQ(head->left, head);
        return 0;
    }
    walk_order order;
    walk_place place;
    for (tavl_node* n = tavl_next(head); n; n = tavl_next(n)) {
        // Looked up before numbering, so a thread that leads backwards is reported instead of
        // being walked forever.
        if (place.count(n)) {
            ADD_FAILURE() << "the walk runs in a cycle";
            return 0;
        }
        place[n] = static_cast<long>(order.size());
        order.push_back(n);
    }
    return check_subtree(head->left, order, place, head);
}

class Tree : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is global, so a budget or make_fails left by one test would make the next one
        // fail.
        counts = op_counts{};
        err_clear();
    }
    void TearDown() override { err_clear(); }
};

TEST_F(Tree, AscendingKeysRotateOnceAroundTheMiddle) {
    tavl_ops* tree = value_index();
    // When 3 arrives, key 1 has heights 0 and 2, a balance of -2, and a single rotation lifts 2 to
    // the root.
    for (float k : {1.f, 2.f, 3.f}) add(tree, k);
    EXPECT_EQ(item_of(root_of(tree)).key, 2.f);
    tavl_node* n = tavl_next(tavl_head(tree));
    for (float k : {1.f, 2.f, 3.f}) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(item_of(n).key, k);
        n = tavl_next(n);
    }
    EXPECT_EQ(n, nullptr);
    check_tree(tree);
    tavl_destroy(tree);
}

TEST_F(Tree, ZigZagKeysRotateTwiceAndLeaveAllBalanced) {
    tavl_ops* tree = value_index();
    // Key 2 lands to the right of 1 and below 3, so 3 leans left by 2 while its child leans right.
    // A single rotation would only move the imbalance to the other side, so 2 has to come up over
    // both.
    for (float k : {3.f, 1.f, 2.f}) add(tree, k);
    tavl_node* root = root_of(tree);
    EXPECT_EQ(item_of(root).key, 2.f);
    EXPECT_EQ(root->balance, 0);
    EXPECT_EQ(root->left->balance, 0);
    EXPECT_EQ(root->right->balance, 0);
    EXPECT_EQ(walk(tree), (std::vector<float>{1, 2, 3}));
    check_tree(tree);
    tavl_destroy(tree);
}

TEST_F(Tree, AnEqualKeyKeepsTheNodeAndReplacesOnlyWhenAsked) {
    tavl_ops* tree = counted_tree();
    for (float k : {5.f, 2.f, 8.f}) add(tree, k, 1);
    tavl_item probe{2.f, 0, nullptr};
    tavl_node* node = tavl_find(tree, &probe);
    ASSERT_NE(node, nullptr);
    // Kept to show that without replacement the very same stored item stays, not just an equal
    // one.
    const void* stored = node->item;

    EXPECT_EQ(add(tree, 2.f, 7, 0), node);
    EXPECT_EQ(node->item, stored);
    EXPECT_EQ(item_of(node).count, 1);
    EXPECT_EQ(counts.made, 3) << "nothing is stored for a duplicate";

    // Replacing makes a fourth copy and frees the first one for this key. The three items still
    // stored go at the destroy, so made and freed both end at 4.
    EXPECT_EQ(add(tree, 2.f, 7, 1), node);
    EXPECT_EQ(item_of(node).count, 7);
    EXPECT_EQ(counts.freed, 1) << "the old copy is freed";
    EXPECT_EQ(walk(tree), (std::vector<float>{2, 5, 8}));

    counts.make_fails = true;
    // The new copy has to exist before the old one is freed, otherwise this failure would leave
    // the node without an item.
    EXPECT_EQ(add(tree, 2.f, 9, 1), nullptr);
    EXPECT_EQ(err_code(), ERR_MEMORY);
    EXPECT_EQ(item_of(node).count, 7) << "a failed replacement keeps the old copy";
    tavl_destroy(tree);
    EXPECT_EQ(counts.freed, counts.made);
    EXPECT_EQ(counts.released, counts.allocated);
}

TEST_F(Tree, AnEmptyTreeFindsAndWalksNothing) {
    tavl_ops* tree = value_index();
    tavl_item key{1.f, 0, nullptr};
    EXPECT_EQ(tavl_find(tree, &key), nullptr);
    EXPECT_EQ(tavl_next(tavl_head(tree)), nullptr);
    EXPECT_EQ(check_tree(tree), 0);
    tavl_destroy(tree);
    // A null tree and a null node are valid arguments and simply find nothing.
    EXPECT_EQ(tavl_find(nullptr, &key), nullptr);
    EXPECT_EQ(tavl_next(nullptr), nullptr);
}

// Rotations reached directly, including the case insertion never makes (a
// child in balance), which is where the flag reads 0.
struct rotation_case {
    const char* name;
    int side;          // +1: the left side is taller, -1: the right side
    int child_balance; // in the left-side orientation
    int flag;
};

// The node starts with no links and both flags at 0, so only what a test sets is a child. No tree
// owns it, so the test must delete it.
tavl_node* leaf(tavl_item* item) { return new tavl_node{item, nullptr, nullptr, 0, 0, 0}; }

TEST_F(Tree, RebalanceRotatesAndReportsWhetherTheHeightChanged) {
    const rotation_case cases[] = {
        {"single, child leaning out", 1, 1, 1},
        {"single, child in balance", 1, 0, 0},
        {"double", 1, -1, 1},
        {"mirror single, child leaning out", -1, 1, 1},
        {"mirror single, child in balance", -1, 0, 0},
        {"mirror double", -1, -1, 1},
    };
    for (const rotation_case& c : cases) {
        SCOPED_TRACE(c.name);
        tavl_item keys[4]{};
        tavl_node* s = leaf(&keys[0]);
        tavl_node* child = leaf(&keys[1]);
        tavl_node* outer = leaf(&keys[2]);   // child's subtree away from s
        tavl_node* inner = leaf(&keys[3]);   // child's subtree toward s
        bool left = c.side > 0;
        (left ? s->left : s->right) = child;
        (left ? s->left_is_child : s->right_is_child) = 1;
        // One table serves both directions: for side -1 left and right trade places and every
        // balance changes sign. A balance of 2 or -2 is the state in which a rotation is due.
        s->balance = static_cast<std::int8_t>(2 * c.side);
        // The child's balance decides which of its subtrees exist: 1 gives only the outer one, -1
        // only the inner one and 0 both.
        if (c.child_balance >= 0) {
            (left ? child->left : child->right) = outer;
            (left ? child->left_is_child : child->right_is_child) = 1;
        }
        if (c.child_balance <= 0) {
            (left ? child->right : child->left) = inner;
            (left ? child->right_is_child : child->left_is_child) = 1;
        }
        child->balance = static_cast<std::int8_t>(c.child_balance * c.side);

        int flag = -1;
        tavl_node* root = tavl_rebalance(s, &flag);
        // The flag is 1 when the subtree has become lower. All the cases start at height 3; a
        // child that leans either way ends at height 2, but a child in balance keeps both
        // subtrees, and with s and the inner one below it the height stays 3.
        EXPECT_EQ(flag, c.flag);
        if (c.child_balance == -1) {
            EXPECT_EQ(root, inner);
            EXPECT_EQ(root->balance, 0);
            EXPECT_EQ(child->balance, 0);
            EXPECT_EQ(s->balance, 0);
            // The inner node had no children to hand over, so the two links beside it become
            // threads, and both lead to the new root.
            EXPECT_EQ(left ? child->right : child->left, inner) << "thread from the child to the new root";
            EXPECT_EQ(left ? s->left : s->right, inner) << "thread from the old root to the new root";
            EXPECT_FALSE(left ? s->left_is_child : s->right_is_child);
        } else {
            EXPECT_EQ(root, child);
            EXPECT_EQ(left ? child->right : child->left, s);
            // For a left case with the child in balance, the child ends with heights 1 and 2,
            // balance -1, and s with heights 1 and 0, balance 1. Otherwise both end at 0.
            EXPECT_EQ(child->balance, c.child_balance == 0 ? -c.side : 0);
            EXPECT_EQ(s->balance, c.child_balance == 0 ? c.side : 0);
            if (c.child_balance == 0) {
                EXPECT_EQ(left ? s->left : s->right, inner) << "inner subtree changes sides";
            }
        }
        // All four nodes are deleted one by one, because a case may leave outer or inner unlinked.
        for (tavl_node* n : {s, child, outer, inner}) delete n;
    }
    tavl_item item{};
    tavl_node* calm = leaf(&item);
    // A balance of 1 is within the allowed range, so the node must come back as its own root with
    // nothing changed.
    calm->balance = 1;
    int flag = -1;
    EXPECT_EQ(tavl_rebalance(calm, &flag), calm);
    EXPECT_EQ(calm->balance, 1);
    delete calm;
}

TEST_F(Tree, LongSortedRunsStayBalanced) {
    // Descending keys drive the rotations in the mirror direction.
    for (int direction : {1, -1}) {
        tavl_ops* tree = value_index();
        constexpr int n = 4096;
        for (int i = 0; i < n; ++i) ASSERT_NE(add(tree, static_cast<float>(direction * i)), nullptr);
        int height = check_tree(tree);
        // This is the known height limit of an AVL tree. For 4096 keys, log2(4098) is just over
        // 12, times 1.4405 is about 17.29, cut to 17.
        EXPECT_LE(height, static_cast<int>(1.4405 * std::log2(n + 2))) << "direction " << direction;
        EXPECT_EQ(walk(tree).size(), static_cast<size_t>(n));
        tavl_destroy(tree);
    }
}

// A long seeded run of random insertions, replacements included, against a
// std::map; the shape, balances and threads are checked as it grows.
TEST_F(Tree, MatchesAMapThroughRandomInsertions) {
    tavl_ops* tree = value_index();
    std::map<float, int> mirror;
    // A fixed seed makes a failing step come up again in every run.
    std::mt19937 rng(987654321);
    for (int step = 1; step <= 20000; ++step) {
        // The keys are the quarters from 0 to 1499.75, which a float holds exactly, so comparing
        // them with == is reliable. With 6000 possible keys and 20000 steps, many insertions meet
        // an equal key.
        float key = static_cast<float>(rng() % 6000) / 4.f;
        int count = static_cast<int>(rng() % 1000);
        int replace = static_cast<int>(rng() % 2);
        tavl_node* node = add(tree, key, count, replace);
        ASSERT_NE(node, nullptr);
        // emplace leaves an existing entry alone, just as an insertion without replacement does.
        // The assignment after it covers replacement and changes nothing for a new key.
        auto [at, fresh] = mirror.emplace(key, count);
        if (replace) at->second = count;
        ASSERT_EQ(item_of(node).key, key);
        ASSERT_EQ(item_of(node).count, at->second) << "step " << step << (fresh ? " (new key)" : " (equal key)");
        if (step % 2000 == 0) {
            SCOPED_TRACE(step);
            check_tree(tree);
            std::vector<float> keys;
            for (auto& [k, c] : mirror) {
                // The map runs in ascending order, so the keys gathered here are exactly what the
                // tree's walk must give.
                keys.push_back(k);
                tavl_item probe{k, 0, nullptr};
                tavl_node* found = tavl_find(tree, &probe);
                ASSERT_NE(found, nullptr) << k;
                ASSERT_EQ(item_of(found).count, c) << k;
                probe.key = k + 0.125f;   // between the quarters the keys use
                ASSERT_EQ(tavl_find(tree, &probe), nullptr) << probe.key;
            }
            ASSERT_EQ(walk(tree), keys);
        }
    }
    tavl_destroy(tree);
}

TEST_F(Tree, DestroyFreesEveryItemAndNodeOnce) {
    tavl_ops* tree = counted_tree();
    // 37 and 100 share no factor, so this gives each key from 0 to 99 once in scattered order: 0,
    // 37, 74, 11 and so on.
    for (int i = 0; i < 100; ++i) add(tree, static_cast<float>((i * 37) % 100));
    EXPECT_EQ(counts.allocated, 102) << "the tree, its head and one node per item";
    tavl_destroy(tree);
    EXPECT_EQ(counts.freed, 100);
    EXPECT_EQ(counts.released, 102);
    tavl_destroy(nullptr);
}

// The sanitizer build turns a second free of an array into a failure and a
// missed one into a leak.
TEST_F(Tree, IndexesOfIntListsFreeEachArrayOnce) {
    tavl_ops* outer = value_index();
    for (int line = 0; line < 20; ++line) {
        tavl_node* node = add(outer, static_cast<float>(line));
        tavl_ops* inner = list_index();
        // An outer item's list holds a whole inner tree, and each inner item's list holds an int
        // array, so there are two levels to free.
        static_cast<tavl_item*>(node->item)->list = inner;
        for (int cdp = 0; cdp < 30; ++cdp) {
            // 7 and 30 share no factor, so the 30 keys are all different and no insertion meets an
            // equal one.
            tavl_node* entry = add(inner, static_cast<float>((cdp * 7) % 30), 3);
            auto* ints = static_cast<int*>(std::malloc(3 * sizeof(int)));
            ints[0] = line, ints[1] = cdp, ints[2] = 0;
            static_cast<tavl_item*>(entry->item)->list = ints;
        }
    }
    tavl_item probe{4.f, 0, nullptr};
    auto* inner = static_cast<tavl_ops*>(item_of(tavl_find(outer, &probe)).list);
    probe.key = 7.f;
    tavl_node* entry = tavl_find(inner, &probe);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(static_cast<int*>(item_of(entry).list)[0], 4);
    EXPECT_EQ(static_cast<int*>(item_of(entry).list)[1], 1);
    // Takes the inner trees and their arrays down with the outer tree; the test itself frees none
    // of them.
    tavl_destroy_nested(outer);

    tavl_ops* flat = list_index();
    for (int i = 0; i < 50; ++i) {
        tavl_node* node = add(flat, static_cast<float>(i));
        static_cast<tavl_item*>(node->item)->list = std::malloc(sizeof(int));
    }
    // The counterpart for a single level: the arrays in the lists go together with the items and
    // the tree.
    tavl_destroy_items(flat);
}

TEST_F(Tree, ItemOperations) {
    int ints[3] = {4, 5, 6};
    tavl_item source{2.5f, 3, ints};

    auto* dup = static_cast<tavl_item*>(tavl_dup_item(&source));
    EXPECT_EQ(dup->key, 2.5f);
    EXPECT_EQ(dup->count, 3);
    EXPECT_EQ(dup->list, ints);
    auto* fresh = static_cast<tavl_item*>(tavl_new_item(&source));
    EXPECT_EQ(fresh->count, 3);
    EXPECT_EQ(fresh->list, nullptr);

    tavl_item deep{};
    // The copy gets an array of its own with all three ints, and the caller has to free it.
    // tavl_copy_item2 below shares the pointer instead.
    EXPECT_EQ(tavl_copy_item_list(&deep, &source), &deep);
    ASSERT_NE(deep.list, nullptr);
    EXPECT_NE(deep.list, ints);
    EXPECT_EQ(std::memcmp(deep.list, ints, sizeof ints), 0);
    std::free(deep.list);
    tavl_item shallow{};
    EXPECT_EQ(tavl_copy_item2(&shallow, &source), &shallow);
    EXPECT_EQ(shallow.list, ints);

    tavl_item low{1.f, 0, nullptr}, high{2.f, 0, nullptr};
    EXPECT_EQ(tavl_cmp_float(&low, &high), -1);
    EXPECT_EQ(tavl_cmp_float2(&high, &low), 1);
    EXPECT_EQ(tavl_cmp_float(&low, &low), 0);
    EXPECT_EQ(tavl_key(&low), &low);

    // dup still points to the array on the stack, so it must go through the free that leaves the
    // list alone. fresh has a null list.
    tavl_free(dup);
    tavl_free_item(fresh);
    tavl_free_item(nullptr);
}

TEST_F(Tree, FailuresLeaveTheTreeAsItWas) {
    tavl_ops* missing = tavl_new(tavl_cmp_float, nullptr, tavl_dup_item, tavl_free, tavl_copy_item, tavl_malloc,
                                 tavl_free);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);

    // Budget 0 refuses the tree itself; budget 1 grants the tree and refuses its head, so one
    // block must be released again.
    for (int budget : {0, 1}) {
        counts = op_counts{};
        counts.budget = budget;
        err_clear();
        EXPECT_EQ(counted_tree(), nullptr) << "budget " << budget;
        EXPECT_EQ(err_code(), ERR_MEMORY);
        EXPECT_EQ(counts.released, counts.allocated) << "a tree without a head is released";
    }

    counts = op_counts{};
    tavl_ops* tree = counted_tree();
    for (float k : {4.f, 2.f, 6.f, 1.f}) add(tree, k);
    // First the memory for the node is refused, and further down the copy of the item, after its
    // node has already been allocated.
    counts.budget = 0;
    err_clear();
    EXPECT_EQ(add(tree, 3.f), nullptr);
    EXPECT_EQ(err_code(), ERR_MEMORY);
    counts.budget = -1;
    counts.make_fails = true;
    err_clear();
    EXPECT_EQ(add(tree, 3.f), nullptr);
    EXPECT_EQ(err_code(), ERR_MEMORY);
    // Six blocks remain in use: the tree, its head and four nodes.
    EXPECT_EQ(counts.allocated - counts.released, 2 + 4) << "the node of a failed copy is released";
    EXPECT_EQ(walk(tree), (std::vector<float>{1, 2, 4, 6}));
    check_tree(tree);

    counts.make_fails = false;
    EXPECT_NE(add(tree, 3.f), nullptr) << "the tree still works";
    check_tree(tree);
    // The address of tree only stands for an item that is not null; it is not an item, so the null
    // tree must be refused before it is read.
    EXPECT_EQ(tavl_add(nullptr, &tree, 0), nullptr);
    EXPECT_EQ(tavl_add(tree, nullptr, 0), nullptr);
    tavl_destroy(tree);
    EXPECT_EQ(counts.released, counts.allocated);
}

} // namespace

#include "display/bodies/cell_heads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

// Mixed keys as the builder makes them, and plain small ones, whose equal
// high bits all ask for the same first slot.
uint64_t mixed(uint64_t k) { return k * 0x9e3779b97f4a7c15ull; }
uint64_t plain(uint64_t k) { return k; }

TEST(CellHeads, EachCellHeadsItsLastItemAndChainsTheOnesBefore) {
    for (uint64_t (*key_of)(uint64_t) : {mixed, plain}) {
        cell_heads cells;
        EXPECT_EQ(cells.head(key_of(0)), -1) << "an empty table has no cells";
        std::vector<int> before;                      // what each item's push gave back
        std::map<uint64_t, std::vector<int>> pushed;  // the items of each key, in order
        for (int item = 0; item < 5000; ++item) {     // many times the first table's size
            const uint64_t key = key_of(uint64_t(item * 7 % 1003));
            before.push_back(cells.push(key, item));
            pushed[key].push_back(item);
        }
        for (const auto& [key, items] : pushed) {
            ASSERT_EQ(cells.head(key), items.back());
            std::vector<int> chain;
            for (int i = cells.head(key); i >= 0; i = before[size_t(i)]) chain.push_back(i);
            ASSERT_EQ(chain, std::vector<int>(items.rbegin(), items.rend())) << "key " << key;
        }
        EXPECT_EQ(cells.head(key_of(1003)), -1) << "a key never pushed";
    }
}

TEST(CellHeads, FirstOrPushKeepsTheFirstItemOfEachCell) {
    for (uint64_t (*key_of)(uint64_t) : {mixed, plain}) {
        cell_heads cells;
        std::map<uint64_t, int> first;   // the first item of each key
        for (int item = 0; item < 5000; ++item) {
            const uint64_t key = key_of(uint64_t(item * 7 % 1003));
            const auto [at, fresh] = first.try_emplace(key, item);
            ASSERT_EQ(cells.first_or_push(key, item), fresh ? -1 : at->second) << "item " << item;
        }
        for (const auto& [key, item] : first) ASSERT_EQ(cells.head(key), item);
    }
}

} // namespace

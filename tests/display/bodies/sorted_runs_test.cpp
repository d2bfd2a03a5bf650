#include "display/bodies/sorted_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

// An item by its key, with the place it came in: items of one key must
// keep their order, as a stable sort keeps it.
using item = std::pair<int, int>;
bool by_key(const item& a, const item& b) { return a.first < b.first; }

// Runs of the given lengths, each rising in keys drawn from a few, so that
// runs share keys and a merge that let a later run's item pass an earlier
// run's of the same key would show.
std::vector<item> runs_of(const std::vector<int>& lengths, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<item> out;
    for (int length : lengths) {
        std::vector<int> keys(static_cast<size_t>(length));
        for (int& k : keys) k = std::uniform_int_distribution<int>(0, 40)(rng);
        std::sort(keys.begin(), keys.end());
        for (int k : keys) out.push_back({k, int(out.size())});
    }
    return out;
}

TEST(SortedRuns, GivesWhatAStableSortGivesWhateverTheRuns) {
    const struct {
        const char* what;
        std::vector<int> lengths;
    } cases[] = {
        {"nothing", {}},
        {"one item", {1}},
        {"one run", {500}},
        {"two runs", {300, 200}},
        {"three runs, the last carried over", {100, 250, 70}},
        {"five runs of unequal lengths", {400, 3, 90, 200, 17}},
        {"seven runs, one long among short ones", {5, 1000, 9, 30, 2, 60, 11}},
        {"many short runs, sorted whole", std::vector<int>(200, 3)},
    };
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            std::vector<item> mine = runs_of(c.lengths, seed);
            std::vector<item> expected = mine;
            std::stable_sort(expected.begin(), expected.end(), by_key);
            sort_runs(&mine, by_key);
            ASSERT_EQ(mine, expected) << c.what << ", seed " << seed;
        }
    }
}

TEST(SortedRuns, SortsAFallingRangeInPlace) {
    std::vector<double> xs(300);
    for (size_t i = 0; i < xs.size(); ++i) xs[i] = double(xs.size() - i) / 7;
    std::vector<double> expected = xs;
    std::sort(expected.begin(), expected.end());
    sort_runs(xs.data() + 0, xs.data() + xs.size(), std::less<>());
    EXPECT_EQ(xs, expected);
}

} // namespace

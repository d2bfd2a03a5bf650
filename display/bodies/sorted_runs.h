// A stable sort for what mostly comes in order already: the points and
// segments of a section's lines, each line running one way along the
// section, come as a few long runs, merged here in near linear time.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

// Sorts the items as std::stable_sort does (items the order holds alike
// keep their order, so the result is the one a stable sort gives), by
// merging the runs they come in; items in many short runs are sorted as
// they are.
template <class It, class Less>
void sort_runs(It first, It last, Less less) {
    const size_t n = size_t(last - first);
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i < n; ++i)
        if (less(first[std::ptrdiff_t(i)], first[std::ptrdiff_t(i) - 1])) bounds.push_back(i);
    bounds.push_back(n);
    if (bounds.size() > n / 16 + 2) {
        std::stable_sort(first, last, less);
        return;
    }
    const auto at = [first](size_t k) { return first + std::ptrdiff_t(k); };
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        for (size_t k = 0; k + 2 < bounds.size(); k += 2) {
            std::inplace_merge(at(bounds[k]), at(bounds[k + 1]), at(bounds[k + 2]), less);
            merged.push_back(bounds[k + 2]);
        }
        if (bounds.size() % 2 == 0) merged.push_back(bounds.back());   // an odd run, carried over
        bounds.swap(merged);
    }
}

template <class T, class Less>
void sort_runs(std::vector<T>* items, Less less) {
    sort_runs(items->begin(), items->end(), less);
}

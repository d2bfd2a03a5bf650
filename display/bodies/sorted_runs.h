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
template <class T, class Less>
void sort_runs(std::vector<T>* items, Less less) {
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i < items->size(); ++i)
        if (less((*items)[i], (*items)[i - 1])) bounds.push_back(i);
    bounds.push_back(items->size());
    if (bounds.size() > items->size() / 16 + 2) {
        std::stable_sort(items->begin(), items->end(), less);
        return;
    }
    const auto at = [items](size_t k) { return items->begin() + std::ptrdiff_t(k); };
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

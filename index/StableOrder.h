// A stable sort for vectors of large records that needs only two machine words of extra memory
// per element (instead of a second copy of every record).
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

/// Sorts items by before (a strict weak order); elements that compare equal keep their order.
template <class T, class Before>
void StableSortInPlace(std::vector<T>& items, Before before) {
    if (items.size() < 2) return;
    // order[k] is the index of the element that belongs at position k.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return before(items[a], items[b]); });
    // Follow each cycle of the permutation, moving one element at a time.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        T held = std::move(items[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t from = order[at];
            items[at] = std::move(items[from]);
            order[at] = at;
            at = from;
        }
        items[at] = std::move(held);
        order[at] = at;
    }
}

// MergeSort: a stable sort whose memory safety does not depend on the
// comparison. List and tree controls sort with comparison callbacks of their
// owners, and an owner's comparison need not be a strict weak order (two
// values of different kinds may compare "equal" to a third that orders them);
// the standard sorts may then read outside the range. This bottom-up merge
// sort only ever compares elements inside the range, so a bad comparison gives
// a strange order but never a crash. Stable: equal elements keep their order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Sorts items so that less(a, b) holds for no a that follows b where the
// comparison is consistent.
template<typename T, typename Less>
void MergeSort(std::vector<T>& items, Less less)
{
    std::size_t count = items.size();
    if (count < 2)
        return;
    std::vector<T> buffer(count);
    std::vector<T>* from = &items;
    std::vector<T>* to = &buffer;
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t left = 0; left < count; left += 2 * width) {
            std::size_t middle = std::min(left + width, count);
            std::size_t right = std::min(left + 2 * width, count);
            std::size_t a = left;
            std::size_t b = middle;
            std::size_t out = left;
            while (a < middle && b < right) {
                // Take from the right run only when it is strictly smaller,
                // which keeps equal elements in their order.
                if (less((*from)[b], (*from)[a]))
                    (*to)[out++] = std::move((*from)[b++]);
                else
                    (*to)[out++] = std::move((*from)[a++]);
            }
            while (a < middle)
                (*to)[out++] = std::move((*from)[a++]);
            while (b < right)
                (*to)[out++] = std::move((*from)[b++]);
        }
        std::swap(from, to);
    }
    if (from != &items)
        items = std::move(*from);
}

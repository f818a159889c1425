// HeapSort: the in-place sort behind every list sort of the system.
//
// The heap is 1-based in the classic way: built by sifting down from count / 2 to
// 1, then the first item is repeatedly swapped with the last unsorted one and
// sifted down. It needs no extra memory and never degrades; the order of items
// that compare equal is not defined.
#pragma once

#include <utility>

// Sorts `count` items ascending; compare(a, b) returns negative, zero or positive.
template<typename T, typename Compare>
void HeapSort(T* items, int count, Compare&& compare)
{
    // Positions are 1-based: position k lives in items[k - 1].
    auto const siftDown = [&](int position, int size) {
        T value = std::move(items[position - 1]);
        for (;;) {
            int child = 2 * position;
            if (child > size)
                break;
            if (child < size && compare(items[child - 1], items[child]) < 0)
                ++child;
            if (compare(value, items[child - 1]) >= 0)
                break;
            items[position - 1] = std::move(items[child - 1]);
            position = child;
        }
        items[position - 1] = std::move(value);
    };
    if (count <= 1)
        return;
    for (int position = count / 2; position >= 1; --position)
        siftDown(position, count);
    for (int size = count; size > 1;) {
        std::swap(items[0], items[size - 1]);
        --size;
        siftDown(1, size);
    }
}

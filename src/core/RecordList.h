// CRecordList<T>: a growable array of fixed-size records (indices, flags,
// pointers the list does not own, small structs) stored inline.
//
// Growth is part of the contract: adding or inserting into a full list grows the
// capacity by 4 up to 8 records, by 8 up to 64 and by half beyond, so a list
// filled one by one holds 4, 8, 12, 20, 28, ..., 60, 68, 102, 153 records;
// Reserve(n) reallocates to exactly n. Out-of-range indices and counts are cut to the
// valid range. Allocation failure throws std::bad_alloc. For pointer records sizeof(T) is a pointer's size, as meant.
#pragma once

#include "core/HeapSort.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template<typename T>
class CRecordList {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved as raw bytes");

public:
    // Returns negative, zero or positive; `param` is the caller's value from Sort.
    using CompareFunction = int (*)(T const& a, T const& b, void* param);

    CRecordList() = default;
    CRecordList(CRecordList const& other) { Append(other); }
    CRecordList(CRecordList&& other) noexcept
        : m_capacity(std::exchange(other.m_capacity, 0))
        , m_count(std::exchange(other.m_count, 0))
        , m_items(std::exchange(other.m_items, nullptr))
    {
    }
    CRecordList& operator=(CRecordList const& other)
    {
        if (this != &other) {
            Clear();
            Append(other);
        }
        return *this;
    }
    CRecordList& operator=(CRecordList&& other) noexcept
    {
        if (this != &other) {
            ::operator delete(m_items);
            m_capacity = std::exchange(other.m_capacity, 0);
            m_count = std::exchange(other.m_count, 0);
            m_items = std::exchange(other.m_items, nullptr);
        }
        return *this;
    }
    ~CRecordList() { ::operator delete(m_items); }

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }
    T& operator[](int index) { return m_items[index]; }
    T const& operator[](int index) const { return m_items[index]; }
    T& Back() { return m_items[m_count - 1]; }
    T const& Back() const { return m_items[m_count - 1]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    T const* begin() const { return m_items; }
    T const* end() const { return m_items + m_count; }

    // Adds at the end and returns the new item's index.
    int Add(T const& item)
    {
        T const copy = item; // `item` may live in the buffer that GrowByOne replaces
        GrowByOne();
        m_items[m_count] = copy;
        return m_count++;
    }

    // Inserts before `index` (cut to 0..Count()); the tail moves up by one.
    void Insert(int index, T const& item)
    {
        T const copy = item;
        index = std::clamp(index, 0, m_count);
        GrowByOne();
        std::memmove(m_items + index + 1, m_items + index, sizeof(T) * (m_count - index)); // NOLINT(bugprone-sizeof-expression)
        m_items[index] = copy;
        ++m_count;
    }

    // Removes `count` items at `index` (cut to the end); the tail moves down.
    void Delete(int index, int count = 1)
    {
        if (index < 0 || index >= m_count || count <= 0)
            return;
        count = std::min(count, m_count - index);
        std::memmove(m_items + index, m_items + index + count, sizeof(T) * (m_count - index - count)); // NOLINT(bugprone-sizeof-expression)
        m_count -= count;
    }

    // Removes every item and keeps the buffer.
    void Clear() { m_count = 0; }

    // Makes room for `count` items in total: a smaller capacity becomes exactly `count`.
    void Reserve(int count)
    {
        if (count > m_capacity)
            Reallocate(count);
    }

    void Append(CRecordList const& other)
    {
        int const added = other.m_count; // `other` may be this list
        if (added == 0)
            return;
        Reserve(CheckedCount(static_cast<long long>(m_count) + added));
        std::memmove(m_items + m_count, other.m_items, sizeof(T) * added); // NOLINT(bugprone-sizeof-expression)
        m_count += added;
    }

    void Sort(CompareFunction compare, void* param)
    {
        HeapSort(m_items, m_count, [&](T const& a, T const& b) { return compare(a, b, param); });
    }

    // Sorts a list of numbers ascending.
    void SortAscending()
        requires std::is_arithmetic_v<T>
    {
        HeapSort(m_items, m_count, [](T a, T b) { return a < b ? -1 : a > b ? 1 : 0; });
    }

private:
    static int CheckedCount(long long count)
    {
        if (count > INT_MAX)
            throw std::bad_alloc();
        return static_cast<int>(count);
    }

    void GrowByOne()
    {
        if (m_count < m_capacity)
            return;
        long long const delta = m_capacity <= 8 ? 4 : m_capacity <= 64 ? 8 : m_capacity / 2;
        Reallocate(CheckedCount(m_capacity + delta));
    }

    void Reallocate(int capacity)
    {
        T* items = static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(capacity))); // NOLINT(bugprone-sizeof-expression)
        if (m_count > 0)
            std::memcpy(items, m_items, sizeof(T) * m_count); // NOLINT(bugprone-sizeof-expression)
        ::operator delete(m_items);
        m_items = items;
        m_capacity = capacity;
    }

    int m_capacity { 0 };
    int m_count { 0 };
    T* m_items { nullptr };
};

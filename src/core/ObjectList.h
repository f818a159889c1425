// CObjectList<T>: a list of objects it owns, kept as a CRecordList of pointers.
//
// Deleting items destroys their objects, destroying the list destroys them all,
// and copying or appending a list copies the objects. Because only pointers move
// when the list grows, a reference to an item stays valid until that item is
// deleted. Capacity grows by the rules of CRecordList.
#pragma once

#include "core/RecordList.h"

#include <memory>

template<typename T>
class CObjectList {
public:
    using CompareFunction = int (*)(T const& a, T const& b, void* param);

    // Iterates the objects (not the pointers).
    template<typename Item>
    class CIterator {
    public:
        explicit CIterator(T* const* at) : m_at(at) {}
        Item& operator*() const { return **m_at; }
        CIterator& operator++()
        {
            ++m_at;
            return *this;
        }
        friend bool operator==(CIterator a, CIterator b) { return a.m_at == b.m_at; }

    private:
        T* const* m_at;
    };

    CObjectList() = default;
    CObjectList(CObjectList const& other) { Append(other); }
    CObjectList(CObjectList&& other) noexcept = default;
    CObjectList& operator=(CObjectList const& other)
    {
        if (this != &other) {
            Clear();
            Append(other);
        }
        return *this;
    }
    CObjectList& operator=(CObjectList&& other) noexcept
    {
        if (this != &other) {
            Clear();
            m_pointers = std::move(other.m_pointers);
        }
        return *this;
    }
    ~CObjectList() { Clear(); }

    int Count() const { return m_pointers.Count(); }
    int Capacity() const { return m_pointers.Capacity(); }
    bool IsEmpty() const { return m_pointers.IsEmpty(); }
    T& operator[](int index) { return *m_pointers[index]; }
    T const& operator[](int index) const { return *m_pointers[index]; }
    T& Back() { return *m_pointers.Back(); }
    T const& Back() const { return *m_pointers.Back(); }
    CIterator<T> begin() { return CIterator<T>(m_pointers.begin()); }
    CIterator<T> end() { return CIterator<T>(m_pointers.end()); }
    CIterator<T const> begin() const { return CIterator<T const>(m_pointers.begin()); }
    CIterator<T const> end() const { return CIterator<T const>(m_pointers.end()); }

    // Adds a copy (or the moved value) at the end and returns its index.
    int Add(T const& item) { return Adopt(std::make_unique<T>(item)); }
    int Add(T&& item) { return Adopt(std::make_unique<T>(std::move(item))); }
    // Adds a default-constructed object and returns it.
    T& AddNew() { return *m_pointers[Adopt(std::make_unique<T>())]; }

    // Inserts a copy before `index` (cut to 0..Count()).
    void Insert(int index, T const& item)
    {
        auto object = std::make_unique<T>(item);
        m_pointers.Insert(index, object.get());
        object.release(); // NOLINT(bugprone-unused-return-value): the list already holds the pointer
    }

    // Destroys `count` objects at `index` (cut to the end) and removes them.
    void Delete(int index, int count = 1)
    {
        if (index < 0 || index >= Count() || count <= 0)
            return;
        count = std::min(count, Count() - index);
        for (int i = index; i < index + count; ++i)
            delete m_pointers[i];
        m_pointers.Delete(index, count);
    }

    void Clear() { Delete(0, Count()); }
    void Reserve(int count) { m_pointers.Reserve(count); }

    // Appends copies of the objects of `other` (which may be this list).
    void Append(CObjectList const& other)
    {
        int const added = other.Count();
        Reserve(Count() + added);
        for (int i = 0; i < added; ++i)
            Add(other[i]);
    }

    void Sort(CompareFunction compare, void* param)
    {
        HeapSort(m_pointers.begin(), Count(), [&](T* a, T* b) { return compare(*a, *b, param); });
    }

private:
    int Adopt(std::unique_ptr<T> object)
    {
        int const index = m_pointers.Add(object.get());
        object.release(); // NOLINT(bugprone-unused-return-value): the list already holds the pointer
        return index;
    }

    CRecordList<T*> m_pointers;
};

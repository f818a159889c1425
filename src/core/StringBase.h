// CStringBase<T>: the growable zero-terminated string of the folder model and the
// engine, in a wide (wchar_t) and a narrow (char) form.
//
// The buffer rules are part of the contract other code relies on: an empty string
// starts with 16 slots, a string made from one character with 2, a string made
// from text or copied with exactly length + 1; assignment resizes the buffer to
// exactly the source length + 1 (moving a string only takes over its buffer when
// that buffer already has this size); appending grows by a delta of 4, 16 or half the
// capacity (see Grow). Indices and counts are signed 32-bit and out-of-range
// values are cut to the valid range instead of failing. Allocation failure throws
// std::bad_alloc, as does a string that would outgrow 32-bit sizes.
//
// Comparison is ordinal over unsigned character values (wchar_t is 32-bit here,
// so wide strings compare by code point); the no-case comparison upper-cases the
// characters that differ with the platform's mapping (ASCII only for narrow
// strings, whose code page is not known).
#pragma once

#include "platform/base/CharMapping.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

template<typename T>
class CStringBase {
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>);

public:
    // Slots of a default-constructed string: 15 characters fit without growing.
    static constexpr int kDefaultSlots = 16;

    CStringBase() { SetSlots(kDefaultSlots); }
    explicit CStringBase(T c)
    {
        SetSlots(2);
        m_chars[0] = c;
        m_chars[1] = 0;
        m_length = 1;
    }
    CStringBase(const T* text) { InitFrom(text, TextLength(text)); }
    // Copies `count` characters (which may include zeros) from `chars`.
    CStringBase(const T* chars, int count) { InitFrom(chars, std::max(count, 0)); }
    CStringBase(CStringBase const& other) { InitFrom(other.m_chars, other.m_length); }
    // Takes over the buffer of `other` when it has exactly the slots a copy would
    // get, which leaves `other` without a buffer (capacity 0, usable as an empty
    // string); otherwise copies, so that the sizing rules hold either way.
    CStringBase(CStringBase&& other)
    {
        if (other.HasExactSlots())
            TakeBuffer(other);
        else
            InitFrom(other.Ptr(), other.m_length);
    }
    ~CStringBase() { delete[] m_chars; }

    CStringBase& operator=(const T* text)
    {
        AssignChars(text, TextLength(text));
        return *this;
    }
    CStringBase& operator=(CStringBase const& other)
    {
        if (this != &other)
            AssignChars(other.m_chars, other.m_length);
        return *this;
    }
    CStringBase& operator=(CStringBase&& other)
    {
        if (this == &other)
            return *this;
        if (other.HasExactSlots()) {
            delete[] m_chars;
            TakeBuffer(other);
        } else {
            AssignChars(other.m_chars, other.m_length);
        }
        return *this;
    }

    int Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    // Character slots of the buffer, terminator slot included; 0 = no buffer.
    int Capacity() const { return m_capacity; }
    const T* Ptr() const { return m_chars ? m_chars : kEmptyText; }
    std::basic_string_view<T> View() const { return { Ptr(), static_cast<std::size_t>(m_length) }; }
    T operator[](int index) const { return m_chars[index]; }
    T Back() const { return m_chars[m_length - 1]; }
    void SetAt(int index, T c) { m_chars[index] = c; }

    const T* begin() const { return Ptr(); }
    const T* end() const { return Ptr() + m_length; }

    // Drops the characters and keeps the buffer.
    void Empty()
    {
        m_length = 0;
        if (m_chars)
            m_chars[0] = 0;
    }

    CStringBase& operator+=(T c)
    {
        Grow(1);
        m_chars[m_length++] = c;
        m_chars[m_length] = 0;
        return *this;
    }
    CStringBase& operator+=(const T* text)
    {
        AppendChars(text, TextLength(text));
        return *this;
    }
    CStringBase& operator+=(CStringBase const& other)
    {
        AppendChars(other.Ptr(), other.m_length);
        return *this;
    }

    // `count` characters from `start`; the count is cut to what the string holds.
    CStringBase Mid(int start, int count) const
    {
        start = ClampIndex(start);
        count = std::clamp(count, 0, m_length - start);
        if (start == 0 && count == m_length)
            return *this;
        return CStringBase(Ptr() + start, count);
    }
    CStringBase Mid(int start) const { return Mid(start, m_length - ClampIndex(start)); }
    CStringBase Left(int count) const { return Mid(0, count); }
    CStringBase Right(int count) const { return Mid(m_length - std::clamp(count, 0, m_length)); }

    // Index of the first `c` at or after `start`, or -1.
    int Find(T c, int start = 0) const
    {
        for (int i = std::max(start, 0); i < m_length; ++i) {
            if (m_chars[i] == c)
                return i;
        }
        return -1;
    }
    // Index of the first occurrence of `pattern` at or after `start`, or -1. An
    // empty pattern is found at `start` itself.
    int Find(const T* pattern, int start = 0) const { return FindChars(pattern, TextLength(pattern), start); }
    int Find(CStringBase const& pattern, int start = 0) const
    {
        return FindChars(pattern.Ptr(), pattern.m_length, start);
    }
    // Index of the last `c`, or -1.
    int ReverseFind(T c) const
    {
        for (int i = m_length - 1; i >= 0; --i) {
            if (m_chars[i] == c)
                return i;
        }
        return -1;
    }

    // Removes `count` characters at `index` (cut to the end of the string) and
    // returns the new length. A count of 0 or less, or an index outside the
    // string, changes nothing.
    int Delete(int index, int count = 1)
    {
        if (index < 0 || index >= m_length || count <= 0)
            return m_length;
        count = std::min(count, m_length - index);
        std::memmove(m_chars + index, m_chars + index + count, sizeof(T) * (m_length - index - count + 1));
        m_length -= count;
        return m_length;
    }

    // Replaces every `from` with `to`.
    void Replace(T from, T to)
    {
        for (int i = 0; i < m_length; ++i) {
            if (m_chars[i] == from)
                m_chars[i] = to;
        }
    }

    // Cuts the trailing run of characters that all belong to `set`.
    void TrimRight(const T* set)
    {
        int end = m_length;
        while (end > 0 && InSet(m_chars[end - 1], set))
            --end;
        Delete(end, m_length - end);
    }
    // Cuts the leading run of characters that all belong to `set`.
    void TrimLeft(const T* set)
    {
        int start = 0;
        while (start < m_length && InSet(m_chars[start], set))
            ++start;
        Delete(0, start);
    }
    void Trim(const T* set)
    {
        TrimRight(set);
        TrimLeft(set);
    }

    void MakeUpper()
    {
        for (int i = 0; i < m_length; ++i)
            m_chars[i] = UpperChar(m_chars[i]);
    }
    void MakeLower()
    {
        for (int i = 0; i < m_length; ++i)
            m_chars[i] = LowerChar(m_chars[i]);
    }

    // Ordinal comparison over unsigned character values: -1, 0 or 1. A string
    // that is a prefix of the other is the smaller.
    int Compare(const T* text) const { return CompareChars(Ptr(), m_length, text, TextLength(text), CaseSense::Exact); }
    int Compare(CStringBase const& other) const
    {
        return CompareChars(Ptr(), m_length, other.Ptr(), other.m_length, CaseSense::Exact);
    }
    // As Compare, but characters that differ are compared upper-cased.
    int CompareNoCase(const T* text) const
    {
        return CompareChars(Ptr(), m_length, text, TextLength(text), CaseSense::IgnoreCase);
    }
    int CompareNoCase(CStringBase const& other) const
    {
        return CompareChars(Ptr(), m_length, other.Ptr(), other.m_length, CaseSense::IgnoreCase);
    }

    friend bool operator==(CStringBase const& a, CStringBase const& b) { return a.Compare(b) == 0; }
    friend bool operator==(CStringBase const& a, const T* b) { return a.Compare(b) == 0; }
    friend bool operator<(CStringBase const& a, CStringBase const& b) { return a.Compare(b) < 0; }

    // Direct writing: makes room for `minLength` characters plus the terminator
    // and returns the buffer; ReleaseBuffer then sets the length.
    T* GetBuffer(int minLength)
    {
        if (minLength + 1 > m_capacity)
            SetSlots(SlotsFor(minLength));
        return m_chars;
    }
    void ReleaseBuffer(int length)
    {
        if (!m_chars)
            return;
        m_length = std::clamp(length, 0, m_capacity - 1);
        m_chars[m_length] = 0;
    }
    // Sets the length to the position of the first terminator.
    void ReleaseBuffer() { ReleaseBuffer(TextLength(m_chars)); }

    static int TextLength(const T* text)
    {
        if (!text)
            return 0;
        std::size_t const length = std::char_traits<T>::length(text);
        if (length >= static_cast<std::size_t>(INT_MAX))
            throw std::bad_alloc();
        return static_cast<int>(length);
    }

    static T UpperChar(T c)
    {
        if constexpr (std::is_same_v<T, wchar_t>)
            return CharUpperChar(c);
        else
            return c >= 'a' && c <= 'z' ? static_cast<T>(c - ('a' - 'A')) : c;
    }
    static T LowerChar(T c)
    {
        if constexpr (std::is_same_v<T, wchar_t>)
            return CharLowerChar(c);
        else
            return c >= 'A' && c <= 'Z' ? static_cast<T>(c + ('a' - 'A')) : c;
    }

private:
    using Unsigned = std::make_unsigned_t<T>;
    static constexpr T kEmptyText[1] = { 0 };

    enum class CaseSense {
        Exact,
        IgnoreCase,
    };

    int ClampIndex(int index) const { return std::clamp(index, 0, m_length); }

    bool HasExactSlots() const { return m_chars && m_capacity == m_length + 1; }

    void TakeBuffer(CStringBase& other)
    {
        m_chars = std::exchange(other.m_chars, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }

    // Slots for `length` characters plus the terminator, refusing sizes beyond
    // the signed 32-bit slot count.
    static int SlotsFor(long long length)
    {
        if (length + 1 > INT_MAX)
            throw std::bad_alloc();
        return static_cast<int>(length + 1);
    }

    static bool InSet(T c, const T* set)
    {
        for (; set && *set; ++set) {
            if (*set == c)
                return true;
        }
        return false;
    }

    void InitFrom(const T* chars, int count)
    {
        SetSlots(SlotsFor(count));
        if (count > 0)
            std::memcpy(m_chars, chars, sizeof(T) * count);
        m_chars[count] = 0;
        m_length = count;
    }

    // Empties the string, then sizes the buffer to exactly count + 1 slots and
    // copies. `chars` may point into this string's own buffer.
    void AssignChars(const T* chars, int count)
    {
        int const slots = SlotsFor(count);
        if (slots == m_capacity) {
            if (count > 0)
                std::memmove(m_chars, chars, sizeof(T) * count);
        } else {
            T* buffer = new T[slots];
            if (count > 0)
                std::memcpy(buffer, chars, sizeof(T) * count);
            delete[] m_chars;
            m_chars = buffer;
            m_capacity = slots;
        }
        m_chars[count] = 0;
        m_length = count;
    }

    // Appends `count` characters; `chars` may point into this string's own buffer.
    void AppendChars(const T* chars, int count)
    {
        std::less<const T*> const before;
        bool const inside = m_chars && !before(chars, m_chars) && before(chars, m_chars + m_capacity);
        std::ptrdiff_t const offset = inside ? chars - m_chars : 0;
        Grow(count);
        if (inside)
            chars = m_chars + offset;
        if (count > 0)
            std::memcpy(m_chars + m_length, chars, sizeof(T) * count);
        m_length += count;
        m_chars[m_length] = 0;
    }

    // Makes room for `count` more characters. The buffer grows by a delta of
    // capacity / 2 above 64 slots, 16 above 8 and 4 otherwise, or by exactly what
    // is missing when that is more; the new buffer holds capacity + delta + 1 slots.
    void Grow(int count)
    {
        int const free = m_capacity - m_length - 1;
        if (count <= free)
            return;
        long long delta = m_capacity > 64 ? m_capacity / 2 : m_capacity > 8 ? 16 : 4;
        if (free + delta < count)
            delta = count - free;
        SetSlots(SlotsFor(m_capacity + delta));
    }

    // Moves the characters into a buffer of exactly `slots` slots.
    void SetSlots(int slots)
    {
        if (slots == m_capacity)
            return;
        T* buffer = new T[slots];
        if (m_chars)
            std::memcpy(buffer, m_chars, sizeof(T) * (m_length + 1));
        else
            buffer[0] = 0;
        delete[] m_chars;
        m_chars = buffer;
        m_capacity = slots;
    }

    int FindChars(const T* pattern, int patternLength, int start) const
    {
        start = ClampIndex(start);
        if (patternLength == 0)
            return start;
        for (int i = start; i + patternLength <= m_length; ++i) {
            if (std::memcmp(m_chars + i, pattern, sizeof(T) * patternLength) == 0)
                return i;
        }
        return -1;
    }

    static int CompareChars(const T* a, int aLength, const T* b, int bLength, CaseSense sense)
    {
        int const common = std::min(aLength, bLength);
        for (int i = 0; i < common; ++i) {
            T x = a[i];
            T y = b[i];
            if (x == y)
                continue;
            if (sense == CaseSense::IgnoreCase) {
                x = UpperChar(x);
                y = UpperChar(y);
                if (x == y)
                    continue;
            }
            return static_cast<Unsigned>(x) < static_cast<Unsigned>(y) ? -1 : 1;
        }
        return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
    }

    T* m_chars { nullptr };
    int m_length { 0 };
    int m_capacity { 0 };
};

template<typename T>
CStringBase<T> operator+(CStringBase<T> const& a, CStringBase<T> const& b)
{
    CStringBase<T> result(a);
    result += b;
    return result;
}

template<typename T>
CStringBase<T> operator+(CStringBase<T> const& a, const T* b)
{
    CStringBase<T> result(a);
    result += b;
    return result;
}

template<typename T>
CStringBase<T> operator+(const T* a, CStringBase<T> const& b)
{
    CStringBase<T> result(a);
    result += b;
    return result;
}

template<typename T>
CStringBase<T> operator+(CStringBase<T> const& a, T b)
{
    CStringBase<T> result(a);
    result += b;
    return result;
}

using CWideString = CStringBase<wchar_t>;
using CNarrowString = CStringBase<char>;

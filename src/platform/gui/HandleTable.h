// CHandleTable: maps the handle values given out to callers onto the objects
// behind them. Handles are numbers, not pointers, so a stale or forged handle
// finds nothing instead of touching freed memory, and IsWindow-style checks
// are exact. All tables draw from one counter, so a value never names objects
// of two kinds (HGDIOBJ and the type checks rely on that); values start above
// the small integers that Win32 code passes in handle parameters (a system
// colour index plus one as a class brush, the HWND_* markers).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

std::uintptr_t NewHandleValue();

template<typename Object>
class CHandleTable {
public:
    std::uintptr_t Add(std::shared_ptr<Object> object)
    {
        std::uintptr_t value = NewHandleValue();
        std::lock_guard lock(m_mutex);
        m_objects.emplace(value, std::move(object));
        return value;
    }

    std::shared_ptr<Object> Find(std::uintptr_t value) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(value);
        return it == m_objects.end() ? nullptr : it->second;
    }

    std::shared_ptr<Object> Remove(std::uintptr_t value)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(value);
        if (it == m_objects.end())
            return nullptr;
        auto object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }

    // Empties the table; the objects are released outside the lock because
    // their destructors may use other tables.
    void Clear()
    {
        std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> old;
        {
            std::lock_guard lock(m_mutex);
            old.swap(m_objects);
        }
    }

    std::size_t Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_objects.size();
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> m_objects;
};

template<typename Handle>
Handle HandleFromValue(std::uintptr_t value)
{
    return reinterpret_cast<Handle>(value);
}

template<typename Handle>
std::uintptr_t ValueFromHandle(Handle handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

// CComPtr: holds one counted reference to a COM-style object.
#pragma once

#include "platform/base/Unknown.h"

#include <utility>

template<typename T>
class CComPtr {
public:
    CComPtr() = default;
    // Takes a reference of its own; the caller keeps the one it had.
    CComPtr(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    CComPtr(CComPtr const& other) : CComPtr(other.m_object) {}
    // Moves the reference without counting and leaves the source empty.
    CComPtr(CComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~CComPtr() { Release(); }

    // AddRef comes before Release, so assigning the pointer already held cannot drop its count to
    // zero in between.
    CComPtr& operator=(T* object)
    {
        if (object)
            object->AddRef();
        Release();
        m_object = object;
        return *this;
    }
    CComPtr& operator=(CComPtr const& other) { return *this = other.m_object; } // NOLINT(bugprone-unhandled-self-assignment): AddRef comes first
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        // Self-move does nothing; otherwise the held reference is dropped before taking over the
        // other one.
        if (this != &other) {
            Release();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }

    T* operator->() const { return m_object; }
    operator T*() const { return m_object; }
    T* Get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Releases what is held and hands out the slot for an out-parameter.
    T** Out()
    {
        // The held reference is dropped first, so a pointer written through the slot replaces it
        // instead of leaking it.
        Release();
        return &m_object;
    }
    void Release()
    {
        if (m_object) {
            // The member is cleared before the object's Release runs, so the holder already reads
            // empty by then.
            T* object = std::exchange(m_object, nullptr);
            object->Release();
        }
    }
    // Takes over a reference without adding one.
    void Attach(T* object)
    {
        Release();
        m_object = object;
    }
    // The caller now owns the reference.
    T* Detach() { return std::exchange(m_object, nullptr); }

    template<typename U>
    HRESULT QueryInterface(CComPtr<U>& out) const
    {
        // An empty holder gives E_POINTER. Otherwise out is emptied and filled by the object's
        // QueryInterface for U's kInterfaceId.
        if (!m_object)
            return E_POINTER;
        return m_object->QueryInterface(U::kInterfaceId, reinterpret_cast<void**>(out.Out()));
    }

private:
    T* m_object { nullptr };
};

// CRefCountedObject: the base of every object that implements COM-style
// interfaces (folders, callbacks, streams, handler objects).
//
// A class derives from its interfaces and from CRefCountedObject, and lists the
// interfaces it answers, in the order QueryInterface tries them:
//
//     class CInFileStream final : public ISeekReadStream, public IStreamSize, public CRefCountedObject {
//         KELBRA_UNKNOWN_IMPL(ISeekReadStream, IStreamSize)
//         ...
//     };
//
// The count starts at 0 and is atomic: objects are handed between the
// user-interface thread and workers (callbacks, folders, streams), and the last
// Release may come from either. Release destroys the object when the count
// reaches 0.
#pragma once

#include "platform/base/Unknown.h"

#include <atomic>

class CRefCountedObject {
public:
    CRefCountedObject() = default;
    CRefCountedObject(CRefCountedObject const&) = delete;
    CRefCountedObject& operator=(CRefCountedObject const&) = delete;
    virtual ~CRefCountedObject() = default;

    LONG RefCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    ULONG AddRefObject() { return static_cast<ULONG>(m_refCount.fetch_add(1, std::memory_order_relaxed) + 1); }
    ULONG ReleaseObject()
    {
        // Release ordering publishes this thread's writes to the thread that
        // deletes; the acquire fence on the last release makes them visible.
        LONG const remaining = m_refCount.fetch_sub(1, std::memory_order_release) - 1;
        if (remaining != 0)
            return static_cast<ULONG>(remaining);
        std::atomic_thread_fence(std::memory_order_acquire);
        delete this;
        return 0;
    }

private:
    std::atomic<LONG> m_refCount { 0 };
};

// Compares the requested identifier with each listed interface in turn; on the
// first match hands out that interface and adds a reference. Without a match the
// out-parameter is left alone.
template<typename... Interfaces, typename Object>
HRESULT QueryInterfaceFromTable(Object* object, REFIID iid, void** out)
{
    bool const found = ((iid == Interfaces::kInterfaceId
                             ? (*out = static_cast<Interfaces*>(object), true)
                             : false)
        || ...);
    if (!found)
        return E_NOINTERFACE;
    object->AddRef();
    return S_OK;
}

// Implements the three IUnknown operations of a class from its interface table.
#define KELBRA_UNKNOWN_IMPL(...)                                                  \
public:                                                                           \
    HRESULT QueryInterface(REFIID iid, void** out) override                       \
    {                                                                             \
        return QueryInterfaceFromTable<__VA_ARGS__>(this, iid, out);              \
    }                                                                             \
    ULONG AddRef() override { return AddRefObject(); }                            \
    ULONG Release() override { return ReleaseObject(); }                          \
                                                                                  \
private:

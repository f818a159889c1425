// Keeping secrets out of freed memory: the master password, the keys derived
// from it and every decrypted entry are overwritten before their memory goes
// back to the allocator. A string that grows reallocates and frees its old
// buffer unwiped, so secret strings are built at their final size
// (CStringBase(chars, count) allocates exactly count + 1 slots) and wiped with
// WipeString before they are dropped or reassigned.
#pragma once

#include "core/StringBase.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <memory>

void WipeBytes(void* data, std::size_t size);

// Overwrites every slot of the string's buffer (not only its length) and
// leaves it empty, keeping the buffer.
template<typename T>
void WipeString(CStringBase<T>& text)
{
    int const capacity = text.Capacity();
    if (capacity <= 0)
        return;
    T* buffer = text.GetBuffer(capacity - 1);
    WipeBytes(buffer, static_cast<std::size_t>(capacity) * sizeof(T));
    text.ReleaseBuffer(0);
}

// A fixed-size buffer for secret data, wiped when it is destroyed.
template<typename T>
class CSecretBuffer {
public:
    explicit CSecretBuffer(std::size_t count)
        : m_data(std::make_unique<T[]>(count))
        , m_count(count)
    {
    }
    ~CSecretBuffer() { WipeBytes(m_data.get(), m_count * sizeof(T)); }
    CSecretBuffer(CSecretBuffer const&) = delete;
    CSecretBuffer& operator=(CSecretBuffer const&) = delete;

    T* Data() { return m_data.get(); }
    T const* Data() const { return m_data.get(); }
    std::size_t Count() const { return m_count; }

private:
    std::unique_ptr<T[]> m_data;
    std::size_t m_count;
};

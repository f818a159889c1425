// CZipBuffer: a byte vector whose growth leaves new bytes uninitialised. Item
// buffers are filled by reads and decoders right away, and zeroing megabytes
// first showed up as a sixth of the extraction time.
#pragma once

#include "platform/base/Types.h"

#include <memory>
#include <vector>

template<typename T>
class CDefaultInitAllocator : public std::allocator<T> {
public:
    template<typename U>
    struct rebind {
        using other = CDefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;

    template<typename U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(place)) U;
    }
    template<typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

using CZipBuffer = std::vector<UInt8, CDefaultInitAllocator<UInt8>>;

// CZipRing: one block of memory handed out as regions that are given back in
// the order they were taken, as the extractor's items are: read ahead, decoded
// on the workers, then delivered one after the other.
//
// Taking every item's buffers from the same block, and starting again at its
// beginning whenever it runs empty, keeps the memory an extraction touches
// small and warm. Fresh buffers for each item cost a page fault per 4 KiB
// touched; on a loaded machine these faults weighed more than the decoding.
// The block is mapped apart and asks the kernel for huge pages, so that even
// its first use costs one fault per 2 MiB.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <deque>
#include <span>

class CZipRing {
public:
    // No memory is taken before the first region.
    explicit CZipRing(std::size_t capacity);
    ~CZipRing();
    CZipRing(CZipRing const&) = delete;
    CZipRing& operator=(CZipRing const&) = delete;

    std::size_t Capacity() const { return m_capacity; }
    bool IsEmpty() const { return m_regions.empty(); }
    // A region of `size` bytes (at least 1), or an empty span when it does not
    // fit beside the regions still held (or not at all: larger than the ring,
    // or no memory to be had).
    std::span<UInt8> Take(std::size_t size);
    // Gives back the oldest region still held.
    void ReleaseOldest();

private:
    struct CRegion {
        std::size_t offset;
        std::size_t size;
    };

    std::size_t m_capacity;
    UInt8* m_memory { nullptr };
    std::size_t m_mappedSize { 0 };
    std::deque<CRegion> m_regions; // oldest first
};

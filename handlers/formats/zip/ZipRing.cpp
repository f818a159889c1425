// First-in, first-out regions of one block of memory.
#include "handlers/formats/zip/ZipRing.h"

#include <algorithm>
#include <sys/mman.h>

namespace {
// The huge page size of x86-64 and most others; elsewhere only a rounding.
constexpr std::size_t kHugePageSize = 2u << 20;
}

CZipRing::CZipRing(std::size_t capacity)
    : m_capacity(capacity)
{
}

CZipRing::~CZipRing()
{
    if (m_memory)
        munmap(m_memory, m_mappedSize);
}

std::span<UInt8> CZipRing::Take(std::size_t size)
{
    size = std::max<std::size_t>(size, 1);
    if (size > m_capacity)
        return {};
    if (!m_memory) {
        // Pages are only reserved here; each is backed when first touched.
        std::size_t const mapped = (m_capacity + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
        void* const memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return {};
        madvise(memory, mapped, MADV_HUGEPAGE); // a hint only: without it, small pages
        m_memory = static_cast<UInt8*>(memory);
        m_mappedSize = mapped;
    }
    std::size_t offset = 0;
    if (!m_regions.empty()) {
        std::size_t const oldest = m_regions.front().offset;
        std::size_t const end = m_regions.back().offset + m_regions.back().size;
        // Regions of size 1 or more never end where the oldest one starts
        // unless the newest ones wrapped around to the front.
        bool const wrapped = m_regions.back().offset < oldest;
        if (wrapped) {
            if (oldest - end < size)
                return {};
            offset = end;
        } else if (m_capacity - end >= size) {
            offset = end;
        } else if (oldest >= size) {
            offset = 0;
        } else {
            return {};
        }
    }
    m_regions.push_back({ offset, size });
    return { m_memory + offset, size };
}

void CZipRing::ReleaseOldest()
{
    if (!m_regions.empty())
        m_regions.pop_front();
}

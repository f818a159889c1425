// The PPMd arena allocator.
#include "handlers/codecs/ppmd/PpmdMemory.h"

#include <cstring>

namespace Ppmd {

namespace {

constexpr std::uint32_t UnitBytes(unsigned units) { return units * kUnitSize; }

// Free blocks are stamped 0 while they are merged; the ring's head and the
// start of the never-used gap carry another stamp so that merging stops there.
constexpr std::uint16_t kFreeStamp = 0;
constexpr std::uint16_t kBoundaryStamp = 1;

}

// m_alignOffset is 1 to 4, never 0, so offset 0 lies outside the arena and can mean none, while
// m_alignOffset + size is a multiple of 4: size 1000 gives offset 4 and an arena end at 1004.
CMemory::CMemory(std::uint32_t size)
    : m_size(size)
    , m_alignOffset(4 - (size & 3))
    // One unit more past the end for the head of the ring used while merging.
    , m_base(new std::uint8_t[std::size_t(m_alignOffset) + size + kUnitSize])
{
    Reset();
}

void CMemory::Reset()
{
    std::memset(m_freeList, 0, sizeof(m_freeList));
    m_text = m_alignOffset;
    m_hiUnit = m_text + m_size;
    // The units area is size / 8 in whole units, times 7, taken from the top; the text keeps the
    // rest. Between m_loUnit and m_hiUnit lies space not yet handed out.
    m_loUnit = m_unitsStart = m_hiUnit - m_size / 8 / kUnitSize * 7 * kUnitSize;
    // Zero makes the next rare allocation glue the free blocks first.
    m_glueCount = 0;
}

std::uint32_t CMemory::TakeTopUnit()
{
    m_hiUnit -= kUnitSize;
    return m_hiUnit;
}

std::uint32_t CMemory::TakeBottomUnits(unsigned units)
{
    std::uint32_t const ref = m_loUnit;
    m_loUnit += UnitBytes(units);
    return ref;
}

void CMemory::InsertNode(std::uint32_t ref, unsigned index)
{
    // The link is stored in the freed block's own first 4 bytes, so each list is last in, first
    // out.
    Link(ref) = m_freeList[index];
    m_freeList[index] = ref;
}

std::uint32_t CMemory::RemoveNode(unsigned index)
{
    std::uint32_t const ref = m_freeList[index];
    m_freeList[index] = Link(ref);
    return ref;
}

// No merging happens here; neighbouring free blocks only join in GlueFreeBlocks.
void CMemory::FreeUnits(std::uint32_t ref, unsigned index) { InsertNode(ref, index); }

// Keeps the first IndexToUnits(newIndex) units at ref and frees the tail after them; a tail with
// no exact size is freed as two blocks.
void CMemory::SplitBlock(std::uint32_t ref, unsigned oldIndex, unsigned newIndex)
{
    unsigned const rest = IndexToUnits(oldIndex) - IndexToUnits(newIndex);
    std::uint32_t const tail = ref + UnitBytes(IndexToUnits(newIndex));
    unsigned index = UnitsToIndex(rest);
    if (IndexToUnits(index) != rest) {
        // No block size fits the rest: the largest smaller one plus a remainder.
        unsigned const head = IndexToUnits(--index);
        InsertNode(tail + UnitBytes(head), rest - head - 1);
    }
    InsertNode(tail, index);
}

// The ring head is the spare unit past the units area, so a block ending at the top finds its
// boundary stamp. With 255, that many rare allocations that find no larger block pass before the
// next glue.
void CMemory::GlueFreeBlocks()
{
    std::uint32_t const head = m_alignOffset + m_size;
    std::uint32_t last = head;
    m_glueCount = 255;

    // Every free block into one ring, the block taken last first after the head.
    for (unsigned i = 0; i < kIndexCount; ++i) {
        auto const units = static_cast<std::uint16_t>(IndexToUnits(i));
        std::uint32_t next = m_freeList[i];
        m_freeList[i] = 0;
        while (next != 0) {
            std::uint32_t const ref = next;
            auto* block = At<CFreeBlock>(ref);
            next = Link(ref);
            block->next = last;
            At<CFreeBlock>(last)->previous = ref;
            last = ref;
            block->stamp = kFreeStamp;
            block->units = units;
        }
    }
    At<CFreeBlock>(head)->stamp = kBoundaryStamp;
    At<CFreeBlock>(head)->next = last;
    At<CFreeBlock>(last)->previous = head;
    // The unused gap holds no block headers, so its first unit is stamped to keep a block ending
    // there from merging into it.
    if (m_loUnit != m_hiUnit)
        At<CFreeBlock>(m_loUnit)->stamp = kBoundaryStamp;

    // Merge each block with the free blocks that directly follow it.
    for (std::uint32_t ref = At<CFreeBlock>(head)->next; ref != head;) {
        auto* block = At<CFreeBlock>(ref);
        std::uint32_t units = block->units;
        for (;;) {
            // The follower's units are added before the test so that it also catches a total too
            // big for the 16-bit units field; only an actual merge stores the sum.
            auto* following = At<CFreeBlock>(ref + UnitBytes(units));
            units += following->units;
            if (following->stamp != kFreeStamp || units >= 0x10000)
                break;
            At<CFreeBlock>(following->previous)->next = following->next;
            At<CFreeBlock>(following->next)->previous = following->previous;
            block->units = static_cast<std::uint16_t>(units);
        }
        ref = block->next;
    }

    // Back onto the free lists, cut into sizes that exist.
    for (std::uint32_t ref = At<CFreeBlock>(head)->next; ref != head;) {
        auto* block = At<CFreeBlock>(ref);
        std::uint32_t const next = block->next;
        unsigned units = block->units;
        std::uint32_t place = ref;
        // A merged block of 300 units, for example, becomes two 128-unit blocks on the last list
        // and leaves 44 units for the code below.
        for (; units > 128; units -= 128, place += UnitBytes(128))
            InsertNode(place, kIndexCount - 1);
        unsigned index = UnitsToIndex(units);
        if (IndexToUnits(index) != units) {
            unsigned const headUnits = IndexToUnits(--index);
            InsertNode(place + UnitBytes(headUnits), units - headUnits - 1);
        }
        InsertNode(place, index);
        ref = next;
    }
}

std::uint32_t CMemory::AllocUnitsRare(unsigned index)
{
    if (m_glueCount == 0) {
        GlueFreeBlocks();
        if (m_freeList[index] != 0)
            return RemoveNode(index);
    }
    unsigned larger = index;
    do {
        if (++larger == kIndexCount) {
            std::uint32_t const bytes = UnitBytes(IndexToUnits(index));
            --m_glueCount;
            // Taking units here shrinks the text's room; the strict test leaves at least one byte
            // so AppendText can still report that the text reached the units.
            if (m_unitsStart - m_text > bytes) {
                m_unitsStart -= bytes;
                return m_unitsStart;
            }
            return 0;
        }
    } while (m_freeList[larger] == 0);
    std::uint32_t const ref = RemoveNode(larger);
    SplitBlock(ref, larger, index);
    return ref;
}

std::uint32_t CMemory::AllocUnits(unsigned index)
{
    // The order is fixed: the exact free list, then the bottom of the unused gap, then
    // AllocUnitsRare.
    if (m_freeList[index] != 0)
        return RemoveNode(index);
    std::uint32_t const bytes = UnitBytes(IndexToUnits(index));
    if (m_hiUnit - m_loUnit >= bytes) {
        std::uint32_t const ref = m_loUnit;
        m_loUnit += bytes;
        return ref;
    }
    return AllocUnitsRare(index);
}

std::uint32_t CMemory::AllocContext()
{
    // Contexts come from the top of the unused gap while it lasts, then from list 0.
    if (m_hiUnit != m_loUnit)
        return m_hiUnit -= kUnitSize;
    if (m_freeList[0] != 0)
        return RemoveNode(0);
    return AllocUnitsRare(0);
}

std::uint32_t CMemory::ExpandUnits(std::uint32_t ref, unsigned units)
{
    unsigned const oldIndex = UnitsToIndex(units);
    // If units + 1 stays in the same size class, the block already has room.
    if (oldIndex == UnitsToIndex(units + 1))
        return ref;
    std::uint32_t const grown = AllocUnits(oldIndex + 1);
    if (grown == 0)
        return 0;
    // The copy must come before InsertNode, which overwrites the old block's first bytes.
    std::memcpy(Base() + grown, Base() + ref, UnitBytes(units));
    InsertNode(ref, oldIndex);
    return grown;
}

std::uint32_t CMemory::ShrinkUnits(std::uint32_t ref, unsigned oldUnits, unsigned newUnits)
{
    unsigned const oldIndex = UnitsToIndex(oldUnits);
    unsigned const newIndex = UnitsToIndex(newUnits);
    if (oldIndex == newIndex)
        return ref;
    // With a free block of the smaller size, the data moves there and the whole old block is
    // freed; otherwise the tail is split off in place.
    if (m_freeList[newIndex] != 0) {
        std::uint32_t const moved = RemoveNode(newIndex);
        std::memcpy(Base() + moved, Base() + ref, UnitBytes(newUnits));
        InsertNode(ref, oldIndex);
        return moved;
    }
    SplitBlock(ref, oldIndex, newIndex);
    return ref;
}

}

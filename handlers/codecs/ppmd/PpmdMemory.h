// The arena of a PPMd model and its allocator.
//
// The arena holds, from the bottom up, the text area (the recent symbols, which
// grows upwards from the start) and the units area (contexts from the top down,
// symbol tables from the bottom of the units area up, with free lists for 38
// block sizes). Everything is addressed by 32-bit offsets from the arena's
// base; offset 0 is never a valid place, so it stands for "none".
//
// When no block of the wanted size is free, the allocator merges adjacent free
// blocks, then splits larger ones, and finally takes units from the free space
// above the text. When all of that fails the model restarts; which allocation
// fails is part of the coded stream, so the order of every list operation here
// is fixed.
#pragma once

#include "handlers/codecs/ppmd/PpmdFormat.h"

#include <cstdint>
#include <memory>

namespace Ppmd {

class CMemory {
public:
    // The arena for a model of `size` bytes (kMinMemory..kMaxMemory); may throw
    // std::bad_alloc.
    explicit CMemory(std::uint32_t size);

    CMemory(CMemory const&) = delete;
    CMemory& operator=(CMemory const&) = delete;

    // Empties the arena: no text, no units in use, every free list empty.
    void Reset();

    std::uint8_t* Base() { return m_base.get(); }
    template<typename T>
    T* At(std::uint32_t ref)
    {
        return reinterpret_cast<T*>(m_base.get() + ref);
    }
    std::uint32_t RefOf(void const* place) const
    {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t const*>(place) - m_base.get());
    }

    // The text area: where the next symbol goes, and the bound it may not reach.
    std::uint32_t Text() const { return m_text; }
    // Appends a symbol to the text; false when the text reached the units.
    bool AppendText(std::uint8_t symbol)
    {
        m_base[m_text++] = symbol;
        return m_text < m_unitsStart;
    }
    void DropTextByte() { --m_text; }

    // The first context and symbol table after a reset: one unit from the top
    // and `units` units from the bottom of the units area.
    std::uint32_t TakeTopUnit();
    std::uint32_t TakeBottomUnits(unsigned units);

    // One unit for a context; 0 when the arena is exhausted.
    std::uint32_t AllocContext();
    // A block of IndexToUnits(index) units; 0 when the arena is exhausted.
    std::uint32_t AllocUnits(unsigned index);
    // Puts a block of IndexToUnits(index) units on its free list.
    void FreeUnits(std::uint32_t ref, unsigned index);
    // A block of units + 1 units holding the `units` units at `ref`; 0 when
    // the arena is exhausted (the old block then stays as it was).
    std::uint32_t ExpandUnits(std::uint32_t ref, unsigned units);
    // A block of `newUnits` units holding the first `newUnits` units at `ref`.
    std::uint32_t ShrinkUnits(std::uint32_t ref, unsigned oldUnits, unsigned newUnits);

private:
    void InsertNode(std::uint32_t ref, unsigned index);
    std::uint32_t RemoveNode(unsigned index);
    void SplitBlock(std::uint32_t ref, unsigned oldIndex, unsigned newIndex);
    void GlueFreeBlocks();
    std::uint32_t AllocUnitsRare(unsigned index);
    std::uint32_t& Link(std::uint32_t ref) { return *At<std::uint32_t>(ref); }

    std::uint32_t m_size;
    std::uint32_t m_alignOffset; // start of the text; keeps the units 4-byte aligned
    std::unique_ptr<std::uint8_t[]> m_base;
    std::uint32_t m_text { 0 };
    std::uint32_t m_unitsStart { 0 };
    std::uint32_t m_loUnit { 0 };
    std::uint32_t m_hiUnit { 0 };
    std::uint32_t m_glueCount { 0 };
    std::uint32_t m_freeList[kIndexCount] {};
};

}

// CAcceleratorTable: an accelerator table (HACCEL) — keys or characters that
// TranslateAccelerator turns into WM_COMMAND for a window.
#pragma once

#include "platform/gui/HandleTable.h"
#include "platform/gui/WinDefs.h"

#include <optional>
#include <vector>

class CAcceleratorTable {
public:
    explicit CAcceleratorTable(std::vector<ACCEL> entries)
        : m_entries(std::move(entries))
    {
    }
    const std::vector<ACCEL>& Entries() const { return m_entries; }
    // The command for a key or character message, given the modifier state.
    std::optional<WORD> Match(const MSG& msg, bool shift, bool control, bool alt) const;

private:
    std::vector<ACCEL> m_entries;
};

CHandleTable<CAcceleratorTable>& AcceleratorTables();

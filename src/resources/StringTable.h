// The program's string table: user-visible texts fetched by number.
//
// The table is compiled in as (id, text) pairs so that the folders, the engine
// and their tests can fetch texts without the window system; the window system
// can register the same pairs with its own resource registry.
#pragma once

#include "core/StringBase.h"

#include <span>

struct CStringTableEntry {
    UINT m_id;
    const wchar_t* m_text;
};

// Every entry, sorted by id.
std::span<const CStringTableEntry> StringTableEntries();

// The text of entry `id`; empty when the table has no such entry.
CWideString LoadResString(UINT id);

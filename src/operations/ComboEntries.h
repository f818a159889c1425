// Reading a combo box's list entries, and walking the ';'-separated lists in
// which the dialogs' histories are stored.
#pragma once

#include "core/StringBase.h"
#include "platform/gui/WinUser.h"

int ComboEntryCount(HWND combo);
CWideString ComboEntry(HWND combo, int index);

// Calls `visit` with each entry of a list of entries separated by ';' (empty
// entries included; a trailing ';' ends the last entry and adds none).
template<typename Visit>
void ForEachHistoryEntry(CWideString const& list, Visit visit)
{
    int start = 0;
    while (start < list.Length()) {
        int end = list.Find(L';', start);
        if (end < 0)
            end = list.Length();
        visit(list.Mid(start, end - start));
        start = end + 1;
    }
}

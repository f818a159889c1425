// IPanelHost: what the panel model asks of the pane that shows it. The pane
// window (the shell's folder view window) implements it; the model itself
// never touches a window, so that it can be driven without one.
#pragma once

#include "core/RecordList.h"
#include "core/StringBase.h"
#include "core/WideStringList.h"
#include "panel/TempFileWatcher.h"
#include "platform/base/Types.h"
#include "platform/gui/WinDefs.h"

struct CPanelListing;

// The list's focused entry as the list control has it.
struct CFocusedEntry {
    int position { -1 }; // -1: no entry is focused
    Int32 item { -1 };   // the entry's item index (-1 for none or the parent entry)
    bool selected { false };
};

class IPanelHost {
public:
    virtual ~IPanelHost() = default;

    // The list was rebuilt: the pane shows `listing` (columns, entries, focus).
    virtual void ShowListing(CPanelListing const& listing) = 0;
    // The entries were re-sorted in place (same entries, new order).
    virtual void ShowSortedOrder() = 0;
    virtual CFocusedEntry FocusedEntry() const = 0;
    // The pane's path text changed (the header bar shows it).
    virtual void PathTextChanged(CWideString const& text) = 0;
    virtual void SetWaitCursor(bool on) = 0;

    // A message box owned by the main window: MB_ flags in, the answer (IDOK,
    // IDCANCEL, ...) out.
    virtual int ShowMessage(CWideString const& text, CWideString const& title, UINT type) = 0;
    virtual void Log(int level, CWideString const& text) = 0;

    // The window that archive opening may own its questions with.
    virtual HWND ParentWindow() const = 0;
    // The pane window (receives the watcher's and the shell's messages).
    virtual HWND PaneWindow() const = 0;
    virtual CWideString OtherPanePathText() const = 0;
    // The width of the main frame's view area, for the column layout.
    virtual int ViewAreaWidth() const = 0;

    // The pane's copy or move of items of its folder to a destination (a
    // folder ending in '\', or one item's full new name). Refusals and
    // failures are shown when `showErrors` is set; the folder's messages go to
    // `messages` when one is given.
    virtual HRESULT CopyOrMoveItems(CRecordList<UInt32> const& indices, CWideString const& destination, bool move,
                                    bool showErrors, CWideStringList* messages) = 0;

    // How the watcher of a copy opened with the device's program asks, writes
    // back and reports (called on the watcher's thread; they must not refer
    // to objects that may be gone by then).
    virtual CTempFileWatcher::Callbacks WatcherCallbacks() = 0;

    // The pane's settings: its path, sort property and direction.
    virtual CWideString& PathSetting() = 0;
    virtual Int32& SortSetting() = 0;
    virtual Int32& AscendingSetting() = 0;
};

// The destination folder list and its history.
#include "operations/FolderHistoryList.h"

#include "operations/ComboEntries.h"
#include "operations/FolderTreePicker.h"
#include "platform/system/FileAttributes.h"
#include "platform/system/FileSystemApi.h"
#include "shell/MainFrame.h"
#include "shell/ResourceText.h"
#include "shell/Settings.h"

#include <algorithm>

namespace {

// The attributes of our own file system; the POSIX mode rides above them.
constexpr DWORD kAttributeBits = 0xFFFF;

// Before the main frame exists, or while pane 1's view is shown, pane 1 counts as current.
bool PaneTwoIsCurrent() { return MainFrameExists() && MainFrame().CurrentView() == kViewPane2; }

}

CWideString CurrentPaneFolder()
{
    CSettings const& settings = Settings();
    return PaneTwoIsCurrent() ? settings.Folder.str2Path : settings.Folder.str1Path;
}

CWideString OtherPaneFolder()
{
    CSettings const& settings = Settings();
    return PaneTwoIsCurrent() ? settings.Folder.str1Path : settings.Folder.str2Path;
}

bool IsPlainDirectory(CWideString const& path)
{
    if (path.IsEmpty())
        return false;
    // The folder's own name decides whether it is hidden: ask without the
    // separator at its end.
    CWideString folder = path;
    // A length of 1 keeps the root "\" whole. For example, "\Docs\" is asked as "\Docs".
    if (folder.Length() > 1 && folder[folder.Length() - 1] == L'\\')
        folder = folder.Left(folder.Length() - 1);
    DWORD const attributes = GetFileAttributes(folder.Ptr());
    // The low 16 bits must equal the directory flag exactly. A hidden or read-only folder fails,
    // and so does a path that does not exist.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kAttributeBits) == FILE_ATTRIBUTE_DIRECTORY;
}

CWideString WithTrailingSeparator(CWideString const& path)
{
    // An empty path gives "\". A path already ending in '\' comes back unchanged.
    if (!path.IsEmpty() && path[path.Length() - 1] == L'\\')
        return path;
    return path + L'\\';
}

int CFolderHistoryList::Count() const { return ComboEntryCount(m_combo); }

CWideString CFolderHistoryList::Entry(int index) const { return ComboEntry(m_combo, index); }

CWideString CFolderHistoryList::Text() const { return WindowTextOf(m_combo); }

// A linear scan with exact comparison. The first equal entry wins.
int CFolderHistoryList::Find(CWideString const& folder) const
{
    int const count = Count();
    for (int i = 0; i < count; ++i) {
        if (Entry(i) == folder)
            return i;
    }
    return -1;
}

void CFolderHistoryList::Add(CWideString const& folder)
{
    SendMessage(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.Ptr()));
}

void CFolderHistoryList::Select(int index) const { SendMessage(m_combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void CFolderHistoryList::AddAndSelect(CWideString const& folder)
{
    // A missing folder is appended, and its index is taken as the last position, Count() - 1.
    int index = Find(folder);
    if (index < 0) {
        Add(folder);
        index = Count() - 1;
    }
    Select(index);
}

void CFolderHistoryList::FillForDestination(CWideString const& folder)
{
    SendMessage(m_combo, CB_RESETCONTENT, 0, 0);
    int selected = -1;
    CWideString const first = OtherPaneFolder();
    Add(first);
    if (first == folder)
        selected = 0;
    CWideString const current = CurrentPaneFolder();
    // The current pane's folder is skipped when it repeats the first entry or is not a plain
    // directory. `hasSecond` then keeps the history loop from filtering against it.
    bool const hasSecond = !(current == first) && IsPlainDirectory(current);
    if (hasSecond) {
        Add(current);
        if (current == folder)
            selected = 1;
    }
    ForEachHistoryEntry(Settings().Folder.strFolders, [&](CWideString entry) {
        // Duplicates are tested before trimming. An entry differing only by surrounding blanks is
        // trimmed and may still be added.
        if (entry == first || (hasSecond && entry == current))
            return;
        entry.Trim(L" \t\n");
        if (entry.IsEmpty() || !IsPlainDirectory(entry))
            return;
        Add(entry);
        if (entry == folder && selected < 0)
            selected = Count() - 1;
    });
    // An empty `folder` selects the other pane's folder instead of adding an empty entry.
    if (folder.IsEmpty())
        selected = 0;
    if (selected >= 0)
        Select(selected);
    else
        AddAndSelect(folder);
}

// Unlike the destination list, the current pane's folder is added even when it is not a plain
// directory. History entries are not trimmed. An empty `folder` leaves no entry selected.
void CFolderHistoryList::FillForChoice(CWideString const& folder)
{
    SendMessage(m_combo, CB_RESETCONTENT, 0, 0);
    CWideString const first = OtherPaneFolder();
    CWideString const second = CurrentPaneFolder();
    Add(first);
    if (!(second == first))
        Add(second);
    ForEachHistoryEntry(Settings().Folder.strFolders, [&](CWideString const& entry) {
        if (!(entry == first) && !(entry == second) && IsPlainDirectory(entry))
            Add(entry);
    });
    if (!folder.IsEmpty())
        AddAndSelect(folder);
}

// The chosen folder is skipped within the list so it appears only once, at the front. With 30
// other entries the history can hold 31.
void CFolderHistoryList::SaveHistory(CWideString const& chosen, HistoryCheck check) const
{
    CWideString history;
    if (IsPlainDirectory(chosen))
        history += chosen + L';';
    int const count = std::min(Count(), kRemembered);
    for (int i = 0; i < count; ++i) {
        CWideString const entry = Entry(i);
        if (entry == chosen || (check == HistoryCheck::Directories && !IsPlainDirectory(entry)))
            continue;
        history += entry + L';';
    }
    Settings().Folder.strFolders = history;
}

// The trailing '\' is dropped for the picker, except on the root "\", and is put back on the
// folder picked.
bool CFolderHistoryList::BrowseFrom(HWND owner)
{
    CWideString start = Text();
    if (start.Length() > 1 && start[start.Length() - 1] == L'\\')
        start = start.Left(start.Length() - 1);
    CFolderTreePicker picker;
    picker.m_startPath = start;
    if (picker.DoModal(CFolderTreePicker::kTemplateId, owner) != IDOK)
        return false;
    CWideString const picked = WithTrailingSeparator(picker.m_startPath);
    AddAndSelect(picked);
    return true;
}

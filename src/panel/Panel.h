// CPanel: the model behind one folder pane. It holds the folder the pane
// shows and the stack of archive levels entered on the way there, reads the
// folder's items into the list the pane shows (with columns, display names,
// sort order and one selection flag per item), answers the list's requests
// for cell texts and icons, and moves between folders: into folders and
// archives, up, to the root, to a typed path, and into items of archives
// that are first copied out (and written back when they change).
//
// The model talks to its window only through IPanelHost. Item index -1 is
// the parent entry ".." (a folder, never selected, never listed: the window
// side produces it).
#pragma once

#include "core/ObjectList.h"
#include "core/PropValue.h"
#include "core/RecordList.h"
#include "core/WideStringList.h"
#include "panel/FileTypeCache.h"
#include "panel/FolderLink.h"
#include "panel/PanelColumns.h"
#include "panel/PanelHost.h"
#include "panel/TempFileWatcher.h"

#include <memory>
#include <mutex>
#include <vector>

// What the list shows after a rebuild: item indices in display order, and
// the entry to focus.
struct CPanelListing {
    CRecordList<UInt32> order;
    int focus { -1 };        // a position in `order`, or -1
    bool selectFocus { false }; // the focused entry is selected too
};

// Focus and selection remembered for a reload (message 1026).
struct CPanelSavedState {
    int focusedPosition { -1 };
    CWideString focusedName;
    bool flag { false };
    CWideStringList selectedNames; // sorted ordinally
};

class CPanel {
public:
    // Sort property 5: the name's extension (a sort key only).
    static constexpr PROPID kSortByExtension = 5;

    CPanel(IPanelHost& host, int paneNumber);
    ~CPanel();
    CPanel(CPanel const&) = delete;
    CPanel& operator=(CPanel const&) = delete;

    int PaneNumber() const { return m_paneNumber; }
    void SetPaneNumber(int paneNumber) { m_paneNumber = paneNumber; }
    // The pane window's side, for the operations that show and log.
    IPanelHost& Host() const { return m_host; }

    // --- Where the pane is ------------------------------------------------------
    IVirtualFolder* Folder() const { return m_folder; }
    HMODULE Library() const { return m_library; }
    CWideString const& Kind() const { return m_kind; }
    bool IsAtRoot() const { return m_kind == kRootFolderKind; }
    bool IsFileSystem() const { return m_kind == kFileSystemFolderKind; }
    bool IsInArchive() const { return !m_levels.IsEmpty(); }
    CObjectList<CFolderLink> const& Levels() const { return m_levels; }
    CWideString const& PathText() const { return m_pathText; }
    // Rebuilds the path text (each level's outer location, its name and '\',
    // then the current folder's location) and stores it in the path setting.
    void RebuildPathText();

    // --- The list ----------------------------------------------------------------
    // Reads the current folder again and shows it: focus on the item whose
    // relative name is `focusName` (ignoring case), else on the entry at
    // `fallbackPosition` (cut to the last); with `select` the focused entry is
    // selected too; items named in `selectedNames` (sorted) start selected.
    void ReloadList(CWideString const& focusName, int fallbackPosition, bool select,
                    CWideStringList const& selectedNames);
    // Remembers focus and selection and reloads with them.
    void RefreshKeepingState();
    // Reloads with the saved state (message 1026).
    void ReloadWithSavedState();
    // Re-sorts by the sort setting: the current property reverses the
    // direction, another one sorts ascending by it; both go back to the settings.
    void SortList();
    // The list's order: negative, 0 or positive.
    int ComparePanelItems(Int32 a, Int32 b) const;

    UInt32 ItemCount() const { return static_cast<UInt32>(m_items.size()); }
    CWideString const& ItemName(Int32 index) const;
    // Path prefix (flat view) and name.
    CWideString RelativeName(Int32 index) const;
    // The name as the list shows it ("+" or "^" before encrypted items, long
    // runs of blanks shortened).
    CWideString const& DisplayName(Int32 index) const;
    bool IsFolder(Int32 index) const;
    PROPID SortProperty() const { return m_sortProperty; }
    bool Ascending() const { return m_ascending; }
    CPanelColumns const& Columns() const { return m_columns; }
    // The text of list column `column` for an item.
    CWideString CellText(Int32 index, int column) const;
    // The item's icon in the system image list (0: none).
    int ItemIcon(Int32 index);
    CFileTypeCache& FileTypes() { return m_fileTypes; }
    bool LabelEditAllowed(Int32 index) const;

    // --- Selection ---------------------------------------------------------------
    bool IsSelected(Int32 index) const;
    void SetSelected(Int32 index, bool selected);
    void SelectAll();
    void DeselectAll();
    void InvertSelection();
    int Anchor() const { return m_anchor; }
    void SetAnchor(int position) { m_anchor = position; }
    // The items whose selection flag is set, ascending.
    std::vector<Int32> FlaggedItems() const;
    // Flagged item indices ascending; with none flagged, the focused entry's
    // item when the list shows it selected.
    CRecordList<UInt32> SelectedIndices() const;
    // Relative names of SelectedIndices, sorted ordinally.
    CWideStringList SelectedNames() const;
    CPanelSavedState& SavedState() { return m_savedState; }
    // Fills the saved state from the list's focus and the selection.
    void RememberState();

    // --- Activity flags ------------------------------------------------------------
    // Change checks (the pane's timer) and list notifications run only while
    // no navigation or operation of the pane is under way.
    bool ChangeChecksAllowed() const { return m_changeChecks; }
    bool NotificationsOn() const { return m_notifications; }
    class CQuiet {
    public:
        explicit CQuiet(CPanel& panel);
        ~CQuiet();
        CQuiet(CQuiet const&) = delete;
        CQuiet& operator=(CQuiet const&) = delete;

    private:
        CPanel& m_panel;
        bool m_changeChecks;
        bool m_notifications;
    };
    // Whether the folder reports a change since it was read (the timer's check).
    bool FolderChanged();

    // --- Navigation --------------------------------------------------------------------
    // Leaves the archive levels and shows `folder`; the caller reloads.
    void ShowFolder(CComPtr<IVirtualFolder> folder);
    // Opens a folder item; -1 goes up.
    void EnterItem(Int32 index);
    void GoUp();
    void GoToRoot();
    // Leaves every archive level, then goes to the longest part of `text`
    // that exists, entering an archive file on the way and the folders
    // inside it; the caller reloads. The empty text is the path setting.
    void GoToPath(CWideString text);
    // Opens a file item: as an archive (with `tryArchive`, unless
    // `checkExtension` says it opens with the device's program) or with the
    // device's program (with `checkExtension`).
    void OpenItem(Int32 index, bool tryArchive, bool checkExtension);
    HRESULT OpenArchiveItem(Int32 index);
    void OpenItemInArchive(Int32 index, bool tryArchive, bool checkExtension);
    // Leaves every archive level, asking whether changed copies of nested
    // archives go back into their archives, and lets go of the folder.
    void LeaveAllArchives();
    // Opens a file with the program associated with its type; false (and a
    // log line) when nothing could open it.
    bool OpenWithProgram(CWideString const& path);
    // Adds the file `name` of `sourceFolder` to the current folder (it must be
    // an archive folder); messages as the write-backs show them.
    HRESULT CopyFileIntoFolder(CWideString const& sourceFolder, CWideString const& name);

    // --- Copies opened with the device's program ------------------------------------------
    // The temporary files being watched.
    CWideStringList WatchedFiles() const;
    // Message 0x8101: the shell reported changes in watched folders.
    void OnShellChange();
    // Message 1028: copies the watched file back into the current archive
    // folder when the pane still shows the folder it came from; true on success.
    bool WriteBackWatchedFile(CWatchRecord const& record);
    // Stops the watchers (the program ends).
    void StopWatchers();

private:
    struct CItem {
        CWideString name;
        CWideString prefix;  // flat view only
        CWideString display; // empty when the list shows the name as it is
        bool isFolder { false };
        int icon { -1 };     // -1: not asked yet
    };

    // Releases the current folder and its library.
    void ReleaseFolder();
    void SetFolder(CComPtr<IVirtualFolder> folder);
    // Leaves the innermost archive level (with the write-back check of a
    // nested level) and returns its name.
    CWideString LeaveLevel();
    void WriteBackCheck(CFolderLink const& level);
    // Opens `fullPath` as an archive level; the archive folder becomes current.
    HRESULT OpenArchiveLevel(CWideString const& name, CWideString const& location, CWideString const& fullPath,
                             bool temporary);
    void ReadItems(CWideStringList const& selectedNames);
    void PrepareSortKeys();
    void Reload(CWideString const& focusName, int fallbackPosition, bool select, CWideStringList const& selectedNames);
    // As LeaveAllArchives without questions (the pane goes away).
    void ReleaseLevelsQuietly();
    void StartWatcher(CWatchRecord record);
    void ShowAndLog(CWideString const& text, CWideString const& title, UINT type, int level);
    DWORD ItemAttributes(Int32 index) const;

    IPanelHost& m_host;
    int m_paneNumber;

    CComPtr<IVirtualFolder> m_folder;
    HMODULE m_library { nullptr };
    CObjectList<CFolderLink> m_levels;
    CWideString m_pathText;
    CWideString m_kind;

    std::vector<CItem> m_items;
    CRecordList<BYTE> m_flags;
    int m_anchor { -1 };
    CPanelColumns m_columns;
    PROPID m_sortProperty { kpidName };
    bool m_ascending { true };
    // Values of the sort property by item, when it is none the items keep.
    std::vector<CPropValue> m_sortValues;
    bool m_flatView { false };
    CFileTypeCache m_fileTypes;
    CPanelSavedState m_savedState;

    bool m_changeChecks { true };
    bool m_notifications { true };

    std::vector<std::shared_ptr<CTempFileWatcher>> m_watchers;
    // Shell notifications for the watched folders, queued by the shell's
    // thread for the pane's message 0x8101.
    struct CShellQueue {
        std::mutex lock;
        std::vector<CShellChangeEvent> events;
    };
    std::shared_ptr<CShellQueue> m_shellQueue { std::make_shared<CShellQueue>() };
};

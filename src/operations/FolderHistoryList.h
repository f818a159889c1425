// CFolderHistoryList: the drop-down list of destination folders that the
// compress, extract and folder choice dialogs share: the two panes' folders
// first (the other pane's, then the current one's), then the remembered
// folders of the setting Folder.strFolders (entries ending in ';'); and
// writing that history back when the dialog is confirmed.
//
// Entries are folder paths ending in '\'. Whether two entries name the same
// folder follows the host's file names, so the comparison is exact.
#pragma once

#include "core/StringBase.h"
#include "platform/gui/WinUser.h"

// The folder of the current pane and of the other one, as the settings
// Folder.str1Path and Folder.str2Path hold them: pane 2 is current only while
// its view is shown.
CWideString CurrentPaneFolder();
CWideString OtherPaneFolder();
// True when the path exists and is a folder with no other attribute (not
// hidden, not read-only, not a link).
bool IsPlainDirectory(CWideString const& path);
// The path with one '\' at its end.
CWideString WithTrailingSeparator(CWideString const& path);

class CFolderHistoryList {
public:
    // How many entries of the list are carried into the saved history.
    static constexpr int kRemembered = 30;

    enum class HistoryCheck {
        Directories, // every remembered entry must be a plain directory
        AsListed,    // entries other than the chosen one are kept unchecked
    };

    explicit CFolderHistoryList(HWND combo = nullptr) : m_combo(combo) {}
    void Attach(HWND combo) { m_combo = combo; }
    HWND Handle() const { return m_combo; }

    // The compress and extract dialogs' list: the other pane's folder as it
    // stands, the current pane's when it differs and is a plain directory,
    // then the history's plain directories; the entry equal to `folder` is
    // selected. A `folder` that is no entry is added at the end and selected,
    // so that the destination asked for is the one shown.
    void FillForDestination(CWideString const& folder);
    // The folder choice dialog's list: the other pane's folder, the current
    // one's when it differs, then the history's plain directories that are
    // neither of the two; the entry equal to `folder` is selected (added at
    // the end when missing, as above).
    void FillForChoice(CWideString const& folder);

    // The index of the entry equal to `folder`, or -1.
    int Find(CWideString const& folder) const;
    int Count() const;
    CWideString Entry(int index) const;
    // The text shown in the field (the selected entry of a drop-down list).
    CWideString Text() const;
    // Selects the entry equal to `folder`, adding it at the end when missing.
    void AddAndSelect(CWideString const& folder);

    // Stores Folder.strFolders: `chosen` first when it is a plain directory,
    // then those of the first kRemembered entries that differ from it (and,
    // with HistoryCheck::Directories, are plain directories), each followed
    // by ';'.
    void SaveHistory(CWideString const& chosen, HistoryCheck check) const;

    // Runs the folder tree picker (owned by `owner`) from the field's folder;
    // the folder picked is selected in the list (added when missing). False
    // when the picker was cancelled.
    bool BrowseFrom(HWND owner);

private:
    void Add(CWideString const& folder);
    void Select(int index) const;

    HWND m_combo;
};

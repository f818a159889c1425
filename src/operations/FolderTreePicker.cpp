// The folder tree picker: filling the tree from the file system, walking to
// the start path, and adding, renaming and deleting folders in place.
#include "operations/FolderTreePicker.h"

#include "platform/gui/AygShell.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/FileTypes.h"
#include "platform/system/FindApi.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/ResourceText.h"
#include "shell/Theme.h"
#include "shell/WideFormat.h"

namespace {

// Runs the folder picker over a tree view that mirrors the file system lazily. The root item
// stands for "\", and each item's children are read from disk by FillChildren when it expands and
// dropped by DeleteChildren when it collapses. No path is stored per item: PathOf rebuilds it from
// the labels on the way to the root, so every disk operation first turns the selected item back
// into a path. OnInitDialog installs the subclassed tree before anything reads m_tree's handle,
// then opens the root and walks to m_startPath. Add, rename and delete come as commands from the
// tree's hold menu and change the disk first, then the tree.
constexpr int kTreeId = 1074;
constexpr UINT kTitleId = 50068;
constexpr UINT kRootTextId = 10001;
constexpr UINT kNewFolderTextId = 30019;
constexpr UINT kDeleteQuestionId = 40014;
constexpr UINT kCancelTextId = 107;
// Characters no folder name may hold.
constexpr const wchar_t* kForbiddenNameCharacters = L"\\/:*?\"<>|";
// A storage card's folder carries this attribute, directory or not.
constexpr DWORD kStorageCardAttribute = 0x100;

// Joins a folder and a name with exactly one backslash: "\" and "Docs" give "\Docs", while "\Docs"
// and "a" give "\Docs\a".
CWideString ChildPath(CWideString const& folder, CWideString const& name)
{
    if (!folder.IsEmpty() && folder[folder.Length() - 1] == L'\\')
        return folder + name;
    return folder + L'\\' + name;
}

bool IsFolderEntry(WIN32_FIND_DATA const& entry)
{
    // Either bit is enough, so a storage card's folder is listed even when it does not report
    // itself as a directory.
    return (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | kStorageCardAttribute)) != 0;
}

// Calls `visit` with each folder in `path` until it answers false.
template<typename Visit>
void ForEachSubfolder(CWideString const& path, Visit visit)
{
    WIN32_FIND_DATA entry {};
    // The "*.*" pattern lists every entry, and folders are picked out by IsFolderEntry, since the
    // pattern does not filter by attribute.
    HANDLE const find = FindFirstFile(ChildPath(path, L"*.*").Ptr(), &entry);
    // A folder that cannot be listed simply yields no children.
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (IsFolderEntry(entry) && !visit(CWideString(entry.cFileName)))
            break;
    } while (FindNextFile(find, &entry));
    FindClose(find);
}

bool HasSubfolder(CWideString const& path)
{
    bool found = false;
    // Stops at the first folder found, so a large folder costs only one match; this decides
    // whether an item shows an expand button before it is opened.
    ForEachSubfolder(path, [&found](CWideString const&) {
        found = true;
        return false;
    });
    return found;
}

int SmallIconOf(CWideString const& path)
{
    SHFILEINFO info {};
    // The result is an index into the system small-icon list that the tree uses as its image list;
    // 0 when the shell gives no icon.
    if (!SHGetFileInfo(path.Ptr(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        return 0;
    return info.iIcon;
}

bool IsValidFolderName(CWideString const& name)
{
    // An empty name and any name holding a forbidden character are rejected; nothing else is
    // checked here.
    if (name.IsEmpty())
        return false;
    for (const wchar_t* c = kForbiddenNameCharacters; *c; ++c) {
        if (name.Find(*c) >= 0)
            return false;
    }
    return true;
}

}

bool CFolderTreePicker::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, kTitleId);
    HWND const tree = GetDlgItem(m_hWnd, kTreeId);
    // Install must come first, because every later step reaches the tree through m_tree.Handle().
    m_tree.Install(tree);
    SendMessage(tree, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().NormalFont()), FALSE);
    // The tree shares the system small-icon list, so the indexes from SmallIconOf are valid image
    // indexes as they stand.
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL,
                static_cast<LPARAM>(SHGetFileInfo(L"\\", 0, nullptr, 0, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)));

    TVINSERTSTRUCT insert {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    CWideString rootText = LoadResString(kRootTextId);
    insert.item.pszText = rootText.GetBuffer(rootText.Length());
    insert.item.iImage = insert.item.iSelectedImage = SmallIconOf(L"\\");
    // cChildren 1 gives the root an expand button without listing it; the expansion below sends
    // TVN_ITEMEXPANDING, which fills the first level.
    insert.item.cChildren = 1;
    auto const root = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    // This needs the filled first level, since FindChild only sees items already in the tree.
    WalkTo(m_startPath);

    m_softKeyBar = InitDialogSoftKeys(m_hWnd, kMenuBarOkCancel, kCancelTextId);
    // If the soft-key bar cannot be made, the dialog fails to start.
    return m_softKeyBar != nullptr;
}

HTREEITEM CFolderTreePicker::Selected() const
{
    // TVGN_CARET gives the selected item, or null when nothing is selected.
    return reinterpret_cast<HTREEITEM>(SendMessage(m_tree.Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

CWideString CFolderTreePicker::ItemText(HTREEITEM item) const
{
    // The zeroed buffer means a failed read returns an empty string; labels are read up to
    // MAX_PATH characters.
    wchar_t buffer[MAX_PATH + 1] = {};
    TVITEM data {};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = buffer;
    data.cchTextMax = MAX_PATH + 1;
    SendMessage(m_tree.Handle(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data));
    return CWideString(buffer);
}

CWideString CFolderTreePicker::PathOf(HTREEITEM item) const
{
    CWideString path;
    HWND const tree = m_tree.Handle();
    // Each step puts "\" and the label in front: item "b" under "a" under the root gives "\a\b". A
    // null item and the root both end empty and give "\".
    for (HTREEITEM at = item; at;) {
        auto const parent = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(at)));
        if (!parent)
            break; // the root item stands for "\" and adds no name
        path = L"\\" + ItemText(at) + path;
        at = parent;
    }
    return path.IsEmpty() ? CWideString(L"\\") : path;
}

HTREEITEM CFolderTreePicker::FindChild(HTREEITEM parent, CWideString const& text) const
{
    HWND const tree = m_tree.Handle();
    auto child = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
    // Labels are compared by exact equality, and only children already inserted are searched; null
    // when none matches.
    while (child && !(ItemText(child) == text))
        child = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)));
    return child;
}

HTREEITEM CFolderTreePicker::InsertFolder(HTREEITEM parent, CWideString const& name, CWideString const& path)
{
    TVINSERTSTRUCT insert {};
    insert.hParent = parent;
    // TVI_SORT keeps siblings in label order.
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    CWideString text = name;
    insert.item.pszText = text.GetBuffer(text.Length());
    insert.item.iImage = insert.item.iSelectedImage = SmallIconOf(path);
    // Only a folder that has subfolders on disk gets an expand button.
    insert.item.cChildren = HasSubfolder(path) ? 1 : 0;
    return reinterpret_cast<HTREEITEM>(SendMessage(m_tree.Handle(), TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

void CFolderTreePicker::FillChildren(HTREEITEM item)
{
    HWND const tree = m_tree.Handle();
    // Any child means the item is already filled; returning early keeps a second expansion from
    // listing the folder twice.
    if (SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)))
        return;
    CWideString const path = PathOf(item);
    ForEachSubfolder(path, [&](CWideString const& name) {
        InsertFolder(item, name, ChildPath(path, name));
        return true;
    });
}

void CFolderTreePicker::DeleteChildren(HTREEITEM item)
{
    HWND const tree = m_tree.Handle();
    // Deleting the first child until none is left empties the item, so the next expansion reads
    // the disk afresh and shows outside changes.
    while (auto child = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))))
        SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
}

void CFolderTreePicker::WalkTo(CWideString const& path)
{
    HWND const tree = m_tree.Handle();
    // Walks the "\"-separated parts from the root. For example, "\Docs\Work" looks up "Docs" and
    // then "Work", expanding, and so filling, each item before its child is sought. An empty path
    // leaves the root selected.
    auto at = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    int start = 0;
    while (at && start < path.Length()) {
        int end = path.Find(L'\\', start);
        if (end < 0)
            end = path.Length();
        CWideString const part = path.Mid(start, end - start);
        // On the last part this passes the length and ends the loop.
        start = end + 1;
        // Leading, doubled and trailing backslashes give empty parts, which are skipped.
        if (part.IsEmpty())
            continue;
        HTREEITEM const child = FindChild(at, part);
        // At the first missing part the walk stops, so the deepest existing folder ends up
        // selected.
        if (!child)
            break;
        SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(child));
        at = child;
    }
    if (at) {
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(at));
        SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(at));
    }
}

void CFolderTreePicker::StartLabelEdit(HTREEITEM item)
{
    // This sends TVN_BEGINLABELEDIT, which records m_oldName; selecting all of the edit's text
    // lets the user type over the old name.
    HWND const edit = reinterpret_cast<HWND>(SendMessage(m_tree.Handle(), TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)));
    if (edit)
        SendMessage(edit, EM_SETSEL, 0, -1);
}

void CFolderTreePicker::AddFolder()
{
    HTREEITEM const parent = Selected();
    if (!parent)
        return;
    CWideString const folder = PathOf(parent);
    CWideString const baseName = LoadResString(kNewFolderTextId);
    CWideString name = baseName;
    // Takes the first free name: the base text, then the base text with 1, 2 and so on appended.
    // With the base and base1 both taken, base2 is created.
    for (int number = 1; GetFileAttributes(ChildPath(folder, name).Ptr()) != INVALID_FILE_ATTRIBUTES; ++number)
        name = baseName + FormatWide(L"%d", number).c_str();
    // The tree stays unchanged unless the folder was really created.
    if (!CreateDirectory(ChildPath(folder, name).Ptr(), nullptr))
        return;
    HWND const tree = m_tree.Handle();
    // A folder that had no subfolder gets its button before it opens.
    TVITEM data {};
    data.mask = TVIF_CHILDREN | TVIF_HANDLE;
    data.hItem = parent;
    data.cChildren = 1;
    SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&data));
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    // Opening it for the first time lists the new folder already.
    HTREEITEM item = FindChild(parent, name);
    // If the parent was already open, expanding it lists nothing new, so the folder is inserted
    // here.
    if (!item)
        item = InsertFolder(parent, name, ChildPath(folder, name));
    if (!item)
        return;
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // The new folder goes straight into label edit with the input panel raised, so its name can be
    // typed at once.
    StartLabelEdit(item);
    SHSipPreference(m_hWnd, SIP_UP);
}

void CFolderTreePicker::DeleteFolder()
{
    HWND const tree = m_tree.Handle();
    HTREEITEM const item = Selected();
    if (!item || !SendMessage(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)))
        return; // the device itself is no folder to delete
    // The loaded text is a format string whose argument is the folder's label.
    std::wstring const question = FormatWide(LoadResString(kDeleteQuestionId).Ptr(), ItemText(item).Ptr());
    if (MessageBox(m_hWnd, question.c_str(), L"Kelbra", MB_YESNO | MB_ICONERROR) != IDYES)
        return;
    // If removal fails, for example because the folder is not empty, the tree is left as it is.
    if (!RemoveDirectory(PathOf(item).Ptr()))
        return;
    // The item above is read before the delete, while the handle is still valid, so a selection
    // remains afterwards.
    auto const previous = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_PREVIOUSVISIBLE, reinterpret_cast<LPARAM>(item)));
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    if (previous)
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(previous));
}

bool CFolderTreePicker::FinishLabelEdit(NMTVDISPINFO const& info)
{
    // This runs for confirmed and cancelled edits alike; a cancelled edit arrives with a null
    // pszText.
    m_editing = false;
    SHSipPreference(m_hWnd, SIP_DOWN);
    if (!info.item.pszText)
        return false;
    CWideString const name(info.item.pszText);
    // Names are the host's: only the very same name is no change.
    if (!IsValidFolderName(name) || name == m_oldName)
        return false;
    HWND const tree = m_tree.Handle();
    auto const parent = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(info.item.hItem)));
    if (!parent)
        return false;
    CWideString const folder = PathOf(parent);
    // The return value becomes the TVN_ENDLABELEDIT result: the tree keeps the typed label only
    // when the rename on disk succeeded, and otherwise shows the old name again.
    return MoveFile(ChildPath(folder, m_oldName).Ptr(), ChildPath(folder, name).Ptr()) != FALSE;
}

bool CFolderTreePicker::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    // These ids come from the tree view's hold menu; all other commands go to the base dialog.
    switch (id) {
    case CFolderTreeView::kAddCommand: AddFolder(); return true;
    case CFolderTreeView::kRenameCommand:
        if (HTREEITEM const item = Selected()) {
            StartLabelEdit(item);
            SHSipPreference(m_hWnd, SIP_UP);
        }
        return true;
    case CFolderTreeView::kDeleteCommand: DeleteFolder(); return true;
    default: return CDialog::OnCommand(notifyCode, id, control);
    }
}

bool CFolderTreePicker::OnNotify(WPARAM, LPARAM lParam, LRESULT& result)
{
    auto const* header = reinterpret_cast<NMHDR const*>(lParam);
    if (header->idFrom != kTreeId)
        return false;
    switch (header->code) {
    case TVN_ITEMEXPANDING: {
        auto const* notice = reinterpret_cast<NMTREEVIEW const*>(lParam);
        // Children are filled before the control opens the item, so they are in place when it
        // draws.
        if (notice->action == TVE_EXPAND)
            FillChildren(notice->itemNew.hItem);
        // FALSE lets the expansion go ahead.
        result = FALSE;
        return true;
    }
    case TVN_ITEMEXPANDED: {
        auto const* notice = reinterpret_cast<NMTREEVIEW const*>(lParam);
        // Dropping the children on collapse makes the next expansion read the disk again.
        if (notice->action == TVE_COLLAPSE)
            DeleteChildren(notice->itemNew.hItem);
        return true;
    }
    case TVN_BEGINLABELEDIT: {
        auto const* info = reinterpret_cast<NMTVDISPINFO const*>(lParam);
        // The device's root has no name of its own to change.
        if (!SendMessage(m_tree.Handle(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(info->item.hItem))) {
            // TRUE refuses the edit.
            result = TRUE;
            return true;
        }
        // The label before the edit is kept because FinishLabelEdit builds the rename's source
        // path from it.
        m_oldName = ItemText(info->item.hItem);
        // While this is set, OnOK ignores the OK key.
        m_editing = true;
        SHSipPreference(m_hWnd, SIP_UP);
        result = FALSE;
        return true;
    }
    case TVN_ENDLABELEDIT:
        result = FinishLabelEdit(*reinterpret_cast<NMTVDISPINFO const*>(lParam)) ? TRUE : FALSE;
        return true;
    default: return false;
    }
}

bool CFolderTreePicker::OnSize(WPARAM, LPARAM)
{
    // A size message can arrive before the dialog's window exists.
    if (!m_hWnd)
        return true;
    HWND const tree = GetDlgItem(m_hWnd, kTreeId);
    StretchAcross({ tree });
    StretchDown(tree);
    return true;
}

bool CFolderTreePicker::OnOK()
{
    // An OK press during a label edit is swallowed without ending the dialog.
    if (m_editing)
        return true;
    // With no selection, m_startPath keeps its incoming value.
    if (HTREEITEM const item = Selected())
        m_startPath = PathOf(item);
    EndDialog(m_hWnd, IDOK);
    return true;
}

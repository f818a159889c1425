// Moving a pane between folders: into folders and archives, up, to the root
// and to typed paths; items of archives opened through temporary copies, and
// those copies written back into their archives when they change.
#include "panel/Panel.h"

#include "engine/FileSystemHelpers.h"
#include "engine/TempFolder.h"
#include "folders/ArchiveFolderOpen.h"
#include "folders/FolderResults.h"
#include "folders/RootFolder.h"
#include "panel/FolderQuery.h"
#include "panel/ItemExtensions.h"
#include "panel/MessageText.h"
#include "panel/PanelMessages.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/UserConstants.h"
#include "platform/gui/WinUser.h"
#include "platform/system/ShellExecute.h"
#include "platform/system/Synchronization.h"
#include "platform/system/SystemErrors.h"
#include "resources/StringTable.h"

namespace {

// The title of the message boxes shown here; the ids below are string table entries passed to
// LoadResString and FormatResString.
constexpr const wchar_t* kMessageTitle = L"Kelbra";
constexpr UINT kCannotOpenArchiveId = 40010;
constexpr UINT kFileChangedQuestionId = 20036;
constexpr UINT kCannotUpdateId = 20037;
constexpr UINT kNotSupportedId = 20038;
// The prefix of temporary folders of opened archive items.
constexpr const wchar_t* kTempFolderPrefix = L"klB";
// How often a pane that goes away looks after its watchers while it waits
// for them to end.
constexpr DWORD kWatcherPollMilliseconds = 50;

// The part of a path text after its last '\' (a final '\' ignored).
CWideString LastComponent(CWideString text)
{
    // The final '\' is dropped first, so "C:\a\b\" gives "b" instead of an empty text; a text with
    // no '\' comes back whole.
    if (!text.IsEmpty() && text.Back() == L'\\')
        text = text.Left(text.Length() - 1);
    return text.Mid(text.ReverseFind(L'\\') + 1);
}

// Whether a part of a typed path exists: a text ending in '\' must be a folder.
bool PathPartExists(CWideString const& part)
{
    // A lone '\' counts as existing, so GoToPath's cutting stops there; any other text ending in
    // '\' must be an existing folder, checked without that '\'.
    if (part == L"\\")
        return true;
    if (!part.IsEmpty() && part.Back() == L'\\')
        return FolderExists(part.Left(part.Length() - 1));
    return FileExists(part);
}

}

// The box's answer is dropped, so this suits only boxes with a single button; the log gets the
// same text at `level`.
void CPanel::ShowAndLog(CWideString const& text, CWideString const& title, UINT type, int level)
{
    m_host.ShowMessage(text, title, type);
    m_host.Log(level, text);
}

void CPanel::ReleaseFolder()
{
    // The library goes only after the folders it made.
    m_folder.Release();
    m_kind.Empty();
    if (m_library) {
        FreeLibrary(m_library);
        m_library = nullptr;
    }
}

// m_kind is derived from each folder set here, so the folder should change only through SetFolder,
// or the kind would describe the previous folder.
void CPanel::SetFolder(CComPtr<IVirtualFolder> folder)
{
    m_folder = std::move(folder);
    m_kind = FolderKind(m_folder);
}

// If the root cannot be created the pane is left with no folder at all, which GoToPath checks
// before going on.
void CPanel::GoToRoot()
{
    ReleaseFolder();
    CComPtr<IVirtualFolder> root;
    if (CreateRootFolder(root.Out()) == S_OK)
        SetFolder(root);
}

// Leaving every archive level first asks about each changed temporary copy before the new folder
// replaces them.
void CPanel::ShowFolder(CComPtr<IVirtualFolder> folder)
{
    LeaveAllArchives();
    SetFolder(std::move(folder));
}

void CPanel::EnterItem(Int32 index)
{
    // A negative index stands for the parent entry, as CFocusedEntry uses -1 for it.
    if (index < 0) {
        GoUp();
        return;
    }
    CQuiet quiet(*this);
    CComPtr<IVirtualFolder> child;
    // A failed open leaves the pane where it was, without a reload.
    if (!m_folder || m_folder->OpenChildByIndex(static_cast<UInt32>(index), child.Out()) != S_OK || !child)
        return;
    SetFolder(child);
    RebuildPathText();
    ReloadList(CWideString(), 0, true, CWideStringList());
}

void CPanel::GoUp()
{
    CQuiet quiet(*this);
    RebuildPathText();
    // The focus is the name of the folder being left, taken before moving, so that after the
    // reload the cursor is on it: leaving "C:\a\b\" focuses "b".
    CWideString focus = LastComponent(m_pathText);
    CComPtr<IVirtualFolder> parent;
    // Three ways up, tried in order: the folder's own parent; else, inside an archive, the level
    // is left and the archive's file name is focused; else the root, with a string table text as
    // focus when the path gave no name.
    if (m_folder && m_folder->OpenParent(parent.Out()) == S_OK && parent) {
        SetFolder(parent);
    } else if (IsInArchive()) {
        focus = LeaveLevel();
    } else {
        GoToRoot();
        if (focus.IsEmpty())
            focus = LoadResString(10001);
    }
    // Rebuilt again because the folder changed since the first rebuild.
    RebuildPathText();
    ReloadList(focus, 0, true, CWideStringList());
}

CWideString CPanel::LeaveLevel()
{
    // The archive folder is released before its library, and then the folder and library that were
    // current when the archive was opened are put back.
    CFolderLink& level = m_levels.Back();
    ReleaseFolder();
    CComPtr<IVirtualFolder> outer;
    HMODULE library = nullptr;
    level.TakeOuter(outer, library);
    SetFolder(outer);
    m_library = library;
    // Copied before the level is deleted, since `level` refers into m_levels.
    CWideString const name = level.m_name;
    // Only a level opened from inside another archive has a copy to write back.
    if (level.m_temporary)
        WriteBackCheck(level);
    m_levels.Delete(m_levels.Count() - 1);
    return name;
}

void CPanel::WriteBackCheck(CFolderLink const& level)
{
    // On OK the copy goes into the current folder, which is already the outer one; on Cancel or no
    // change the temporary file is removed, so declined changes are lost; only a failed copy keeps
    // it.
    if (level.FileChanged()) {
        CWideString const question = FormatResString(kFileChangedQuestionId, level.m_name);
        if (m_host.ShowMessage(question, kMessageTitle, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            if (CopyFileIntoFolder(level.m_location, level.m_name) != S_OK) {
                // The changed copy stays where the message says.
                ShowAndLog(FormatResString(kCannotUpdateId, level.m_fullPath), kMessageTitle, MB_OK | MB_ICONERROR, 2);
                return;
            }
        }
    }
    level.RemoveTemporaryFile();
}

void CPanel::LeaveAllArchives()
{
    // Each level goes through LeaveLevel, innermost first, so every changed copy is asked about;
    // the final ReleaseFolder leaves the pane with no folder.
    while (IsInArchive())
        LeaveLevel();
    ReleaseFolder();
}

void CPanel::ReleaseLevelsQuietly()
{
    // The same unwinding as LeaveAllArchives, but with no question and no write-back.
    while (IsInArchive()) {
        CFolderLink& level = m_levels.Back();
        ReleaseFolder();
        CComPtr<IVirtualFolder> outer;
        HMODULE library = nullptr;
        level.TakeOuter(outer, library);
        SetFolder(outer);
        m_library = library;
        // Nobody is asked any more: a changed copy stays.
        if (!level.FileChanged())
            level.RemoveTemporaryFile();
        m_levels.Delete(m_levels.Count() - 1);
    }
    ReleaseFolder();
}

HRESULT CPanel::OpenArchiveLevel(CWideString const& name, CWideString const& location, CWideString const& fullPath,
                                 bool temporary)
{
    m_host.SetWaitCursor(true);
    CFileFindInfo info;
    HRESULT result = S_OK;
    // E_FAIL when fullPath is not found, S_FALSE when it names a folder; only S_OK opens the
    // archive and pushes a level.
    if (!FindFile(fullPath, info))
        result = E_FAIL;
    else if (info.IsFolder())
        result = S_FALSE;
    HMODULE module = nullptr;
    CComPtr<IVirtualFolder> archive;
    if (result == S_OK)
        result = OpenArchiveAsFolder(fullPath, &module, archive.Out(), m_host.ParentWindow());
    if (result == S_OK) {
        // The new level records the current folder and library as its outer ones before the
        // archive replaces them; LeaveLevel restores them from here.
        CFolderLink& level = m_levels.AddNew();
        level.m_name = name;
        level.m_location = location;
        level.m_fullPath = fullPath;
        level.m_fileInfo = info;
        level.m_temporary = temporary;
        level.m_outerFolder = m_folder;
        level.m_outerLibrary = m_library;
        SetFolder(archive);
        m_library = module;
    }
    // Reached on every path, since nothing above returns early.
    m_host.SetWaitCursor(false);
    return result;
}

HRESULT CPanel::OpenArchiveItem(Int32 index)
{
    CQuiet quiet(*this);
    CWideString const name = RelativeName(index);
    // The archive sits in the current folder itself, so the level is not temporary and leaving it
    // asks nothing.
    HRESULT const result = OpenArchiveLevel(name, m_pathText, m_pathText + name, false);
    if (result == S_OK)
        ReloadList(CWideString(), 0, false, CWideStringList());
    return result;
}

bool CPanel::OpenWithProgram(CWideString const& path)
{
    SHELLEXECUTEINFO info {};
    info.cbSize = sizeof info;
    // The process handle is requested only to be closed right away; nothing here waits for the
    // program.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = path.Ptr();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteEx(&info)) {
        if (info.hProcess)
            CloseHandle(info.hProcess);
        return true;
    }
    DWORD const error = GetLastError();
    // When GetLastError gives 0 the text of ERROR_NO_ASSOCIATION is logged instead.
    m_host.Log(2, CWideString(SystemErrorText(error != 0 ? error : ERROR_NO_ASSOCIATION).c_str()));
    return false;
}

void CPanel::OpenItem(Int32 index, bool tryArchive, bool checkExtension)
{
    // Out of range indices, including the parent entry's -1, are ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return;
    if (IsInArchive()) {
        OpenItemInArchive(index, tryArchive, checkExtension);
        return;
    }
    CWideString const name = RelativeName(index);
    CWideString const fullPath = m_pathText + name;
    // The archive is tried unless the extension check says the name opens with a program; if the
    // archive fails, the program is used only when checkExtension is set.
    if (tryArchive && !(checkExtension && OpensWithProgram(name))) {
        // The other pane inside this very archive holds it open.
        CWideString const other = m_host.OtherPanePathText();
        // Comparing with the '\' appended matches "C:\x.zip" and "C:\x.zip\dir" for fullPath
        // "C:\x.zip", but not "C:\x.zipper".
        if (other == fullPath || other.Left(fullPath.Length() + 1) == fullPath + L"\\") {
            CWideString const text = ResultText(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
            m_host.ShowMessage(text, LoadResString(kCannotOpenArchiveId), MB_OK | MB_ICONERROR);
            m_host.Log(1, text);
            return;
        }
        if (OpenArchiveItem(index) == S_OK)
            return;
    }
    if (checkExtension)
        OpenWithProgram(fullPath);
}

void CPanel::OpenItemInArchive(Int32 index, bool tryArchive, bool checkExtension)
{
    CQuiet quiet(*this);
    if (!QueryFolder<IFolderActions>(m_folder)) {
        ShowAndLog(LoadResString(kNotSupportedId), kMessageTitle, MB_OK | MB_ICONINFORMATION, 1);
        return;
    }
    CTempFolder temp;
    if (!temp.Create(kTempFolderPrefix)) {
        ShowAndLog(ResultText(LastErrorResultOr(E_FAIL)), kMessageTitle, MB_OK | MB_ICONERROR, 1);
        return;
    }
    // The final '\' makes the destination a folder for CopyOrMoveItems, so the item keeps its name
    // inside it.
    CWideString const folder = temp.Path() + L"\\";
    CRecordList<UInt32> indices;
    indices.Add(static_cast<UInt32>(index));
    CWideStringList messages;
    HRESULT const copied = m_host.CopyOrMoveItems(indices, folder, false, true, &messages);
    // Any message from the copy ends the open, even when the result is S_OK; they are only logged.
    if (!messages.IsEmpty()) {
        for (CWideString const& message : messages)
            m_host.Log(1, message);
        return;
    }
    if (copied != S_OK) {
        // E_ABORT ends the open without a message box.
        if (copied != E_ABORT)
            ShowAndLog(ResultText(copied), kMessageTitle, MB_OK | MB_ICONERROR, 1);
        return;
    }
    CWideString const name = ItemName(index);
    CWideString const filePath = folder + name;
    if (!FileExists(filePath))
        return;
    if (tryArchive && !(checkExtension && OpensWithProgram(name))) {
        if (OpenArchiveLevel(name, folder, filePath, true) == S_OK) {
            // Detached so the folder outlives this function; the level is temporary, so leaving it
            // asks whether to write the copy back.
            temp.Detach();
            ReloadList(CWideString(), 0, false, CWideStringList());
            return;
        }
        // Without the extension check a failed archive open ends here, and no program is started.
        if (!checkExtension)
            return;
    }
    if (!OpenWithProgram(filePath))
        return;
    CWatchRecord record;
    record.filePath = filePath;
    record.folderPath = temp.Detach();
    CFileFindInfo info;
    // The size and time read now are the watcher's baseline; if the file cannot be read they stay
    // zero, so any later readable state counts as a change.
    if (FindFile(filePath, info)) {
        record.size = info.m_size;
        record.writeTime = info.m_lastWriteTime;
    }
    record.pane = m_host.PaneWindow();
    // Kept so that WriteBackWatchedFile can refuse when the pane has since moved to another
    // folder.
    record.panePath = m_pathText;
    record.itemName = name;
    StartWatcher(std::move(record));
}

void CPanel::StartWatcher(CWatchRecord record)
{
    CTempFileWatcher::Callbacks callbacks = m_host.WatcherCallbacks();
    std::shared_ptr<CShellQueue> const queue = m_shellQueue;
    HWND const pane = record.pane;
    // Runs on the shell's notification thread, so it only queues the event under the lock and
    // posts kPaneShellChange; OnShellChange handles it on the pane's thread. It captures the
    // shared queue and window handle, not the panel.
    callbacks.folderChanged = [queue, pane](CShellChangeEvent const& event) {
        {
            std::lock_guard lock(queue->lock);
            queue->events.push_back(event);
        }
        if (pane)
            PostMessage(pane, kPaneShellChange, 0, 0);
    };
    // Finished watchers are dropped first, so the list keeps only running ones plus the new one.
    std::erase_if(m_watchers, [](auto const& watcher) { return watcher->Finished(); });
    // Start returns null when its events cannot be created; the file is then not watched.
    if (auto watcher = CTempFileWatcher::Start(std::move(record), std::move(callbacks)))
        m_watchers.push_back(std::move(watcher));
}

CWideStringList CPanel::WatchedFiles() const
{
    CWideStringList files;
    for (auto const& watcher : m_watchers) {
        if (!watcher->Finished())
            files.Add(watcher->FilePath());
    }
    return files;
}

void CPanel::OnShellChange()
{
    std::vector<CShellChangeEvent> events;
    {
        std::lock_guard lock(m_shellQueue->lock);
        // Swapping the queue out keeps the lock held only for the swap, not while watchers are
        // signalled.
        events.swap(m_shellQueue->events);
    }
    for (CShellChangeEvent const& event : events) {
        // A file saved in place is updated; one saved under another name and
        // moved into place arrives by a rename; one written anew is created.
        std::wstring const& path
            = (event.eventId & (SHCNE_RENAMEITEM | SHCNE_RENAMEFOLDER)) ? event.path2 : event.path1;
        // Only updates, creations and item renames go on; for a rename the new name is the one
        // compared.
        if (!(event.eventId & (SHCNE_UPDATEITEM | SHCNE_CREATE | SHCNE_RENAMEITEM)))
            continue;
        for (auto const& watcher : m_watchers) {
            if (watcher->FilePath() == path.c_str())
                watcher->FileUpdated();
        }
    }
}

bool CPanel::WriteBackWatchedFile(CWatchRecord const& record)
{
    // The copy goes into whatever folder the pane shows now, so a pane that moved elsewhere
    // refuses.
    if (!(record.panePath == m_pathText))
        return false;
    CQuiet quiet(*this);
    // The record's folder has no final '\', so one is added for the source folder.
    if (CopyFileIntoFolder(record.folderPath + L"\\", record.itemName) != S_OK)
        return false;
    RefreshKeepingState();
    return true;
}

void CPanel::StopWatchers()
{
    for (auto const& watcher : m_watchers)
        watcher->Stop();
    // Every thread is joined: one left running would outlive the program's
    // objects. While waiting, messages the watchers send to this thread are
    // handled (a write-back that was answered just now), and a question that
    // opened after the first stop is ended too.
    for (auto const& watcher : m_watchers) {
        while (!watcher->WaitFinished(kWatcherPollMilliseconds)) {
            watcher->Stop();
            MSG message {};
            PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
        }
    }
    // Safe to clear only now: every thread has ended and been joined.
    m_watchers.clear();
}

HRESULT CPanel::CopyFileIntoFolder(CWideString const& sourceFolder, CWideString const& name)
{
    // Copies the single file `name` from sourceFolder into the current folder through its
    // IFolderActions; a folder without them gets a notice and E_FAIL.
    CComPtr<IFolderActions> const actions = QueryFolder<IFolderActions>(m_folder);
    if (!actions) {
        ShowAndLog(LoadResString(kNotSupportedId), kMessageTitle, MB_OK | MB_ICONINFORMATION, 1);
        return E_FAIL;
    }
    CWideString source = sourceFolder;
    if (source.IsEmpty() || source.Back() != L'\\')
        source += L'\\';
    const wchar_t* const names[1] = { name.Ptr() };
    return actions->CopyItemsFrom(source.Ptr(), names, 1, nullptr);
}

void CPanel::GoToPath(CWideString text)
{
    CQuiet quiet(*this);
    // An empty text means the pane's saved path setting.
    if (text.IsEmpty())
        text = m_host.PathSetting();
    LeaveAllArchives();

    // The longest leading part that exists; the components cut off after it.
    CWideString part = text;
    CWideStringList removed;
    // The last component is cut until what is left exists; for "C:\a\b.zip\dir\x" with C:\a\b.zip
    // a file, removed becomes "dir", "x" and part becomes "C:\a\b.zip".
    while (!part.IsEmpty() && !PathPartExists(part)) {
        int const cut = part.ReverseFind(L'\\');
        removed.Insert(0, part.Mid(cut + 1));
        part = cut >= 0 ? part.Left(cut) : CWideString();
    }

    GoToRoot();
    if (!m_folder)
        return;
    auto openFromRoot = [this](CWideString const& name) {
        CComPtr<IVirtualFolder> child;
        if (m_folder->OpenChildByName(name.Ptr(), child.Out()) == S_OK && child)
            SetFolder(child);
    };
    // Nothing of the text exists: the whole text is tried as one name from the root.
    if (part.IsEmpty()) {
        openFromRoot(text);
        return;
    }
    // An existing folder is opened from the root with its '\' appended.
    if (part.Back() == L'\\' || FolderExists(part)) {
        openFromRoot(part.Back() == L'\\' ? part : part + L"\\");
        return;
    }
    int const slash = part.ReverseFind(L'\\');
    // An existing file: its parent folder is opened, "C:\a\" in the example, and the file then
    // opened as an archive only when that folder is of the file system.
    openFromRoot(part.Left(slash + 1));
    if (!IsFileSystem())
        return;
    RebuildPathText();
    CWideString const fileName = part.Mid(slash + 1);
    if (OpenArchiveLevel(fileName, m_pathText, m_pathText + fileName, false) != S_OK)
        return;
    // The cut components are then opened inside the archive; empty ones, as from a doubled '\',
    // are skipped, and the first that fails stops with the deepest folder reached.
    for (CWideString const& component : removed) {
        if (component.IsEmpty())
            continue;
        CComPtr<IVirtualFolder> child;
        if (m_folder->OpenChildByName(component.Ptr(), child.Out()) != S_OK || !child)
            break;
        SetFolder(child);
    }
}

// The panes' operations on their selection.
#include "operations/PanelOperations.h"

#include "core/TextError.h"
#include "engine/FileFind.h"
#include "engine/FileSystemHelpers.h"
#include "engine/UpdateArchive.h"
#include "engine/Wildcard.h"
#include "operations/CompressDriver.h"
#include "operations/ExtractDriver.h"
#include "operations/FolderOperations.h"
#include "panel/ArchiveCommands.h"
#include "panel/FolderQuery.h"
#include "panel/MessageText.h"
#include "panel/PanelMessages.h"
#include "platform/gui/WinUser.h"
#include "platform/system/FileSystemApi.h"
#include "resources/StringTable.h"
#include "shell/MainFrame.h"

#include <cwchar>
#include <utility>

namespace {

constexpr const wchar_t* kMessageTitle = L"Kelbra";
constexpr const wchar_t* kErrorTitle = L"Error";
constexpr UINT kNoFileSelectedId = 20034;
constexpr UINT kNotAnArchiveId = 20035;
constexpr UINT kNotSupportedId = 20038;
constexpr UINT kCreateFolderErrorId = 20060;
constexpr UINT kNewFolderId = 30019;
constexpr UINT kDeleteFolderTitleId = 40011;
constexpr UINT kDeleteFolderTextId = 40012;
constexpr UINT kDeleteFileTitleId = 40013;
constexpr UINT kDeleteFileTextId = 40014;
constexpr UINT kDeleteItemsTitleId = 40015;
constexpr UINT kDeleteItemsTextId = 40016;
constexpr UINT kCannotCompressFolderId = 50035;
constexpr UINT kMustSelectFileId = 50036;
constexpr UINT kCannotRenameId = 50037;
constexpr UINT kFolderOpenElsewhereId = 50061;

// `level` goes only to the log line. The message box's answer is dropped.
void ShowAndLog(CPanel& panel, CWideString const& text, CWideString const& title, UINT type, int level)
{
    panel.Host().ShowMessage(text, title, type);
    panel.Host().Log(level, text);
}

void ShowCurrentViewAgain()
{
    if (MainFrameExists())
        MainFrame().ShowCurrentView();
}

// Stops at the first folder. An empty list gives false.
bool AnyFolderSelected(CPanel const& panel, CRecordList<UInt32> const& indices)
{
    for (UInt32 index : indices) {
        if (panel.IsFolder(static_cast<Int32>(index)))
            return true;
    }
    return false;
}

// A command string the builders refused (a path with a double quote).
void ShowRefusedCommand(CPanel& panel, CTextError const& error)
{
    ShowAndLog(panel, error.Text(), kMessageTitle, MB_OK | MB_ICONERROR, 2);
}

// The title and question of a deletion of `indices`.
std::pair<CWideString, CWideString> DeleteQuestion(CPanel const& panel, CRecordList<UInt32> const& indices)
{
    // One item gets the folder or file title, with a question naming its relative name. Several
    // items get a question built from their count, for example "3".
    if (indices.Count() == 1) {
        Int32 const index = static_cast<Int32>(indices[0]);
        bool const folder = panel.IsFolder(index);
        return { LoadResString(folder ? kDeleteFolderTitleId : kDeleteFileTitleId),
                 FormatResString(folder ? kDeleteFolderTextId : kDeleteFileTextId, panel.RelativeName(index)) };
    }
    wchar_t count[24];
    std::swprintf(count, 24, L"%d", indices.Count());
    return { LoadResString(kDeleteItemsTitleId), FormatResString(kDeleteItemsTextId, CWideString(count)) };
}

// Whether `path` is `folder` or lies inside it (ignoring case).
bool IsSameOrInside(CWideString const& path, CWideString folder)
{
    // Both sides get a trailing backslash so a sibling that shares a prefix does not match. Path
    // "C:\ab" against folder "C:\a" compares "C:\ab\" with "C:\a\" and gives false. "C:\a\b"
    // becomes "C:\a\b\", which starts with "C:\a\", and gives true.
    if (!folder.IsEmpty() && folder[folder.Length() - 1] != L'\\')
        folder += L'\\';
    CWideString candidate = path;
    if (!candidate.IsEmpty() && candidate[candidate.Length() - 1] != L'\\')
        candidate += L'\\';
    return candidate.Length() >= folder.Length() && candidate.Left(folder.Length()).CompareNoCase(folder) == 0;
}

void DeleteFromFileSystem(CPanel& panel, CRecordList<UInt32> const& indices)
{
    CWideString const otherPath = panel.Host().OtherPanePathText();
    for (UInt32 index : indices) {
        CWideString const path = panel.PathText() + panel.RelativeName(static_cast<Int32>(index));
        if (panel.IsFolder(static_cast<Int32>(index))) {
            // A folder is refused when this pane's path or the other pane's path is that folder or
            // lies inside it. Each refusal shows its own warning, and the loop goes on with the
            // remaining items.
            if (IsSameOrInside(panel.PathText(), path) || IsSameOrInside(otherPath, path)) {
                panel.Host().ShowMessage(LoadResString(kFolderOpenElsewhereId), kMessageTitle,
                                         MB_OK | MB_ICONWARNING);
                continue;
            }
            RemoveFolderTree(path);
        } else {
            DeleteFileAlways(path);
        }
    }
}

// Whether an item of the pane's folder, or a file-system entry at the pane's
// path, already has `name`.
bool NameTaken(CPanel const& panel, CWideString const& name)
{
    // The pane's list is checked first, then the disk, so a name that exists on disk but is not
    // yet listed still counts as taken.
    for (UInt32 index = 0; index < panel.ItemCount(); ++index) {
        if (panel.ItemName(static_cast<Int32>(index)).CompareNoCase(name) == 0)
            return true;
    }
    CFileFindInfo existing;
    return FindFile(panel.PathText() + name, existing);
}

}

CWideStringList SelectedFullPaths(CPanel const& panel)
{
    CWideStringList paths;
    for (UInt32 index : panel.SelectedIndices())
        paths.Add(panel.PathText() + panel.RelativeName(static_cast<Int32>(index)));
    return paths;
}

bool TestSelection(CPanel& panel)
{
    // Quiet is set before any check, so refusals also leave the change checks quiet.
    CPanel::CQuiet quiet(panel);
    // Refusals here only write a log line at level 3. No message box appears.
    if (!panel.IsFileSystem()) {
        panel.Host().Log(3, L"Not File System Folder");
        return false;
    }
    CRecordList<UInt32> const indices = panel.SelectedIndices();
    if (indices.IsEmpty()) {
        panel.Host().Log(3, L"Must select at least one file");
        return false;
    }
    if (AnyFolderSelected(panel, indices)) {
        panel.Host().Log(3, L"Can't test selection that contains folder");
        return false;
    }
    // The command builder throws CTextError for paths it refuses. The error is shown and logged,
    // and the test reports false.
    try {
        return ExtractWithCommand(BuildTestCommand(SelectedFullPaths(panel)), true);
    } catch (CTextError const& error) {
        ShowRefusedCommand(panel, error);
        return false;
    }
}

// Inside an archive, extraction is replaced by copying out to the other pane.
bool ExtractCopiesInstead(CPanel const& panel) { return panel.IsInArchive(); }

CWideString ExtractHereFolder(CPanel const& panel)
{
    CRecordList<UInt32> const indices = panel.SelectedIndices();
    if (indices.IsEmpty())
        return CWideString();
    // Only the first selected item gives the folder its name.
    return panel.PathText() + ExtractFolderName(panel.RelativeName(static_cast<Int32>(indices[0])));
}

bool ExtractSelection(CPanel& panel, CWideString const& outputFolder, bool showDialog)
{
    // Returns before the pane is quieted and without any message. The caller then copies instead.
    if (ExtractCopiesInstead(panel))
        return false;
    CPanel::CQuiet quiet(panel);
    CRecordList<UInt32> const indices = panel.SelectedIndices();
    if (indices.IsEmpty()) {
        ShowAndLog(panel, LoadResString(kNoFileSelectedId), kMessageTitle, MB_OK | MB_ICONWARNING, 2);
        return false;
    }
    // Any folder in the selection refuses the whole extraction.
    if (AnyFolderSelected(panel, indices)) {
        ShowAndLog(panel, LoadResString(kNotAnArchiveId), kMessageTitle, MB_OK | MB_ICONWARNING, 2);
        return false;
    }
    CWideString command;
    try {
        command = BuildExtractCommand(outputFolder, showDialog, SelectedFullPaths(panel));
    } catch (CTextError const& error) {
        ShowRefusedCommand(panel, error);
        return false;
    }
    // Only the last level of the folder is created. If CreateDirectory fails, for example because
    // the folder exists, the command still runs.
    if (!outputFolder.IsEmpty())
        CreateDirectory(outputFolder.Ptr(), nullptr);
    bool const result = ExtractWithCommand(command, false);
    // The view is shown again whatever the driver returned.
    ShowCurrentViewAgain();
    return result;
}

bool CompressSelection(CPanel& panel, CCompressSelectionRequest const& request)
{
    CPanel::CQuiet quiet(panel);
    if (!panel.IsFileSystem()) {
        ShowAndLog(panel, LoadResString(kCannotCompressFolderId), kMessageTitle, MB_OK | MB_ICONWARNING, 1);
        return false;
    }
    CWideStringList const paths = SelectedFullPaths(panel);
    if (paths.IsEmpty()) {
        ShowAndLog(panel, LoadResString(kMustSelectFileId), kMessageTitle, MB_OK | MB_ICONWARNING, 1);
        return false;
    }
    CCompressCommandRequest command;
    command.withDialog = !request.withoutDialog;
    command.mail = request.mail;
    command.location = request.outputLocation.IsEmpty() ? panel.PathText() : request.outputLocation;
    command.locationIsArchivePath = request.locationIsArchivePath;
    // The archive is named after the first path. The second argument says whether more items
    // follow.
    command.archiveName = DefaultArchiveName(paths[0], paths.Count() > 1);
    command.password = request.password;
    command.itemPaths = paths;
    CWideString text;
    try {
        text = BuildCompressCommand(command);
    } catch (CTextError const& error) {
        ShowRefusedCommand(panel, error);
        return false;
    }
    bool const result = CompressWithCommand(text);
    ShowCurrentViewAgain();
    return result;
}

int DeleteInFolder(CPanel& panel, CRecordList<UInt32> const& indices)
{
    // Without IFolderActions the deletion is refused with 0 before anything is asked.
    if (!QueryFolder<IFolderActions>(panel.Folder())) {
        ShowAndLog(panel, LoadResString(kNotSupportedId), kMessageTitle, MB_OK | MB_ICONERROR, 1);
        return 0;
    }
    auto const [title, question] = DeleteQuestion(panel, indices);
    // Only IDOK goes on. Cancel gives 0.
    if (panel.Host().ShowMessage(question, title, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return 0;
    HRESULT result = S_OK;
    // The 1 or 0 comes from DeleteItemsOfFolder's bool. The HRESULT it fills stays local.
    return DeleteItemsOfFolder(panel.Folder(), indices, panel.Host().ParentWindow(), result) ? 1 : 0;
}

void DeleteSelection(CPanel& panel, bool ask)
{
    CPanel::CQuiet quiet(panel);
    CRecordList<UInt32> const indices = panel.SelectedIndices();
    if (indices.IsEmpty())
        return;
    // The state is remembered before any question, so ReloadWithSavedState can restore it after
    // the deletion.
    panel.RememberState();
    if (panel.IsFileSystem()) {
        if (ask) {
            auto const [title, question] = DeleteQuestion(panel, indices);
            // Here the question is Yes/No and is asked only with `ask`. The archive path always
            // asks OK/Cancel inside DeleteInFolder, whatever `ask` is.
            if (panel.Host().ShowMessage(question, title, MB_YESNO | MB_ICONWARNING) != IDYES)
                return;
        }
        DeleteFromFileSystem(panel, indices);
        panel.ReloadWithSavedState();
        return;
    }
    if (DeleteInFolder(panel, indices) == 0) {
        // Declined: the pane goes back to the folder holding the archive.
        while (!panel.IsFileSystem() && !panel.IsAtRoot())
            panel.GoUp();
        return;
    }
    panel.ReloadWithSavedState();
}

bool RenameFocused(CPanel& panel, Int32 item, const wchar_t* newText)
{
    if (!newText)
        return false;
    CComPtr<IFolderActions> const actions = QueryFolder<IFolderActions>(panel.Folder());
    if (!actions) {
        ShowAndLog(panel, LoadResString(kCannotRenameId), kErrorTitle, MB_OK | MB_ICONERROR, 1);
        return false;
    }
    CPanel::CQuiet quiet(panel);
    panel.RememberState();
    // A negative item returns false after the state was remembered, with nothing renamed.
    if (item < 0)
        return false;
    if (actions->RenameItem(static_cast<UInt32>(item), newText, nullptr) != S_OK) {
        ShowAndLog(panel, LoadResString(kCannotRenameId), kErrorTitle, MB_OK | MB_ICONERROR, 1);
        return false;
    }
    CWideString const relative = panel.RelativeName(item);
    // The prefix is the relative name without the item's own name. With relative "sub\old.txt" and
    // name "old.txt" it is "sub\", so the focus goes to "sub\new.txt".
    CWideString const prefix = relative.Left(relative.Length() - panel.ItemName(item).Length());
    CPanelSavedState& saved = panel.SavedState();
    saved.focusedName = prefix + newText;
    saved.flag = true;
    // The reload is posted to the pane's window, so it runs from the message queue after this
    // function has returned.
    PostMessage(panel.Host().PaneWindow(), kPaneReloadSavedState, 0, 0);
    return true;
}

void NewFolder(CPanel& panel)
{
    CComPtr<IFolderActions> const actions = QueryFolder<IFolderActions>(panel.Folder());
    if (!actions) {
        ShowAndLog(panel, LoadResString(kNotSupportedId), kMessageTitle, MB_OK | MB_ICONERROR, 1);
        return;
    }
    CPanel::CQuiet quiet(panel);
    panel.RememberState();
    CWideString const base = LoadResString(kNewFolderId);
    CWideString name = base;
    // Numbering starts at 2: the base name first, then base(2), base(3) and so on, until NameTaken
    // finds a candidate free.
    for (int number = 2; NameTaken(panel, name); ++number) {
        wchar_t suffix[24];
        std::swprintf(suffix, 24, L"(%d)", number);
        name = base + suffix;
    }
    HRESULT const result = actions->CreateSubfolder(name.Ptr(), nullptr);
    // On failure a box shows the result's text under the create-folder error title, and the list
    // is refreshed.
    if (result != S_OK) {
        ShowAndLog(panel, ResultText(result), LoadResString(kCreateFolderErrorId), MB_OK | MB_ICONERROR, 1);
        panel.RefreshKeepingState();
        return;
    }
    // The list is reloaded with the new folder's name as the focus, at the remembered position.
    panel.ReloadList(name, panel.SavedState().focusedPosition, true, CWideStringList());
}

int SelectByPattern(CPanel& panel, CWideString const& pattern, bool invert)
{
    int matched = 0;
    for (UInt32 index = 0; index < panel.ItemCount(); ++index) {
        // Matching items are set to !invert, and others are left as they were. `matched` counts
        // matches, not changes: three matching items that were already selected still give 3.
        if (MatchWildcard(pattern, panel.ItemName(static_cast<Int32>(index)), WildcardCase::IgnoreCase)) {
            panel.SetSelected(static_cast<Int32>(index), !invert);
            ++matched;
        }
    }
    return matched;
}

bool SendSelectionByMail(CPanel& panel)
{
    CWideStringList const paths = SelectedFullPaths(panel);
    if (paths.IsEmpty())
        return false;
    // Only the first path is sent, even with several items selected.
    HRESULT const result = SendFileByEmail(paths[0]);
    if (result != S_OK)
        panel.Host().Log(2, ResultText(result));
    return result == S_OK;
}

// Copy and move between the panes.
#include "operations/PaneCopy.h"

#include "engine/ExtractOutput.h"
#include "engine/FileFind.h"
#include "engine/FileSystemHelpers.h"
#include "engine/TempFolder.h"
#include "folders/FolderResults.h"
#include "operations/FolderOperations.h"
#include "operations/OperationDialogs.h"
#include "panel/FolderQuery.h"
#include "panel/MessageText.h"
#include "platform/gui/WinUser.h"
#include "platform/system/FileSystemApi.h"
#include "resources/StringTable.h"
#include "shell/MainFrame.h"

namespace {

constexpr const wchar_t* kMessageTitle = L"Kelbra";
constexpr const wchar_t* kErrorTitle = L"Error";
constexpr UINT kNotSupportedId = 20038;
constexpr const wchar_t* kTempFolderPrefix = L"klC";

// An empty path counts as having no trailing backslash, so ResolveDestination appends one to it.
bool EndsWithSeparator(CWideString const& path) { return !path.IsEmpty() && path[path.Length() - 1] == L'\\'; }

// "\..." or a drive form "X:\...".
bool IsAbsolute(CWideString const& path)
{
    if (!path.IsEmpty() && path[0] == L'\\')
        return true;
    // "C:\x" passes, but "C:" or "C:x" fail the third-character test and are treated as relative,
    // so ResolveDestination puts the source's path text in front of them.
    return path.Length() >= 3 && path[1] == L':' && path[2] == L'\\';
}

// CPaneCopy carries out one copy or move. It holds references to both panes and to the request, so
// it must not outlive the CopyBetweenPanes call that creates it.
class CPaneCopy {
public:
    CPaneCopy(CPanel& source, CPanel& destination, CPaneCopyRequest const& request)
        : m_source(source), m_destination(destination), m_request(request),
          m_owner(source.Host().ParentWindow())
    {
    }

    void Run();

private:
    // Shows the not-supported text in a box under `title` (by default the message title) and
    // writes the same text to the log at level 1.
    void Refuse(CWideString const& title = kMessageTitle)
    {
        CWideString const text = LoadResString(kNotSupportedId);
        m_source.Host().ShowMessage(text, title, MB_OK | MB_ICONERROR);
        m_source.Host().Log(1, text);
    }
    void LogMessages(CWideStringList const& messages)
    {
        for (CWideString const& message : messages)
            m_source.Host().Log(1, message);
    }
    void DuplicateInPlace();
    // Step 6: the destination made absolute, created, and whether it is the
    // archive of the other pane. False (after the refusal) when it cannot be.
    bool ResolveDestination(CWideString& destination, bool& intoArchive);
    void ReloadBoth();

    CPanel& m_source;
    CPanel& m_destination;
    CPaneCopyRequest const& m_request;
    HWND m_owner;
    // The source's selected indices. Run sets them once, before DuplicateInPlace,
    // ResolveDestination or any copy step reads them.
    CRecordList<UInt32> m_items;
};

void CPaneCopy::DuplicateInPlace()
{
    // Only a copy duplicates. A move onto its own folder returns without touching any file and
    // without refreshing the list.
    if (m_request.move)
        return;
    for (UInt32 index : m_items) {
        // Folders are skipped, so only files get a duplicate.
        if (m_source.IsFolder(static_cast<Int32>(index)))
            continue;
        CWideString const path = m_source.PathText() + m_source.RelativeName(static_cast<Int32>(index));
        CWideString copy = path;
        // AutoRenamePath turns `copy` into a free name, and the copy runs only when it found one.
        // CopyFile's TRUE makes it fail rather than overwrite a file that exists.
        if (AutoRenamePath(copy))
            CopyFile(path.Ptr(), copy.Ptr(), TRUE);
    }
    m_source.RefreshKeepingState();
}

bool CPaneCopy::ResolveDestination(CWideString& destination, bool& intoArchive)
{
    intoArchive = false;
    // A relative destination is taken from the source's folder, which is possible only for a
    // file-system source. For example, "backup\" from "C:\work\" becomes "C:\work\backup\".
    if (!IsAbsolute(destination)) {
        if (!m_source.IsFileSystem()) {
            Refuse();
            return false;
        }
        destination = m_source.PathText() + destination;
    }
    // A single item sent to a name that neither ends in "\" nor is an existing folder is copied
    // under that name. For "C:\out\new.txt", last is 6, "C:\out\" is created, and "C:\out" must
    // exist afterwards. The destination keeps no trailing backslash, and intoArchive stays false.
    if (m_items.Count() == 1 && !EndsWithSeparator(destination) && !FolderExists(destination)) {
        // One item under a full new name: its folder is made first.
        int const last = destination.ReverseFind(L'\\');
        CWideString const parent = destination.Left(last + 1);
        CreateFolderChain(parent);
        if (!FolderExists(destination.Left(last))) {
            Refuse();
            return false;
        }
        return true;
    }
    // From here on the destination is a folder. The separator lets it be compared with the other
    // pane's path text and be created in folder form.
    if (!EndsWithSeparator(destination))
        destination += L'\\';
    // The inside of the archive in the other pane is not made as folders.
    if (destination == m_destination.PathText() && !m_destination.IsFileSystem()) {
        if (!QueryFolder<IFolderActions>(m_destination.Folder())) {
            Refuse();
            return false;
        }
        intoArchive = true;
        return true;
    }
    CreateFolderChain(destination);
    // The folder is checked without its trailing backslash: "D:\new\deep\" is checked as
    // "D:\new\deep".
    if (!FolderExists(destination.Left(destination.Length() - 1))) {
        Refuse();
        return false;
    }
    return true;
}

void CPaneCopy::ReloadBoth()
{
    // Only a move changed the source's folder, so only then is the source reloaded. The
    // destination is reloaded in every case.
    if (m_request.move)
        m_source.ReloadWithSavedState();
    m_destination.ReloadWithSavedState();
    // The source shows only its focused item selected.
    m_source.RememberState();
    m_source.ReloadList(m_source.SavedState().focusedName, m_source.SavedState().focusedPosition, true,
                        CWideStringList());
    if (MainFrameExists())
        MainFrame().ShowCurrentView();
}

void CPaneCopy::Run()
{
    // The source folder must offer IFolderActions for every way, including the duplicate.
    if (!QueryFolder<IFolderActions>(m_source.Folder())) {
        Refuse();
        return;
    }
    m_items = m_source.SelectedIndices();
    if (m_items.IsEmpty())
        return;
    CWideString destination = m_request.chosenDestination ? *m_request.chosenDestination : m_destination.PathText();
    // The comparison ignores case and happens before ResolveDestination. A destination in the same
    // form as the source's path, such as "c:\work\" against "C:\Work\", leads to the duplicate.
    if (m_source.IsFileSystem() && destination.CompareNoCase(m_source.PathText()) == 0) {
        DuplicateInPlace();
        return;
    }
    bool intoArchive = false;
    if (!ResolveDestination(destination, intoArchive))
        return;

    // The flags pick the way. File system to folder: copyOut only. File system to archive:
    // intoArchive only, and files are added from where they are. Archive to archive: both, through
    // the temporary folder. Archive to folder: copyOut only.
    bool const viaTemporary = intoArchive && !m_source.IsFileSystem();
    bool const copyOut = !(intoArchive && m_source.IsFileSystem());
    CTempFolder temporary;
    if (viaTemporary && !temporary.Create(kTempFolderPrefix)) {
        m_source.Host().ShowMessage(ResultText(LastErrorResultOr(E_FAIL)), kErrorTitle, MB_OK | MB_ICONERROR);
        return;
    }
    // The copy target gets a trailing backslash, like the folder destinations from
    // ResolveDestination.
    CWideString const copyTarget = viaTemporary ? temporary.Path() + L"\\" : destination;

    // Both states are remembered before anything changes, so the failure refreshes and ReloadBoth
    // can restore them.
    m_source.RememberState();
    m_destination.RememberState();

    if (copyOut) {
        // Into a temporary folder a move copies: the sources go only once
        // the archive holds them.
        bool const moveOut = m_request.move && !viaTemporary;
        CWideStringList messages;
        HRESULT const result = CopyOrMoveItems(m_source.Folder(), m_items, copyTarget, moveOut, true, &messages,
                                               m_owner);
        LogMessages(messages);
        // On failure the source list is refreshed. E_ABORT, a cancel, shows nothing. Any other
        // result gets the not-supported refusal under the error title.
        if (result != S_OK) {
            m_source.RefreshKeepingState();
            if (result != E_ABORT)
                Refuse(kErrorTitle);
            return;
        }
    }

    if (intoArchive) {
        // `base` is the folder the relative names are read from: the temporary folder after the
        // copy out, or the source's own path text.
        CWideString const base = viaTemporary ? copyTarget : m_source.PathText();
        CWideStringList names;
        for (UInt32 index : m_items)
            names.Add(m_source.RelativeName(static_cast<Int32>(index)));
        CPasswordQuestion question;
        if (m_request.askPassword) {
            question.offerArchiveOptions = true;
            // The archive folder's kind is its format's name.
            question.offerHeaderEncryption = FolderKind(m_destination.Folder()).CompareNoCase(L"7z") == 0;
            // Declining the password dialog stops before anything is added. On the
            // temporary-folder way a move's sources are still in place, because moveOut was false.
            if (!OperationDialogs().AskPassword(m_owner, question))
                return;
        }
        CWideStringList messages;
        HRESULT const result = CopyItemsIntoFolder(m_destination.Folder(), base, names, true, &messages,
                                                   question.password, question.encryptHeaders, m_owner);
        LogMessages(messages);
        // Unlike a failed copy out, a failed addition shows and logs the text of the result
        // itself.
        if (result != S_OK) {
            m_source.RefreshKeepingState();
            if (result != E_ABORT) {
                CWideString const text = ResultText(result);
                m_source.Host().ShowMessage(text, kErrorTitle, MB_OK | MB_ICONERROR);
                m_source.Host().Log(1, text);
            }
            return;
        }
        // Sources are removed only after the addition returned S_OK. File-system folders go as
        // whole trees and files one by one. An archive source is deleted through its folder.
        if (m_request.move) {
            if (m_source.IsFileSystem()) {
                for (UInt32 index : m_items) {
                    CWideString const path = m_source.PathText() + m_source.RelativeName(static_cast<Int32>(index));
                    if (m_source.IsFolder(static_cast<Int32>(index)))
                        RemoveFolderTree(path);
                    else
                        DeleteFileAlways(path);
                }
            } else {
                HRESULT deleted = S_OK;
                DeleteItemsOfFolder(m_source.Folder(), m_items, m_owner, deleted);
            }
        }
    }
    ReloadBoth();
}

}

void CopyBetweenPanes(CPanel& source, CPanel& destination, CPaneCopyRequest const& request)
{
    // Both panes stay quiet for the whole operation, dialogs included. The CQuiet objects end only
    // after Run and its reloads have returned.
    CPanel::CQuiet quietSource(source);
    CPanel::CQuiet quietDestination(destination);
    CPaneCopy(source, destination, request).Run();
}

// Adding to an archive from a command string.
#include "operations/CompressDriver.h"

#include "core/SystemError.h"
#include "core/TextError.h"
#include "core/PropValue.h"
#include "engine/ArchiveCommandLine.h"
#include "engine/ArchiveLink.h"
#include "engine/ArchiveOpen.h"
#include "engine/FileFind.h"
#include "engine/UpdateArchive.h"
#include "operations/OperationDialogs.h"
#include "operations/OperationThread.h"
#include "resources/StringTable.h"
#include "shell/LogService.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "shell/Settings.h"

#include <new>

namespace {

constexpr UINT kCompressingTitle = 50034;
constexpr UINT kAddErrorText = 30092;
constexpr UINT kAddStoppedText = 30093;
constexpr UINT kOutOfMemoryText = 30094;
constexpr const wchar_t* kAddArchiveTitle = L"Add Archive";
constexpr const wchar_t* kThreadFailedText = L"The operation could not be started";

// The text appears in a box over the main window and is also logged at level 2.
void ShowAndLog(CWideString const& text)
{
    MessageBox(MainWindowHandle(), text.Ptr(), kAddArchiveTitle, MB_OK | MB_ICONERROR);
    LogService().Log(2, L"%s", text.Ptr());
}

// Whether the archive at `path` exists and holds an encrypted item. New items
// of such an archive must be encrypted too, so its password is asked.
bool HoldsEncryptedItems(CWideString const& path, IOpenUI* openUI)
{
    if (!FileExists(path))
        return false;
    CArchiveLink link;
    // A failed open, including one that needed a password it did not get, counts as "no encrypted
    // items".
    if (OpenArchiveFile(path, link, openUI) != S_OK)
        return false;
    IArchiveReader* reader = link.InnermostReader();
    UInt32 count = 0;
    if (!reader || reader->GetItemCount(&count) != S_OK)
        return false;
    for (UInt32 index = 0; index < count; ++index) {
        CPropValue encrypted;
        // An item counts as encrypted only when the property is a VT_BOOL that is not false; a
        // missing property or one of another type is passed over.
        if (reader->GetItemProperty(index, kpidEncrypted, &encrypted) == S_OK && encrypted.vt == VT_BOOL
            && encrypted.boolVal != VARIANT_FALSE)
            return true;
    }
    return false;
}

// The engine's outcome becomes an HRESULT here. A CTextError leaves its text in errorInfo and
// gives E_FAIL, bad_alloc gives E_OUTOFMEMORY, and anything else gives E_FAIL with no message.
HRESULT RunEngine(CCensor const& censor, CUpdateJobOptions const& options, CUpdateErrorInfo& errorInfo,
                  CArchiveOpenPasswordCallback& openCallback, CCompressJobCallback& callback)
{
    try {
        // The existing archive is examined only when no password is defined yet; opening it may
        // prompt through openCallback.
        if (!callback.PasswordDefined() && HoldsEncryptedItems(options.m_archivePath.FinalPath(), &openCallback)) {
            // A password the archive's opening took is the one to go on with.
            if (openCallback.PasswordDefined())
                callback.SetPassword(true, openCallback.Password());
            callback.AskPasswordWhenNeeded();
        }
        return UpdateArchiveJob(censor, options, errorInfo, &openCallback, &callback);
    } catch (CTextError const& error) {
        errorInfo.m_message = error.Text();
    } catch (std::bad_alloc const&) {
        return E_OUTOFMEMORY;
    } catch (...) {
    }
    return E_FAIL;
}

// The pane that shows the top of the archive about to be written lets go of
// it first: it goes to the folder that holds the archive.
void ReleaseArchiveShownInCurrentPane(CArchivePathParts const& archivePath)
{
    if (!MainFrameExists())
        return;
    CMainFrame& frame = MainFrame();
    CWideString folder = frame.CurrentView() == kViewPane2 ? Settings().Folder.str2Path : Settings().Folder.str1Path;
    if (folder.IsEmpty())
        return;
    // Stored pane paths end with a separator, which is cut before comparing: "D:\a.zip\" matches
    // the archive "D:\a.zip".
    folder = folder.Left(folder.Length() - 1);
    if (folder.CompareNoCase(archivePath.FinalPath()) != 0)
        return;
    CFolderViewWindow& pane = frame.CurrentPane();
    pane.LeaveAllArchives();
    // The pane moves to m_prefix, the folder that holds the archive.
    pane.GoToPath(archivePath.m_prefix);
}

bool Compress(CWideString const& command)
{
    CArchiveJobOptions job;
    ParseArchiveCommand(command, job);
    // A password counts as given only when it is enabled and non-empty. The third argument is true
    // only for an enabled but empty password.
    bool const givenPassword = job.m_passwordEnabled && !job.m_password.IsEmpty();
    CArchiveOpenPasswordCallback openCallback(givenPassword, job.m_password, MainWindowHandle());
    CCompressJobCallback callback(givenPassword, job.m_password, job.m_passwordEnabled && job.m_password.IsEmpty(),
                                  MainWindowHandle());
    callback.Reset();
    CUpdateErrorInfo errorInfo;

    HRESULT const result = RunCompressJob(job.m_censor, job.m_update, job.m_showDialog, errorInfo, openCallback,
                                          callback);
    // What could not be read was skipped: never silently.
    for (CWideString const& line : callback.Messages())
        LogService().Log(2, L"%s", line.Ptr());
    if (result == S_OK)
        return true;
    // A cancel is only logged; any other failure is also shown in a message box.
    if (result == E_ABORT) {
        LogService().Log(2, L"%s", LoadResString(kAddStoppedText).Ptr());
    } else {
        ShowAndLog(LoadResString(result == E_OUTOFMEMORY ? kOutOfMemoryText : kAddErrorText));
    }
    // After a failure, an engine message or any failed item makes the result false.
    if (!errorInfo.m_message.IsEmpty()) {
        LogService().Log(2, L"%s", errorInfo.m_message.Ptr());
        return false;
    }
    if (!callback.FailedItems().IsEmpty()) {
        LogService().Log(3, L"Some files fail to update");
        return false;
    }
    return true;
}

}

HRESULT ApplyCompressChoices(CCensor const&, CUpdateJobOptions& options, CCompressJobCallback& callback)
{
    CArchivePathParts& path = options.m_archivePath;
    CCompressChoices choices;
    CWideString const whole = path.m_prefix + path.m_name;
    // The base name is prefix plus name, cut after the last backslash: "D:\out\" with "docs" gives
    // "docs".
    choices.archiveBaseName = whole.Mid(whole.ReverseFind(L'\\') + 1);
    choices.archivePath = path.FinalPath();
    if (callback.PasswordDefined())
        choices.initialPassword = callback.Password();
    switch (OperationDialogs().ShowCompressDialog(choices)) {
    case DialogOutcome::Cancelled: return E_ABORT;
    // When the dialog is not shown, the options stay exactly as the command parsed them.
    case DialogOutcome::NotShown: return S_OK;
    case DialogOutcome::Accepted: break;
    }
    // Only the first target's action set follows the chosen mode.
    if (!options.m_targets.IsEmpty())
        options.m_targets[0].m_actionSet = ActionSetOfUpdateMode(choices.updateMode);
    // A disabled password keeps the callback's current text but marks it undefined.
    callback.SetPassword(choices.passwordEnabled, choices.passwordEnabled ? choices.password : callback.Password());
    options.m_methodProperties.Clear();
    // A CTextError raised here passes out through RunCompressJob to the handler in
    // CompressWithCommand.
    CHandlerChoice const handler = FindHandlerByTypeName(choices.typeName);
    options.m_handlerLibraryPath = handler.libraryPath;
    options.m_formatClassId = handler.classId;
    path.m_volumeExtension = handler.defaultExtension;
    path.m_baseExtension = handler.defaultExtension;
    BuildMethodProperties(options.m_methodProperties, choices);
    ParseArchivePath(choices.archivePath, path);
    // The working folder is the chosen archive's folder, with its trailing backslash.
    options.m_workingFolder = choices.archivePath.Left(choices.archivePath.ReverseFind(L'\\') + 1);
    return S_OK;
}

HRESULT RunCompressJob(CCensor const& censor, CUpdateJobOptions& options, bool showDialog,
                       CUpdateErrorInfo& errorInfo, CArchiveOpenPasswordCallback& openCallback,
                       CCompressJobCallback& callback)
{
    if (showDialog)
        RINOK(ApplyCompressChoices(censor, options, callback));
    ReleaseArchiveShownInCurrentPane(options.m_archivePath);
    callback.Reset();
    callback.Progress().SetOperationTitle(LoadResString(kCompressingTitle));
    // result stays E_FAIL unless the worker runs the lambda; a worker that cannot be started
    // raises CTextError instead.
    HRESULT result = E_FAIL;
    bool const ran = RunWithProgress(callback.Progress(), callback.ParentWindow(), [&] {
        result = RunEngine(censor, options, errorInfo, openCallback, callback);
    });
    if (!ran)
        throw CTextError(kThreadFailedText);
    return result;
}

bool CompressWithCommand(CWideString const& command)
{
    // An empty command returns false without showing or logging anything.
    if (command.IsEmpty())
        return false;
    // Only CTextError and bad_alloc are caught here; anything else propagates to the caller.
    try {
        return Compress(command);
    } catch (CTextError const& error) {
        ShowAndLog(error.Text());
    } catch (std::bad_alloc const&) {
        ShowAndLog(LoadResString(kOutOfMemoryText));
    }
    return false;
}

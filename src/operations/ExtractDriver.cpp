// Extracting and testing from a command string.
#include "operations/ExtractDriver.h"

#include "core/SystemError.h"
#include "core/TextError.h"
#include "engine/ArchiveCommandLine.h"
#include "engine/ExtractArchives.h"
#include "operations/OperationDialogs.h"
#include "operations/OperationThread.h"
#include "resources/StringTable.h"
#include "shell/LogService.h"
#include "shell/Program.h"
#include "shell/Settings.h"

#include <new>

namespace {

constexpr UINT kTestingTitle = 40002;
constexpr UINT kExtractingTitle = 40003;
constexpr UINT kOutOfMemoryText = 30094;
constexpr UINT kOperationFailedText = 50059;
constexpr UINT kExtractionCompleteText = 50060;
constexpr UINT kWarningsSeeLogText = 50064;
constexpr UINT kWarningsLogOffText = 50065;
constexpr UINT kTestPassedText = 50069;
constexpr const wchar_t* kExtractionTitle = L"Kelbra - Extraction";
constexpr const wchar_t* kThreadFailedText = L"The operation could not be started";

// The message box is owned by the main window, and the same text then goes to the log at the given
// level.
void ShowAndLog(CWideString const& text, const wchar_t* title, UINT icon, int level)
{
    MessageBox(MainWindowHandle(), text.Ptr(), title, MB_OK | icon);
    LogService().Log(level, L"%s", text.Ptr());
}

// An empty folder stays empty, so no bare separator is produced. "C:\Out" becomes "C:\Out\"; a
// folder already ending in '\' is unchanged.
CWideString WithFinalSeparator(CWideString folder)
{
    if (!folder.IsEmpty() && folder.Back() != L'\\')
        folder += L'\\';
    return folder;
}

// The engine run of the worker: failures raised inside become the status and
// the error text.
HRESULT RunEngine(CArchiveJobOptions& job, CExtractJobOptions& options, CArchiveOpenPasswordCallback& openCallback,
                  CExtractJobCallback& callback, CWideString& errorMessage)
{
    try {
        CCensorNode const empty;
        // With no censor groups, the engine gets an empty root node; otherwise it gets only the
        // first group's root. `empty` lives until the end of the try block, so the reference
        // remains valid during the call.
        CCensorNode const& root = job.m_censor.Groups().IsEmpty() ? empty : job.m_censor.Groups()[0].m_root;
        return ExtractArchives(job.m_archivePathsSorted, job.m_archivePathsFullSorted, root, options, &openCallback,
                               &callback, errorMessage);
    } catch (CTextError const& error) {
        // The text is kept and the status falls through to E_FAIL; RunExtractJob then raises that
        // text again as a CTextError.
        errorMessage = error.Text();
    } catch (CSystemError const& error) {
        // A system error returns its own HRESULT and leaves errorMessage empty, so no text is
        // raised for it.
        return error.Result();
    } catch (std::bad_alloc const&) {
        return E_OUTOFMEMORY;
    } catch (...) {
    }
    // A CTextError and any other exception both end here as E_FAIL.
    return E_FAIL;
}

bool Extract(CWideString const& command, bool testFlag)
{
    CArchiveJobOptions job;
    ParseArchiveCommand(command, job);

    // The job callback is reference counted and held through a CComPtr for the whole call.
    CComPtr<CExtractJobCallback> callback(new CExtractJobCallback);
    callback->SetPassword(job.m_passwordEnabled, job.m_password);
    callback->SetParentWindow(MainWindowHandle());
    callback->Reset();
    CArchiveOpenPasswordCallback openCallback(job.m_passwordEnabled, job.m_password, MainWindowHandle());
    callback->SetOpenCallback(&openCallback);
    // Stored passwords are used only when the command gave no password. Both callbacks share the
    // same loaded set, and the open callback also gets the progress state.
    if (!job.m_passwordEnabled) {
        std::shared_ptr<CStoredPasswords const> stored = CStoredPasswords::LoadIfManagerOpen();
        callback->UseStoredPasswords(stored);
        openCallback.UseStoredPasswords(stored, &callback->Progress().State());
    }
    CExtractJobOptions options = ExtractOptionsFromJob(job);

    HRESULT const status = RunExtractJob(job, options, job.m_showDialog, openCallback, *callback);
    // "Clean" means the run collected no message lines and counted no errors.
    bool const clean = callback->Messages().IsEmpty() && callback->ErrorCount() == 0;
    // The passed-test box needs all three: status S_OK, test mode, and a clean run.
    if (status == S_OK && testFlag && clean) {
        MessageBox(MainWindowHandle(), LoadResString(kTestPassedText).Ptr(), L"Kelbra - Test",
                   MB_OK | MB_ICONINFORMATION);
        LogService().Log(3, L"Test Extraction OK");
    } else if (status != S_OK && status != E_ABORT) {
        ShowAndLog(LoadResString(status == E_OUTOFMEMORY ? kOutOfMemoryText : kOperationFailedText),
                   kExtractionTitle, MB_ICONERROR, 2);
    }
    if (clean) {
        LogService().Log(3, L"Extraction OK");
        return true;
    }
    // Each collected line goes to the log at level 2, followed by a single warnings box.
    for (CWideString const& line : callback->Messages())
        LogService().Log(2, L"%s", line.Ptr());
    // The box either points at the log or says that the log view is off, depending on the log
    // setting.
    UINT const warning = Settings().Log.bShow ? kWarningsSeeLogText : kWarningsLogOffText;
    MessageBox(MainWindowHandle(), LoadResString(warning).Ptr(), L"Kelbra", MB_OK | MB_ICONWARNING);
    return false;
}

}

HRESULT RunExtractJob(CArchiveJobOptions& job, CExtractJobOptions& options, bool showDialog,
                      CArchiveOpenPasswordCallback& openCallback, CExtractJobCallback& callback)
{
    // A test skips both the output folder and the dialog entirely.
    if (!options.m_testMode) {
        CWideString folder = options.m_outputFolder;
        // An empty output folder falls back to the temporary folder from the settings.
        if (folder.IsEmpty())
            folder = Settings().Folder.strTemp;
        if (showDialog) {
            CExtractChoices choices;
            choices.folder = folder;
            choices.overwriteMode = options.m_overwriteMode;
            choices.pathMode = options.m_pathMode;
            // NotShown keeps the values from the command line as they are.
            switch (OperationDialogs().ShowExtractDialog(choices)) {
            case DialogOutcome::Cancelled: return E_ABORT;
            case DialogOutcome::Accepted:
                folder = choices.folder;
                options.m_overwriteMode = choices.overwriteMode;
                options.m_pathMode = choices.pathMode;
                // Only the open callback receives the typed password; an empty entry sets it as
                // not defined.
                openCallback.SetPassword(!choices.password.IsEmpty(), choices.password);
                break;
            case DialogOutcome::NotShown: break;
            }
        }
        options.m_outputFolder = WithFinalSeparator(folder);
    }

    callback.Progress().SetOperationTitle(LoadResString(options.m_testMode ? kTestingTitle : kExtractingTitle));
    // This adds a reference to the callback for the duration of the run.
    CComPtr<CExtractJobCallback> jobReference(&callback);
    // The lists are cleared again right before the engine runs.
    callback.Reset();
    HRESULT status = E_FAIL;
    CWideString errorMessage;
    // The lambda captures by reference; `status` stays E_FAIL if its body never runs.
    bool const ran = RunWithProgress(callback.Progress(), callback.ParentWindow(), [&] {
        status = RunEngine(job, options, openCallback, callback, errorMessage);
    });
    // A worker that could not be started is raised as a text error, which ExtractWithCommand
    // catches and shows.
    if (!ran)
        throw CTextError(kThreadFailedText);
    // The completion line is logged only for a clean test.
    if (status == S_OK && options.m_testMode && callback.Messages().IsEmpty() && callback.ErrorCount() == 0)
        LogService().Log(3, L"%s", LoadResString(kExtractionCompleteText).Ptr());
    // A text from the engine takes precedence over the status code.
    if (status != S_OK && !errorMessage.IsEmpty())
        throw CTextError(errorMessage);
    return status;
}

bool ExtractWithCommand(CWideString const& command, bool testFlag)
{
    // An empty command returns false without showing any message.
    if (command.IsEmpty())
        return false;
    try {
        return Extract(command, testFlag);
    } catch (CTextError const& error) {
        ShowAndLog(error.Text(), kExtractionTitle, MB_ICONERROR, 2);
    } catch (std::bad_alloc const&) {
        ShowAndLog(LoadResString(kOutOfMemoryText), kExtractionTitle, MB_ICONERROR, 2);
    }
    return false;
}

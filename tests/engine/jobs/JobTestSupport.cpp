// Test callbacks and job runners.
#include "tests/engine/jobs/JobTestSupport.h"

#include "engine/ArchiveCommandLine.h"
#include "engine/ExtractArchives.h"
#include "engine/UpdateArchive.h"
#include "platform/system/DevicePath.h"

#include <unistd.h>


namespace JobTest {

namespace {

// Changes the current folder for the length of a scope.
class CCurrentFolder {
public:
    // The current folder is process-wide, so relative paths in a command such as "out" or
    // "locked.zip" resolve against `folder` until the destructor restores the saved folder.
    explicit CCurrentFolder(fs::path const& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~CCurrentFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

// No password means the user declined, so the answer is E_ABORT; otherwise *text gets a newly
// allocated copy.
HRESULT Answer(std::optional<std::wstring> const& password, BSTR* text)
{
    if (!password)
        return E_ABORT;
    *text = SysAllocString(password->c_str());
    return S_OK;
}

}

CWideString Device(fs::path const& hostPath)
{
    // Goes through the host path string, so the result uses the engine's device path form.
    std::wstring const device = HostPathToDevicePath(hostPath.string());
    return CWideString(device.c_str());
}

HRESULT CTestOpenUI::GetOpenPassword(BSTR* text)
{
    // Recorded for WasPasswordAsked; ClearPasswordAsked resets it.
    m_asked = true;
    return Answer(password, text);
}

HRESULT CTestOpenUI::GetPasswordIfAny(CWideString& text)
{
    // Always succeeds, with an empty string when no password is set.
    text = password ? CWideString(password->c_str()) : CWideString();
    return S_OK;
}

HRESULT CTestExtractUI::ConfirmOverwrite(const wchar_t*, FILETIME const*, const UInt64*, const wchar_t*,
                                         FILETIME const*, const UInt64*, OverwriteAnswer* answer)
{
    // Every question is counted and receives the same fixed answer.
    ++overwriteQuestions;
    *answer = overwriteAnswer;
    return S_OK;
}

HRESULT CTestExtractUI::BeginItem(const wchar_t* itemPath, AskMode, const UInt64*)
{
    // The path is recorded before the cancel check, so the cancelled item is still listed. With
    // cancelAtItem = 3 the third call aborts, and so would any later one.
    items.emplace_back(itemPath);
    if (cancelAtItem && static_cast<int>(items.size()) >= *cancelAtItem)
        return E_ABORT;
    return S_OK;
}

HRESULT CTestExtractUI::ReportError(const wchar_t* message)
{
    errors.emplace_back(message);
    return S_OK;
}

HRESULT CTestExtractUI::ItemDone(ItemResult result, bool encrypted)
{
    // Each finished item is kept as its result paired with whether it was encrypted.
    results.emplace_back(result, encrypted);
    return S_OK;
}

HRESULT CTestExtractUI::ArchiveOpened(const wchar_t*, HRESULT openResult, bool)
{
    openResults.push_back(openResult);
    return S_OK;
}

HRESULT CTestExtractUI::UsePassword(const wchar_t* text)
{
    // Replaces the stored password, so a later GetPassword answers with this text.
    password = text;
    return S_OK;
}

HRESULT CTestExtractUI::GetPassword(BSTR* text)
{
    // Counted on every call, including calls that end in E_ABORT because no password is set.
    ++passwordQuestions;
    return Answer(password, text);
}

HRESULT CTestUpdateUI::CheckBreak()
{
    ++checks;
    // With cancelAfterChecks = 2, the second call and every later one return E_ABORT.
    if (cancelAfterChecks && checks >= *cancelAfterChecks)
        return E_ABORT;
    return S_OK;
}

// With no password, the answer is "not defined" plus an allocated empty string.
HRESULT CTestUpdateUI::GetPassword2(Int32* defined, BSTR* text)
{
    *defined = password ? 1 : 0;
    *text = SysAllocString(password ? password->c_str() : L"");
    return S_OK;
}

HRESULT RunUpdateCommand(fs::path const& folder, std::wstring const& command, CTestUpdateUI& ui,
                         CUpdateErrorInfo* errorInfo)
{
    // The folder changes before parsing, so the parsed paths and the job both resolve against it;
    // the previous folder returns when the function exits.
    CCurrentFolder current(folder);
    CArchiveJobOptions job;
    ParseArchiveCommand(CWideString(command.c_str()), job);
    CTestOpenUI openUI;
    // The open callbacks answer with the same password the command's switch gave.
    if (job.m_passwordEnabled)
        openUI.password = job.m_password.Ptr();
    CUpdateErrorInfo localInfo;
    // `localInfo` takes the error details when the caller passes none.
    return UpdateArchiveJob(job.m_censor, job.m_update, errorInfo ? *errorInfo : localInfo, &openUI, &ui);
}

HRESULT RunExtractCommand(fs::path const& folder, std::wstring const& command, CTestExtractUI& ui,
                          CTestOpenUI& openUI)
{
    CCurrentFolder current(folder);
    CArchiveJobOptions job;
    ParseArchiveCommand(CWideString(command.c_str()), job);
    CExtractJobOptions options = ExtractOptionsFromJob(job);
    CWideString errorMessage;
    // Uses the root of the first censor group, so the parsed command must yield at least one
    // group. Any error message is discarded; only the HRESULT is returned.
    return ExtractArchives(job.m_archivePathsSorted, job.m_archivePathsFullSorted, job.m_censor.Groups()[0].m_root,
                           options, &openUI, &ui, errorMessage);
}

}

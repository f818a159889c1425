// Test doubles for the engine's user-interface callbacks and small helpers to
// run whole jobs through the engine API: parse a command string, create an
// archive, extract one.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/ArchiveJobOptions.h"
#include "engine/ExtractUI.h"
#include "engine/OpenUI.h"
#include "engine/UpdateUI.h"
#include "tests/engine/jobs/FileTree.h"
#include "tests/handlers/common/HandlerTestKit.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace JobTest {

namespace fs = std::filesystem;

CWideString Device(fs::path const& hostPath);

class CTestOpenUI final : public IOpenUI {
public:
    HRESULT CheckBreak() override { return S_OK; }
    HRESULT SetOpenTotal(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT SetOpenCompleted(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT GetOpenPassword(BSTR* password) override;
    HRESULT GetPasswordIfAny(CWideString& password) override;
    bool WasPasswordAsked() override { return m_asked; }
    void ClearPasswordAsked() override { m_asked = false; }

    std::optional<std::wstring> password;
    bool m_asked { false };
};

// Answers the password from `password` and counts the questions; can cancel
// after a number of progress calls.
class CTestExtractUI final : public IExtractUI, public IPasswordSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IExtractUI, IPasswordSource)
public:
    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    HRESULT ConfirmOverwrite(const wchar_t*, FILETIME const*, const UInt64*, const wchar_t*, FILETIME const*,
                             const UInt64*, OverwriteAnswer* answer) override;
    HRESULT BeginItem(const wchar_t* itemPath, AskMode, const UInt64*) override;
    HRESULT ReportError(const wchar_t* message) override;
    HRESULT ItemDone(ItemResult result, bool encrypted) override;
    HRESULT OpeningArchive(const wchar_t*) override { return S_OK; }
    HRESULT ArchiveOpened(const wchar_t*, HRESULT openResult, bool) override;
    HRESULT NothingSelected() override { return S_OK; }
    HRESULT ArchiveDone(HRESULT result) override { return result; }
    HRESULT UsePassword(const wchar_t* text) override;
    HRESULT GetPassword(BSTR* text) override;

    std::optional<std::wstring> password;
    int passwordQuestions { 0 };
    std::optional<int> cancelAtItem; // E_ABORT from BeginItem for the item with this number (from 1)
    OverwriteAnswer overwriteAnswer { OverwriteAnswer::Yes };
    int overwriteQuestions { 0 };
    std::vector<std::wstring> items;
    std::vector<std::pair<ItemResult, bool>> results;
    std::vector<std::wstring> errors;
    std::vector<HRESULT> openResults;
};

class CTestUpdateUI final : public IUpdateUI {
public:
    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    HRESULT CheckBreak() override;
    HRESULT FinishProgress() override { return S_OK; }
    HRESULT BeginFile(const wchar_t*, bool) override { return S_OK; }
    HRESULT OpenFileFailed(const wchar_t*, DWORD) override { return S_FALSE; }
    HRESULT ItemDone(Int32) override { return S_OK; }
    HRESULT GetPassword2(Int32* defined, BSTR* text) override;
    HRESULT CloseProgress() override { return S_OK; }
    HRESULT ArchiveOpened(const wchar_t*, HRESULT) override { return S_OK; }
    HRESULT ScanStart() override { return S_OK; }
    HRESULT ScanPathFailed(const wchar_t*, DWORD) override { return S_OK; }
    HRESULT ScanEnd() override { return S_OK; }
    HRESULT ArchiveStart(const wchar_t*, bool) override { return S_OK; }
    HRESULT ArchiveEnd() override { return S_OK; }

    std::optional<std::wstring> password;
    std::optional<int> cancelAfterChecks; // E_ABORT from CheckBreak once this many calls were made
    int checks { 0 };
};

// Runs an update-side command string (a, u, d) in `folder` (the current
// folder is changed for the call); the job's result.
HRESULT RunUpdateCommand(fs::path const& folder, std::wstring const& command, CTestUpdateUI& ui,
                         CUpdateErrorInfo* errorInfo = nullptr);
// Runs an extract-side command string (t, e, x) in `folder`.
HRESULT RunExtractCommand(fs::path const& folder, std::wstring const& command, CTestExtractUI& ui,
                          CTestOpenUI& openUI);

using FileTree::ListEntries;
using FileTree::ReadFile;
using FileTree::WriteFile;

}

// Console answers for adding, updating and deleting.
#include "cli/ConsoleUpdateUI.h"

#include "cli/TextFormat.h"
#include "platform/system/SystemErrors.h"

#include <cstdio>

namespace {

// The system's English text of the error, as UTF-8.
std::string SystemErrorMessage(DWORD error)
{
    return Utf8(SystemErrorText(error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)).c_str());
}

}

HRESULT CConsoleUpdateUI::SetTotal(UInt64 total)
{
    m_context.Progress().SetTotal(total);
    return S_OK;
}

HRESULT CConsoleUpdateUI::SetCompleted(const UInt64* completed)
{
    RINOK(m_context.CheckBreak());
    if (completed != nullptr)
        m_context.Progress().SetCompleted(*completed);
    return S_OK;
}

HRESULT CConsoleUpdateUI::BeginFile(const wchar_t*, bool isDeletionMarker)
{
    // Deletion markers are not counted, so FileCount is the number of files taken in.
    if (!isDeletionMarker)
        ++m_files;
    return m_context.CheckBreak();
}

HRESULT CConsoleUpdateUI::OpenFileFailed(const wchar_t* path, DWORD systemError)
{
    m_context.Warning(SystemErrorMessage(systemError) + ": " + DisplayPath(path));
    // The file is reported as a warning and S_FALSE is returned instead of a failure code.
    return S_FALSE;
}

HRESULT CConsoleUpdateUI::ItemDone(Int32) { return S_OK; }

// Without -p at all, new items get no password: defined is 0 and the string is empty. With
// -p<value> the kept password is returned without a question; with -p alone it is asked twice and
// must match.
HRESULT CConsoleUpdateUI::GetPassword2(Int32* defined, BSTR* password)
{
    if (!m_context.PasswordDefined() && !m_askPassword) {
        *defined = 0;
        *password = SysAllocString(L"");
        return S_OK;
    }
    RINOK(m_context.GetPassword(password, true));
    *defined = 1;
    return S_OK;
}

HRESULT CConsoleUpdateUI::ArchiveOpened(const wchar_t* archivePath, HRESULT openResult)
{
    // Only unexpected results are reported: S_FALSE and E_ABORT pass silently, and S_OK is
    // returned in every case.
    if (openResult != S_OK && openResult != E_ABORT && openResult != S_FALSE)
        m_context.Error("can not open the archive: " + DisplayPath(archivePath) + ": " + ResultText(openResult));
    return S_OK;
}

HRESULT CConsoleUpdateUI::ScanPathFailed(const wchar_t* path, DWORD systemError)
{
    m_context.Warning(SystemErrorMessage(systemError) + ": " + DisplayPath(path));
    return S_OK;
}

HRESULT CConsoleUpdateUI::ArchiveStart(const wchar_t* archivePath, bool updating)
{
    m_context.Progress().Clear();
    // A null path means the archive is written to standard output.
    std::printf("%s archive: %s\n", updating ? "Updating" : "Creating",
                archivePath != nullptr ? DisplayPath(archivePath).c_str() : "(standard output)");
    std::fflush(stdout);
    return m_context.CheckBreak();
}

HRESULT CConsoleUpdateUI::ArchiveEnd()
{
    m_context.Progress().Clear();
    return S_OK;
}

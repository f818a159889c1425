// Progress, password and warnings of adding to an archive.
#include "operations/CompressJobCallback.h"

#include "operations/OperationDialogs.h"
#include "platform/base/Bstr.h"
#include "platform/system/SystemErrors.h"

// Clears only the two per-run lists. The password and the progress state are left as they are, so
// a second run on the same object starts without the first run's warnings.
void CCompressJobCallback::Reset()
{
    m_failedItems.Clear();
    m_messages.Clear();
}

void CCompressJobCallback::SetPassword(bool defined, CWideString const& password)
{
    m_passwordDefined = defined;
    m_password = password;
}

HRESULT CCompressJobCallback::SetTotal(UInt64 total)
{
    m_progress.State().SetTotal(total);
    return S_OK;
}

HRESULT CCompressJobCallback::SetCompleted(const UInt64* completed)
{
    // The break check runs before anything else, so a cancel or pause in the progress dialog
    // reaches the engine even when `completed` is null. RINOK passes a failure back unchanged.
    RINOK(CheckBreak());
    // A null pointer only polls for a break and leaves the completed count as it was.
    if (completed)
        m_progress.State().SetCompleted(*completed);
    return S_OK;
}

HRESULT CCompressJobCallback::CheckBreak() { return m_progress.State().CheckBreak(); }

HRESULT CCompressJobCallback::BeginFile(const wchar_t* name, bool)
{
    // The deletion-marker flag is ignored; every file, marker or not, becomes the status text.
    m_progress.State().SetStatusText(CWideString(name));
    return S_OK;
}

void CCompressJobCallback::AddFailedItem(const wchar_t* path, DWORD systemError)
{
    // Each failure is recorded twice: the bare path goes into FailedItems, and a line "WARNING:
    // <system error text>: <path>" goes into Messages.
    m_failedItems.Add(CWideString(path));
    CWideString line(L"WARNING: ");
    line += SystemErrorText(systemError).c_str();
    line += L": ";
    line += path;
    m_messages.Add(line);
}

HRESULT CCompressJobCallback::OpenFileFailed(const wchar_t* path, DWORD systemError)
{
    AddFailedItem(path, systemError);
    // The writer skips the file.
    return S_FALSE;
}

HRESULT CCompressJobCallback::ScanPathFailed(const wchar_t* path, DWORD systemError)
{
    // Unlike OpenFileFailed, this returns S_OK rather than S_FALSE, although the path is recorded
    // the same way.
    AddFailedItem(path, systemError);
    return S_OK;
}

HRESULT CCompressJobCallback::GetPassword2(Int32* defined, BSTR* password)
{
    *defined = 0;
    *password = nullptr;
    // The user is asked at most once per object. After an answer, SetPassword marks the password
    // defined, so later calls skip the dialog. A cancel returns E_ABORT with the outputs already
    // set to 0 and null.
    if (!m_passwordDefined && m_askPassword) {
        CPasswordQuestion question;
        if (!OperationDialogs().AskPassword(m_parentWindow, question))
            return E_ABORT;
        SetPassword(true, question.password);
    }
    *password = SysAllocStringLen(m_password.Ptr(), static_cast<UINT>(m_password.Length()));
    if (!*password)
        return E_OUTOFMEMORY;
    *defined = m_passwordDefined ? 1 : 0;
    return S_OK;
}

HRESULT CCompressJobCallback::ArchiveOpened(const wchar_t* archivePath, HRESULT openResult)
{
    // Any result other than S_OK, S_FALSE included, adds an error line. The method still returns
    // S_OK, so it never stops the run itself.
    if (openResult != S_OK) {
        CWideString line(L"Error: ");
        line += archivePath;
        line += L" is not supported archive";
        m_messages.Add(line);
    }
    return S_OK;
}

HRESULT CCompressJobCallback::ArchiveStart(const wchar_t* archivePath, bool)
{
    // A null path leaves the previous current name in place.
    if (archivePath)
        m_progress.State().SetCurrentName(CWideString(archivePath));
    return S_OK;
}

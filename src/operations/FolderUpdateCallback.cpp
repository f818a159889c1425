// The progress sink of the panes' changes to archive folders.
#include "operations/FolderUpdateCallback.h"

#include "operations/OperationDialogs.h"
#include "platform/base/Bstr.h"

// Feeds the progress dialog's shared state from the archive folder's worker calls: the total and
// completed counts, the current item's name, and a pause or cancel check at each completion step.
// Messages are collected in order for the caller. GetPassword2 only reports a password known so
// far. GetPassword asks the user once through the installed operation dialogs and keeps the
// answer, so later calls of either method return it. Each hands out a newly allocated BSTR, and a
// null name or message is stored as empty.
HRESULT CFolderUpdateCallback::SetTotal(UInt64 total)
{
    m_progress.State().SetTotal(total);
    return S_OK;
}

HRESULT CFolderUpdateCallback::SetCompleted(const UInt64* completed)
{
    // Waits while paused; E_ABORT once cancelled.
    RINOK(m_progress.State().CheckBreak());
    if (completed)
        m_progress.State().SetCompleted(*completed);
    return S_OK;
}

HRESULT CFolderUpdateCallback::BeginUpdateItem(const wchar_t* name)
{
    m_progress.State().SetCurrentName(CWideString(name ? name : L""));
    return S_OK;
}

HRESULT CFolderUpdateCallback::AddUpdateMessage(const wchar_t* message)
{
    m_messages.Add(CWideString(message ? message : L""));
    return S_OK;
}

HRESULT CFolderUpdateCallback::GetPassword2(Int32* defined, BSTR* password)
{
    if (!defined || !password)
        return E_POINTER;
    *defined = m_passwordDefined ? 1 : 0;
    *password = nullptr;
    if (!m_passwordDefined)
        return S_OK;
    return CopyPassword(password);
}

HRESULT CFolderUpdateCallback::GetPassword(BSTR* password)
{
    if (!password)
        return E_POINTER;
    *password = nullptr;
    if (!m_passwordDefined) {
        CPasswordQuestion question;
        if (!OperationDialogs().AskPassword(m_parentWindow, question))
            return E_ABORT;
        m_password = question.password;
        m_passwordDefined = true;
    }
    return CopyPassword(password);
}

HRESULT CFolderUpdateCallback::CopyPassword(BSTR* password) const
{
    *password = SysAllocStringLen(m_password.Ptr(), static_cast<UINT>(m_password.Length()));
    return *password ? S_OK : E_OUTOFMEMORY;
}

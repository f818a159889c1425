// The password of an archive being opened.
#include "operations/ArchiveOpenPasswordCallback.h"

#include "operations/OperationDialogs.h"
#include "platform/base/Bstr.h"

void CArchiveOpenPasswordCallback::UseStoredPasswords(std::shared_ptr<CStoredPasswords const> stored,
                                                      CProgressState const* state)
{
    // The stored list is shared, not copied, and the progress state is only borrowed.
    // FindForOpening receives both at each password request.
    m_stored = std::move(stored);
    m_state = state;
}

void CArchiveOpenPasswordCallback::SetPassword(bool defined, CWideString const& password)
{
    m_passwordDefined = defined;
    m_password = password;
}

HRESULT CArchiveOpenPasswordCallback::GetOpenPassword(BSTR* password)
{
    *password = nullptr;
    // The flag is set on every request, including one the user cancels, so callers can tell that
    // the archive asked for a password.
    m_passwordAsked = true;
    // The stored passwords are searched only when no password is known yet and the archive's path
    // is set. The first match is then remembered.
    if (!m_passwordDefined && m_stored && !m_archivePath.IsEmpty()) {
        int const found = m_stored->FindForOpening(m_archivePath, m_state);
        if (found >= 0) {
            m_password = m_stored->Entry(found).password;
            m_passwordDefined = true;
            LogStoredPasswordUse(m_stored->Entry(found), m_archivePath);
        }
    }
    if (!m_passwordDefined) {
        CPasswordQuestion question;
        // Cancelling the question ends the open with E_ABORT. An answered password stays defined,
        // so later requests reuse it without asking again.
        if (!OperationDialogs().AskPassword(m_parentWindow, question))
            return E_ABORT;
        m_password = question.password;
        m_passwordDefined = true;
    }
    *password = SysAllocStringLen(m_password.Ptr(), static_cast<UINT>(m_password.Length()));
    return *password ? S_OK : E_OUTOFMEMORY;
}

HRESULT CArchiveOpenPasswordCallback::GetPasswordIfAny(CWideString& password)
{
    // When no password is defined, `password` is left as it was; the result is S_OK either way.
    if (m_passwordDefined)
        password = m_password;
    return S_OK;
}

// CArchiveOpenPasswordCallback: the drivers' IOpenUI. It gives the engine the
// password of an archive being opened: the one the command gave, else a
// stored one that opens it (while the password manager is open), else the
// one the user types into the password question (owned by the parent
// window). Opening itself cannot be cancelled through it.
//
// It lives on the driver's stack and is used by the worker only while the
// driver waits in the progress dialog.
#pragma once

#include "engine/OpenUI.h"
#include "operations/StoredPasswords.h"
#include "platform/gui/WinDefs.h"

#include <memory>

class CArchiveOpenPasswordCallback final : public IOpenUI {
public:
    CArchiveOpenPasswordCallback(bool passwordDefined, CWideString const& password, HWND parentWindow)
        : m_passwordDefined(passwordDefined), m_password(password), m_parentWindow(parentWindow)
    {
    }

    // The entries tried before the user is asked, and the archive they are
    // tried on (the archive being opened); `state` stops the trial on cancel.
    void UseStoredPasswords(std::shared_ptr<CStoredPasswords const> stored, CProgressState const* state);
    void SetArchivePath(CWideString const& path) { m_archivePath = path; }

    void SetPassword(bool defined, CWideString const& password);
    bool PasswordDefined() const { return m_passwordDefined; }
    CWideString const& Password() const { return m_password; }

    HRESULT CheckBreak() override { return S_OK; }
    HRESULT SetOpenTotal(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT SetOpenCompleted(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT GetOpenPassword(BSTR* password) override;
    HRESULT GetPasswordIfAny(CWideString& password) override;
    bool WasPasswordAsked() override { return m_passwordAsked; }
    void ClearPasswordAsked() override { m_passwordAsked = false; }

private:
    bool m_passwordDefined;
    CWideString m_password;
    bool m_passwordAsked { false };
    HWND m_parentWindow;
    std::shared_ptr<CStoredPasswords const> m_stored;
    CProgressState const* m_state { nullptr };
    CWideString m_archivePath;
};

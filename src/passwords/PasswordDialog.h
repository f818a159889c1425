// CPasswordDialog: the password dialog (template 107, "密码") that asks for
// every password of the program: of a new archive (with the choice between
// Zip encryption and AES-256 and, for 7z, header encryption), of an archive
// being opened or extracted, and the master password of the password manager.
// The caller sets the variant before DoModal: single entry (no confirmation
// field), offering AES-256, offering header encryption, offering a stored
// password (a soft key then opens the password list while the manager is
// open). Afterwards it reads the password and the two flags.
#pragma once

#include "core/StringBase.h"
#include "shell/Dialog.h"

class CPasswordDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 107;

    ~CPasswordDialog() override;

    // In: the preset password; out after OK: the password given.
    CWideString m_password;
    bool m_singleEntry = false;
    bool m_offerAes = false;
    bool m_offerHeader = false;
    bool m_offerStoredPassword = false;
    // Results.
    bool m_aes = false;
    bool m_header = false;

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnOK() override;

private:
    void ShowConfirmation();
    void TakeStoredPassword();

    HWND m_passwordEdit = nullptr;
    HWND m_confirmationEdit = nullptr;
    bool m_masked = true;
    HWND m_softKeys = nullptr;
};

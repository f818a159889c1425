// CMasterPasswordDialog: the master password dialog (template 139, "主密码"),
// which collects the existing and the new master password for changing it.
// The existing field starts with the held master password. While masked, the
// new password must be typed twice; unmasked, no confirmation is asked. An
// empty new password ends the dialog as cancelled.
#pragma once

#include "core/StringBase.h"
#include "shell/Dialog.h"

class CMasterPasswordDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 139;

    ~CMasterPasswordDialog() override;

    // After DoModal answered 1.
    CWideString const& ExistingPassword() const { return m_existing; }
    CWideString const& NewPassword() const { return m_new; }

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnOK() override;

private:
    void SetMasked(bool masked);

    HWND m_existingEdit = nullptr;
    HWND m_newEdit = nullptr;
    HWND m_confirmationEdit = nullptr;
    CWideString m_existing;
    CWideString m_new;
    bool m_masked = true;
    HWND m_softKeys = nullptr;
};

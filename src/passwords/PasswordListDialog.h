// CPasswordListDialog: the password list dialog (template 138, "密码管理器").
// It shows the identifiers of the store, lets the user add, change and delete
// entries, saves the store when something changed and, when closed with OK,
// answers the password shown in its password field, so that other dialogs can
// use it. "禁用" (disable) saves, closes the manager and ends as cancelled.
#pragma once

#include "core/StringBase.h"
#include "passwords/PasswordList.h"
#include "shell/Dialog.h"

class CPasswordListDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 138;

    ~CPasswordListDialog() override;

    // After DoModal answered 1: the password of the password field (may be empty).
    CWideString const& ResultPassword() const { return m_resultPassword; }

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnOK() override;
    bool OnInitMenuPopup(HMENU menu, WORD position, WORD flags) override;

private:
    void FillList();
    void ShowSelectedEntry();
    void Apply();
    void SaveStore();
    void SetMasked(bool masked);

    int m_changes = 0;
    CWideString m_resultPassword;
    HWND m_list = nullptr;
    HWND m_identifier = nullptr;
    HWND m_password = nullptr;
    HWND m_softKeys = nullptr;
    bool m_masked = true;
    CPasswordList m_entries;
};

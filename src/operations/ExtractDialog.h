// CExtractDialog: the extract dialog (template 142, "解压缩..."), shown before
// an extraction runs: the destination folder (the folder list with its
// history and the tree picker), the password (typed, or taken from the
// password manager through the right soft key's menu), and the overwrite and
// path modes, which are remembered in Extract.Overwritemode and
// Extract.PMode.
#pragma once

#include "core/StringBase.h"
#include "operations/FolderHistoryList.h"
#include "shell/Dialog.h"

class CExtractDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 142;
    static constexpr WORD kPasswordManagerCommand = 32777;
    static constexpr WORD kBrowseCommand = 1047;
    // Passwords of this length or longer are refused.
    static constexpr int kPasswordLimit = 100;

    ~CExtractDialog() override;

    // In: the folder to extract to. Out after OK: the folder (ending in '\'),
    // the password, and the overwrite mode (0 ask to 4 rename the existing
    // file) and path mode (0 full, 1 current, 2 no paths).
    CWideString m_folder;
    CWideString m_password;
    int m_overwriteMode = 0;
    int m_pathMode = 0;

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnInitMenuPopup(HMENU menu, WORD position, WORD flags) override;
    bool OnOK() override;

private:
    HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
    void FillModes(int id, UINT firstTextId, int count, int selected, int fallback) const;
    void ToggleMask();
    void TakeStoredPassword();

    CFolderHistoryList m_folders;
    HWND m_passwordEdit = nullptr;
    HWND m_softKeyBar = nullptr;
    bool m_masked = true;
};

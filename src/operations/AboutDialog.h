// CAboutDialog: the about box (template 105, "关于 Kelbra"): the program's
// icon, name and version, the credit lines, and two links: the maker's web
// site, opened in the browser, and the support address, which starts a new
// message in the mail program. The addresses are settings (values
// "strWebSite" and "strSupportMail" of the settings section "About").
#pragma once

#include "core/StringBase.h"
#include "shell/Dialog.h"

class CAboutDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 105;
    static constexpr WORD kWebSiteCommand = 1059;
    static constexpr WORD kMailCommand = 1060;

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnInitMenuPopup(HMENU menu, WORD position, WORD flags) override;

private:
    CWideString m_webSite;
    CWideString m_supportMail;
    HWND m_softKeyBar = nullptr;
};

// The addresses the about box shows, as the settings hold them.
CWideString AboutWebSite();
CWideString AboutSupportMail();

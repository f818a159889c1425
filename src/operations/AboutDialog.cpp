// The about box and its links.
#include "operations/AboutDialog.h"

#include "platform/system/ShellExecute.h"
#include "resources/MenuBars.h"
#include "resources/ProgramResources.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

namespace {

constexpr int kIconId = 201;
constexpr int kVersionId = 202;
constexpr int kCreditsId = 203;
// The command of the menu soft key, whose popup OnInitMenuPopup fills.
constexpr UINT kMenuKeyCommand = 40003;
constexpr UINT kMenuTextId = 106;
// The command of the left soft key, which closes the box as OK does.
constexpr WORD kLeftKeyCommand = 32772;

constexpr const wchar_t* kSection = L"About";
// These defaults are used when the settings section has no value of its own.
constexpr const wchar_t* kDefaultWebSite = L"https://www.vornhal.example/kelbra/";
constexpr const wchar_t* kDefaultSupportMail = L"support@vornhal.example";
constexpr const wchar_t* kCredits = L"版权所有 © Vornhal\n保留所有权利";
// The subject of a new support message ("Kelbra 3.1"), as a mailto address writes it.
constexpr const wchar_t* kMailSubject = L"?subject=Kelbra%203.1";

void SetFont(HWND dialog, int id, HFONT font)
{
    // The redraw flag is FALSE; the fonts are set during OnInitDialog, before the dialog is drawn.
    SendDlgItemMessage(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// A failed launch is not reported: the link simply does nothing.
void Launch(const wchar_t* target, CWideString const& parameter)
{
    // The shell target and its parameter go to ShellExecuteEx. The result is dropped.
    SHELLEXECUTEINFO info {};
    info.cbSize = sizeof info;
    info.lpFile = target;
    info.lpParameters = parameter.Ptr();
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteEx(&info);
}

}

// The settings are read anew on every call. The default is used when the value is absent.
CWideString AboutWebSite() { return CSettings::ReadString(kSection, L"strWebSite", kDefaultWebSite); }

CWideString AboutSupportMail() { return CSettings::ReadString(kSection, L"strSupportMail", kDefaultSupportMail); }

bool CAboutDialog::OnInitDialog()
{
    // Both addresses are kept, so the link texts set below and the targets OnCommand launches are
    // the same strings.
    m_webSite = AboutWebSite();
    m_supportMail = AboutSupportMail();
    CTheme const& theme = CTheme::Instance();
    SetFont(m_hWnd, kVersionId, theme.BoldFont());
    SetFont(m_hWnd, kCreditsId, theme.BoldFont());
    SetFont(m_hWnd, kWebSiteCommand, theme.UnderlinedFont());
    SetFont(m_hWnd, kMailCommand, theme.UnderlinedFont());
    SendDlgItemMessage(m_hWnd, kIconId, STM_SETICON,
                       reinterpret_cast<WPARAM>(LoadIcon(nullptr, MAKEINTRESOURCE(kProgramIconId))), 0);
    SetDlgItemText(m_hWnd, kCreditsId, kCredits);
    SetDlgItemText(m_hWnd, kWebSiteCommand, m_webSite.Ptr());
    SetDlgItemText(m_hWnd, kMailCommand, m_supportMail.Ptr());
    // Initialization fails when the soft-key bar cannot be created.
    m_softKeyBar = InitDialogSoftKeys(m_hWnd, kMenuBarMain, kMenuTextId);
    return m_softKeyBar != nullptr;
}

bool CAboutDialog::OnInitMenuPopup(HMENU menu, WORD, WORD)
{
    // The popup's two entries carry the same commands as the link controls, so choosing one acts
    // like clicking that link.
    return FillSoftKeyPopup(m_softKeyBar, menu, kMenuKeyCommand, { { kWebSiteCommand, 20069 }, { kMailCommand, 20070 } });
}

bool CAboutDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    switch (id) {
    case kWebSiteCommand: Launch(L":MSPIE", m_webSite); return true;
    // The address becomes a mailto parameter with the subject appended, so the new message starts
    // with that subject.
    case kMailCommand: Launch(L":MSINBOX", L"mailto:" + m_supportMail + kMailSubject); return true;
    case kLeftKeyCommand: return OnOK();
    default: return CDialog::OnCommand(notifyCode, id, control);
    }
}

bool CAboutDialog::OnSize(WPARAM, LPARAM)
{
    // WM_SIZE can arrive before the window handle is stored. Until then there is nothing to lay
    // out.
    if (!m_hWnd)
        return true;
    auto const item = [this](int id) { return GetDlgItem(m_hWnd, id); };
    // The icon serves as the label for both the credits and the version; the two links are then
    // stretched across the width.
    LabelAndField(item(kIconId), item(kCreditsId), ReachBottom::No);
    LabelAndField(item(kIconId), item(kVersionId), ReachBottom::No);
    StretchAcross({ item(kWebSiteCommand), item(kMailCommand) });
    return true;
}

// The file association dialog.
#include "shell/AssociationDialog.h"

#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/FileAssociations.h"
#include "shell/Program.h"
#include "shell/ResourceText.h"
#include "shell/Settings.h"
#include "shell/Theme.h"
#include "shell/WaitCursor.h"

namespace {

constexpr int kTextId = 1064;
constexpr int kCaptionId = 1069;
constexpr WORD kLeftKey = 32772;
constexpr WORD kMenuPopup = 40003;
// Menu items appended to the Menu soft key's popup in OnInitMenuPopup and handled in OnCommand.
constexpr WORD kAll = 32864;
constexpr WORD kClear = 32865;

// Texts of this length are refused.
constexpr int kTextLimit = 256;

}

bool CAssociationDialog::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, 30103);
    SetWindowTextFromResource(GetDlgItem(m_hWnd, kCaptionId), 30098);
    SendDlgItemMessage(m_hWnd, kCaptionId, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().BoldFont()), TRUE);
    m_edit = GetDlgItem(m_hWnd, kTextId);
    SendMessage(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().NormalFont()), TRUE);
    SetWindowText(m_edit, Settings().General.strAssc.Ptr());

    // Builds the soft keys from menu bar 102, which also gives this dialog its Menu popup.
    m_softKeys = InitDialogSoftKeys(m_hWnd, kMenuBarMain, 106);
    return true;
}

// Only the soft-key popup with command 40003 is rebuilt. Any other popup makes ClearSoftKeyPopup
// fail, and false is returned so it is handled elsewhere. The cleared popup gets Clear first, then
// All.
bool CAssociationDialog::OnInitMenuPopup(HMENU menu, WORD, WORD)
{
    if (!ClearSoftKeyPopup(m_softKeys, menu, kMenuPopup))
        return false;
    AppendMenu(menu, MF_STRING, kClear, LoadResString(30102).Ptr());
    AppendMenu(menu, MF_STRING, kAll, LoadResString(30101).Ptr());
    return true;
}

bool CAssociationDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    switch (id) {
    case kClear:
        SetWindowText(m_edit, L"");
        SetFocus(m_edit);
        return true;
    case kAll: {
        // Each extension is followed by ";", so two rows A and B give "A;B;", with a trailing
        // separator.
        CWideString all;
        for (CArchiveTypeRow const& row : ArchiveTypeTable()) {
            all += row.extension;
            all += L";";
        }
        SetWindowText(m_edit, all.Ptr());
        return true;
    }
    case kLeftKey: return OnOK();
    default: return CDialog::OnCommand(notifyCode, id, control);
    }
}

bool CAssociationDialog::OnSize(WPARAM, LPARAM)
{
    if (m_hWnd != nullptr)
        StretchAcross({ GetDlgItem(m_hWnd, kCaptionId), m_edit });
    return true;
}

bool CAssociationDialog::OnOK()
{
    CWideString text = WindowTextOf(m_edit);
    // A text of 256 characters or more shows string 6 and keeps the dialog open for editing; 255
    // characters pass.
    if (text.Length() >= kTextLimit) {
        MessageBox(MainWindowHandle(), LoadResString(6).Ptr(), L"Kelbra Mobile", MB_OK | MB_ICONERROR);
        SetFocus(m_edit);
        return true;
    }
    // Upper-cased before the comparison, so typing "zip" where "ZIP" is stored counts as no change
    // and nothing is applied again.
    text.MakeUpper();
    CWideString& stored = Settings().General.strAssc;
    if (!(text == stored)) {
        {
            // The wait cursor covers only the association work and is gone before the setting is
            // stored.
            CWaitCursor wait;
            ApplyAssociationText(text);
        }
        // Stored only after applying, so the setting holds the text that was last applied.
        stored = text;
    }
    EndDialog(m_hWnd, IDOK);
    return true;
}

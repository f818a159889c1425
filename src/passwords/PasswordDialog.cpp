// The password dialog and its variants.
#include "passwords/PasswordDialog.h"

#include "passwords/MasterPassword.h"
#include "passwords/PasswordListDialog.h"
#include "passwords/PasswordLog.h"
#include "passwords/SecretMemory.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/ResourceText.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

namespace {

constexpr int kPasswordId = 1000;
constexpr int kMaskId = 1001;
constexpr int kConfirmationId = 1003;
constexpr int kConfirmationLabelId = 1004;
constexpr int kPasswordLabelId = 1005;
constexpr int kAesId = 1040;
constexpr int kHeaderId = 1043;
constexpr WORD kStoredPassword = 32797;

// Passwords of this length are refused.
constexpr int kPasswordLimit = 100;

}

// The member may hold a preset or the result; it is wiped when the dialog is destroyed.
CPasswordDialog::~CPasswordDialog() { WipeString(m_password); }

bool CPasswordDialog::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, 50001);
    static const CControlText texts[] = { { kPasswordLabelId, 50001 }, { kConfirmationLabelId, 50006 },
                                          { kMaskId, 50007 },          { kAesId, 50044 },
                                          { kHeaderId, 50043 } };
    SetControlTextsFromResource(m_hWnd, texts);
    for (int id : { kMaskId, kPasswordLabelId, kConfirmationLabelId, kHeaderId, kAesId })
        SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().BoldFont()), TRUE);
    m_passwordEdit = GetDlgItem(m_hWnd, kPasswordId);
    m_confirmationEdit = GetDlgItem(m_hWnd, kConfirmationId);
    // A preset is put into the password field only, so while a confirmation is asked the user has
    // to type it again.
    if (!m_password.IsEmpty())
        SetWindowText(m_passwordEdit, m_password.Ptr());
    // Both edits start masked, matching m_masked's initial true.
    SendMessage(m_passwordEdit, EM_SETPASSWORDCHAR, L'*', 0);
    SendMessage(m_confirmationEdit, EM_SETPASSWORDCHAR, L'*', 0);
    ShowConfirmation();
    CheckDlgButton(m_hWnd, kMaskId, BST_CHECKED);
    // The AES and header boxes stay hidden unless the caller offered them.
    ShowWindow(GetDlgItem(m_hWnd, kAesId), m_offerAes ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(m_hWnd, kHeaderId), m_offerHeader ? SW_SHOW : SW_HIDE);
    if (m_offerAes) {
        // The AES box starts from the stored setting; OnOK writes the choice back only when it was
        // offered.
        m_aes = Settings().Compress.bAES != 0;
        CheckDlgButton(m_hWnd, kAesId, m_aes ? BST_CHECKED : BST_UNCHECKED);
    }

    // The stored-password soft key (menu bar 108) appears only when the caller allows it and the
    // manager is open; otherwise plain OK and Cancel.
    bool const withManager = m_offerStoredPassword && IsPasswordManagerOpen();
    m_softKeys = InitDialogSoftKeys(m_hWnd, withManager ? kMenuBarPasswordWithManager : kMenuBarOkCancel,
                                    withManager ? 108 : 107);
    if (m_softKeys == nullptr)
        return false;
    SetFocus(m_passwordEdit);
    return false;
}

void CPasswordDialog::ShowConfirmation()
{
    // The confirmation is shown only while masked and only when the caller did not ask for a
    // single entry.
    bool const shown = m_masked && !m_singleEntry;
    ShowWindow(GetDlgItem(m_hWnd, kConfirmationLabelId), shown ? SW_SHOW : SW_HIDE);
    ShowWindow(m_confirmationEdit, shown ? SW_SHOW : SW_HIDE);
    if (shown)
        SendMessage(m_confirmationEdit, EM_SETPASSWORDCHAR, L'*', 0);
}

void CPasswordDialog::TakeStoredPassword()
{
    CPasswordListDialog list;
    // Cancelling the list leaves both the field and m_password as they were.
    if (list.DoModal(CPasswordListDialog::kTemplateId, m_hWnd) != IDOK)
        return;
    WipeString(m_password);
    m_password = list.ResultPassword();
    // Without the AES choice the stored password ends the dialog at once as OK, bypassing OnOK's
    // length and confirmation checks.
    if (!m_offerAes) {
        EndDialog(m_hWnd, IDOK);
        return;
    }
    // Otherwise both fields get the stored password, so the confirmation matches, and the user
    // still presses OK to settle the encryption choice.
    SetWindowText(m_passwordEdit, m_password.Ptr());
    SetWindowText(m_confirmationEdit, m_password.Ptr());
}

bool CPasswordDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    switch (id) {
    case kMaskId:
        // Only the password field's character is switched here; ShowConfirmation hides or shows
        // the confirmation field and masks it again whenever it is shown.
        m_masked = !m_masked;
        SendMessage(m_passwordEdit, EM_SETPASSWORDCHAR, m_masked ? L'*' : 0, 0);
        ShowConfirmation();
        SetFocus(m_passwordEdit);
        InvalidateRect(m_passwordEdit, nullptr, TRUE);
        // Focus returns to the control that sent the command, or to the mask box when the command
        // came without one.
        SetFocus(control != nullptr ? control : GetDlgItem(m_hWnd, kMaskId));
        return true;
    // Each click of a box flips its flag; both start false except m_aes, which OnInitDialog may
    // have set from the settings.
    case kAesId: m_aes = !m_aes; return true;
    case kHeaderId: m_header = !m_header; return true;
    case kStoredPassword: TakeStoredPassword(); return true;
    default: return CDialog::OnCommand(notifyCode, id, control);
    }
}

bool CPasswordDialog::OnSize(WPARAM, LPARAM)
{
    if (m_hWnd == nullptr)
        return true;
    HWND const passwordLabel = GetDlgItem(m_hWnd, kPasswordLabelId);
    HWND const confirmationLabel = GetDlgItem(m_hWnd, kConfirmationLabelId);
    AlignControls(AlignEdge::Left, passwordLabel,
                  { confirmationLabel, GetDlgItem(m_hWnd, kMaskId), GetDlgItem(m_hWnd, kHeaderId) });
    LabelAndField(passwordLabel, m_passwordEdit, ReachBottom::No);
    LabelAndField(confirmationLabel, m_confirmationEdit, ReachBottom::No);
    return true;
}

bool CPasswordDialog::OnOK()
{
    CWideString password = WindowTextOf(m_passwordEdit);
    CWideString confirmation = WindowTextOf(m_confirmationEdit);
    bool accepted = false;
    // At 100 characters a password is refused; this message box, unlike the other, carries no
    // icon.
    if (password.Length() >= kPasswordLimit) {
        MessageBox(m_hWnd, LoadResString(50062).Ptr(), L"Kelbra Mobile", MB_OK);
    } else if (m_masked && !m_singleEntry && !(confirmation == password)) {
        ShowPasswordMessage(m_hWnd, 50008, L"Kelbra", MB_OK | MB_ICONERROR, 2);
    } else {
        accepted = true;
        WipeString(m_password);
        m_password = password;
        if (m_offerAes)
            Settings().Compress.bAES = m_aes ? 1 : 0;
    }
    // The local copies are wiped on every path; an accepted password survives only in m_password.
    WipeString(password);
    WipeString(confirmation);
    if (accepted)
        EndDialog(m_hWnd, IDOK);
    return true;
}

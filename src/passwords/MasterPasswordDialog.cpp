// The master password dialog: the existing, the new and the repeated password.
#include "passwords/MasterPasswordDialog.h"

#include "passwords/MasterPassword.h"
#include "passwords/PasswordLog.h"
#include "passwords/SecretMemory.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/Program.h"
#include "shell/ResourceText.h"
#include "shell/Theme.h"

namespace {

constexpr int kMaskId = 1001;
constexpr int kConfirmationLabelId = 1004;
constexpr int kExistingId = 1008;
constexpr int kNewId = 1009;
constexpr int kConfirmationId = 1010;
constexpr int kExistingLabelId = 1011;
constexpr int kNewLabelId = 1012;

// Passwords of this length are refused.
constexpr int kPasswordLimit = 100;

constexpr UINT kPasswordTooLong = 50062;
constexpr UINT kExistingRequired = 50020;
constexpr UINT kWrongPassword = 50008;

}

CMasterPasswordDialog::~CMasterPasswordDialog()
{
    // Both results may hold passwords, so they are wiped before the dialog object frees them.
    WipeString(m_existing);
    WipeString(m_new);
}

bool CMasterPasswordDialog::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, 50003);
    static const CControlText texts[] = {
        { kExistingLabelId, 50018 }, { kNewLabelId, 50019 }, { kConfirmationLabelId, 50006 }, { kMaskId, 50007 }
    };
    SetControlTextsFromResource(m_hWnd, texts);
    for (int id : { kMaskId, kExistingLabelId, kNewLabelId, kConfirmationLabelId })
        SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().BoldFont()), TRUE);
    m_existingEdit = GetDlgItem(m_hWnd, kExistingId);
    m_newEdit = GetDlgItem(m_hWnd, kNewId);
    m_confirmationEdit = GetDlgItem(m_hWnd, kConfirmationId);
    // Wiped before being overwritten so the replaced buffer keeps no copy; it starts as the held
    // password, which is empty while the manager is closed.
    WipeString(m_existing);
    m_existing = HeldMasterPassword();
    SetWindowText(m_existingEdit, m_existing.Ptr());
    // The dialog always opens masked, matching m_masked's initial true, so the confirmation label
    // and field are shown.
    CheckDlgButton(m_hWnd, kMaskId, BST_CHECKED);
    SetMasked(true);

    // If the soft keys cannot be set up, initialisation stops here without moving focus to the
    // existing field.
    m_softKeys = InitDialogSoftKeys(m_hWnd, kMenuBarOkCancel, 107);
    if (m_softKeys == nullptr)
        return false;
    SetFocus(m_existingEdit);
    return false;
}

void CMasterPasswordDialog::SetMasked(bool masked)
{
    m_masked = masked;
    for (HWND edit : { m_existingEdit, m_newEdit, m_confirmationEdit }) {
        // A password character of 0 shows the typed text plainly; each edit is repainted so the
        // change appears at once.
        SendMessage(edit, EM_SETPASSWORDCHAR, masked ? L'*' : 0, 0);
        InvalidateRect(edit, nullptr, TRUE);
    }
    // The confirmation label and field exist only while masked: unmasked, the new password is
    // readable, and OnOK then skips both confirmation checks.
    int const show = masked ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(m_hWnd, kConfirmationLabelId), show);
    ShowWindow(m_confirmationEdit, show);
}

bool CMasterPasswordDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    // Only the mask box is handled here; any other command, such as OK or Cancel, goes to the base
    // dialog.
    if (id == kMaskId) {
        SetMasked(!m_masked);
        return true;
    }
    return CDialog::OnCommand(notifyCode, id, control);
}

bool CMasterPasswordDialog::OnSize(WPARAM, LPARAM)
{
    // Before the dialog has a window there is nothing to lay out.
    if (m_hWnd == nullptr)
        return true;
    HWND const existingLabel = GetDlgItem(m_hWnd, kExistingLabelId);
    HWND const newLabel = GetDlgItem(m_hWnd, kNewLabelId);
    HWND const confirmationLabel = GetDlgItem(m_hWnd, kConfirmationLabelId);
    // Every label takes the existing label's left edge before each label is paired with its field.
    AlignControls(AlignEdge::Left, existingLabel, { newLabel, confirmationLabel, GetDlgItem(m_hWnd, kMaskId) });
    LabelAndField(existingLabel, m_existingEdit, ReachBottom::No);
    LabelAndField(newLabel, m_newEdit, ReachBottom::No);
    LabelAndField(confirmationLabel, m_confirmationEdit, ReachBottom::No);
    return true;
}

bool CMasterPasswordDialog::OnOK()
{
    CWideString existing = WindowTextOf(m_existingEdit);
    CWideString fresh = WindowTextOf(m_newEdit);
    CWideString confirmation = WindowTextOf(m_confirmationEdit);
    bool accepted = false;
    // The checks run in this order and stop at the first failure: existing too long, existing
    // empty, new too long, then, only for a non-empty new password while masked, confirmation too
    // long and confirmation different. At 100 characters a text is refused, so 99 is the longest
    // accepted.
    if (existing.Length() >= kPasswordLimit) {
        ShowPasswordMessage(MainWindowHandle(), kPasswordTooLong, L"Kelbra Mobile", MB_OK | MB_ICONERROR);
        SetFocus(m_existingEdit);
    } else if (existing.IsEmpty()) {
        ShowPasswordMessage(m_hWnd, kExistingRequired, L"Kelbra", MB_OK | MB_ICONERROR, 2);
    } else if (fresh.Length() >= kPasswordLimit) {
        ShowPasswordMessage(MainWindowHandle(), kPasswordTooLong, L"Kelbra Mobile", MB_OK | MB_ICONERROR);
        SetFocus(m_newEdit);
    } else if (!fresh.IsEmpty() && m_masked && confirmation.Length() >= kPasswordLimit) {
        ShowPasswordMessage(MainWindowHandle(), kPasswordTooLong, L"Kelbra Mobile", MB_OK | MB_ICONERROR);
        SetFocus(m_confirmationEdit);
    } else if (!fresh.IsEmpty() && m_masked && !(confirmation == fresh)) {
        ShowPasswordMessage(m_hWnd, kWrongPassword, L"Kelbra", MB_OK | MB_ICONERROR, 2);
    } else {
        accepted = true;
    }
    // Accepted, the members receive copies of the texts, with the old member texts wiped first. An
    // empty new password passes every check but ends the dialog as IDCANCEL, so callers see no
    // change.
    if (accepted) {
        WipeString(m_existing);
        WipeString(m_new);
        m_existing = existing;
        m_new = fresh;
        EndDialog(m_hWnd, m_new.IsEmpty() ? IDCANCEL : IDOK);
    }
    // The locals are wiped on every path, accepted or not, since each holds a copy taken from an
    // edit control.
    WipeString(existing);
    WipeString(fresh);
    WipeString(confirmation);
    return true;
}

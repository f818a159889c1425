// The password list dialog: loading, editing and saving the store's entries.
#include "passwords/PasswordListDialog.h"

#include "passwords/MasterPassword.h"
#include "passwords/PasswordLog.h"
#include "passwords/PasswordStore.h"
#include "passwords/SecretMemory.h"
#include "platform/base/LastError.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/Program.h"
#include "shell/ResourceText.h"
#include "shell/Theme.h"
#include "shell/WaitCursor.h"

namespace {

constexpr int kMaskId = 1001;
constexpr int kListId = 1006;
constexpr int kIdentifierId = 1007;
constexpr int kPasswordId = 1008;
constexpr int kPasswordLabelId = 1009;
constexpr int kIdentifierLabelId = 1010;

constexpr WORD kToolsPopup = 40003;
constexpr WORD kLeftKey = 32772;
constexpr WORD kApply = 32781;
constexpr WORD kEdit = 32783;
constexpr WORD kDelete = 32784;
constexpr WORD kNew = 32785;
constexpr WORD kDeleteAll = 32786;
constexpr WORD kDisable = 32787;

// Identifiers of this length and passwords of this length are refused.
constexpr int kIdentifierLimit = 256;
constexpr int kPasswordLimit = 100;

constexpr UINT kTextTooLong = 6;
constexpr UINT kPasswordTooLong = 50062;
constexpr UINT kVerificationError = 50010;
}

// The result password is the only text this dialog holds itself; the entries wipe their own texts.
CPasswordListDialog::~CPasswordListDialog() { WipeString(m_resultPassword); }

bool CPasswordListDialog::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, 50002);
    static const CControlText texts[] = { { kIdentifierLabelId, 50009 }, { kPasswordLabelId, 50001 }, { kMaskId, 50007 } };
    SetControlTextsFromResource(m_hWnd, texts);
    for (int id : { kMaskId, kIdentifierLabelId, kPasswordLabelId })
        SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().BoldFont()), TRUE);
    m_list = GetDlgItem(m_hWnd, kListId);
    m_identifier = GetDlgItem(m_hWnd, kIdentifierId);
    m_password = GetDlgItem(m_hWnd, kPasswordId);
    // The password field starts masked, matching m_masked's initial value.
    SendMessage(m_password, EM_SETPASSWORDCHAR, L'*', 0);
    CheckDlgButton(m_hWnd, kMaskId, BST_CHECKED);

    m_softKeys = InitDialogSoftKeys(m_hWnd, kMenuBarMain, 109);
    if (m_softKeys == nullptr)
        return false;

    bool loaded = true;
    {
        CWaitCursor wait;
        // Without a store the list starts empty, and the held password becomes the store's
        // password at the first save.
        if (PasswordStoreExists())
            loaded = LoadPasswordStore(m_entries, PasswordStorePath(), StoreRead::Full);
    }
    // A failed load means the held password does not open the store: it is dropped, which closes
    // the manager, and the dialog ends as cancelled.
    if (!loaded) {
        ClearMasterPassword();
        ShowPasswordMessage(m_hWnd, kVerificationError, L"Kelbra", MB_OK | MB_ICONERROR, 2);
        EndDialog(m_hWnd, IDCANCEL);
        return true;
    }
    FillList();
    SetFocus(m_identifier);
    return false;
}

void CPasswordListDialog::FillList()
{
    // Rows are added in m_entries order; ShowSelectedEntry and Delete take a row index as an entry
    // index, so the two must stay in step.
    SendMessage(m_list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < m_entries.Count(); ++i)
        SendMessage(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_entries[i].identifier.Ptr()));
    // With no entries nothing is selected and the fields keep their text. After each refill the
    // first entry is selected, not the one just changed.
    if (!m_entries.IsEmpty()) {
        SendMessage(m_list, LB_SETCURSEL, 0, 0);
        ShowSelectedEntry();
    }
}

void CPasswordListDialog::ShowSelectedEntry()
{
    LRESULT const selected = SendMessage(m_list, LB_GETCURSEL, 0, 0);
    if (selected < 0 || selected >= m_entries.Count()) // also LB_ERR, which is negative
        return;
    CPasswordEntry const& entry = m_entries[static_cast<int>(selected)];
    SetWindowText(m_identifier, entry.identifier.Ptr());
    SetWindowText(m_password, entry.password.Ptr());
}

void CPasswordListDialog::SetMasked(bool masked)
{
    m_masked = masked;
    SendMessage(m_password, EM_SETPASSWORDCHAR, masked ? L'*' : 0, 0);
    InvalidateRect(m_password, nullptr, TRUE);
    SetFocus(GetDlgItem(m_hWnd, kMaskId));
}

void CPasswordListDialog::Apply()
{
    CWideString identifier = WindowTextOf(m_identifier);
    CWideString password = WindowTextOf(m_password);
    // The identifier's length is checked first; an identifier of 256 characters is refused, and so
    // is a password of 100.
    if (identifier.Length() >= kIdentifierLimit) {
        ShowPasswordMessage(MainWindowHandle(), kTextTooLong, L"Kelbra Mobile", MB_OK | MB_ICONERROR);
        SetFocus(m_identifier);
    } else if (!identifier.IsEmpty()) {
        if (password.Length() >= kPasswordLimit) {
            ShowPasswordMessage(MainWindowHandle(), kPasswordTooLong, L"Kelbra Mobile", MB_OK | MB_ICONERROR);
            SetFocus(m_password);
        } else if (!password.IsEmpty()) {
            // An identifier matching an existing one regardless of case replaces that entry's
            // password instead of adding an entry.
            m_entries.Set(identifier, password);
            // Each change is counted so that OnOK knows whether the store must be written.
            ++m_changes;
            FillList();
        }
    }
    WipeString(password);
}

void CPasswordListDialog::SaveStore()
{
    CWideString const path = PasswordStorePath();
    bool saved = false;
    DWORD error = 0;
    {
        CWaitCursor wait;
        saved = SavePasswordStore(m_entries, path);
        // Read before the wait cursor is restored, so its destructor cannot change the error
        // reported.
        error = GetLastError();
    }
    // On failure the entries stay in memory as they are, and the user is told the path and the
    // error.
    if (!saved)
        ReportStoreFailure(m_hWnd, path, error);
}

bool CPasswordListDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    switch (id) {
    case kListId:
        // Other list notifications are left unhandled.
        if (notifyCode != LBN_SELCHANGE)
            return false;
        ShowSelectedEntry();
        return true;
    case kEdit: ShowSelectedEntry(); return true;
    case kMaskId: SetMasked(!m_masked); return true;
    case kNew:
        SetWindowText(m_identifier, L"");
        SetWindowText(m_password, L"");
        SetFocus(m_identifier);
        return true;
    case kApply: Apply(); return true;
    case kDelete: {
        LRESULT const selected = SendMessage(m_list, LB_GETCURSEL, 0, 0);
        if (selected < 0 || selected >= m_entries.Count()) // also LB_ERR, which is negative
            return true;
        // Copied out before Remove, because Remove destroys the entry that a reference would point
        // into.
        CWideString const identifier = m_entries[static_cast<int>(selected)].identifier;
        m_entries.Remove(identifier);
        ++m_changes;
        FillList();
        return true;
    }
    case kDeleteAll:
        m_entries.Clear();
        ++m_changes;
        FillList();
        return true;
    case kDisable:
        // Disabling saves whether or not anything changed, then closes the manager; IDCANCEL tells
        // a caller such as the password dialog that no password was picked.
        SaveStore();
        ClearMasterPassword();
        EndDialog(m_hWnd, IDCANCEL);
        return true;
    // The left soft key acts as OK: the store is saved if changed and the shown password returned.
    case kLeftKey: return OnOK();
    default: return CDialog::OnCommand(notifyCode, id, control);
    }
}

bool CPasswordListDialog::OnInitMenuPopup(HMENU menu, WORD, WORD)
{
    // Only the tools popup is rebuilt, and its items are appended anew each time it opens; any
    // other popup gets default handling.
    if (!ClearSoftKeyPopup(m_softKeys, menu, kToolsPopup))
        return false;
    struct CItem {
        // 0 makes the item a separator and its command unused.
        UINT text; // 0: a separator
        UINT command;
    } const items[] = { { 110, kNew }, { 112, kEdit }, { 0, 0 },           { 111, kApply }, { 0, 0 },
                        { 113, kDelete }, { 114, kDeleteAll }, { 0, 0 }, { 115, kDisable } };
    for (CItem const& item : items) {
        if (item.text == 0)
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenu(menu, MF_STRING, item.command, LoadResString(item.text).Ptr());
    }
    return true;
}

bool CPasswordListDialog::OnSize(WPARAM, LPARAM)
{
    if (m_hWnd == nullptr)
        return true;
    HWND const identifierLabel = GetDlgItem(m_hWnd, kIdentifierLabelId);
    // The identifier's label reaches the margin first, so the password's label lines up with it.
    LabelAndField(identifierLabel, m_identifier, ReachBottom::No);
    AlignControls(AlignEdge::Left, identifierLabel, { GetDlgItem(m_hWnd, kPasswordLabelId) });
    // The password field and the list are widened after the labels are placed, then the list takes
    // the remaining height.
    StretchAcross({ m_password, m_list });
    StretchDown(m_list);
    return true;
}

bool CPasswordListDialog::OnOK()
{
    // The store is written only when something was applied or deleted; the dialog ends as OK even
    // if that save fails.
    if (m_changes != 0)
        SaveStore();
    WipeString(m_resultPassword);
    // The result is whatever the password field shows, applied or not, and it may be empty.
    m_resultPassword = WindowTextOf(m_password);
    EndDialog(m_hWnd, IDOK);
    return true;
}

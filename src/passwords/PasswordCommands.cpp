// The password manager's commands.
#include "passwords/PasswordCommands.h"

#include "passwords/MasterPassword.h"
#include "passwords/MasterPasswordDialog.h"
#include "passwords/PasswordDialog.h"
#include "passwords/PasswordListDialog.h"
#include "passwords/PasswordLog.h"
#include "passwords/PasswordStore.h"
#include "passwords/SecretMemory.h"
#include "platform/base/LastError.h"
#include "platform/system/FileSystemApi.h"
#include "shell/Program.h"
#include "shell/WaitCursor.h"

namespace {

constexpr UINT kManagerOpen = 50011;
constexpr UINT kManagerClosed = 50012;
constexpr UINT kVerificationError = 50010;
constexpr UINT kDeleteQuestion = 50022;
constexpr UINT kMasterChanged = 50030;
constexpr UINT kStoreDeleted = 50040;

// The views show the manager's state: paint them again.
void RepaintMainWindow()
{
    // Runs only when a main window exists; RDW_ALLCHILDREN repaints the child views as well.
    if (HWND mainWindow = MainWindowHandle())
        RedrawWindow(mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void ReportVerificationError(HWND owner)
{
    // The wrong password is dropped first, so after this error the manager is closed.
    ClearMasterPassword();
    ShowPasswordMessage(owner, kVerificationError, L"Kelbra", MB_OK | MB_ICONERROR, 2);
    RepaintMainWindow();
}

}

bool AskAndHoldMasterPassword(HWND owner)
{
    CWideString entry;
    // The entry is held only when something was entered; either way the local copy is wiped
    // afterwards.
    bool const entered = AskMasterPassword(owner, entry);
    if (entered) {
        HoldMasterPassword(entry);
        LogPasswordMessage(1, kManagerOpen);
    }
    WipeString(entry);
    return entered;
}

bool AskMasterPassword(HWND owner, CWideString& password)
{
    CPasswordDialog dialog;
    // With an existing store the user types the one password that opens it; without one the dialog
    // asks for a new password twice.
    dialog.m_singleEntry = PasswordStoreExists();
    // Cancelling and confirming an empty field both count as not entered, and `password` then
    // keeps its previous text.
    if (dialog.DoModal(CPasswordDialog::kTemplateId, owner) != IDOK || dialog.m_password.IsEmpty())
        return false;
    WipeString(password);
    password = dialog.m_password;
    return true;
}

void OpenPasswordManager(HWND owner)
{
    // A password is asked for only while the manager is closed; cancelling that request shows no
    // list.
    if (!IsPasswordManagerOpen() && !AskAndHoldMasterPassword(owner))
        return;
    CPasswordListDialog list;
    list.DoModal(CPasswordListDialog::kTemplateId, owner);
    // The list dialog can close the manager or fail to load, so the views are repainted after it
    // returns.
    RepaintMainWindow();
}

void TogglePasswordManager(HWND owner)
{
    if (IsPasswordManagerOpen()) {
        ClearMasterPassword();
        LogPasswordMessage(1, kManagerClosed);
        RepaintMainWindow();
        return;
    }
    // Without a store there is nothing to verify against, so the manager is opened as on first
    // use: a new password is asked for and the list shown.
    if (!PasswordStoreExists()) {
        OpenPasswordManager(owner);
        return;
    }
    if (!AskAndHoldMasterPassword(owner))
        return;
    CPasswordList unused;
    // The store is read only to check the password just held; on failure ReportVerificationError
    // drops it again.
    if (!LoadPasswordStore(unused, PasswordStorePath(), StoreRead::VerifyOnly))
        ReportVerificationError(owner);
    else
        RepaintMainWindow();
}

void ChangeMasterPassword(HWND owner)
{
    // Read before the dialog, because this state decides below whether the dialog's existing
    // password must be held for the load and whether the manager is closed again at the end.
    bool const wasOpen = IsPasswordManagerOpen();
    CMasterPasswordDialog dialog;
    if (dialog.DoModal(CMasterPasswordDialog::kTemplateId, owner) != IDOK)
        return;
    // Stays empty when no store exists, so the save below then writes an empty store under the new
    // password.
    CPasswordList entries;
    CWideString const path = PasswordStorePath();
    if (PasswordStoreExists()) {
        // While the manager is open, the password already held decrypts the store and the dialog's
        // existing text is not used.
        if (!wasOpen)
            HoldMasterPassword(dialog.ExistingPassword());
        bool loaded = false;
        {
            CWaitCursor wait;
            loaded = LoadPasswordStore(entries, path, StoreRead::Full);
        }
        if (!loaded) {
            ReportVerificationError(owner);
            return;
        }
    }
    // On a failed save the store keeps the old master password, so the old
    // one stays held (or the manager stays closed).
    CWideString previous = HeldMasterPassword();
    HoldMasterPassword(dialog.NewPassword());
    bool saved = false;
    DWORD error = 0;
    {
        CWaitCursor wait;
        saved = SavePasswordStore(entries, path);
        // Read inside the block, before the wait cursor's destructor runs, so restoring the cursor
        // cannot change the error reported.
        error = GetLastError();
    }
    if (saved) {
        LogPasswordMessage(1, kMasterChanged);
    } else {
        HoldMasterPassword(previous);
        ReportStoreFailure(owner, path, error);
    }
    WipeString(previous);
    // A manager that was closed before the change is closed again, whether or not the save
    // succeeded.
    if (!wasOpen)
        ClearMasterPassword();
    RepaintMainWindow();
}

void DeletePasswordStore(HWND owner)
{
    if (!PasswordStoreExists())
        return;
    if (ShowPasswordMessage(owner, kDeleteQuestion, L"Kelbra", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
        CWideString const path = PasswordStorePath();
        // Logged only once the file is gone, so that the log never claims a
        // deletion that failed.
        if (DeleteFile(path.Ptr()))
            LogPasswordMessage(1, kStoreDeleted);
        else
            ReportStoreFailure(owner, path, GetLastError());
    }
    // Reached on either answer, so the manager is closed even when the user keeps the store.
    ClearMasterPassword();
    RepaintMainWindow();
}

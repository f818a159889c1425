// The built-in operation dialogs and the one in use.
#include "operations/OperationDialogs.h"

#include "operations/CompressDialog.h"
#include "operations/ExtractDialog.h"
#include "operations/PlainOverwritePrompt.h"
#include "passwords/PasswordDialog.h"
#include "shell/Program.h"

#include <atomic>

namespace {

// Provides the dialogs that operations use, in two layers: a built-in set and an optional
// installed set, which OperationDialogs prefers whenever it is not null. The built-in set copies
// each question into its dialog and the answers back. A nonpositive overwrite result becomes
// Cancel. The password dialog is single-entry unless archive options are offered, and header
// encryption is reported only when it was both offered and chosen. The extract and compress
// dialogs open over the main window and write the choices back only on OK, so a cancelled dialog
// leaves them untouched. The installed pointer is atomic because worker threads read it while
// SetOperationDialogs may replace it.
class CBuiltInDialogs final : public IOperationDialogs {
public:
    INT_PTR AskOverwrite(HWND owner, COverwriteQuestion const& question) override
    {
        CPlainOverwritePrompt prompt(question);
        INT_PTR const result = prompt.Ask(owner);
        // A prompt that could not be shown cannot say yes.
        return result > 0 ? result : OverwritePromptResult::Cancel;
    }
    bool AskPassword(HWND owner, CPasswordQuestion& question) override
    {
        CPasswordDialog dialog;
        dialog.m_singleEntry = !question.offerArchiveOptions;
        dialog.m_offerAes = question.offerArchiveOptions;
        dialog.m_offerHeader = question.offerArchiveOptions && question.offerHeaderEncryption;
        dialog.m_offerStoredPassword = question.offerStoredPassword;
        if (dialog.DoModal(CPasswordDialog::kTemplateId, owner) != IDOK)
            return false;
        question.password = dialog.m_password;
        question.encryptHeaders = dialog.m_offerHeader && dialog.m_header;
        return true;
    }
    DialogOutcome ShowExtractDialog(CExtractChoices& choices) override
    {
        CExtractDialog dialog;
        dialog.m_folder = choices.folder;
        if (dialog.DoModal(CExtractDialog::kTemplateId, MainWindowHandle()) != IDOK)
            return DialogOutcome::Cancelled;
        choices.folder = dialog.m_folder;
        choices.password = dialog.m_password;
        choices.overwriteMode = static_cast<OverwriteMode>(dialog.m_overwriteMode);
        choices.pathMode = static_cast<PathMode>(dialog.m_pathMode);
        return DialogOutcome::Accepted;
    }
    DialogOutcome ShowCompressDialog(CCompressChoices& choices) override
    {
        CCompressDialog dialog;
        dialog.m_choices = choices;
        if (dialog.DoModal(CCompressDialog::kTemplateId, MainWindowHandle()) != IDOK)
            return DialogOutcome::Cancelled;
        choices = dialog.m_choices;
        return DialogOutcome::Accepted;
    }
};

CBuiltInDialogs g_builtIn;
// Read from the worker threads that ask the questions.
std::atomic<IOperationDialogs*> g_installed { nullptr };

}

IOperationDialogs& OperationDialogs()
{
    IOperationDialogs* installed = g_installed.load();
    return installed ? *installed : g_builtIn;
}

void SetOperationDialogs(IOperationDialogs* dialogs) { g_installed = dialogs; }

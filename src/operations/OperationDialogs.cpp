// The built-in operation dialogs and the one in use.
#include "operations/OperationDialogs.h"

#include "operations/PlainOverwritePrompt.h"
#include "passwords/PasswordDialog.h"

#include <atomic>

namespace {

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
        dialog.m_singleEntry = true;
        dialog.m_offerStoredPassword = question.offerStoredPassword;
        if (dialog.DoModal(CPasswordDialog::kTemplateId, owner) != IDOK)
            return false;
        question.password = dialog.m_password;
        return true;
    }
    DialogOutcome ShowExtractDialog(CExtractChoices&) override { return DialogOutcome::NotShown; }
    DialogOutcome ShowCompressDialog(CCompressChoices&) override { return DialogOutcome::NotShown; }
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

// IOperationDialogs: the questions and dialogs the drivers put to the user,
// each in one place: the overwrite prompt and the password question (asked
// from the worker thread, owned by the main window) and the extract and
// compress dialogs (shown by the drivers when a command carries "-ad").
//
// The program's own set shows the overwrite prompt (dialog 141), the password
// dialog (107) in its single-entry form, and the extract (142) and compress
// (143) dialogs; tests may install another set.
#pragma once

#include "core/StringBase.h"
#include "engine/ArchiveJobOptions.h"
#include "engine/ExtractJobOptions.h"
#include "operations/CompressChoices.h"
#include "platform/base/FileTime.h"
#include "platform/gui/WinDefs.h"

#include <optional>

// The two files of an overwrite question. The existing file's time is
// always known; the rest only when the engine gives it.
struct COverwriteQuestion {
    CWideString existingPath;
    FILETIME existingTime {};
    std::optional<UInt64> existingSize;
    CWideString newPath;
    std::optional<FILETIME> newTime;
    std::optional<UInt64> newSize;
};

// The overwrite prompt's answers: the commands of its choices, or Cancel.
namespace OverwritePromptResult {
constexpr INT_PTR Yes = 32810;
constexpr INT_PTR No = 32811;
constexpr INT_PTR YesToAll = 32812;
constexpr INT_PTR NoToAll = 32813;
constexpr INT_PTR AutoRename = 32814;
constexpr INT_PTR Cancel = 2;
}

// A password asked while an archive is opened, updated or extracted.
struct CPasswordQuestion {
    // The extraction's question may offer the password manager's entries.
    bool offerStoredPassword { false };
    // Adding into an archive asks for the password twice (unless unmasked)
    // and offers the AES choice; the header-encryption choice only where the
    // archive has headers to hide (7z).
    bool offerArchiveOptions { false };
    bool offerHeaderEncryption { false };
    CWideString password; // the answer
    bool encryptHeaders { false }; // the answer, when offered
};

// What the extract dialog starts from and leaves for the driver.
struct CExtractChoices {
    CWideString folder;
    CWideString password;
    OverwriteMode overwriteMode { OverwriteMode::AskBefore };
    PathMode pathMode { PathMode::FullPaths };
};

enum class DialogOutcome {
    Accepted,
    Cancelled,
    NotShown, // there is no such dialog: go on as without it
};

class IOperationDialogs {
public:
    virtual ~IOperationDialogs() = default;
    // One of OverwritePromptResult.
    virtual INT_PTR AskOverwrite(HWND owner, COverwriteQuestion const& question) = 0;
    // False when the user cancelled.
    virtual bool AskPassword(HWND owner, CPasswordQuestion& question) = 0;
    virtual DialogOutcome ShowExtractDialog(CExtractChoices& choices) = 0;
    virtual DialogOutcome ShowCompressDialog(CCompressChoices& choices) = 0;
};

// The dialogs in use.
IOperationDialogs& OperationDialogs();
// Installs a set (null: the built-in one again). The caller keeps it alive.
void SetOperationDialogs(IOperationDialogs* dialogs);

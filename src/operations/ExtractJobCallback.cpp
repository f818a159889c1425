// Progress, questions and messages of an extraction, a test or a folder copy.
#include "operations/ExtractJobCallback.h"

#include "engine/ExtractOutput.h"
#include "engine/FileFind.h"
#include "operations/OperationDialogs.h"
#include "panel/MessageText.h"
#include "platform/base/Bstr.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/FileSystemApi.h"

namespace {

// The text ids below are resource strings. ItemDone and ArchiveOpened pick one and fill it with
// the current item or archive path.
constexpr UINT kUnsupportedMethodText = 40004;
constexpr UINT kEncryptedDataErrorText = 40005;
constexpr UINT kDataErrorText = 40006;
constexpr UINT kEncryptedCrcErrorText = 40007;
constexpr UINT kCrcErrorText = 40008;
constexpr UINT kCannotOpenEncryptedText = 40009;
constexpr UINT kCannotOpenText = 40010;

// Both the plain Win32 code and its HRESULT form count as disk full. ArchiveDone uses this test to
// return that result as it is, without recording a message line.
bool IsDiskFull(HRESULT result)
{
    return result == static_cast<HRESULT>(ERROR_DISK_FULL) || result == HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}

// Plain concatenation. For example, Quoted(L"can not delete output file ", L"\\Docs\\a.txt", L"")
// gives "can not delete output file \Docs\a.txt".
CWideString Quoted(const wchar_t* before, CWideString const& path, const wchar_t* after)
{
    CWideString text(before);
    text += path;
    text += after;
    return text;
}

// Gives the caller a newly allocated BSTR copy of the path. A failed allocation leaves *out null
// and reports E_OUTOFMEMORY.
HRESULT ReturnPath(CWideString const& path, BSTR* out)
{
    *out = SysAllocStringLen(path.Ptr(), static_cast<UINT>(path.Length()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}

// Only the message list and the count are cleared. The current archive and item, the pending-name
// flag, the password and the folder-copy overwrite mode keep their values.
void CExtractJobCallback::Reset()
{
    m_messages.Clear();
    m_errorCount = 0;
}

void CExtractJobCallback::SetPassword(bool defined, CWideString const& password)
{
    m_passwordDefined = defined;
    m_password = password;
}

void CExtractJobCallback::UseStoredPasswords(std::shared_ptr<CStoredPasswords const> stored)
{
    m_stored = std::move(stored);
}

HRESULT CExtractJobCallback::SetTotal(UInt64 total)
{
    m_progress.State().SetTotal(total);
    return S_OK;
}

// The break check comes first, so a cancel in the progress dialog reaches the worker as this
// call's result even when `completed` is null.
HRESULT CExtractJobCallback::SetCompleted(const UInt64* completed)
{
    RINOK(m_progress.State().CheckBreak());
    if (completed)
        m_progress.State().SetCompleted(*completed);
    return S_OK;
}

// Only the values whose pointers are non-null are copied, and the others keep the question's
// defaults. Cancel returns E_ABORT and leaves `answer` unset, so the caller stops instead of
// reading an answer.
HRESULT CExtractJobCallback::ConfirmOverwrite(const wchar_t* existingPath, FILETIME const* existingTime,
                                              const UInt64* existingSize, const wchar_t* newPath,
                                              FILETIME const* newTime, const UInt64* newSize, OverwriteAnswer* answer)
{
    COverwriteQuestion question;
    question.existingPath = existingPath;
    if (existingTime)
        question.existingTime = *existingTime;
    if (existingSize)
        question.existingSize = *existingSize;
    question.newPath = newPath;
    if (newTime)
        question.newTime = *newTime;
    if (newSize)
        question.newSize = *newSize;
    switch (OperationDialogs().AskOverwrite(m_parentWindow, question)) {
    case OverwritePromptResult::Yes: *answer = OverwriteAnswer::Yes; return S_OK;
    case OverwritePromptResult::YesToAll: *answer = OverwriteAnswer::YesToAll; return S_OK;
    case OverwritePromptResult::No: *answer = OverwriteAnswer::No; return S_OK;
    case OverwritePromptResult::NoToAll: *answer = OverwriteAnswer::NoToAll; return S_OK;
    case OverwritePromptResult::AutoRename: *answer = OverwriteAnswer::AutoRename; return S_OK;
    case OverwritePromptResult::Cancel: return E_ABORT;
    default: return E_FAIL; // the prompt gives no other answer
    }
}

// The ask mode and position are ignored. The path becomes the progress status and the item named
// by later ItemDone and ArchiveDone lines.
HRESULT CExtractJobCallback::BeginItem(const wchar_t* itemPath, AskMode, const UInt64*)
{
    return SetCurrentFilePath(itemPath);
}

HRESULT CExtractJobCallback::ReportError(const wchar_t* message)
{
    m_messages.Add(CWideString(message));
    return S_OK;
}

void CExtractJobCallback::AddArchiveLineOnce()
{
    if (m_archiveNamePending) {
        m_messages.Add(m_currentArchive);
        m_archiveNamePending = false;
    }
}

// Ok adds nothing. Each failure kind picks its text, the encrypted variant when the item is
// encrypted, filled with the path from the last BeginItem. The error count is not raised here. An
// unknown result returns E_FAIL and adds no line.
HRESULT CExtractJobCallback::ItemDone(ItemResult result, bool encrypted)
{
    UINT textId = 0;
    switch (result) {
    case ItemResult::Ok: return S_OK;
    case ItemResult::UnsupportedMethod: textId = kUnsupportedMethodText; break;
    case ItemResult::DataError: textId = encrypted ? kEncryptedDataErrorText : kDataErrorText; break;
    case ItemResult::CrcError: textId = encrypted ? kEncryptedCrcErrorText : kCrcErrorText; break;
    default: return E_FAIL;
    }
    // The archive name goes in at most once per opened archive, so the list reads as an archive
    // line followed by the lines about its items.
    AddArchiveLineOnce();
    m_messages.Add(FormatResString(textId, m_currentItem));
    return S_OK;
}

// The open callback also learns the path, and GetPassword later reads the password that callback
// holds.
HRESULT CExtractJobCallback::OpeningArchive(const wchar_t* archivePath)
{
    m_progress.State().SetCurrentName(CWideString(archivePath));
    m_currentArchive = archivePath;
    if (m_openCallback)
        m_openCallback->SetArchivePath(m_currentArchive);
    return S_OK;
}

// E_ABORT returns before the pending flag is set, so nothing is recorded for this archive. On
// success only the flag is set, so the name appears only if a later item or ArchiveDone adds a
// line.
HRESULT CExtractJobCallback::ArchiveOpened(const wchar_t* archivePath, HRESULT openResult, bool passwordWasAsked)
{
    m_currentArchive = archivePath;
    // A cancelled password question ends the job quietly.
    if (openResult == E_ABORT)
        return E_ABORT;
    m_archiveNamePending = true;
    if (openResult != S_OK) {
        // The text names no archive: the line before it does.
        AddArchiveLineOnce();
        m_messages.Add(FormatResString(passwordWasAsked ? kCannotOpenEncryptedText : kCannotOpenText, m_currentArchive));
        ++m_errorCount;
    }
    return S_OK;
}

// Every other failure raises the error count, including disk full. Disk full is handed back as the
// result. Other failures add the archive line, the last item path and the error text, then return
// S_OK, so they surface only through the messages and the count.
HRESULT CExtractJobCallback::ArchiveDone(HRESULT result)
{
    // A cancel is the user's choice, not a failure to warn about.
    if (result == S_OK || result == E_ABORT)
        return result;
    ++m_errorCount;
    if (IsDiskFull(result))
        return result;
    AddArchiveLineOnce();
    m_messages.Add(m_currentItem);
    m_messages.Add(ResultText(result));
    return S_OK;
}

// Marks the password as defined, so GetPassword returns it without searching or asking.
HRESULT CExtractJobCallback::UsePassword(const wchar_t* password)
{
    SetPassword(true, CWideString(password));
    return S_OK;
}

// ReportMessage returns S_OK, so the result here is `fallback`: E_ABORT or E_FAIL as each caller
// chose.
HRESULT CExtractJobCallback::Report(CWideString const& message, HRESULT fallback)
{
    HRESULT const result = ReportMessage(message.Ptr());
    return result != S_OK ? result : fallback;
}

// The contract on return is either *answer 1 with *finalPath holding the path to write, or *answer
// 0 with a null path. A missing target is written as proposed. A folder onto an existing folder
// returns 0. A folder onto a file aborts, and a file onto a folder fails.
HRESULT CExtractJobCallback::AskWrite(const wchar_t* sourcePath, Int32 sourceIsFolder, const FILETIME* sourceTime,
                                      const UInt64* sourceSize, const wchar_t* proposedPath, BSTR* finalPath,
                                      Int32* answer)
{
    *finalPath = nullptr;
    *answer = 0;
    CWideString const target(proposedPath);
    CFileFindInfo existing;
    if (!FindFile(target, existing)) {
        *answer = 1;
        return ReturnPath(target, finalPath);
    }
    if (sourceIsFolder) {
        if (existing.IsFolder())
            return S_OK;
        return Report(Quoted(L"can not replace file '", target, L"' with folder with same name"), E_ABORT);
    }
    if (existing.IsFolder())
        return Report(Quoted(L"can not replace folder '", target, L"' with file with same name"), E_FAIL);

    // Only the Ask mode prompts. YesToAll, NoToAll and AutoRename change the mode, so later files
    // in the same copy are not asked. AutoRename switches to RenameAll, which renames every later
    // clash too. Yes leaves the mode at Ask and falls through to overwrite.
    if (m_copyOverwriteMode == FolderCopyOverwriteMode::Ask) {
        OverwriteAnswer choice = OverwriteAnswer::Cancel;
        RINOK(ConfirmOverwrite(target.Ptr(), &existing.m_lastWriteTime, &existing.m_size, sourcePath, sourceTime,
                               sourceSize, &choice));
        switch (choice) {
        case OverwriteAnswer::Yes: break;
        case OverwriteAnswer::YesToAll: m_copyOverwriteMode = FolderCopyOverwriteMode::OverwriteAll; break;
        case OverwriteAnswer::No: return S_OK;
        case OverwriteAnswer::NoToAll: m_copyOverwriteMode = FolderCopyOverwriteMode::SkipAll; return S_OK;
        case OverwriteAnswer::AutoRename: m_copyOverwriteMode = FolderCopyOverwriteMode::RenameAll; break;
        case OverwriteAnswer::Cancel: return E_ABORT;
        default: return E_FAIL;
        }
    }
    // SkipAll leaves answer 0. RenameAll writes to a new name. Ask (after Yes) and OverwriteAll
    // reach the delete below.
    switch (m_copyOverwriteMode) {
    case FolderCopyOverwriteMode::SkipAll: return S_OK;
    case FolderCopyOverwriteMode::RenameAll: {
        // AutoRenamePath changes the copy in place. The existing file keeps its name.
        CWideString renamed = target;
        if (!AutoRenamePath(renamed))
            return Report(Quoted(L"can not create name of file ", target, L""), E_ABORT);
        *answer = 1;
        return ReturnPath(renamed, finalPath);
    }
    default: break;
    }
    // The attributes are cleared before the delete so that a read-only attribute does not stop it.
    // This call's own result is unchecked, and the delete decides success.
    SetFileAttributes(target.Ptr(), 0);
    if (!DeleteFile(target.Ptr()))
        return Report(Quoted(L"can not delete output file ", target, L""), E_ABORT);
    *answer = 1;
    return ReturnPath(target, finalPath);
}

HRESULT CExtractJobCallback::ReportMessage(const wchar_t* message)
{
    m_messages.Add(CWideString(message));
    return S_OK;
}

// The path is kept both as the dialog status and as m_currentItem, which ItemDone and ArchiveDone
// put into their lines.
HRESULT CExtractJobCallback::SetCurrentFilePath(const wchar_t* path)
{
    m_currentItem = path;
    m_progress.State().SetStatusText(m_currentItem);
    return S_OK;
}

// The order is the defined password first, then a stored one, then the user. A stored or asked
// password sets m_passwordDefined, so later calls in the job return it without searching or asking
// again. Cancelling the question returns E_ABORT with *password null.
HRESULT CExtractJobCallback::GetPassword(BSTR* password)
{
    *password = nullptr;
    // The stored search needs an archive path as its key. Before OpeningArchive or ArchiveOpened
    // sets one, the search is skipped and the user is asked.
    if (!m_passwordDefined && m_stored && !m_currentArchive.IsEmpty()) {
        CWideString const openPassword = m_openCallback ? m_openCallback->Password() : CWideString();
        int const found = m_stored->FindForItems(m_currentArchive, openPassword, &m_progress.State());
        // A negative index means no stored entry fits this archive with the open password.
        if (found >= 0) {
            SetPassword(true, m_stored->Entry(found).password);
            LogStoredPasswordUse(m_stored->Entry(found), m_currentArchive);
        }
    }
    if (!m_passwordDefined) {
        CPasswordQuestion question;
        question.offerStoredPassword = true;
        if (!OperationDialogs().AskPassword(m_parentWindow, question))
            return E_ABORT;
        SetPassword(true, question.password);
    }
    return ReturnPath(m_password, password);
}

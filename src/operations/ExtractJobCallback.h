// CExtractJobCallback: the user-interface side of an extraction or a test,
// and of a copy out of a folder. As IExtractUI it feeds the progress dialog,
// asks the overwrite question, and collects a line for every item that
// failed its check and every archive that failed; as IFolderCopyCallback it
// does the same for a folder's copy or move, deciding about existing files
// by its folder-copy overwrite mode; as IPasswordSource it gives the password
// of encrypted items (the command's, a stored one that fits, or the user's).
//
// The worker calls it; the driver reads the messages and the error count
// after the worker has finished. Questions are owned by the parent window.
#pragma once

#include "core/RefCountedObject.h"
#include "core/WideStringList.h"
#include "engine/ExtractUI.h"
#include "folders/FolderInterfaces.h"
#include "operations/ArchiveOpenPasswordCallback.h"
#include "operations/ProgressDialog.h"
#include "operations/StoredPasswords.h"

#include <memory>

// How a folder copy treats files that exist at the target.
enum class FolderCopyOverwriteMode : Int32 {
    Ask = 0,
    OverwriteAll = 1,
    SkipAll = 2,
    RenameAll = 3,
};

class CExtractJobCallback final : public CRefCountedObject,
                                  public IExtractUI,
                                  public IFolderCopyCallback,
                                  public IPasswordSource {
    KELBRA_UNKNOWN_IMPL(IExtractUI, IFolderCopyCallback, IPasswordSource)
public:
    CExtractJobCallback() = default;

    // Empties the messages and the error count.
    void Reset();
    void SetParentWindow(HWND window) { m_parentWindow = window; }
    HWND ParentWindow() const { return m_parentWindow; }
    void SetPassword(bool defined, CWideString const& password);
    // Stored passwords to try, and the open callback that learns which
    // archive is being opened.
    void UseStoredPasswords(std::shared_ptr<CStoredPasswords const> stored);
    void SetOpenCallback(CArchiveOpenPasswordCallback* openCallback) { m_openCallback = openCallback; }

    CProgressDialog& Progress() { return m_progress; }
    CWideStringList const& Messages() const { return m_messages; }
    int ErrorCount() const { return m_errorCount; }
    FolderCopyOverwriteMode CopyOverwriteMode() const { return m_copyOverwriteMode; }
    void SetCopyOverwriteMode(FolderCopyOverwriteMode mode) { m_copyOverwriteMode = mode; }

    // IExtractUI (SetTotal and SetCompleted also serve IFolderCopyCallback)
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT ConfirmOverwrite(const wchar_t* existingPath, FILETIME const* existingTime, const UInt64* existingSize,
                             const wchar_t* newPath, FILETIME const* newTime, const UInt64* newSize,
                             OverwriteAnswer* answer) override;
    HRESULT BeginItem(const wchar_t* itemPath, AskMode askMode, const UInt64* position) override;
    HRESULT ReportError(const wchar_t* message) override;
    HRESULT ItemDone(ItemResult result, bool encrypted) override;
    HRESULT OpeningArchive(const wchar_t* archivePath) override;
    HRESULT ArchiveOpened(const wchar_t* archivePath, HRESULT openResult, bool passwordWasAsked) override;
    HRESULT NothingSelected() override { return S_OK; }
    HRESULT ArchiveDone(HRESULT result) override;
    HRESULT UsePassword(const wchar_t* password) override;

    // IFolderCopyCallback
    HRESULT AskWrite(const wchar_t* sourcePath, Int32 sourceIsFolder, const FILETIME* sourceTime,
                     const UInt64* sourceSize, const wchar_t* proposedPath, BSTR* finalPath, Int32* answer) override;
    HRESULT ReportMessage(const wchar_t* message) override;
    HRESULT SetCurrentFilePath(const wchar_t* path) override;

    // IPasswordSource
    HRESULT GetPassword(BSTR* password) override;

private:
    // Adds the pending archive name before the first line about its items.
    void AddArchiveLineOnce();
    HRESULT Report(CWideString const& message, HRESULT fallback);

    CWideString m_currentArchive;
    bool m_archiveNamePending { false };
    CWideString m_currentItem;
    CProgressDialog m_progress;
    CWideStringList m_messages;
    HWND m_parentWindow { nullptr };
    int m_errorCount { 0 };
    FolderCopyOverwriteMode m_copyOverwriteMode { FolderCopyOverwriteMode::Ask };
    bool m_passwordDefined { false };
    CWideString m_password;
    std::shared_ptr<CStoredPasswords const> m_stored;
    CArchiveOpenPasswordCallback* m_openCallback { nullptr };
};

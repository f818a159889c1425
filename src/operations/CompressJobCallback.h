// CCompressJobCallback: the user-interface side of adding to an archive. It
// feeds the progress dialog (its cancel and pause are the engine's
// cancellation points), gives the password for new items (asking once when
// the command's password switch had an empty tail), and collects a warning
// line for every source that could not be read; those are skipped, never
// silently.
#pragma once

#include "core/WideStringList.h"
#include "engine/UpdateUI.h"
#include "operations/ProgressDialog.h"

class CCompressJobCallback final : public IUpdateUI {
public:
    CCompressJobCallback(bool passwordDefined, CWideString const& password, bool askPassword, HWND parentWindow)
        : m_passwordDefined(passwordDefined), m_password(password), m_askPassword(askPassword),
          m_parentWindow(parentWindow)
    {
    }

    // Empties the failed items and the messages.
    void Reset();
    CProgressDialog& Progress() { return m_progress; }
    HWND ParentWindow() const { return m_parentWindow; }
    CWideStringList const& FailedItems() const { return m_failedItems; }
    CWideStringList const& Messages() const { return m_messages; }
    bool PasswordDefined() const { return m_passwordDefined; }
    CWideString const& Password() const { return m_password; }
    void SetPassword(bool defined, CWideString const& password);
    // The writer's password request is put to the user when no password is
    // given (an existing archive holds encrypted items).
    void AskPasswordWhenNeeded() { m_askPassword = true; }

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT CheckBreak() override;
    HRESULT FinishProgress() override { return S_OK; }
    HRESULT BeginFile(const wchar_t* name, bool isDeletionMarker) override;
    HRESULT OpenFileFailed(const wchar_t* path, DWORD systemError) override;
    HRESULT ItemDone(Int32) override { return S_OK; }
    HRESULT GetPassword2(Int32* defined, BSTR* password) override;
    HRESULT CloseProgress() override { return S_OK; }
    HRESULT ArchiveOpened(const wchar_t* archivePath, HRESULT openResult) override;
    HRESULT ScanStart() override { return S_OK; }
    HRESULT ScanPathFailed(const wchar_t* path, DWORD systemError) override;
    HRESULT ScanEnd() override { return S_OK; }
    HRESULT ArchiveStart(const wchar_t* archivePath, bool updating) override;
    HRESULT ArchiveEnd() override { return S_OK; }

private:
    void AddFailedItem(const wchar_t* path, DWORD systemError);

    bool m_passwordDefined;
    CWideString m_password;
    bool m_askPassword;
    CWideStringList m_failedItems;
    CProgressDialog m_progress;
    HWND m_parentWindow;
    CWideStringList m_messages;
};

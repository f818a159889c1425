// The engine's user-interface callbacks as the archive folder answers them:
// opening reports to the open callback the program handed the plug-in, and
// an update reports to the progress sink of the folder operation (and to its
// IFolderUpdateProgress and IPasswordSource2 when the sink answers them).
#pragma once

#include "engine/OpenUI.h"
#include "engine/UpdateUI.h"
#include "folders/FolderInterfaces.h"
#include "platform/base/ComPtr.h"

class COpenUIAdapter final : public IOpenUI {
public:
    // `callback` may be null (nothing is reported, no password is known).
    explicit COpenUIAdapter(IOpenProgress* callback) : m_callback(callback) {}

    HRESULT CheckBreak() override { return S_OK; }
    HRESULT SetOpenTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetOpenCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT GetOpenPassword(BSTR* password) override;
    HRESULT GetPasswordIfAny(CWideString& password) override;
    bool WasPasswordAsked() override { return m_passwordAsked; }
    void ClearPasswordAsked() override { m_passwordAsked = false; }

private:
    CComPtr<IOpenProgress> m_callback;
    CWideString m_password;
    bool m_passwordAsked { false };
};

class CUpdateUIAdapter final : public IUpdateUI {
public:
    // `progress` may be null.
    explicit CUpdateUIAdapter(IProgressSink* progress);

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT CheckBreak() override;
    HRESULT FinishProgress() override { return S_OK; }
    HRESULT BeginFile(const wchar_t* name, bool isDeletionMarker) override;
    HRESULT OpenFileFailed(const wchar_t* path, DWORD systemError) override;
    HRESULT ItemDone(Int32 result) override;
    HRESULT GetPassword2(Int32* defined, BSTR* password) override;
    HRESULT CloseProgress() override { return S_OK; }
    HRESULT ArchiveOpened(const wchar_t*, HRESULT) override { return S_OK; }
    HRESULT ScanStart() override { return S_OK; }
    HRESULT ScanPathFailed(const wchar_t*, DWORD) override { return S_OK; }
    HRESULT ScanEnd() override { return S_OK; }
    HRESULT ArchiveStart(const wchar_t*, bool) override { return S_OK; }
    HRESULT ArchiveEnd() override { return S_OK; }

private:
    CComPtr<IProgressSink> m_progress;
    CComPtr<IFolderUpdateProgress> m_updateProgress;
    CComPtr<IPasswordSource2> m_passwords;
    CWideString m_currentItem;
};

// The engine's user-interface callbacks as the archive folder answers them:
// opening reports to the open callback the program handed the plug-in, and
// an update reports to the progress sink of the folder operation (and to its
// IFolderUpdateProgress when the sink answers it) and takes the password for
// new items as PasswordNeed describes.
#pragma once

#include "engine/OpenUI.h"
#include "engine/UpdateUI.h"
#include "folders/FolderInterfaces.h"
#include "platform/base/ComPtr.h"

#include <optional>

class COpenUIAdapter final : public IOpenUI {
public:
    // `callback` may be null (nothing is reported). A `known` password is
    // answered without asking the callback.
    explicit COpenUIAdapter(IOpenProgress* callback, std::optional<CWideString> known = std::nullopt)
        : m_callback(callback), m_known(std::move(known))
    {
    }

    HRESULT CheckBreak() override { return S_OK; }
    HRESULT SetOpenTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetOpenCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT GetOpenPassword(BSTR* password) override;
    HRESULT GetPasswordIfAny(CWideString& password) override;
    bool WasPasswordAsked() override { return m_passwordAsked; }
    void ClearPasswordAsked() override { m_passwordAsked = false; }

private:
    CComPtr<IOpenProgress> m_callback;
    std::optional<CWideString> m_known;
    CWideString m_password;
    bool m_passwordAsked { false };
};

// How a change of the archive learns the password for new items: the one
// the folder operation's sink gives (IPasswordSource2), else the one already
// known for this archive, else, when the archive is encrypted and so must
// stay, the sink's IPasswordSource is asked; without any, the change fails.
enum class PasswordNeed {
    Optional, // new items are encrypted only when a password is given
    Required, // the archive's items are encrypted: new ones must be too
};

// The platform's "invalid password" error (ERROR_INVALID_PASSWORD): a
// copy out whose encrypted items did not decode, or a change of an encrypted
// archive without a password.
constexpr DWORD kInvalidPasswordError = 86;

class CUpdateUIAdapter final : public IUpdateUI {
public:
    // `progress` may be null; `known` is the password known for the archive.
    CUpdateUIAdapter(IProgressSink* progress, std::optional<CWideString> known = std::nullopt,
                     PasswordNeed need = PasswordNeed::Optional);

    // The password the sink gives without asking anybody, if any.
    std::optional<CWideString> GivenPassword();
    // The password handed to the writer, once it asked.
    std::optional<CWideString> const& UsedPassword() const { return m_used; }
    void AddMessage(const wchar_t* message);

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
    std::optional<CWideString> m_known;
    PasswordNeed m_need;
    std::optional<CWideString> m_used;
};

// Forwarding the engine's questions to the folder operation's callbacks.
#include "handlers/server/ServerCallbacks.h"

#include "platform/base/Bstr.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/SystemErrors.h"

HRESULT COpenUIAdapter::SetOpenTotal(const UInt64* files, const UInt64* bytes)
{
    // With no callback, open progress is simply dropped.
    return m_callback ? m_callback->SetTotal(files, bytes) : S_OK;
}

HRESULT COpenUIAdapter::SetOpenCompleted(const UInt64* files, const UInt64* bytes)
{
    return m_callback ? m_callback->SetCompleted(files, bytes) : S_OK;
}

HRESULT COpenUIAdapter::GetOpenPassword(BSTR* password)
{
    *password = nullptr;
    // Marked before either branch, so RememberOpenPassword sees that a password was needed even
    // when the known one answered.
    m_passwordAsked = true;
    // A known password (as Reopen passes) answers without prompting and is kept for
    // GetPasswordIfAny.
    if (m_known) {
        m_password = *m_known;
        *password = SysAllocStringLen(m_password.Ptr(), static_cast<UINT>(m_password.Length()));
        return *password ? S_OK : E_OUTOFMEMORY;
    }
    CComPtr<IPasswordSource> source;
    // With no callback or no password source, the open is aborted rather than tried without a
    // password.
    if (!m_callback || m_callback.QueryInterface(source) != S_OK || !source)
        return E_ABORT;
    RINOK(source->GetPassword(password));
    m_password = *password ? *password : L"";
    return S_OK;
}

HRESULT COpenUIAdapter::GetPasswordIfAny(CWideString& password)
{
    password = m_password;
    return S_OK;
}

CUpdateUIAdapter::CUpdateUIAdapter(IProgressSink* progress, std::optional<CWideString> known, PasswordNeed need)
    : m_progress(progress), m_known(std::move(known)), m_need(need)
{
    // Either interface may be missing; its pointer then stays null and the matching calls become
    // no-ops.
    if (m_progress) {
        m_progress.QueryInterface(m_updateProgress);
        m_progress.QueryInterface(m_passwords);
    }
}

HRESULT CUpdateUIAdapter::SetTotal(UInt64 total)
{
    return m_progress ? m_progress->SetTotal(total) : S_OK;
}

HRESULT CUpdateUIAdapter::SetCompleted(const UInt64* completed)
{
    return m_progress ? m_progress->SetCompleted(completed) : S_OK;
}

HRESULT CUpdateUIAdapter::CheckBreak()
{
    // Reporting no new position gives the progress sink a chance to return a cancel result.
    return m_progress ? m_progress->SetCompleted(nullptr) : S_OK;
}

HRESULT CUpdateUIAdapter::BeginFile(const wchar_t* name, bool)
{
    m_currentItem = name;
    return m_updateProgress ? m_updateProgress->BeginUpdateItem(name) : S_OK;
}

HRESULT CUpdateUIAdapter::OpenFileFailed(const wchar_t* path, DWORD systemError)
{
    // A file that cannot be read stops the change: the archive stays as it was.
    if (m_updateProgress) {
        CWideString message(SystemErrorText(systemError).c_str());
        message += L" '";
        message += path;
        message += L"'";
        m_updateProgress->AddUpdateMessage(message.Ptr());
    }
    // A zero system error still fails the change, as E_FAIL.
    return systemError != 0 ? HRESULT_FROM_WIN32(systemError) : E_FAIL;
}

HRESULT CUpdateUIAdapter::ItemDone(Int32 result)
{
    return m_updateProgress ? m_updateProgress->UpdateItemDone(m_currentItem.Ptr(), result) : S_OK;
}

void CUpdateUIAdapter::AddMessage(const wchar_t* message)
{
    if (m_updateProgress)
        m_updateProgress->AddUpdateMessage(message);
}

std::optional<CWideString> CUpdateUIAdapter::GivenPassword()
{
    if (!m_passwords)
        return std::nullopt;
    Int32 defined = 0;
    CBstr text;
    // A failed call or an undefined answer means no password was given; a defined null BSTR
    // becomes the empty password.
    if (m_passwords->GetPassword2(&defined, text.Out()) != S_OK || !defined)
        return std::nullopt;
    return CWideString(text.Get() ? text.Get() : L"");
}

HRESULT CUpdateUIAdapter::GetPassword2(Int32* defined, BSTR* password)
{
    *defined = 0;
    *password = nullptr;
    // The password is settled on the first call and reused for every later item, in this order:
    // the one given by the progress sink, then the known one, then a prompt only when Required.
    // Example: with an Optional need and nothing given or known, m_used stays empty, *defined
    // stays 0 and the items are written without a password.
    if (!m_used) {
        m_used = GivenPassword();
        if (!m_used)
            m_used = m_known;
        CComPtr<IPasswordSource> asker;
        if (!m_used && m_need == PasswordNeed::Required && m_progress && m_progress.QueryInterface(asker) == S_OK
            && asker) {
            CBstr text;
            RINOK(asker->GetPassword(text.Out()));
            m_used = CWideString(text.Get() ? text.Get() : L"");
        }
        // A Required need with no password found anywhere fails the change instead of writing the
        // new items unencrypted.
        if (!m_used && m_need == PasswordNeed::Required) {
            AddMessage(L"a password is needed to add to the encrypted archive");
            return HRESULT_FROM_WIN32(kInvalidPasswordError);
        }
    }
    if (!m_used)
        return S_OK;
    *password = SysAllocStringLen(m_used->Ptr(), static_cast<UINT>(m_used->Length()));
    if (!*password)
        return E_OUTOFMEMORY;
    *defined = 1;
    return S_OK;
}

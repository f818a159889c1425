// Trying the password manager's entries on an archive.
#include "operations/StoredPasswords.h"

#include "core/PropValue.h"
#include "core/RefCountedObject.h"
#include "engine/ArchiveOpen.h"
#include "engine/contract/ItemProperty.h"
#include "passwords/MasterPassword.h"
#include "passwords/PasswordStore.h"
#include "shell/LogService.h"

namespace {

// A null state can never be cancelled, so a search without one runs through every entry.
bool Cancelled(CProgressState const* state) { return state && state->IsCancelled(); }

// Opening with one candidate: every password question gets it.
class CCandidateOpenUI final : public IOpenUI {
public:
    // Only a reference to the candidate is kept, so the text must outlive this object; callers
    // pass either a list entry or a parameter that lives through the open call.
    CCandidateOpenUI(CWideString const& candidate, CProgressState const* state)
        : m_candidate(candidate), m_state(state)
    {
    }

    // Every progress call reports E_ABORT as soon as the state is cancelled.
    HRESULT CheckBreak() override { return Cancelled(m_state) ? E_ABORT : S_OK; }
    HRESULT SetOpenTotal(const UInt64*, const UInt64*) override { return CheckBreak(); }
    HRESULT SetOpenCompleted(const UInt64*, const UInt64*) override { return CheckBreak(); }
    // Each question gets a fresh BSTR copy, which the caller owns. m_asked records that a password
    // was requested.
    HRESULT GetOpenPassword(BSTR* password) override
    {
        m_asked = true;
        *password = SysAllocStringLen(m_candidate.Ptr(), static_cast<UINT>(m_candidate.Length()));
        return *password ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetPasswordIfAny(CWideString& password) override
    {
        password = m_candidate;
        return S_OK;
    }
    bool WasPasswordAsked() override { return m_asked; }
    void ClearPasswordAsked() override { m_asked = false; }

private:
    CWideString const& m_candidate;
    CProgressState const* m_state;
    bool m_asked { false };
};

// Testing one item with one candidate: nothing is written, the item's check
// result is kept.
class CCandidateTest final : public CRefCountedObject, public IExtractCallback, public IPasswordSource {
    KELBRA_UNKNOWN_IMPL(IExtractCallback, IPasswordSource)
public:
    // As with the open UI, the candidate is held by reference and must outlive the extract call.
    CCandidateTest(CWideString const& candidate, CProgressState const* state) : m_candidate(candidate), m_state(state)
    {
    }

    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return Cancelled(m_state) ? E_ABORT : S_OK; }
    // No output stream is given for any item, so this callback writes nothing.
    HRESULT GetStream(UInt32, IWriteStream** stream, Int32) override
    {
        *stream = nullptr;
        return S_OK;
    }
    HRESULT PrepareOperation(Int32) override { return S_OK; }
    // The item's check result arrives here. If none arrives it stays -1, and Passed then returns
    // false.
    HRESULT SetOperationResult(Int32 result) override
    {
        m_result = result;
        return S_OK;
    }
    HRESULT GetPassword(BSTR* password) override
    {
        *password = SysAllocStringLen(m_candidate.Ptr(), static_cast<UINT>(m_candidate.Length()));
        return *password ? S_OK : E_OUTOFMEMORY;
    }

    bool Passed() const { return m_result == static_cast<Int32>(ItemResult::Ok); }

private:
    CWideString const& m_candidate;
    CProgressState const* m_state;
    Int32 m_result { -1 };
};

// Only an S_OK answer holding a true VT_BOOL counts. A missing property or any other type reads as
// false.
bool ItemFlag(IArchiveReader* reader, UInt32 index, PROPID id)
{
    CPropValue value;
    return reader->GetItemProperty(index, id, &value) == S_OK && value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

// The smallest encrypted file of the archive, or -1.
Int64 SmallestEncryptedItem(IArchiveReader* reader)
{
    UInt32 count = 0;
    if (reader->GetItemCount(&count) != S_OK)
        return -1;
    // The result is an Int64 so that -1 can stand beside every UInt32 index.
    Int64 best = -1;
    UInt64 bestSize = 0;
    for (UInt32 index = 0; index < count; ++index) {
        // Only encrypted files take part; folders are skipped even when they are marked encrypted.
        if (!ItemFlag(reader, index, kpidEncrypted) || ItemFlag(reader, index, kpidIsFolder))
            continue;
        CPropValue size;
        UInt64 itemSize = 0;
        // An item without a VT_UI8 size counts as size 0, so it wins over any sized item.
        if (reader->GetItemProperty(index, kpidSize, &size) == S_OK && size.vt == VT_UI8)
            itemSize = size.uhVal;
        // The strict comparison keeps the earliest index on ties: sizes 5, 3, 3 give index 1.
        if (best < 0 || itemSize < bestSize) {
            best = index;
            bestSize = itemSize;
        }
    }
    return best;
}

}

std::shared_ptr<CStoredPasswords> CStoredPasswords::LoadIfManagerOpen()
{
    if (!IsPasswordManagerOpen() || !PasswordStoreExists())
        return nullptr;
    CPasswordList list;
    // A failed read and an empty store both give null. The list is then moved into the shared
    // object, so the entries live as long as the last holder of the pointer.
    if (!LoadPasswordStore(list, PasswordStorePath(), StoreRead::Full) || list.IsEmpty())
        return nullptr;
    return std::make_shared<CStoredPasswords>(std::move(list));
}

int CStoredPasswords::FindForOpening(CWideString const& archivePath, CProgressState const* state) const
{
    // Cancellation is checked before each try, and a cancelled search returns -1 just like one
    // where no entry worked.
    for (int i = 0; i < m_list.Count() && !Cancelled(state); ++i) {
        CCandidateOpenUI ui(m_list[i].password, state);
        // Each candidate gets a fresh link, so every try opens the archive anew and the link is
        // destroyed at the end of the iteration.
        CArchiveLink link;
        if (OpenArchiveFile(archivePath, link, &ui) == S_OK)
            return i;
    }
    return -1;
}

int CStoredPasswords::FindForItems(CWideString const& archivePath, CWideString const& openPassword,
                                   CProgressState const* state) const
{
    // The archive is opened only once, with the password already known for it; only the item test
    // is repeated for each candidate.
    CCandidateOpenUI openUI(openPassword, state);
    CArchiveLink link;
    if (OpenArchiveFile(archivePath, link, &openUI) != S_OK)
        return -1;
    // The reader belongs to the link, which stays in scope until the function returns, so the
    // reader remains usable through the loop.
    IArchiveReader* reader = link.InnermostReader();
    Int64 const item = SmallestEncryptedItem(reader);
    if (item < 0)
        return -1;
    UInt32 const index = static_cast<UInt32>(item);
    for (int i = 0; i < m_list.Count() && !Cancelled(state); ++i) {
        // Each candidate gets its own callback, so a result left by an earlier test cannot make a
        // later one pass.
        CComPtr<CCandidateTest> test(new CCandidateTest(m_list[i].password, state));
        // Both checks must hold: a call that returns S_OK but reports a failing check result does
        // not count.
        if (reader->Extract(&index, 1, 1, test) == S_OK && test->Passed())
            return i;
    }
    return -1;
}

void LogStoredPasswordUse(CPasswordEntry const& entry, CWideString const& archivePath)
{
    // The entry's identifier and the archive path are both inserted as %s texts, at log level 1.
    LogService().Log(1, L"The stored password \"%s\" opened %s", entry.identifier.Ptr(), archivePath.Ptr());
}

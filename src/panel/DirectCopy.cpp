// Copies and moves without a worker.
#include "panel/DirectCopy.h"

#include "core/RefCountedObject.h"
#include "engine/FileFind.h"
#include "panel/FolderQuery.h"
#include "platform/base/Bstr.h"

namespace {

// The callback keeps only a reference to the message list, which must outlive the copy call.
class CDirectCopyCallback final : public IFolderCopyCallback, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IFolderCopyCallback, IProgressSink)
public:
    explicit CDirectCopyCallback(CWideStringList& messages) : m_messages(messages) {}

    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    // The answer is 0 with a null path when the target exists, and 1 with a copy of the proposed
    // path otherwise.
    HRESULT AskWrite(const wchar_t*, Int32 sourceIsFolder, const FILETIME*, const UInt64*, const wchar_t* proposedPath,
                     BSTR* finalPath, Int32* answer) override
    {
        *finalPath = nullptr;
        *answer = 0;
        CWideString const target(proposedPath);
        CFileFindInfo existing;
        if (FindFile(target, existing)) {
            // A folder meeting an existing folder adds no message, though it still gets answer 0;
            // any other clash is reported.
            if (!(sourceIsFolder && existing.IsFolder()))
                m_messages.Add(CWideString(L"can not replace existing item '") + target + L"'");
            return S_OK;
        }
        *finalPath = SysAllocString(proposedPath);
        if (!*finalPath)
            return E_OUTOFMEMORY;
        *answer = 1;
        return S_OK;
    }
    HRESULT ReportMessage(const wchar_t* message) override
    {
        m_messages.Add(CWideString(message));
        return S_OK;
    }
    HRESULT SetCurrentFilePath(const wchar_t*) override { return S_OK; }

private:
    CWideStringList& m_messages;
};

}

HRESULT CopyItemsDirectly(IVirtualFolder* folder, CRecordList<UInt32> const& indices, CWideString const& destination,
                          bool move, CWideStringList& messages)
{
    // A null folder, or one without IFolderActions, gives E_NOINTERFACE and nothing is copied.
    CComPtr<IFolderActions> const actions = QueryFolder<IFolderActions>(folder);
    if (!actions)
        return E_NOINTERFACE;
    CComPtr<CDirectCopyCallback> const callback(new CDirectCopyCallback(messages));
    UInt32 const count = static_cast<UInt32>(indices.Count());
    // The folder's result is returned unchanged, and any problem it reports by message ends up in
    // messages.
    return move ? actions->MoveItemsTo(indices.begin(), count, destination.Ptr(), callback)
                : actions->CopyItemsTo(indices.begin(), count, destination.Ptr(), callback);
}

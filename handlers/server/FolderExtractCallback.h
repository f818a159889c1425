// CFolderExtractCallback: the reader's callback while items are copied out
// of an archive folder. Each selected archive index has a target path
// relative to the destination; the callback cleans it (nothing is written
// outside the destination, no link is followed or made), asks the copy
// callback before each file is written, and reports problems through it.
#pragma once

#include "core/RefCountedObject.h"
#include "core/WideStringList.h"
#include "engine/OutFileStream.h"
#include "folders/FolderInterfaces.h"
#include "platform/base/ComPtr.h"

#include <map>

struct CExtractTarget {
    CWideString m_relativePath; // below the destination, parts joined with '\'
    CWideString m_archivePath;  // the item's path inside the archive, for messages
    bool m_isFolder { false };
};

class CFolderExtractCallback final : public IExtractCallback, public IPasswordSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IExtractCallback, IPasswordSource)
public:
    // `destination` is an existing folder ending in '\'.
    CFolderExtractCallback(IArchiveReader* reader, CWideString const& destination,
                           std::map<UInt32, CExtractTarget> targets, IFolderCopyCallback* callback);

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT GetStream(UInt32 index, IWriteStream** stream, Int32 askMode) override;
    HRESULT PrepareOperation(Int32 askMode) override;
    HRESULT SetOperationResult(Int32 result) override;
    HRESULT GetPassword(BSTR* password) override;

private:
    HRESULT OpenOutput(UInt32 index, CExtractTarget const& target, IWriteStream** stream);
    HRESULT Report(CWideString const& message);
    void FinishItem();

    CComPtr<IArchiveReader> m_reader;
    CWideString m_destination;
    std::map<UInt32, CExtractTarget> m_targets;
    CComPtr<IFolderCopyCallback> m_callback;

    // The item being written.
    CComPtr<COutFileStream> m_output;
    CWideString m_outputPath;
    CWideString m_itemPath;
    FILETIME m_writeTime {};
    bool m_writeTimeKnown { false };
    DWORD m_attributes { 0 };
    bool m_attributesKnown { false };
};

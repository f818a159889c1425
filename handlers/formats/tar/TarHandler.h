// The Tar format handler: lists and extracts ustar, pax, GNU and v7 archives
// and writes ustar archives with pax extended headers where needed. Updating
// copies unchanged members block for block from the old archive.
//
// Links are listed but never created: a symbolic link extracts as a small file
// holding its target path; a hard link to an earlier member extracts as a copy of
// that member's data (a hard link whose target is not in the archive, like a
// symbolic link, as its target path). Device and FIFO members extract as nothing,
// with the result "unsupported method".
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/tar/TarItem.h"
#include "handlers/formats/tar/TarWriter.h"
#include "handlers/kit/ItemExtraction.h"
#include "platform/base/ComPtr.h"

#include <vector>

class CTarHandler final : public IArchiveReader, public IArchiveWriter, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IArchiveReader, IArchiveWriter)
public:
    HRESULT Open(ISeekReadStream* stream, const UInt64* maxStartOffset, IOpenProgress* callback) override;
    HRESULT Close() override;
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback) override;
    HRESULT GetArchiveProperty(PROPID id, PROPVARIANT* value) override;

    HRESULT UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback) override;
    HRESULT GetTimePrecision(UInt32* precision) override;

private:
    void ResolveHardLinks();
    HRESULT ProduceData(CTarItem const& item, COutputSink& sink);
    HRESULT ProduceSparseData(CTarItem const& item, COutputSink& sink);
    // Update steps; each adds what it wrote to `completed`.
    HRESULT CopyRawMember(CTarItem const& old, COutputSink& sink);
    HRESULT WriteMemberWithOldData(CTarItem const& old, CTarEntry& entry, COutputSink& sink);
    HRESULT WriteNewMember(UInt32 index, IUpdateCallback* callback, ISeekWriteStream* seekable, CTarEntry& entry,
                           bool isFolder, COutputSink& sink, UInt64& completed);

    CComPtr<ISeekReadStream> m_stream;
    UInt64 m_length { 0 };
    std::vector<CTarItem> m_items;
    bool m_damaged { false };
};

// The Split handler: a file cut into numbered pieces (name.001, name.002, ...)
// by plain byte cutting. Opening the first piece asks the open callback for
// the following ones and offers the joined whole as one item, with no stored
// name, so that the program names it after the first piece (archive.zip.001
// gives archive.zip) and opens the archive inside through IItemStreamSource.
// The pieces must follow each other without a gap: a missing piece before an
// existing one fails the open rather than showing a shortened file.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/split/JoinedStream.h"

#include <vector>

class CSplitHandler final : public IArchiveReader, public IItemStreamSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IArchiveReader, IItemStreamSource)
public:
    HRESULT Open(ISeekReadStream* stream, const UInt64* maxStartOffset, IOpenProgress* callback) override;
    HRESULT Close() override;
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback) override;
    HRESULT GetArchiveProperty(PROPID id, PROPVARIANT* value) override;

    HRESULT GetItemStream(UInt32 index, IReadStream** stream) override;

private:
    std::vector<CJoinedStream::CPiece> m_pieces;
    UInt64 m_total { 0 };
};

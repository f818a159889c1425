// Several seekable streams shown as one: the pieces of a file cut into volumes,
// read and sought as the whole file.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/Streams.h"
#include "platform/base/ComPtr.h"

#include <vector>

class CJoinedStream final : public ISeekReadStream, public IStreamSize, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekReadStream, IReadStream, IStreamSize)
public:
    struct CPiece {
        CComPtr<ISeekReadStream> stream;
        UInt64 start; // offset of the piece in the whole
        UInt64 size;
    };

    explicit CJoinedStream(std::vector<CPiece> pieces);

    HRESULT Read(void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override;
    HRESULT GetSize(UInt64* size) override;

private:
    std::vector<CPiece> m_pieces;
    UInt64 m_total { 0 };
    UInt64 m_position { 0 };
};

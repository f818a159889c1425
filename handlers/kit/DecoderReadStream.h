// A decompressing stream that can be sought: forward by decoding and dropping
// bytes, backward by starting the decoder again from the beginning. Readers of
// compressed single-file formats hand it out through IItemStreamSource, so that
// the program can open the archive packed inside (a tar in a .tgz), which needs
// a seekable stream.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/Streams.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One pass of decoding. Read gives 0 bytes with S_OK at the end of the data; its
// failures are those of ItemErrors.h, or stream errors passed through.
class CStreamDecoder {
public:
    virtual ~CStreamDecoder() = default;
    virtual HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) = 0;
    // Drops up to `count` decoded bytes (fewer only at the end); `skipped`
    // gets how many. Decoders that hold their output in blocks drop it there
    // without copying; others read it into `scratch`.
    virtual HRESULT Skip(UInt64 count, std::vector<UInt8>& scratch, UInt64* skipped);
};

using DecoderFactory = std::function<HRESULT(std::unique_ptr<CStreamDecoder>& decoder)>;

class CDecoderReadStream final : public ISeekReadStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekReadStream, IReadStream)
public:
    explicit CDecoderReadStream(DecoderFactory factory) : m_factory(std::move(factory)) {}

    HRESULT Read(void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override;

private:
    HRESULT Restart();
    // Decodes and drops bytes until the decoder stands at `target` or at the end.
    HRESULT SkipTo(UInt64 target);

    DecoderFactory m_factory;
    std::unique_ptr<CStreamDecoder> m_decoder;
    std::vector<UInt8> m_scratch; // what skipping reads into
    UInt64 m_decoded { 0 };  // output position of m_decoder
    UInt64 m_position { 0 }; // position the caller asked for
    std::optional<UInt64> m_length;
};

// Decodes everything and counts it; S_FALSE when more than `limit` bytes come
// out (the length is then unknown), or the decoder's failure.
HRESULT MeasureDecodedLength(CStreamDecoder& decoder, UInt64 limit, UInt64* length);

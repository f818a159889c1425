// Compression for the zip writer, on the codec layer. CZipBufferEncoder
// compresses an item held in memory in one call, one object per worker
// thread; CZipStreamEncoder compresses an item of any size in bounded memory
// for items too large to hold.
#pragma once

#include "platform/base/Types.h"
#include "platform/base/HResult.h"
#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/deflate/CompressibilityProbe.h"
#include "handlers/formats/zip/ZipBuffer.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct CZipEncodeParams {
    UInt16 method { 8 };
    UInt32 level { 5 };
    std::optional<UInt32> wordSize;
    UInt32 bzipBlockSize { 9 }; // in 100000-byte units
};

class CZipBufferEncoder {
public:
    // Replaces `out` with the compressed form of `in`.
    HRESULT Compress(CZipEncodeParams const& params, std::span<const UInt8> in, CZipBuffer& out);
    // Compresses `in` into the room of `out`, setting `size`; S_FALSE when the
    // result does not fit (an item that does not shrink is stored instead).
    HRESULT CompressInto(CZipEncodeParams const& params, std::span<const UInt8> in, std::span<UInt8> out,
                         std::size_t& size);
    // A quick look at samples of a large item: true when compressing it would
    // gain nothing, so that it is stored without spending the effort.
    bool LooksIncompressible(std::span<const UInt8> in) { return m_probe.LooksIncompressible(in); }

private:
    HRESULT Prepare(CZipEncodeParams const& params);

    std::unique_ptr<Codec::CCoder> m_encoder;
    std::optional<UInt16> m_encoderMethod; // the parameters m_encoder was made for
    Codec::CCompressibilityProbe m_probe;
};

class CZipStreamEncoder {
public:
    using Emit = std::function<HRESULT(const UInt8* data, std::size_t size)>;
    // Compresses `size` more bytes (none, with `finish`, to end the stream).
    HRESULT Code(const UInt8* data, std::size_t size, bool finish, Emit const& emit);

    // Null for a method without an encoder or when memory runs out.
    static std::unique_ptr<CZipStreamEncoder> Create(CZipEncodeParams const& params);

private:
    // Hands the encoded bytes to the callback of the current call.
    class CEmitSink final : public Codec::CByteSink {
    public:
        HRESULT Write(const UInt8* data, std::size_t size) override { return (*emit)(data, size); }
        Emit const* emit { nullptr };
    };

    explicit CZipStreamEncoder(std::unique_ptr<Codec::CCoder> coder) : m_encoded(m_emit, std::move(coder)) {}

    CEmitSink m_emit;
    Codec::CEncodingSink m_encoded;
};

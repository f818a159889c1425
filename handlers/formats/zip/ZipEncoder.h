// Compression for the zip writer. CZipBufferEncoder compresses an item held in
// memory in one call (libdeflate for Deflate, libbz2 for BZip2), one object per
// worker thread; CZipStreamEncoder compresses an item of any size in bounded
// memory (zlib, libbz2) for items too large to hold.
//
// Levels 1 to 9 map onto each library's own scale. A word size ("fb") other
// than the one the level implies asks for zlib's matcher tuned to it, since
// libdeflate has no such knob.
#pragma once

#include "platform/base/Types.h"
#include "platform/base/HResult.h"
#include "handlers/formats/zip/ZipBuffer.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct libdeflate_compressor;

struct CZipEncodeParams {
    UInt16 method { 8 };
    UInt32 level { 5 };
    std::optional<UInt32> wordSize;
    UInt32 bzipBlockSize { 9 }; // in 100000-byte units
};

class CZipBufferEncoder {
public:
    CZipBufferEncoder() = default;
    ~CZipBufferEncoder();
    CZipBufferEncoder(CZipBufferEncoder const&) = delete;
    CZipBufferEncoder& operator=(CZipBufferEncoder const&) = delete;

    // Replaces `out` with the compressed form of `in`.
    HRESULT Compress(CZipEncodeParams const& params, std::span<const UInt8> in, CZipBuffer& out);
    // Compresses `in` into the room of `out`, setting `size`; S_FALSE when the
    // result does not fit (an item that does not shrink is stored instead).
    HRESULT CompressInto(CZipEncodeParams const& params, std::span<const UInt8> in, std::span<UInt8> out,
                         std::size_t& size);
    // A quick look at samples of a large item: true when compressing it would
    // gain nothing, so that it is stored without spending the effort.
    bool LooksIncompressible(std::span<const UInt8> in);

private:
    HRESULT PrepareLibdeflate(CZipEncodeParams const& params);

    libdeflate_compressor* m_compressor { nullptr };
    libdeflate_compressor* m_sampler { nullptr };
    int m_compressorLevel { 0 };
    CZipBuffer m_scratch; // output of the methods that cannot stop at a given size
};

class CZipStreamEncoder {
public:
    using Emit = std::function<HRESULT(const UInt8* data, std::size_t size)>;
    virtual ~CZipStreamEncoder() = default;
    // Compresses `size` more bytes (none, with `finish`, to end the stream).
    virtual HRESULT Code(const UInt8* data, std::size_t size, bool finish, Emit const& emit) = 0;

    static std::unique_ptr<CZipStreamEncoder> Create(CZipEncodeParams const& params);
};

// CZipDecoder: turns an item's stored (already decrypted) bytes into its data,
// for every method the reader knows: Store, Deflate, Deflate64, BZip2 and LZMA.
// One object per thread; it keeps its codec state and buffers between items.
//
// Small items are decoded in one piece (libdeflate for Deflate); larger ones
// stream through bounded buffers. Decoding never produces more than the
// declared size and reports a data error when the stream ends too early, runs
// on too long, or is damaged.
#pragma once

#include "handlers/formats/zip/ZipDataStreams.h"
#include "handlers/formats/zip/ZipBuffer.h"

#include <memory>

#include <vector>

struct libdeflate_decompressor;
class CDeflate64Decoder;

class CZipDecoder {
public:
    CZipDecoder();
    ~CZipDecoder();
    CZipDecoder(CZipDecoder const&) = delete;
    CZipDecoder& operator=(CZipDecoder const&) = delete;

    static bool IsSupported(UInt16 method);

    // Decodes `unpackSize` bytes from a source holding `packSize` bytes.
    HRESULT Decode(UInt16 method, UInt16 flags, CZipSource& source, UInt64 packSize, UInt64 unpackSize, CZipSink& sink);

private:
    HRESULT ReadAll(CZipSource& source, UInt64 packSize);
    HRESULT DecodeStore(CZipSource& source, UInt64 packSize, CZipSink& sink);
    HRESULT DecodeDeflateWhole(CZipSource& source, UInt64 packSize, UInt64 unpackSize, CZipSink& sink);
    HRESULT DecodeDeflateStream(CZipSource& source, CZipSink& sink);
    HRESULT DecodeDeflate64(CZipSource& source, CZipSink& sink);
    HRESULT DecodeBZip2(CZipSource& source, CZipSink& sink);
    HRESULT DecodeLzma(CZipSource& source, UInt64 unpackSize, CZipSink& sink);
    template<typename Step>
    HRESULT Pump(CZipSource& source, CZipSink& sink, Step const& decode);

    libdeflate_decompressor* m_inflater { nullptr };
    std::unique_ptr<CDeflate64Decoder> m_deflate64;
    CZipBuffer m_input;
    CZipBuffer m_output;
};

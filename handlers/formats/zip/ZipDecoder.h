// CZipDecoder: turns an item's stored (already decrypted) bytes into its data,
// for every method the reader knows: Store, Deflate, Deflate64, BZip2 and LZMA.
// One object per thread; it keeps its coders and buffers between items.
//
// Items small enough are decoded in one piece in memory (libdeflate for
// Deflate); larger ones stream through bounded buffers. Decoding never
// produces more than the declared size and reports a data error when the
// stream ends too early, runs on too long, or is damaged.
#pragma once

#include "handlers/codecs/ByteStreams.h"
#include "handlers/formats/zip/ZipBuffer.h"
#include "handlers/formats/zip/ZipDataStreams.h"

#include <array>
#include <memory>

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
    // A coder for the item, reused from the last item of the same method when it can be.
    HRESULT PrepareCoder(UInt16 method, CZipSource& source, UInt64 unpackSize, Codec::CCoder*& coder);
    HRESULT ReadAll(CZipSource& source, UInt64 packSize);
    HRESULT DecodeStore(CZipSource& source, UInt64 packSize, CZipSink& sink);
    HRESULT DecodeWhole(Codec::CCoder& coder, CZipSource& source, UInt64 packSize, UInt64 unpackSize, CZipSink& sink);

    // Reusable coders of the methods without properties, by slot.
    std::array<std::unique_ptr<Codec::CCoder>, 3> m_coders;
    std::unique_ptr<Codec::CCoder> m_lzma; // made for each item from its properties
    Codec::CCodePump m_pump;
    CZipBuffer m_input;
    CZipBuffer m_output;
};

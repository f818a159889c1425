// Deflate (RFC 1951) decoding: zlib's inflate for streams, libdeflate for a
// whole stream held in memory, which it decodes about twice as fast.
#pragma once

#include "handlers/codecs/Coder.h"

#include <memory>
#include <zlib.h>

struct libdeflate_decompressor;

namespace Codec {

class CDeflateDecoder final : public CCoder {
public:
    ~CDeflateDecoder() override;
    // Null when memory runs out.
    static std::unique_ptr<CDeflateDecoder> Create();

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    EStatus CodeWhole(std::span<const UInt8> in, std::span<UInt8> out, std::size_t& produced) override;

private:
    CDeflateDecoder() = default;

    z_stream m_stream {};
    bool m_streamReady { false };
    bool m_ended { false };
    libdeflate_decompressor* m_whole { nullptr };
};

}

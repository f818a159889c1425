// Deflate (RFC 1951) decoding: Intel ISA-L's inflater for streams and
// libdeflate for a whole stream held in memory. Measured on the benchmark's
// mixed corpus (113 MB as a 46 MB tar.gz), ISA-L streams it in 0.27 to
// 0.35 s where zlib takes 0.78 to 0.90 s; on whole 2 MiB members the two
// libraries are within a few per cent, and libdeflate needs no 80 KiB state.
#pragma once

#include "handlers/codecs/Coder.h"

#include <memory>

struct inflate_state;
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
    std::size_t BytesReadPastEnd() const override { return m_readPastEnd; }

private:
    CDeflateDecoder() = default;

    std::unique_ptr<inflate_state> m_stream; // made at the first step
    bool m_ended { false };
    std::size_t m_readPastEnd { 0 };
    libdeflate_decompressor* m_whole { nullptr };
};

}

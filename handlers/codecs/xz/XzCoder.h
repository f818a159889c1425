// The .xz file format over liblzma. The decoder reads a whole file: one or
// more streams, with the stream padding allowed between and after them, and
// checks each block's check (CRC32, CRC64 or SHA-256), each stream's index and
// footer; a check type liblzma cannot compute is reported as unsupported
// rather than passed unverified. With threads it decodes the blocks of
// multi-block streams in parallel. The encoder writes one stream with CRC64
// checks, as xz does; with threads it cuts the input into blocks that are
// compressed in parallel.
#pragma once

#include "handlers/codecs/CodecFactory.h"
#include "handlers/codecs/Coder.h"

#include <lzma.h>
#include <memory>

namespace Codec {

class CXzCoder final : public CCoder {
public:
    ~CXzCoder() override;
    static HRESULT CreateDecoder(CDecoderParams const& params, std::unique_ptr<CCoder>& decoder);
    static HRESULT CreateEncoder(CEncoderSettings const& settings, std::unique_ptr<CCoder>& encoder);

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    std::size_t OutputBound(std::size_t inSize) const override;

private:
    enum class ERole : UInt8 {
        Decoder,
        Encoder,
    };
    CXzCoder(ERole role, UInt32 preset, UInt32 threads, UInt64 memoryLimit);
    lzma_ret Start();

    ERole m_role;
    UInt32 m_preset;
    UInt32 m_threads;
    UInt64 m_memoryLimit; // decoders: the most memory a file may ask for
    lzma_stream m_stream = LZMA_STREAM_INIT;
    bool m_ended { false };
};

}

// Decoding an archive of a whole-file method (Xz, Zstd) for the one-item
// handlers: the coder is given the archive stream from its first byte to its
// last, read through a buffered reader of its own so that several decoders
// can share one archive stream. The coder checks everything the format
// carries; a file that ends early, or has bytes after its last stream or
// frame, is damaged.
#pragma once

#include "handlers/codecs/CodecFactory.h"
#include "handlers/kit/BufferedInput.h"
#include "handlers/kit/DecoderReadStream.h"

#include <memory>

class CWholeFileDecoder final : public CStreamDecoder {
public:
    static HRESULT Create(ISeekReadStream* stream, Codec::EMethod method, Codec::CDecoderParams const& params,
                          std::unique_ptr<CStreamDecoder>& decoder);

    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    CWholeFileDecoder(ISeekReadStream* stream, std::unique_ptr<Codec::CCoder> coder)
        : m_input(stream, 0)
        , m_coder(std::move(coder))
    {
    }
    HRESULT Step(UInt8* data, std::size_t size, std::size_t* processed);

    CBufferedInput m_input;
    std::unique_ptr<Codec::CCoder> m_coder;
    bool m_done { false };
    HRESULT m_failure { S_OK };
};

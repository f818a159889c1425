// Zstandard over libzstd. The decoder reads a whole file: one frame after
// another, skippable frames passed over, each frame's content checksum checked
// where the frame carries one; a frame whose window is larger than a decoder
// may allocate is reported as unsupported. The encoder writes one frame with a
// content checksum, as zstd does; with threads libzstd's workers compress
// parts of the input in parallel.
#pragma once

#include "handlers/codecs/CodecFactory.h"
#include "handlers/codecs/Coder.h"

#include <memory>
#include <zstd.h>

namespace Codec {

class CZstdCoder final : public CCoder {
public:
    ~CZstdCoder() override;
    static HRESULT CreateDecoder(CDecoderParams const& params, std::unique_ptr<CCoder>& decoder);
    static HRESULT CreateEncoder(CEncoderSettings const& settings, std::unique_ptr<CCoder>& encoder);

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    std::size_t OutputBound(std::size_t inSize) const override;

private:
    CZstdCoder() = default;
    EStatus Decode(CCodeBuffers& buffers, EInput input);
    EStatus Encode(CCodeBuffers& buffers, EInput input);

    ZSTD_DCtx* m_decoder { nullptr };
    ZSTD_CCtx* m_encoder { nullptr };
    bool m_inFrame { false };    // decoders: a frame is begun and not yet complete
    bool m_sawFrame { false };   // decoders: at least one frame is complete
    bool m_ended { false };
};

// The library level for a level of the program's scale: 1 to 9 spread over
// zstd's 1 to 19, with 3 (zstd's default) at 3.
int ZstdLevel(UInt32 level);

}

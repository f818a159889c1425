// The Deflate64 codec of this folder behind the coder interface: the decoder
// in its Deflate64 mode, and the encoder.
#pragma once

#include "handlers/codecs/Coder.h"
#include "handlers/codecs/deflate64/Deflate64Decoder.h"
#include "handlers/codecs/deflate64/Deflate64Encoder.h"

#include <memory>

namespace Codec {

class CDeflate64DecoderCoder final : public CCoder {
public:
    // Null when memory runs out.
    static std::unique_ptr<CDeflate64DecoderCoder> Create();

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;

private:
    CDeflate64DecoderCoder() = default;

    CDeflate64Decoder m_decoder { Deflate64::EVariant::Deflate64 };
};

class CDeflate64EncoderCoder final : public CCoder {
public:
    // `level` 1 to 9; `niceLength` 0 for the level's own. Null when memory runs out.
    static std::unique_ptr<CDeflate64EncoderCoder> Create(int level, std::uint32_t niceLength);

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    std::size_t OutputBound(std::size_t inSize) const override;

private:
    CDeflate64EncoderCoder(int level, std::uint32_t niceLength) : m_encoder(level, niceLength) {}

    CDeflate64Encoder m_encoder;
    bool m_ended { false };
};

}

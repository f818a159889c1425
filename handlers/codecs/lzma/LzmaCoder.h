// LZMA and LZMA2 over liblzma's raw coders, with the properties as 7z and zip
// store them: for LZMA one byte of lc/lp/pb (pb * 45 + lp * 9 + lc) and the
// dictionary size in four little-endian bytes; for LZMA2 one byte that encodes
// the dictionary size. LZMA streams are written without an end marker (their
// containers state the size) and read with or without one.
#pragma once

#include "handlers/codecs/CodecFactory.h"
#include "handlers/codecs/Coder.h"

#include <lzma.h>
#include <memory>

namespace Codec {

class CLzmaCoder final : public CCoder {
public:
    ~CLzmaCoder() override;
    static HRESULT CreateDecoder(EMethod method, CDecoderParams const& params, std::unique_ptr<CCoder>& decoder);
    static HRESULT CreateEncoder(EMethod method, CEncoderSettings const& settings, std::unique_ptr<CCoder>& encoder);

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    std::size_t OutputBound(std::size_t inSize) const override;
    std::vector<UInt8> Properties() const override;

private:
    enum class ERole : UInt8 {
        Decoder,
        Encoder,
    };
    CLzmaCoder(EMethod method, ERole role, lzma_options_lzma const& options);
    lzma_ret Start();

    EMethod m_method;
    ERole m_role;
    lzma_options_lzma m_options;
    lzma_stream m_stream = LZMA_STREAM_INIT;
    bool m_ended { false };
    bool m_x86Filter { false }; // encoders: the x86 branch converter in front
};

}

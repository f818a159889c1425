// PPMd behind the codec layer's coder interface, with the 7z properties: the
// model order in one byte, then the model memory in four little-endian bytes.
// The stream has no end marker, so the decoder needs the decoded size.
#pragma once

#include "handlers/codecs/CodecFactory.h"
#include "handlers/codecs/Coder.h"
#include "handlers/codecs/ppmd/PpmdDecoder.h"
#include "handlers/codecs/ppmd/PpmdEncoder.h"

#include <memory>

namespace Codec {

struct CPpmdProperties {
    unsigned order { 6 };
    UInt32 memory { 16u << 20 };

    // kDataErrorResult for a size other than 5 bytes or values out of range.
    HRESULT Parse(std::span<const UInt8> bytes);
    std::vector<UInt8> Serialize() const;
};

class CPpmdDecoderCoder final : public CCoder {
public:
    // kUnsupportedMethodResult without a size or for memory beyond `maxMemory`.
    static HRESULT Create(CDecoderParams const& params, std::unique_ptr<CCoder>& decoder);

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    std::size_t BytesReadPastEnd() const override { return m_decoder ? m_decoder->Unread() : 0; }
    bool Reset() override;

private:
    CPpmdDecoderCoder(CPpmdProperties properties, UInt64 size);

    CPpmdProperties m_properties;
    UInt64 m_size;
    UInt64 m_produced { 0 };
    std::unique_ptr<CPpmdDecoder> m_decoder;
};

class CPpmdEncoderCoder final : public CCoder {
public:
    static HRESULT Create(CPpmdProperties const& properties, std::unique_ptr<CCoder>& encoder);

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    std::size_t OutputBound(std::size_t inSize) const override;
    std::vector<UInt8> Properties() const override { return m_properties.Serialize(); }

private:
    explicit CPpmdEncoderCoder(CPpmdProperties properties) : m_properties(properties) {}

    CPpmdProperties m_properties;
    std::unique_ptr<CPpmdEncoder> m_encoder;
    std::size_t m_outputTaken { 0 }; // of m_encoder->Output()
    bool m_finished { false };
};

}

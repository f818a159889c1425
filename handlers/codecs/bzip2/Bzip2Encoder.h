// BZip2 encoding of one stream with libbz2. The block size (100000 to 900000
// bytes, in steps of 100000) is the one setting the format has.
#pragma once

#include "handlers/codecs/Coder.h"

#include <bzlib.h>
#include <memory>

namespace Codec {

class CBzip2Encoder final : public CCoder {
public:
    ~CBzip2Encoder() override;
    // `blockUnits` 1 to 9 (times 100000 bytes). Null when memory runs out.
    static std::unique_ptr<CBzip2Encoder> Create(int blockUnits);

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    EStatus CodeWhole(std::span<const UInt8> in, std::span<UInt8> out, std::size_t& produced) override;
    std::size_t OutputBound(std::size_t inSize) const override;

private:
    explicit CBzip2Encoder(int blockUnits) : m_blockUnits(blockUnits) {}
    bool Init();
    void End();

    int m_blockUnits;
    bz_stream m_stream {};
    bool m_streamReady { false };
    bool m_ended { false };
};

}

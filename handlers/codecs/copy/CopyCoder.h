// The Copy method: output is the input, as stored items and 7z's Copy coder
// need. Serves as decoder and encoder alike.
#pragma once

#include "handlers/codecs/Coder.h"

namespace Codec {

class CCopyCoder final : public CCoder {
public:
    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override { return true; }
    std::size_t OutputBound(std::size_t inSize) const override { return inSize; }
};

}

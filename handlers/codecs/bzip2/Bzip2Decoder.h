// BZip2 decoding of one stream with libbz2, which checks every block's CRC and
// the stream's combined CRC and reports a mismatch as damaged data. A file of
// several streams is the container's loop.
#pragma once

#include "handlers/codecs/Coder.h"

#include <bzlib.h>
#include <memory>

namespace Codec {

class CBzip2Decoder final : public CCoder {
public:
    ~CBzip2Decoder() override;
    // Null when memory runs out.
    static std::unique_ptr<CBzip2Decoder> Create();

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;

private:
    CBzip2Decoder() = default;
    bool Init();
    void End();

    bz_stream m_stream {};
    bool m_streamReady { false };
    bool m_ended { false };
};

}

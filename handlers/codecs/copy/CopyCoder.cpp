// Copying as a coder.
#include "handlers/codecs/copy/CopyCoder.h"

#include <algorithm>
#include <cstring>

namespace Codec {

EStatus CCopyCoder::Code(CCodeBuffers& buffers, EInput input)
{
    // Copies as much as both sides allow: 10 bytes in with room for 4 gives Ok and leaves 6.
    std::size_t const count = std::min(buffers.inSize, buffers.outSize);
    if (count)
        std::memcpy(buffers.out, buffers.in, count);
    buffers.Take(count);
    buffers.Give(count);
    return input == EInput::End && buffers.inSize == 0 ? EStatus::End : EStatus::Ok;
}

}

// The whole-buffer path every coder has: its own streaming steps over the
// buffers, for codecs without a faster one.
#include "handlers/codecs/Coder.h"

namespace Codec {

EStatus CCoder::CodeWhole(std::span<const UInt8> in, std::span<UInt8> out, std::size_t& produced)
{
    produced = 0;
    if (!Reset())
        return EStatus::NoMemory;
    CCodeBuffers buffers { in.data(), in.size(), out.data(), out.size() };
    for (;;) {
        std::size_t const inBefore = buffers.inSize;
        std::size_t const outBefore = buffers.outSize;
        EStatus const status = Code(buffers, EInput::End);
        produced = out.size() - buffers.outSize;
        if (status != EStatus::Ok)
            return status;
        if (buffers.outSize == 0)
            return EStatus::OutputFull;
        // All input given, room left, and still no end: nothing more can come.
        if (buffers.inSize == inBefore && buffers.outSize == outBefore)
            return EStatus::DataError;
    }
}

std::size_t CCoder::OutputBound(std::size_t) const
{
    return 0;
}

}

// liblzma steps and their statuses.
#include "handlers/codecs/lzma/LzmaStep.h"

namespace Codec {

EStatus CodeLzmaStep(lzma_stream& stream, CCodeBuffers& buffers, EInput input, bool decoder)
{
    stream.next_in = buffers.in;
    stream.avail_in = buffers.inSize;
    stream.next_out = buffers.out;
    stream.avail_out = buffers.outSize;
    lzma_ret const status = lzma_code(&stream, input == EInput::End ? LZMA_FINISH : LZMA_RUN);
    std::size_t const used = buffers.inSize - stream.avail_in;
    std::size_t const produced = buffers.outSize - stream.avail_out;
    buffers.Take(used);
    buffers.Give(produced);
    switch (status) {
    case LZMA_OK:
        if (decoder && input == EInput::End && used == 0 && produced == 0 && buffers.outSize != 0)
            return EStatus::DataError; // cut short
        return EStatus::Ok;
    case LZMA_STREAM_END:
        return EStatus::End;
    case LZMA_BUF_ERROR:
        // No progress possible: fine while more input may come, else cut short.
        return input == EInput::End ? EStatus::DataError : EStatus::Ok;
    case LZMA_MEM_ERROR:
        return EStatus::NoMemory;
    case LZMA_UNSUPPORTED_CHECK: // a check type this liblzma cannot compute
    case LZMA_MEMLIMIT_ERROR:    // a dictionary beyond what a decoder may allocate
    case LZMA_OPTIONS_ERROR:     // a filter or format version liblzma does not know
        return EStatus::Unsupported;
    default:
        return EStatus::DataError;
    }
}

}

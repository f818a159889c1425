// Reading .xz indexes with liblzma's file information decoder, which asks for
// the positions it needs (each stream's footer and index, backwards from the end).
#include "handlers/codecs/xz/XzIndexReader.h"

#include "handlers/kit/StreamUtils.h"

#include <lzma.h>
#include <memory>
#include <vector>

namespace Codec {

namespace {

constexpr std::size_t kReadSize = 1 << 16;
// An index holds 16 bytes or so per block; this allows millions of blocks.
constexpr UInt64 kMaxIndexMemory = 64u << 20;

struct CStreamEnd {
    void operator()(lzma_stream* stream) const { lzma_end(stream); }
};

}

HRESULT ReadXzDecodedSize(ISeekReadStream* stream, UInt64 length, UInt64& size)
{
    lzma_stream state = LZMA_STREAM_INIT;
    lzma_index* index = nullptr;
    if (lzma_file_info_decoder(&state, &index, kMaxIndexMemory, length) != LZMA_OK) {
        lzma_end(&state);
        return S_FALSE;
    }
    std::unique_ptr<lzma_stream, CStreamEnd> const owner(&state);
    std::vector<UInt8> buffer(kReadSize);
    RINOK(SeekTo(stream, 0));
    for (;;) {
        if (state.avail_in == 0) {
            std::size_t got = 0;
            RINOK(ReadFully(stream, buffer.data(), buffer.size(), &got));
            state.next_in = buffer.data();
            state.avail_in = got;
        }
        lzma_ret const status = lzma_code(&state, state.avail_in ? LZMA_RUN : LZMA_FINISH);
        if (status == LZMA_SEEK_NEEDED) {
            RINOK(SeekTo(stream, state.seek_pos));
            state.avail_in = 0;
            continue;
        }
        if (status == LZMA_STREAM_END) {
            size = lzma_index_uncompressed_size(index);
            lzma_index_end(index, nullptr);
            return S_OK;
        }
        if (status != LZMA_OK)
            return S_FALSE;
    }
}

}

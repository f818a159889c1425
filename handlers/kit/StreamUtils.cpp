// Stream loops for the handler libraries.
#include "handlers/kit/StreamUtils.h"

#include <algorithm>

namespace {
// A single call moves at most this much, so that 32-bit sizes never overflow.
constexpr std::size_t kMaxChunk = 1u << 30;
}

HRESULT ReadFully(IReadStream* stream, void* data, std::size_t size, std::size_t* processed)
{
    // `done` counts every byte that arrived, including those from a call that then failed, and it
    // is reported through `processed` even on failure.
    std::size_t done = 0;
    auto* bytes = static_cast<UInt8*>(data);
    HRESULT result = S_OK;
    while (done < size) {
        UInt32 got = 0;
        // Each call asks for at most 1 GiB. For example, a 3 GiB request takes three full calls
        // and a fourth that meets the end of the stream.
        result = stream->Read(bytes + done, static_cast<UInt32>(std::min(size - done, kMaxChunk)), &got);
        done += got;
        // An error or an empty read stops the loop. A read of zero bytes is how the end of the
        // stream shows.
        if (result != S_OK || got == 0)
            break;
    }
    if (processed)
        *processed = done;
    return result;
}

HRESULT ReadExactly(IReadStream* stream, void* data, std::size_t size)
{
    std::size_t processed = 0;
    RINOK(ReadFully(stream, data, size, &processed));
    // Errors pass on, while a short but error-free read becomes S_FALSE.
    return processed == size ? S_OK : S_FALSE;
}

HRESULT WriteFully(IWriteStream* stream, const void* data, std::size_t size)
{
    auto const* bytes = static_cast<const UInt8*>(data);
    while (size > 0) {
        UInt32 written = 0;
        RINOK(stream->Write(bytes, static_cast<UInt32>(std::min(size, kMaxChunk)), &written));
        // A stream that accepts zero bytes would loop forever, so it is treated as a failure.
        if (written == 0)
            return E_FAIL;
        bytes += written;
        size -= written;
    }
    return S_OK;
}

HRESULT SeekTo(ISeekReadStream* stream, UInt64 position)
{
    UInt64 reached = 0;
    RINOK(stream->Seek(static_cast<Int64>(position), STREAM_SEEK_SET, &reached));
    // A seek that succeeds but lands anywhere else counts as failure, so callers can rely on the
    // position.
    return reached == position ? S_OK : E_FAIL;
}

HRESULT GetStreamLength(ISeekReadStream* stream, UInt64* length)
{
    // The seek to the end gives the length; SeekTo then puts the position back at 0.
    RINOK(stream->Seek(0, STREAM_SEEK_END, length));
    return SeekTo(stream, 0);
}

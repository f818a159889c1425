// Raw Deflate through zlib.
#include "tests/support/RawDeflate.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace {

// A deflate stream that is always ended.
class CDeflater {
public:
    // `zlibWindowBits` as deflateInit2 takes it: negative for raw Deflate, 16 +
    // the size for a gzip member.
    CDeflater(int level, int zlibWindowBits, int strategy)
    {
        // memLevel 8 is zlib's default. When init fails the constructor throws, so the destructor
        // does not run and deflateEnd is not called.
        if (deflateInit2(&m_stream, level, Z_DEFLATED, zlibWindowBits, 8, strategy) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~CDeflater() { deflateEnd(&m_stream); }
    CDeflater(CDeflater const&) = delete;
    CDeflater& operator=(CDeflater const&) = delete;

    // Output is drained in 16 KiB chunks. The loop goes on while a chunk came back full (more may
    // be pending), input remains, or, under Z_FINISH, the end of the stream is not yet written.
    void Feed(std::span<const std::uint8_t> input, int flush)
    {
        m_stream.next_in = const_cast<Bytef*>(input.data());
        m_stream.avail_in = static_cast<uInt>(input.size());
        std::uint8_t buffer[16384];
        int status;
        do {
            m_stream.next_out = buffer;
            m_stream.avail_out = sizeof buffer;
            status = deflate(&m_stream, flush);
            if (status == Z_STREAM_ERROR)
                throw std::runtime_error("deflate failed");
            // Only the bytes written: 16384 minus what is left free.
            m_output.insert(m_output.end(), buffer, buffer + (sizeof buffer - m_stream.avail_out));
        } while (m_stream.avail_out == 0 || m_stream.avail_in != 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    std::vector<std::uint8_t> Take() { return std::move(m_output); }

private:
    z_stream m_stream {};
    std::vector<std::uint8_t> m_output;
};

} // namespace

std::vector<std::uint8_t> RawDeflate(std::span<const std::uint8_t> input, int level, int windowBits, int strategy)
{
    // A negative window gives raw Deflate without header or trailer: 15 becomes -15.
    CDeflater deflater(level, -windowBits, strategy);
    deflater.Feed(input, Z_FINISH);
    return deflater.Take();
}

std::vector<std::uint8_t> GzipDeflate(std::span<const std::uint8_t> input, int level)
{
    // 16 + MAX_WBITS = 31 asks zlib for a gzip header and trailer with a 32 KiB window.
    CDeflater deflater(level, 16 + MAX_WBITS, Z_DEFAULT_STRATEGY);
    deflater.Feed(input, Z_FINISH);
    return deflater.Take();
}

std::vector<std::uint8_t> RawInflate(std::span<const std::uint8_t> stream)
{
    z_stream zlib {};
    if (inflateInit2(&zlib, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    std::vector<std::uint8_t> out;
    zlib.next_in = const_cast<Bytef*>(stream.data());
    zlib.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    std::uint8_t buffer[16384];
    // Runs while inflate answers Z_OK. Z_STREAM_END and every error leave the loop.
    while (status == Z_OK) {
        zlib.next_out = buffer;
        zlib.avail_out = sizeof buffer;
        status = inflate(&zlib, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - zlib.avail_out));
        if (status == Z_BUF_ERROR && zlib.avail_in == 0)
            break; // the stream is cut short
    }
    inflateEnd(&zlib);
    // inflateEnd has already run, so the throw leaks nothing. Bytes after the end of the stream
    // are left unread and raise no error.
    if (status != Z_STREAM_END)
        throw std::runtime_error("not a complete raw Deflate stream");
    return out;
}

std::vector<std::uint8_t> RawDeflatePieces(std::span<const std::uint8_t> input, std::vector<CDeflatePiece> const& pieces,
                                           int level)
{
    CDeflater deflater(level, -15, Z_DEFAULT_STRATEGY);
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        bool const last = i + 1 == pieces.size();
        // Earlier pieces are clamped to the input left; the last takes the rest. With 10 bytes and
        // sizes 4, 20 and 1, the pieces get 4, 6 and 0 bytes, and the last is fed with Z_FINISH.
        std::size_t const size = last ? input.size() - at : std::min(pieces[i].size, input.size() - at);
        deflater.Feed(input.subspan(at, size), last ? Z_FINISH : pieces[i].flush);
        at += size;
    }
    // Without pieces the loop wrote nothing, so the stream is finished here from empty input.
    if (pieces.empty())
        deflater.Feed({}, Z_FINISH);
    return deflater.Take();
}

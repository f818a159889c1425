// CCoder: the one streaming interface of every codec. A decoder or an encoder
// moves bytes from an input buffer to an output buffer in steps of any size,
// in the manner of zlib's z_stream, and keeps its place between steps. Each
// coder owns its library state (a zlib, libbz2 or liblzma stream) and ends it
// in its destructor, so that no return or exception path can leak it.
//
// Containers never call a compression library themselves: they ask
// CodecFactory.h for a coder of a method and drive it directly, or through the
// sources and sinks of ByteStreams.h, which also chain coders (a 7z folder's
// filter after its compressor). A coder with several inputs or outputs (BCJ2)
// is a CByteSource or CByteSink over several of them instead.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <span>
#include <vector>

namespace Codec {

// What a coder codes. Containers map their own method numbers onto these.
enum class EMethod : UInt8 {
    Copy,
    Deflate,   // RFC 1951
    Deflate64, // zip method 9
    BZip2,
    Lzma,      // LZMA1 raw stream, 5 bytes of properties
    Lzma2,     // LZMA2 raw stream, 1 byte of properties
    Ppmd,      // PPMd variant H as 7z codes it, 5 bytes of properties (order, memory)
    // Whole files: the stream of these methods is a file of their format from
    // its first byte to its last, with the checks the format carries.
    Xz,   // .xz: one or more streams, stream padding allowed
    Zstd, // Zstandard: one or more frames, skippable frames allowed
};

// Whether more input follows what a step is given.
enum class EInput : UInt8 {
    More,
    End,
};

enum class EStatus : UInt8 {
    Ok,         // call again: with more input when all was taken, with more room when the output is full
    End,        // the stream is complete and all of its output was handed out
    OutputFull, // CodeWhole only: the room ran out before the stream ended
    DataError,  // the input is not a valid stream of the method (decoders), or it ended inside one
    NoMemory,
    Unsupported, // decoders: a valid stream that needs a feature or more memory than this decoder has
};

// The buffers of one step. The coder takes from the front of `in` and fills
// the front of `out`, moving both forward past what it took and gave.
struct CCodeBuffers {
    const UInt8* in { nullptr };
    std::size_t inSize { 0 };
    UInt8* out { nullptr };
    std::size_t outSize { 0 };

    void Take(std::size_t count)
    {
        in += count;
        inSize -= count;
    }
    void Give(std::size_t count)
    {
        out += count;
        outSize -= count;
    }
};

class CCoder {
public:
    virtual ~CCoder() = default;
    CCoder() = default;
    CCoder(CCoder const&) = delete;
    CCoder& operator=(CCoder const&) = delete;

    // One step. With EInput::End the coder is told that no input follows what
    // `buffers` holds: an encoder then writes out the end of its stream, and
    // a decoder that cannot reach the end of its stream reports DataError.
    // A decoder leaves what follows its stream (a gzip trailer, the next
    // member) in `buffers`, apart from what BytesReadPastEnd() counts. After
    // End or an error, further steps give the same status until Reset().
    virtual EStatus Code(CCodeBuffers& buffers, EInput input) = 0;

    // After a decoder's End: how many bytes after its stream it took in
    // earlier steps, before it could see the end (a decoder that reads ahead
    // in whole words); a container that reads on steps back by that many.
    // At most 8 (0 for most decoders), but for PPMd, whose streams end by
    // size and which keeps a few hundred bytes ahead.
    virtual std::size_t BytesReadPastEnd() const { return 0; }

    // Starts a new stream with the same settings; false when memory runs out.
    virtual bool Reset() = 0;

    // Codes one whole stream held in memory into `out`, starting afresh as
    // Reset() does: End with `produced` set, OutputFull when `out` is too
    // small for all of the output, or a failure. Codecs with a faster
    // whole-buffer path (libdeflate) override it.
    virtual EStatus CodeWhole(std::span<const UInt8> in, std::span<UInt8> out, std::size_t& produced);

    // Encoders: the most output CodeWhole can give for `inSize` bytes of
    // input; decoders: 0 (a decoder's output size comes from its container).
    virtual std::size_t OutputBound(std::size_t inSize) const;

    // Encoders: the properties a container stores for a decoder to be made
    // from (LZMA: 5 bytes); empty for methods that have none.
    virtual std::vector<UInt8> Properties() const { return {}; }
};

}

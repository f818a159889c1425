// Deflate streams made and read by zlib, the independent reference the codec,
// zip and gzip tests compare with: raw (RFC 1951, no frame) and as one gzip
// member (RFC 1952).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The whole input in one stream; `strategy` is zlib's (0: default).
std::vector<std::uint8_t> RawDeflate(std::span<const std::uint8_t> input, int level = 6, int windowBits = 15,
                                     int strategy = 0);

// One piece of input and the zlib flush mode that ends it (Z_SYNC_FLUSH,
// Z_FULL_FLUSH, ...). The last piece takes the rest of the input and is always
// finished with Z_FINISH.
struct CDeflatePiece {
    std::size_t size;
    int flush;
};
// The input fed in pieces, each ended by its flush, which puts block boundaries
// and empty stored blocks where a test wants them.
std::vector<std::uint8_t> RawDeflatePieces(std::span<const std::uint8_t> input, std::vector<CDeflatePiece> const& pieces,
                                           int level = 6);

// One gzip member of the whole input.
std::vector<std::uint8_t> GzipDeflate(std::span<const std::uint8_t> input, int level = 6);

// The data of a complete raw Deflate stream; throws for a broken or cut one.
std::vector<std::uint8_t> RawInflate(std::span<const std::uint8_t> stream);

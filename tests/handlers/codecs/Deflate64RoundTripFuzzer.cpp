// Fuzz target for the encoder: the first byte picks the level, the second the
// nice length and the chunk sizes; the rest is compressed and must decode back
// to itself.
#include "handlers/codecs/deflate64/Deflate64Decoder.h"
#include "handlers/codecs/deflate64/Deflate64Encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace Deflate64;

namespace {

// data[1] % 5 picks from these; 0 and kMaxMatch are the extremes the encoder has to handle.
constexpr std::uint32_t kNiceLengths[] = { 0, 3, 8, 258, kMaxMatch };
// From one byte per call up to 1 MiB; bit fields of data[1] index this, each two bits wide.
constexpr std::size_t kChunks[] = { 1, 5, 4096, 1 << 20 };

// Aborts instead of asserting, so the fuzzer sees a crash even in builds where assert is compiled
// out.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Always 1..9; for example data[0] = 18 gives 1 + 0 = 1.
    int const level = 1 + data[0] % 9;
    std::uint32_t const niceLength = kNiceLengths[data[1] % std::size(kNiceLengths)];
    // Bits 3-4 pick the input chunk and bits 5-6 the output chunk; data[1] = 0x68 (104) gives
    // kChunks[1] = 5 in, kChunks[3] = 1 MiB out, and niceLength kMaxMatch (104 % 5 = 4).
    std::size_t const inChunk = kChunks[(data[1] >> 3) & 3];
    std::size_t const outChunk = kChunks[(data[1] >> 5) & 3];
    std::span<const std::uint8_t> const input(data + 2, size - 2);

    CDeflate64Encoder encoder(level, niceLength);
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> out(outChunk);
    std::size_t position = 0;
    for (;;) {
        std::size_t const offered = std::min(inChunk, input.size() - position);
        // Finish goes only with the call that offers the last input byte; for empty input that is
        // the very first call.
        EFlush const flush = position + offered == input.size() ? EFlush::Finish : EFlush::None;
        std::size_t used = 0, produced = 0;
        EStatus const status = encoder.Encode(input.data() + position, offered, &used, out.data(), out.size(), &produced, flush);
        Check(used <= offered && produced <= out.size());
        position += used;
        stream.insert(stream.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
        if (status == EStatus::StreamEnd)
            break;
        // Every call that is not the end must read or write something; the only exception is a
        // Finish call with nothing left to offer.
        Check(status != EStatus::DataError && (used != 0 || produced != 0 || offered == 0));
    }
    Check(position == input.size());

    std::vector<std::uint8_t> decoded;
    std::size_t used = 0;
    Check(CDeflate64Decoder::DecodeAll(stream, decoded, input.size(), EVariant::Deflate64, &used) == EError::None);
    // The whole stream must be consumed, with no trailing bytes.
    Check(used == stream.size());
    Check(std::equal(decoded.begin(), decoded.end(), input.begin(), input.end()));
    return 0;
}

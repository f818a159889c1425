// Fuzz target for the decoder. The first byte picks the variant and the chunk
// sizes of a streaming pass; the rest is the stream. Beyond the sanitizers'
// checks, the streaming pass must agree with a pass that gets all input and
// output space at once: same output, same end, same error.
#include "handlers/codecs/deflate64/Deflate64Decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace Deflate64;

namespace {

// Output beyond this is not looked at, to keep each input fast; it is still
// enough for the decoder to move its history to the front twice.
constexpr std::size_t kMaxOutput = 1 << 19;
constexpr std::size_t kChunks[] = { 1, 2, 3, 7, 16, 100, 4096, kMaxOutput };

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct SPass {
    std::vector<std::uint8_t> output;
    EStatus status { EStatus::NeedInput };
    std::size_t inUsed { 0 };
    bool capped { false };
};

void Run(CDeflate64Decoder& decoder, std::span<const std::uint8_t> stream, std::size_t inChunk, std::size_t outChunk,
         SPass& pass)
{
    static std::vector<std::uint8_t> out(kMaxOutput);
    decoder.Reset();
    pass.output.clear();
    pass.inUsed = 0;
    pass.capped = false;
    for (;;) {
        std::size_t const offered = std::min(inChunk, stream.size() - pass.inUsed);
        std::size_t used = 0, produced = 0;
        pass.status = decoder.Decode(stream.data() + pass.inUsed, offered, &used, out.data(), outChunk, &produced);
        Check(used <= offered && produced <= outChunk);
        pass.inUsed += used;
        pass.output.insert(pass.output.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
        if (pass.output.size() > kMaxOutput) {
            pass.capped = true;
            pass.output.resize(kMaxOutput);
            return;
        }
        if (pass.status == EStatus::StreamEnd || pass.status == EStatus::DataError)
            return;
        if (pass.status == EStatus::NeedInput) {
            Check(used == offered);
            if (pass.inUsed == stream.size())
                return;
        }
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::uint8_t const control = data[0];
    EVariant const variant = (control & 1) ? EVariant::Deflate : EVariant::Deflate64;
    std::size_t const inChunk = kChunks[(control >> 1) & 7];
    std::size_t const outChunk = kChunks[(control >> 4) & 7];
    std::span<const std::uint8_t> const stream(data + 1, size - 1);

    // Decoders and buffers live across inputs: Reset() must be enough.
    static CDeflate64Decoder wholeDecoders[] = { CDeflate64Decoder(EVariant::Deflate64), CDeflate64Decoder(EVariant::Deflate) };
    static CDeflate64Decoder chunkDecoders[] = { CDeflate64Decoder(EVariant::Deflate64), CDeflate64Decoder(EVariant::Deflate) };
    static SPass whole, chunked;
    std::size_t const index = variant == EVariant::Deflate ? 1 : 0;
    Run(wholeDecoders[index], stream, stream.size(), kMaxOutput, whole);
    Run(chunkDecoders[index], stream, inChunk, outChunk, chunked);

    Check(whole.capped == chunked.capped && whole.output == chunked.output);
    if (whole.capped)
        return 0;
    Check(whole.status == chunked.status);
    // Where a failed stream stops being read is not part of the contract.
    if (whole.status == EStatus::DataError)
        Check(wholeDecoders[index].Error() == chunkDecoders[index].Error() && wholeDecoders[index].Error() != EError::None);
    else
        Check(whole.inUsed == chunked.inUsed);
    return 0;
}

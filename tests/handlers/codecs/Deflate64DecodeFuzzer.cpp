// Fuzz target for the decoder. The first byte picks the variant and the chunk
// sizes of a streaming pass; the rest is the stream. Beyond the sanitizers'
// checks, the streaming pass must agree with a whole-buffer pass: same output,
// same end, same error, whatever the chunk sizes.
#include "handlers/codecs/deflate64/Deflate64Decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace Deflate64;

namespace {

// Output beyond this is not looked at, to keep each input fast.
constexpr std::size_t kMaxOutput = 1 << 20;
constexpr std::size_t kChunks[] = { 1, 2, 3, 7, 16, 100, 4096, kMaxOutput };

void Check(bool condition)
{
    if (!condition)
        std::abort();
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

    std::vector<std::uint8_t> whole;
    std::size_t wholeUsed = 0;
    EError const wholeError = CDeflate64Decoder::DecodeAll(stream, whole, kMaxOutput, variant, &wholeUsed);

    static CDeflate64Decoder deflate64Decoder(EVariant::Deflate64);
    static CDeflate64Decoder deflateDecoder(EVariant::Deflate);
    CDeflate64Decoder& decoder = variant == EVariant::Deflate ? deflateDecoder : deflate64Decoder;
    decoder.Reset();
    std::vector<std::uint8_t> streamed;
    std::vector<std::uint8_t> out(outChunk);
    std::size_t position = 0;
    EStatus status = EStatus::NeedInput;
    for (;;) {
        std::size_t const offered = std::min(inChunk, stream.size() - position);
        std::size_t used = 0, produced = 0;
        status = decoder.Decode(stream.data() + position, offered, &used, out.data(), out.size(), &produced);
        Check(used <= offered && produced <= out.size());
        position += used;
        streamed.insert(streamed.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
        if (status == EStatus::StreamEnd || status == EStatus::DataError || streamed.size() > kMaxOutput)
            break;
        if (status == EStatus::NeedInput) {
            Check(used == offered);
            if (position == stream.size())
                break;
        }
    }

    std::size_t const compared = std::min(whole.size(), streamed.size());
    Check(std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(compared), streamed.begin()));
    switch (wholeError) {
    case EError::None:
        Check(status == EStatus::StreamEnd && position == wholeUsed && streamed == whole);
        break;
    case EError::TruncatedInput:
        Check(status == EStatus::NeedInput && position == stream.size() && streamed == whole);
        break;
    case EError::OutputLimitExceeded:
        Check(streamed.size() > kMaxOutput || status == EStatus::StreamEnd);
        break;
    default:
        Check(status == EStatus::DataError && decoder.Error() == wholeError);
        break;
    }
    return 0;
}

// Block-parallel gzip encoding with the codec layer's whole-buffer deflate.
#include "handlers/formats/gzip/GzipMemberEncoder.h"

#include "handlers/codecs/CodecFactory.h"
#include "handlers/formats/gzip/GzipHeader.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/StreamUtils.h"

#include <array>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Input per member. Larger blocks compress a little better (the window
// restarts with each member); 2 MiB lost under 0.1 % on the benchmark corpus
// against one member, and keeps two blocks in flight small.
constexpr std::size_t kBlockSize = 2u << 20;
// Two blocks are compressed per round, one on the calling thread and one on a helper thread.
constexpr int kParallelBlocks = 2;
constexpr UInt8 kFlagExtra = 0x04;
constexpr UInt8 kFlagName = 0x08;
constexpr UInt8 kOsUnix = 3;

// Each block owns its compressor and buffers, which are made once and reused every round.
struct CBlock {
    std::unique_ptr<Codec::CCoder> compressor;
    std::vector<UInt8> input;
    std::size_t inputSize { 0 };
    std::vector<UInt8> output;
    std::size_t outputSize { 0 };
    UInt32 crc { 0 };
};

void PutUInt32(std::vector<UInt8>& out, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<UInt8>(value >> (8 * i)));
}

void Compress(CBlock& block)
{
    block.crc = UpdateCrc32(0, block.input.data(), block.inputSize);
    std::size_t produced = 0;
    Codec::EStatus const status = block.compressor->CodeWhole(
        std::span<const UInt8>(block.input.data(), block.inputSize), block.output, produced);
    // An outputSize of 0 marks a failed compression, and EncodeGzipMembers turns it into E_FAIL.
    block.outputSize = status == Codec::EStatus::End ? produced : 0;
}

HRESULT WriteMember(IWriteStream* output, CBlock const& block, std::string const& name, UInt32 time, bool first)
{
    // The extra flag is set on every member, but the name flag only on the first, and only when a
    // name is given.
    UInt8 const flags = static_cast<UInt8>(kFlagExtra | (first && !name.empty() ? kFlagName : 0));
    std::vector<UInt8> header { 0x1F, 0x8B, 8, flags };
    PutUInt32(header, time);
    header.push_back(0); // XFL
    header.push_back(kOsUnix);
    // The stated packed size is what lets GzipDecoder queue this member whole and decode it in
    // parallel.
    std::vector<UInt8> const sizeField = GzipMemberSizeField(static_cast<UInt32>(block.outputSize));
    header.insert(header.end(), sizeField.begin(), sizeField.end());
    if (first && !name.empty()) {
        header.insert(header.end(), name.begin(), name.end());
        header.push_back(0);
    }
    RINOK(WriteFully(output, header.data(), header.size()));
    RINOK(WriteFully(output, block.output.data(), block.outputSize));
    std::vector<UInt8> trailer;
    PutUInt32(trailer, block.crc);
    // inputSize is at most kBlockSize, so the cast loses nothing.
    PutUInt32(trailer, static_cast<UInt32>(block.inputSize));
    return WriteFully(output, trailer.data(), trailer.size());
}

}

HRESULT EncodeGzipMembers(IReadStream* input, IWriteStream* output, UInt32 level, std::string const& name,
                          UInt32 modificationTime, GzipEncodeProgress const& progress)
{
    std::array<CBlock, kParallelBlocks> blocks;
    Codec::CEncoderSettings settings;
    settings.level = level;
    for (CBlock& block : blocks) {
        RINOK(Codec::CreateEncoder(Codec::EMethod::Deflate, settings, block.compressor));
        block.input.resize(kBlockSize);
        // Output is sized to OutputBound of a full block, so the whole-buffer deflate has room for
        // any block.
        block.output.resize(block.compressor->OutputBound(kBlockSize));
    }
    UInt64 consumed = 0;
    bool first = true;
    bool ended = false;
    while (!ended) {
        int filled = 0;
        while (filled < kParallelBlocks && !ended) {
            CBlock& block = blocks[static_cast<std::size_t>(filled)];
            // A short read marks the end. A 5 MiB input gives a round of two 2 MiB blocks and then
            // one of 1 MiB, so three members; exactly 4 MiB gives two, since the second round
            // reads 0 bytes and stops with none filled.
            RINOK(ReadFully(input, block.input.data(), kBlockSize, &block.inputSize));
            consumed += block.inputSize;
            ended = block.inputSize < kBlockSize;
            // An empty block after data adds nothing; an empty input still
            // needs its one member.
            if (block.inputSize == 0 && !(first && filled == 0))
                break;
            ++filled;
        }
        if (filled == 0)
            break;
        // Both compressions finish before anything is written, so the members go out in input
        // order.
        std::thread helper;
        if (filled > 1)
            helper = std::thread([&] { Compress(blocks[1]); });
        Compress(blocks[0]);
        if (helper.joinable())
            helper.join();
        for (int i = 0; i < filled; ++i) {
            if (blocks[static_cast<std::size_t>(i)].outputSize == 0)
                return E_FAIL;
            RINOK(WriteMember(output, blocks[static_cast<std::size_t>(i)], name, modificationTime, first));
            // Clearing first after the first member keeps the name to that member, while the time
            // is written in every member.
            first = false;
        }
        // Progress gets the total input read so far, and a failing result stops the encoding.
        RINOK(progress(consumed));
    }
    return S_OK;
}

// Deflate (RFC 1951) encoding: libdeflate for a whole buffer, which is both
// faster and smaller than zlib at equal effort, and zlib for streams too large
// to hold and for a word size ("fb") other than the level's own, since only
// zlib's matcher can be tuned to one.
//
// Levels 1 to 9 map onto libdeflate's scale of 1 to 12 (level 5, "normal",
// onto 7, the lowest never larger than Info-ZIP's default on the benchmark
// corpus; the upper levels spend the extra effort) and onto zlib's own 1 to 9.
// Level 0 writes stored blocks.
#pragma once

#include "handlers/codecs/Coder.h"

#include <memory>
#include <optional>
#include <zlib.h>

struct libdeflate_compressor;

namespace Codec {

class CDeflateEncoder final : public CCoder {
public:
    ~CDeflateEncoder() override;
    // Null when memory runs out.
    static std::unique_ptr<CDeflateEncoder> Create(UInt32 level, std::optional<UInt32> wordSize);

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    EStatus CodeWhole(std::span<const UInt8> in, std::span<UInt8> out, std::size_t& produced) override;
    std::size_t OutputBound(std::size_t inSize) const override;

private:
    CDeflateEncoder(UInt32 level, std::optional<UInt32> wordSize);
    bool InitStream();

    UInt32 m_level;
    std::optional<UInt32> m_wordSize;
    z_stream m_stream {};
    bool m_streamReady { false };
    bool m_ended { false };
    libdeflate_compressor* m_whole { nullptr };
};

}

// A quick look at samples of a large buffer, to tell data that compression
// would not shrink (already compressed media, archives, random bytes) before
// spending the effort on all of it. Samples are compressed with libdeflate's
// fastest level, whose gain tracks that of the slower levels closely enough.
#pragma once

#include "platform/base/Types.h"

#include <span>

struct libdeflate_compressor;

namespace Codec {

class CCompressibilityProbe {
public:
    CCompressibilityProbe() = default;
    ~CCompressibilityProbe();
    CCompressibilityProbe(CCompressibilityProbe const&) = delete;
    CCompressibilityProbe& operator=(CCompressibilityProbe const&) = delete;

    // True when samples of `data` do not shrink; always false for buffers too
    // small to be worth the look.
    bool LooksIncompressible(std::span<const UInt8> data);

private:
    libdeflate_compressor* m_sampler { nullptr };
};

}

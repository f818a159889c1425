// Sampling compressibility with libdeflate.
#include "handlers/codecs/deflate/CompressibilityProbe.h"

#include <libdeflate.h>

namespace Codec {

namespace {
// Buffers at least this large are sampled; samples that do not shrink below
// kIncompressibleRatio of their size mark the buffer as incompressible.
constexpr std::size_t kSampleThreshold = 256u << 10;
constexpr std::size_t kSampleSize = 16u << 10;
constexpr double kIncompressibleRatio = 0.98;
}

CCompressibilityProbe::~CCompressibilityProbe()
{
    if (m_sampler)
        libdeflate_free_compressor(m_sampler);
}

bool CCompressibilityProbe::LooksIncompressible(std::span<const UInt8> data)
{
    if (data.size() < kSampleThreshold)
        return false;
    if (!m_sampler) {
        m_sampler = libdeflate_alloc_compressor(1);
        if (!m_sampler)
            return false;
    }
    UInt8 packed[kSampleSize + 1024];
    // Start, middle and end: a file whose parts differ shows it in one of them.
    for (std::size_t start : { std::size_t(0), (data.size() - kSampleSize) / 2, data.size() - kSampleSize }) {
        std::size_t const size = libdeflate_deflate_compress(m_sampler, data.data() + start, kSampleSize, packed, sizeof(packed));
        if (size != 0 && size < kSampleSize * kIncompressibleRatio)
            return false;
    }
    return true;
}

}

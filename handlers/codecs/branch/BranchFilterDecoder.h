// Decoders of the branch converters (x86 BCJ, PowerPC, IA-64, ARM, ARM Thumb,
// SPARC, ARM64) and of the Delta filter, through liblzma. liblzma runs these
// filters only in front of LZMA2, so the filtered data is handed to it wrapped
// in LZMA2 chunks that store their bytes uncompressed (control byte 1 for the
// first chunk, which resets the dictionary, 2 for the others; then the chunk
// size less one as a 16-bit big-endian number; an end byte 0 at the end).
#pragma once

#include "handlers/codecs/Coder.h"
#include "platform/base/HResult.h"

#include <lzma.h>
#include <memory>
#include <span>
#include <vector>

namespace Codec {

enum class EBranchFilter : UInt8 {
    X86,
    PowerPc,
    Ia64,
    Arm,
    ArmThumb,
    Sparc,
    Arm64,
    Delta, // properties: one byte, the distance less one
};

class CBranchFilterDecoder final : public CCoder {
public:
    // kDataErrorResult for properties the filter does not take; E_OUTOFMEMORY.
    static HRESULT Create(EBranchFilter filter, std::span<const UInt8> properties, std::unique_ptr<CCoder>& decoder);
    ~CBranchFilterDecoder() override;

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;

private:
    CBranchFilterDecoder(EBranchFilter filter, UInt32 deltaDistance);

    EBranchFilter m_filter;
    lzma_options_delta m_delta {};
    lzma_options_lzma m_lzma2 {};
    lzma_stream m_stream = LZMA_STREAM_INIT;
    std::vector<UInt8> m_chunk; // the chunk being fed: header and data
    std::size_t m_chunkFed { 0 };
    bool m_firstChunk { true };
    bool m_endSent { false };
    bool m_ended { false };
};

}

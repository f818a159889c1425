// Branch converters and Delta through liblzma.
#include "handlers/codecs/branch/BranchFilterDecoder.h"

#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <new>

namespace Codec {

namespace {

constexpr std::size_t kMaxChunk = 1 << 16; // an LZMA2 chunk stores at most 64 KiB
constexpr UInt8 kChunkResetDictionary = 0x01;
constexpr UInt8 kChunkStored = 0x02;
constexpr UInt8 kChunkEnd = 0x00;

// Any value outside the enum falls back to x86.
lzma_vli FilterId(EBranchFilter filter)
{
    switch (filter) {
    case EBranchFilter::X86:
        return LZMA_FILTER_X86;
    case EBranchFilter::PowerPc:
        return LZMA_FILTER_POWERPC;
    case EBranchFilter::Ia64:
        return LZMA_FILTER_IA64;
    case EBranchFilter::Arm:
        return LZMA_FILTER_ARM;
    case EBranchFilter::ArmThumb:
        return LZMA_FILTER_ARMTHUMB;
    case EBranchFilter::Sparc:
        return LZMA_FILTER_SPARC;
    case EBranchFilter::Arm64:
        return LZMA_FILTER_ARM64;
    case EBranchFilter::Delta:
        return LZMA_FILTER_DELTA;
    }
    return LZMA_FILTER_X86;
}

}

// LZMA2 only wraps stored chunks here, so the preset and the smallest dictionary are enough.
CBranchFilterDecoder::CBranchFilterDecoder(EBranchFilter filter, UInt32 deltaDistance)
    : m_filter(filter)
{
    m_delta.type = LZMA_DELTA_TYPE_BYTE;
    m_delta.dist = deltaDistance;
    lzma_lzma_preset(&m_lzma2, 0);
    m_lzma2.dict_size = LZMA_DICT_SIZE_MIN;
    // Room for a 3-byte chunk header plus 64 KiB of data.
    m_chunk.reserve(kMaxChunk + 3);
}

CBranchFilterDecoder::~CBranchFilterDecoder() { lzma_end(&m_stream); }

// The Delta property byte is the distance less one; example: 0 gives 1 and 255 gives 256. Other
// filters accept only empty or all-zero properties.
HRESULT CBranchFilterDecoder::Create(EBranchFilter filter, std::span<const UInt8> properties,
                                     std::unique_ptr<CCoder>& decoder)
{
    UInt32 distance = 1;
    if (filter == EBranchFilter::Delta) {
        if (properties.size() != 1)
            return kDataErrorResult;
        distance = properties[0] + 1u;
    } else if (!std::all_of(properties.begin(), properties.end(), [](UInt8 byte) { return byte == 0; })) {
        // A start offset other than 0 is a property no 7z writer sets.
        return kUnsupportedMethodResult;
    }
    std::unique_ptr<CBranchFilterDecoder> made(new (std::nothrow) CBranchFilterDecoder(filter, distance));
    // Any failure to make or start the decoder is reported as out of memory.
    if (!made || !made->Reset())
        return E_OUTOFMEMORY;
    decoder = std::move(made);
    return S_OK;
}

// Builds the chain of branch filter then LZMA2 as a raw decoder on `m_stream`, and clears the
// chunk state. The next input therefore starts with a dictionary-reset chunk.
bool CBranchFilterDecoder::Reset()
{
    lzma_filter filters[3];
    filters[0].id = FilterId(m_filter);
    filters[0].options = m_filter == EBranchFilter::Delta ? &m_delta : nullptr;
    filters[1].id = LZMA_FILTER_LZMA2;
    filters[1].options = &m_lzma2;
    filters[2].id = LZMA_VLI_UNKNOWN;
    filters[2].options = nullptr;
    m_chunk.clear();
    m_chunkFed = 0;
    m_firstChunk = true;
    m_endSent = false;
    m_ended = false;
    return lzma_raw_decoder(&m_stream, filters) == LZMA_OK;
}

EStatus CBranchFilterDecoder::Code(CCodeBuffers& buffers, EInput input)
{
    for (;;) {
        if (m_ended)
            return EStatus::End;
        // Input is wrapped into stored LZMA2 chunks. The first chunk uses 01 and later ones 02,
        // followed by the size less one, high byte first. Example: 1000 bytes give 01 03 E7 and
        // then the data.
        if (m_chunkFed == m_chunk.size()) {
            m_chunk.clear();
            m_chunkFed = 0;
            if (buffers.inSize > 0) {
                std::size_t const count = std::min(buffers.inSize, kMaxChunk);
                m_chunk.push_back(m_firstChunk ? kChunkResetDictionary : kChunkStored);
                m_chunk.push_back(static_cast<UInt8>((count - 1) >> 8));
                m_chunk.push_back(static_cast<UInt8>(count - 1));
                m_chunk.insert(m_chunk.end(), buffers.in, buffers.in + count);
                buffers.Take(count);
                m_firstChunk = false;
            } else if (input == EInput::End && !m_endSent) {
                m_chunk.push_back(kChunkEnd);
                m_endSent = true;
            } else if (!m_endSent) {
                return EStatus::Ok; // waiting for input
            }
        }
        if (buffers.outSize == 0)
            return EStatus::Ok;
        m_stream.next_in = m_chunk.data() + m_chunkFed;
        m_stream.avail_in = m_chunk.size() - m_chunkFed;
        m_stream.next_out = buffers.out;
        m_stream.avail_out = buffers.outSize;
        lzma_ret const result = lzma_code(&m_stream, LZMA_RUN);
        // Progress is measured by how much `avail_in` and `avail_out` dropped in this call.
        std::size_t const taken = m_chunk.size() - m_chunkFed - m_stream.avail_in;
        std::size_t const given = buffers.outSize - m_stream.avail_out;
        m_chunkFed += taken;
        buffers.Give(given);
        if (result == LZMA_STREAM_END) {
            m_ended = true;
            continue;
        }
        if (result == LZMA_MEM_ERROR)
            return EStatus::NoMemory;
        if (result != LZMA_OK)
            return EStatus::DataError;
        // With no progress, the stream cannot finish after the end marker, which is a data error.
        // Before the marker, it waits for more input or room.
        if (taken == 0 && given == 0)
            return m_endSent ? EStatus::DataError : EStatus::Ok;
    }
}

}

// PPMd variant H encoder in the 7z format's flavour (the range coder of
// RangeEncoder.h, no end marker: the container stores the unpacked size).
#pragma once

#include "handlers/codecs/ppmd/PpmdModel.h"
#include "handlers/codecs/ppmd/RangeEncoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CPpmdEncoder {
public:
    // order Ppmd::kMinOrder..kMaxOrder, memory Ppmd::kMinMemory..kMaxMemory
    // (the caller checks them); may throw std::bad_alloc.
    CPpmdEncoder(unsigned order, std::uint32_t memory);

    CPpmdEncoder(CPpmdEncoder const&) = delete;
    CPpmdEncoder& operator=(CPpmdEncoder const&) = delete;

    // Codes the bytes; the coded bytes collect in Output().
    void Encode(std::uint8_t const* data, std::size_t size);
    // Ends the stream: the last bytes of the range coder go to Output().
    void Finish();
    // What was coded so far and not yet taken; the owner may empty it.
    std::vector<std::uint8_t>& Output() { return m_output; }

private:
    void EncodeSymbol(unsigned symbol);

    Ppmd::CModel m_model;
    std::vector<std::uint8_t> m_output;
    Ppmd::CRangeEncoder m_coder { m_output };
    std::uint8_t m_mask[256] {}; // 0xFF for symbols still possible after escapes, 0 for masked
};

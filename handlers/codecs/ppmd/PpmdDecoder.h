// PPMd variant H decoder in the 7z format's flavour. The stream has no end
// marker: the owner knows how many bytes to ask for.
//
// Decode() takes input in pieces of any size. Since one symbol may need many
// input bytes, input is collected in a small buffer of the decoder's own and
// symbols are decoded only while enough of it is there, or when the owner
// says that no more input follows.
#pragma once

#include "handlers/codecs/ppmd/PpmdModel.h"
#include "handlers/codecs/ppmd/RangeDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CPpmdDecoder {
public:
    enum class EStatus : std::uint8_t {
        NeedInput,       // all input taken; more is needed for more output
        NeedOutputSpace, // the output buffer is full
        DataError,       // the input is not a PPMd stream of this model (or ended early)
    };

    // order Ppmd::kMinOrder..kMaxOrder, memory Ppmd::kMinMemory..kMaxMemory
    // (the caller checks them); may throw std::bad_alloc.
    CPpmdDecoder(unsigned order, std::uint32_t memory);

    CPpmdDecoder(CPpmdDecoder const&) = delete;
    CPpmdDecoder& operator=(CPpmdDecoder const&) = delete;

    // Takes input from in[0..inSize) (*inUsed gets how much) and decodes up to
    // outSize bytes into out (*produced). `inputEnds` says that the input
    // given is the last there is.
    EStatus Decode(std::uint8_t const* in, std::size_t inSize, bool inputEnds, std::size_t* inUsed,
                   std::uint8_t* out, std::size_t outSize, std::size_t* produced);

    // Input taken but not yet read by the range decoder: after the last
    // symbol, the bytes taken past the end of the stream (a few hundred at most).
    std::size_t Unread() const { return m_input.size() - m_inputBegin; }

private:
    // The symbol, or -1 for data that no encoder of this model writes.
    int DecodeSymbol();

    Ppmd::CModel m_model;
    Ppmd::CRangeDecoder m_coder;
    std::vector<std::uint8_t> m_input; // collected input; [m_inputBegin, size) not yet read
    std::size_t m_inputBegin { 0 };
    bool m_started { false };
    bool m_failed { false };
    std::uint8_t m_mask[256] {};
};

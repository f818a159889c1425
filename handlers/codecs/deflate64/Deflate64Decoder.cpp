// Deflate64/Deflate decoder: the block state machine and the fast symbol loop.
//
// Run() is the general path: it pulls input one byte at a time and only when a
// field needs more bits, so it can stop and resume anywhere and never reads past
// the end of the stream. RunFast() takes over inside Huffman blocks while at
// least kFastInputMargin input bytes and kFastOutputMargin bytes of room remain:
// these two conditions, checked once per symbol, cover every read and write of
// one symbol. Both paths validate through the same code tables (an Invalid entry
// is a data error) and the same distance check against the history.
#include "handlers/codecs/deflate64/Deflate64Decoder.h"

#include "handlers/codecs/deflate64/SymbolMeanings.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

using namespace Deflate64;

namespace {

// One fast-loop symbol refills the bit buffer twice, and each refill loads eight
// bytes at most seven bytes past the previous one.
constexpr std::size_t kFastInputMargin = 16;
// Room for a literal or any match of up to Deflate's longest length; longer
// Deflate64 matches are checked one by one.
constexpr std::size_t kFastOutputMargin = kDeflateMaxMatch;

constexpr unsigned kLitLenRootBits = 10;
constexpr unsigned kDistanceRootBits = 8;

std::uint64_t LoadLittleEndian64(const std::uint8_t* p)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < 8; ++i)
        value |= std::uint64_t { p[i] } << (8 * i);
    return value;
}

std::uint32_t LowBits(std::uint64_t bits, unsigned count)
{
    return static_cast<std::uint32_t>(bits & ((std::uint64_t { 1 } << count) - 1));
}

bool HasExtraBits(EEntryKind kind)
{
    return kind == EEntryKind::Length || kind == EEntryKind::Distance || kind == EEntryKind::CodeLength;
}

}

CDeflate64Decoder::CDeflate64Decoder(EVariant variant)
    : m_variant(variant)
    , m_litLenMeanings(LitLenMeanings(variant))
    , m_distanceMeanings(DistanceMeanings(variant))
    , m_codeLengthMeanings(CodeLengthMeanings())
    , m_codeLengthTable(kMaxCodeLengthCodeBits, kMaxCodeLengthCodeBits, kNumCodeLengthSymbols)
    , m_dynamicLitLen(kLitLenRootBits, kMaxCodeBits, kNumLitLenSymbols)
    , m_dynamicDistance(kDistanceRootBits, kMaxCodeBits, kNumDistanceSymbols)
    , m_fixedLitLen(kLitLenRootBits, kMaxCodeBits, kNumLitLenSymbols)
    , m_fixedDistance(kDistanceRootBits, kMaxCodeBits, kNumDistanceSymbols)
{
    std::array<std::uint8_t, kNumLitLenSymbols> litLenLengths {};
    for (unsigned symbol = 0; symbol < kNumLitLenSymbols; ++symbol)
        litLenLengths[symbol] = static_cast<std::uint8_t>(FixedLitLenCodeBits(symbol));
    std::array<std::uint8_t, kNumDistanceSymbols> distanceLengths {};
    distanceLengths.fill(kFixedDistanceCodeBits);
    [[maybe_unused]] EError const litLenError = m_fixedLitLen.Build(litLenLengths, m_litLenMeanings, EIncompleteCodes::Reject);
    [[maybe_unused]] EError const distanceError = m_fixedDistance.Build(distanceLengths, m_distanceMeanings, EIncompleteCodes::Reject);
    assert(litLenError == EError::None && distanceError == EError::None);
}

void CDeflate64Decoder::Reset()
{
    m_state = EState::BlockHeader;
    m_error = EError::None;
    m_finalBlock = false;
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_storedRemaining = 0;
    m_copyLength = 0;
    m_copyDistance = 0;
    m_litLen = nullptr;
    m_distance = nullptr;
    m_window.Reset();
}

EStatus CDeflate64Decoder::Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* inUsed,
                                  std::uint8_t* out, std::size_t outCapacity, std::size_t* outProduced)
{
    const std::uint8_t* position = in;
    const std::uint8_t* const end = in + inSize;
    std::size_t produced = 0;
    EStatus status;
    for (;;) {
        produced += m_window.Deliver(out + produced, outCapacity - produced);
        if (m_window.Pending() != 0) {
            status = EStatus::NeedOutputSpace;
            break;
        }
        if (m_state == EState::Done) {
            status = EStatus::StreamEnd;
            break;
        }
        if (m_state == EState::Failed) {
            status = EStatus::DataError;
            break;
        }
        m_window.MakeRoom();
        if (Run(position, end) == ERun::NeedInput && m_window.Pending() == 0) {
            status = EStatus::NeedInput;
            break;
        }
    }
    *inUsed = static_cast<std::size_t>(position - in);
    *outProduced = produced;
    return status;
}

bool CDeflate64Decoder::Fill(const std::uint8_t*& in, const std::uint8_t* end, unsigned count)
{
    while (m_bitCount < count) {
        if (in == end)
            return false;
        m_bitBuffer |= std::uint64_t { *in++ } << m_bitCount;
        m_bitCount += 8;
    }
    return true;
}

// Makes sure the whole code at the front of the bit buffer, and its extra bits,
// are there; pulls input only while they are not. Leaves the bits in place.
bool CDeflate64Decoder::DecodeSymbol(CHuffmanDecodeTable const& table, SDecodeEntry& entry,
                                     const std::uint8_t*& in, const std::uint8_t* end)
{
    for (;;) {
        entry = table.Lookup(m_bitBuffer);
        unsigned const needed = entry.codeBits + (HasExtraBits(entry.kind) ? entry.extraBits : 0);
        if (needed <= m_bitCount)
            return true;
        if (in == end)
            return false;
        m_bitBuffer |= std::uint64_t { *in++ } << m_bitCount;
        m_bitCount += 8;
    }
}

std::uint32_t CDeflate64Decoder::ExtraBitsOf(SDecodeEntry const& entry) const
{
    return LowBits(m_bitBuffer >> entry.codeBits, entry.extraBits);
}

void CDeflate64Decoder::DropBits(unsigned count)
{
    assert(count <= m_bitCount);
    m_bitBuffer >>= count;
    m_bitCount -= count;
}

CDeflate64Decoder::ERun CDeflate64Decoder::Fail(EError error)
{
    m_error = error;
    m_state = EState::Failed;
    return ERun::Stopped;
}

void CDeflate64Decoder::EndBlock()
{
    m_state = m_finalBlock ? EState::Done : EState::BlockHeader;
}

CDeflate64Decoder::ERun CDeflate64Decoder::Run(const std::uint8_t*& in, const std::uint8_t* end)
{
    for (;;) {
        switch (m_state) {
        case EState::BlockHeader: {
            if (!Fill(in, end, 3))
                return ERun::NeedInput;
            m_finalBlock = (m_bitBuffer & 1) != 0;
            unsigned const type = LowBits(m_bitBuffer >> 1, 2);
            DropBits(3);
            if (type == kBlockStored) {
                m_state = EState::StoredHeader;
            } else if (type == kBlockFixed) {
                m_litLen = &m_fixedLitLen;
                m_distance = &m_fixedDistance;
                m_state = EState::LitLen;
            } else if (type == kBlockDynamic) {
                m_state = EState::TableCounts;
            } else {
                return Fail(EError::InvalidBlockType);
            }
            break;
        }
        case EState::StoredHeader: {
            DropBits(m_bitCount & 7); // a stored block starts on a byte boundary
            if (!Fill(in, end, 32))
                return ERun::NeedInput;
            std::uint32_t const length = LowBits(m_bitBuffer, 16);
            std::uint32_t const complement = LowBits(m_bitBuffer >> 16, 16);
            DropBits(32);
            if (length != (~complement & 0xFFFF))
                return Fail(EError::StoredLengthMismatch);
            m_storedRemaining = length;
            m_state = EState::StoredCopy;
            break;
        }
        case EState::StoredCopy: {
            ERun const result = RunStoredCopy(in, end);
            if (m_state == EState::StoredCopy)
                return result;
            break;
        }
        case EState::TableCounts: {
            if (!Fill(in, end, 14))
                return ERun::NeedInput;
            m_numLitLen = LowBits(m_bitBuffer, 5) + 257;
            m_numDistance = LowBits(m_bitBuffer >> 5, 5) + 1;
            m_numCodeLengthCodes = LowBits(m_bitBuffer >> 10, 4) + 4;
            DropBits(14);
            unsigned const maxDistance = m_variant == EVariant::Deflate ? kNumDeflateDistanceSymbols : kNumDistanceSymbols;
            if (m_numLitLen > kNumUsableLitLenSymbols || m_numDistance > maxDistance)
                return Fail(EError::TooManyCodes);
            m_codeLengthCodeLengths.fill(0);
            m_lengthIndex = 0;
            m_state = EState::CodeLengthCodeLengths;
            break;
        }
        case EState::CodeLengthCodeLengths: {
            while (m_lengthIndex < m_numCodeLengthCodes) {
                if (!Fill(in, end, 3))
                    return ERun::NeedInput;
                m_codeLengthCodeLengths[kCodeLengthOrder[m_lengthIndex++]] = static_cast<std::uint8_t>(LowBits(m_bitBuffer, 3));
                DropBits(3);
            }
            EError const error = m_codeLengthTable.Build(m_codeLengthCodeLengths, m_codeLengthMeanings, EIncompleteCodes::Reject);
            if (error != EError::None)
                return Fail(error);
            m_lengthIndex = 0;
            m_state = EState::CodeLengths;
            break;
        }
        case EState::CodeLengths: {
            ERun const result = RunCodeLengths(in, end);
            if (m_state == EState::CodeLengths)
                return result;
            break;
        }
        case EState::LitLen: {
            ERun const result = RunLitLen(in, end);
            if (m_state == EState::LitLen)
                return result;
            break;
        }
        case EState::Distance: {
            SDecodeEntry entry;
            if (!DecodeSymbol(*m_distance, entry, in, end))
                return ERun::NeedInput;
            if (entry.kind != EEntryKind::Distance)
                return Fail(EError::InvalidSymbol);
            std::uint32_t const distance = entry.value + ExtraBitsOf(entry);
            DropBits(entry.codeBits + entry.extraBits);
            if (distance > m_window.History())
                return Fail(EError::DistanceTooFar);
            m_copyDistance = distance;
            m_state = EState::Copy;
            break;
        }
        case EState::Copy: {
            std::size_t const count = std::min<std::size_t>(m_copyLength, m_window.Free());
            if (count == 0)
                return ERun::OutputFull;
            m_window.SetWritePosition(CDecoderWindow::CopyMatch(m_window.WritePosition(), m_copyDistance, count));
            m_copyLength -= static_cast<std::uint32_t>(count);
            if (m_copyLength != 0)
                return ERun::OutputFull;
            m_state = EState::LitLen;
            break;
        }
        case EState::Done:
        case EState::Failed:
            return ERun::Stopped;
        }
    }
}

CDeflate64Decoder::ERun CDeflate64Decoder::RunStoredCopy(const std::uint8_t*& in, const std::uint8_t* end)
{
    std::uint8_t* write = m_window.WritePosition();
    std::uint8_t* const limit = m_window.Limit();
    // Whole bytes still in the bit buffer come first (none after Run's own
    // byte-at-a-time reads, but the order of the stream must hold regardless).
    while (m_storedRemaining != 0 && m_bitCount >= 8 && write != limit) {
        *write++ = static_cast<std::uint8_t>(m_bitBuffer);
        DropBits(8);
        --m_storedRemaining;
    }
    std::size_t const count = std::min({ std::size_t { m_storedRemaining }, static_cast<std::size_t>(end - in),
                                         static_cast<std::size_t>(limit - write) });
    if (count != 0) {
        std::memcpy(write, in, count);
        write += count;
        in += count;
        m_storedRemaining -= static_cast<std::uint32_t>(count);
    }
    m_window.SetWritePosition(write);
    if (m_storedRemaining == 0) {
        EndBlock();
        return ERun::Stopped;
    }
    return write == limit ? ERun::OutputFull : ERun::NeedInput;
}

CDeflate64Decoder::ERun CDeflate64Decoder::RunCodeLengths(const std::uint8_t*& in, const std::uint8_t* end)
{
    unsigned const total = m_numLitLen + m_numDistance;
    while (m_lengthIndex < total) {
        SDecodeEntry entry;
        if (!DecodeSymbol(m_codeLengthTable, entry, in, end))
            return ERun::NeedInput;
        if (entry.kind != EEntryKind::CodeLength)
            return Fail(EError::InvalidSymbol);
        std::uint32_t const extra = ExtraBitsOf(entry);
        DropBits(entry.codeBits + entry.extraBits);
        unsigned const symbol = entry.value;
        if (symbol < kRepeatPrevious) {
            m_codeLengths[m_lengthIndex++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        unsigned count;
        if (symbol == kRepeatPrevious) {
            // The previous length may be the last literal/length code length: the
            // two lists form one sequence (RFC 1951 section 3.2.7).
            if (m_lengthIndex == 0)
                return Fail(EError::RepeatWithoutPrevious);
            value = m_codeLengths[m_lengthIndex - 1];
            count = 3 + extra;
        } else if (symbol == kRepeatZeroShort) {
            count = 3 + extra;
        } else {
            count = 11 + extra;
        }
        if (count > total - m_lengthIndex)
            return Fail(EError::CodeLengthsOverrun);
        std::fill_n(m_codeLengths.begin() + m_lengthIndex, count, value);
        m_lengthIndex += count;
    }

    if (m_codeLengths[kEndOfBlock] == 0)
        return Fail(EError::MissingEndOfBlock);
    std::span<const std::uint8_t> const lengths(m_codeLengths.data(), total);
    EError error = m_dynamicLitLen.Build(lengths.first(m_numLitLen), m_litLenMeanings, EIncompleteCodes::AllowSingleCode);
    if (error == EError::None)
        error = m_dynamicDistance.Build(lengths.subspan(m_numLitLen), m_distanceMeanings, EIncompleteCodes::AllowSingleCode);
    if (error != EError::None)
        return Fail(error);
    m_litLen = &m_dynamicLitLen;
    m_distance = &m_dynamicDistance;
    m_state = EState::LitLen;
    return ERun::Stopped;
}

CDeflate64Decoder::ERun CDeflate64Decoder::RunLitLen(const std::uint8_t*& in, const std::uint8_t* end)
{
    for (;;) {
        if (static_cast<std::size_t>(end - in) >= kFastInputMargin && m_window.Free() >= kFastOutputMargin) {
            RunFast(in, end);
            if (m_state != EState::LitLen)
                return ERun::Stopped;
            continue;
        }
        if (m_window.Free() == 0)
            return ERun::OutputFull;
        SDecodeEntry entry;
        if (!DecodeSymbol(*m_litLen, entry, in, end))
            return ERun::NeedInput;
        switch (entry.kind) {
        case EEntryKind::Literal: {
            std::uint8_t* write = m_window.WritePosition();
            *write = static_cast<std::uint8_t>(entry.value);
            m_window.SetWritePosition(write + 1);
            DropBits(entry.codeBits);
            break;
        }
        case EEntryKind::Length:
            m_copyLength = entry.value + ExtraBitsOf(entry);
            DropBits(entry.codeBits + entry.extraBits);
            m_state = EState::Distance;
            return ERun::Stopped;
        case EEntryKind::EndOfBlock:
            DropBits(entry.codeBits);
            EndBlock();
            return ERun::Stopped;
        default:
            return Fail(EError::InvalidSymbol);
        }
    }
}

// The hot loop. Bounds: at the top of each turn at least kFastInputMargin bytes
// of input and kFastOutputMargin bytes of room remain, which covers the two
// refills, a literal and any match up to 258 bytes; a longer match is checked
// against the room left and, when it does not fit, handed to the Copy state.
void CDeflate64Decoder::RunFast(const std::uint8_t*& inRef, const std::uint8_t* end)
{
    const std::uint8_t* in = inRef;
    const std::uint8_t* const inStart = in;
    const std::uint8_t* const inLast = end - kFastInputMargin;
    std::uint8_t* out = m_window.WritePosition();
    std::uint8_t* const outLimit = m_window.Limit();
    std::uint8_t* const outLast = outLimit - kFastOutputMargin;
    std::uint8_t const* const historyStart = m_window.Begin();
    CHuffmanDecodeTable const& litLen = *m_litLen;
    CHuffmanDecodeTable const& distances = *m_distance;
    std::uint64_t bits = m_bitBuffer;
    unsigned bitCount = m_bitCount;

    // Tops the buffer up to at least 56 bits. Bits above bitCount hold the next
    // input bits, so OR-ing the same bytes in again changes nothing.
    auto refill = [&] {
        bits |= LoadLittleEndian64(in) << bitCount;
        in += 7 - ((bitCount >> 3) & 7);
        bitCount |= 56;
    };
    auto consume = [&](unsigned count) {
        bits >>= count;
        bitCount -= count;
    };

    while (in <= inLast && out <= outLast) {
        refill();
        SDecodeEntry entry = litLen.Lookup(bits);
        if (entry.kind == EEntryKind::Literal) {
            consume(entry.codeBits);
            *out++ = static_cast<std::uint8_t>(entry.value);
            continue;
        }
        if (entry.kind != EEntryKind::Length) {
            if (entry.kind == EEntryKind::EndOfBlock) {
                consume(entry.codeBits);
                EndBlock();
            } else {
                Fail(EError::InvalidSymbol);
            }
            break;
        }
        std::uint32_t const length = entry.value + LowBits(bits >> entry.codeBits, entry.extraBits);
        consume(entry.codeBits + entry.extraBits);

        refill();
        entry = distances.Lookup(bits);
        if (entry.kind != EEntryKind::Distance) {
            Fail(EError::InvalidSymbol);
            break;
        }
        std::uint32_t const distance = entry.value + LowBits(bits >> entry.codeBits, entry.extraBits);
        consume(entry.codeBits + entry.extraBits);
        if (distance > static_cast<std::size_t>(out - historyStart)) {
            Fail(EError::DistanceTooFar);
            break;
        }
        if (length > static_cast<std::size_t>(outLimit - out)) {
            m_copyLength = length;
            m_copyDistance = distance;
            m_state = EState::Copy;
            break;
        }
        out = CDecoderWindow::CopyMatch(out, distance, length);
    }

    // Give back the whole bytes the refills read ahead, so that input is only
    // consumed up to the bits actually used. Bits that came in with an earlier
    // call (the start of a code cut off by the end of that call's input) stay.
    std::size_t const unread = std::min<std::size_t>(bitCount >> 3, static_cast<std::size_t>(in - inStart));
    in -= unread;
    bitCount -= static_cast<unsigned>(8 * unread);
    m_bitBuffer = bits & ((std::uint64_t { 1 } << bitCount) - 1);
    m_bitCount = bitCount;
    inRef = in;
    m_window.SetWritePosition(out);
}

EError CDeflate64Decoder::DecodeAll(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                                    std::size_t maxOutput, EVariant variant, std::size_t* inUsed) noexcept
{
    constexpr std::size_t kFirstChunk = 64 * 1024;
    try {
        CDeflate64Decoder decoder(variant);
        out.clear();
        std::size_t inPosition = 0;
        for (;;) {
            std::size_t const size = out.size();
            // Offer one byte past the limit so that exceeding it shows.
            std::size_t const roomToLimit = maxOutput - size < SIZE_MAX ? maxOutput - size + 1 : SIZE_MAX;
            std::size_t const room = std::min(std::max(size, kFirstChunk), roomToLimit);
            out.resize(size + room);
            std::size_t used = 0;
            std::size_t produced = 0;
            EStatus const status = decoder.Decode(in.data() + inPosition, in.size() - inPosition, &used,
                                                  out.data() + size, room, &produced);
            inPosition += used;
            out.resize(size + produced);
            if (out.size() > maxOutput)
                return EError::OutputLimitExceeded;
            switch (status) {
            case EStatus::StreamEnd:
                if (inUsed)
                    *inUsed = inPosition;
                return EError::None;
            case EStatus::DataError:
                return decoder.Error();
            case EStatus::NeedInput:
                return EError::TruncatedInput;
            case EStatus::NeedOutputSpace:
                break;
            }
        }
    } catch (std::bad_alloc const&) {
        return EError::OutOfMemory;
    }
}

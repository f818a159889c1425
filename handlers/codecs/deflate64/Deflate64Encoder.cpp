// Deflate64 encoder: match parsing, block cutting and the streaming loop.
#include "handlers/codecs/deflate64/Deflate64Encoder.h"

#include "handlers/codecs/deflate64/BlockSplitter.h"

#include <algorithm>
#include <new>

using namespace Deflate64;

namespace {

// Symbols parsed before blocks are cut and written: chunks of
// CBlockSymbols::kChunkSymbols symbols, grouped into blocks by CBlockSplitter.
// On a corpus of mixed data, cutting at 2048-symbol chunks came out 4 % smaller
// than fixed blocks of 16384 symbols (4096-symbol chunks: 3 %); on uniform text
// or machine code the cut blocks are as good as or slightly better than fixed ones.
constexpr std::size_t kBlockChunks = 16;
// Positions are parsed only while this many bytes are buffered ahead of them
// (until the input ends), so that a match can always reach its longest length
// and the lazy step one position further can too.
constexpr std::uint32_t kMinLookahead = kMaxMatch + 1;
// A three-byte match further back than this costs more bits than three literals.
constexpr std::uint32_t kTooFarForShortMatch = 4096;

}

CDeflate64Encoder::SLevel CDeflate64Encoder::LevelSettings(int level, std::uint32_t niceLength)
{
    // good length, lazy limit (greedy: insert limit), nice length, chain, parse.
    // The 64 KiB window makes chains about twice as long as Deflate's, so the
    // chain limits are lower than zlib's: levels 6 and 9 take about zlib's time
    // at those levels (128 and 2048 took 1.3 and 1.5 times as long, for 0.5 %
    // and 0.06 % smaller output).
    static constexpr SLevel kLevels[] = {
        { 4, 4, 8, 4, EParse::Greedy },         // 1
        { 4, 5, 16, 8, EParse::Greedy },        // 2
        { 4, 6, 32, 32, EParse::Greedy },       // 3
        { 4, 4, 16, 16, EParse::Lazy },         // 4
        { 8, 16, 32, 32, EParse::Lazy },        // 5
        { 8, 16, 128, 64, EParse::Lazy },       // 6
        { 8, 32, 128, 128, EParse::Lazy },      // 7
        { 32, 128, 258, 256, EParse::Lazy },    // 8
        { 32, 258, 258, 512, EParse::Lazy },    // 9
    };
    SLevel settings = kLevels[std::clamp(level, kMinLevel, kMaxLevel) - kMinLevel];
    if (niceLength != 0)
        settings.niceLength = std::clamp(niceLength, kMinMatch, kMaxMatch);
    return settings;
}

CDeflate64Encoder::CDeflate64Encoder(int level, std::uint32_t niceLength)
    : m_level(LevelSettings(level, niceLength))
    , m_symbols(kBlockChunks)
    , m_output(CBlockWriter::MaxBlockBytes(kBlockChunks * CBlockSymbols::kChunkSymbols))
{
}

void CDeflate64Encoder::Reset()
{
    m_finder.Reset();
    m_symbols.Clear();
    m_output.Reset();
    m_blockStart = 0;
    m_previousPending = false;
    m_previousLength = 0;
    m_previousDistance = 0;
    m_flushing = false;
    m_flushFinal = EFinalBlock::No;
    m_nextChunk = 0;
    m_finished = false;
}

EStatus CDeflate64Encoder::Encode(const std::uint8_t* in, std::size_t inSize, std::size_t* inUsed,
                                  std::uint8_t* out, std::size_t outCapacity, std::size_t* outProduced, EFlush flush)
{
    std::size_t consumed = 0;
    std::size_t produced = 0;
    EStatus status;
    for (;;) {
        produced += m_output.Deliver(out + produced, outCapacity - produced);
        if (m_output.Pending() != 0) {
            status = EStatus::NeedOutputSpace;
            break;
        }
        if (m_finished) {
            status = EStatus::StreamEnd;
            break;
        }
        consumed += m_finder.Append(in + consumed, inSize - consumed);
        bool const finishing = flush == EFlush::Finish && consumed == inSize;
        if (!Compress(finishing) && consumed == inSize) {
            status = EStatus::NeedInput;
            break;
        }
    }
    *inUsed = consumed;
    *outProduced = produced;
    return status;
}

bool CDeflate64Encoder::Compress(bool finishing)
{
    if (!m_flushing) {
        std::uint32_t const end = m_finder.End();
        std::uint32_t stop = end;
        if (!finishing)
            stop = m_finder.Lookahead() > kMinLookahead ? end - kMinLookahead : m_finder.Position();
        if (m_finder.Position() < stop && !m_symbols.Full()) {
            if (m_level.parse == EParse::Greedy)
                ParseGreedy(stop);
            else
                ParseLazy(stop);
        }
        if (m_symbols.Full()) {
            m_flushFinal = EFinalBlock::No;
        } else if (finishing) {
            if (m_previousPending) {
                // Whatever is left at the very end is too short to be a match.
                m_symbols.AddLiteral(m_finder.Data()[m_finder.Position() - 1]);
                m_previousPending = false;
            }
            m_flushFinal = EFinalBlock::Yes;
        } else {
            return false;
        }
        m_flushing = true;
        m_nextChunk = 0;
    }
    WriteNextBlock();
    return true;
}

// Writes one block: the next run of chunks the splitter groups together.
void CDeflate64Encoder::WriteNextBlock()
{
    std::size_t const chunks = m_symbols.ChunkCount();
    std::size_t const count = chunks == 0 ? 0 : CBlockSplitter::NextBlockChunks(m_symbols, m_nextChunk);
    SSymbolStatistics statistics;
    for (std::size_t chunk = m_nextChunk; chunk < m_nextChunk + count; ++chunk)
        statistics += m_symbols.ChunkStatistics(chunk);
    bool const last = m_nextChunk + count == chunks;

    // Stored blocks need the block's input, which may have left the window.
    const std::uint8_t* raw = nullptr;
    if (m_blockStart >= m_finder.BufferStart())
        raw = m_finder.Data() + (m_blockStart - m_finder.BufferStart());
    m_blockWriter.WriteBlock(m_output, m_symbols.Symbols(m_nextChunk, count), statistics, raw,
                             last ? m_flushFinal : EFinalBlock::No);
    m_blockStart += statistics.rawBytes;
    m_nextChunk += count;
    if (!last)
        return;
    m_symbols.Clear();
    m_flushing = false;
    if (m_flushFinal == EFinalBlock::Yes) {
        m_output.AlignToByte();
        m_finished = true;
    }
}

bool CDeflate64Encoder::AcceptMatch(std::uint32_t length, std::uint32_t distance) const
{
    return length > kMinMatch || distance <= kTooFarForShortMatch;
}

std::uint32_t CDeflate64Encoder::FindMatch(std::uint32_t position, std::uint32_t atLeast, unsigned chainLimit,
                                           std::uint32_t& distance)
{
    std::uint32_t const lookahead = m_finder.End() - position;
    if (lookahead < kMinMatch)
        return 0;
    std::uint32_t const candidate = m_finder.Insert(position);
    std::uint32_t const maxLength = std::min(lookahead, kMaxMatch);
    std::uint32_t const length = m_finder.LongestMatch(position, candidate, maxLength, atLeast, chainLimit,
                                                       m_level.niceLength, distance);
    return length != 0 && AcceptMatch(length, distance) ? length : 0;
}

void CDeflate64Encoder::InsertRange(std::uint32_t first, std::uint32_t end)
{
    end = std::min(end, m_finder.End() - std::min(m_finder.End(), kMinMatch - 1));
    for (std::uint32_t position = first; position < end; ++position)
        m_finder.Insert(position);
}

void CDeflate64Encoder::ParseGreedy(std::uint32_t stop)
{
    std::uint8_t const* const data = m_finder.Data();
    std::uint32_t position = m_finder.Position();
    while (position < stop && !m_symbols.Full()) {
        std::uint32_t distance = 0;
        std::uint32_t const length = FindMatch(position, 0, m_level.maxChain, distance);
        if (length == 0) {
            m_symbols.AddLiteral(data[position]);
            ++position;
            continue;
        }
        m_symbols.AddMatch(length, distance);
        // Entering every position of a long match costs more time than the
        // matches it could still find there are worth at these levels.
        if (length <= m_level.maxLazy)
            InsertRange(position + 1, position + length);
        position += length;
    }
    m_finder.SetPosition(position);
}

void CDeflate64Encoder::ParseLazy(std::uint32_t stop)
{
    std::uint8_t const* const data = m_finder.Data();
    std::uint32_t position = m_finder.Position();
    while (position < stop && !m_symbols.Full()) {
        // Search here unless the match waiting from the previous position is
        // already long enough; then look for a longer one only.
        std::uint32_t distance = 0;
        std::uint32_t length = 0;
        std::uint32_t const previousLength = m_previousPending ? m_previousLength : 0;
        if (previousLength < m_level.maxLazy) {
            unsigned const chain = previousLength >= m_level.goodLength ? m_level.maxChain / 4 : m_level.maxChain;
            length = FindMatch(position, previousLength, std::max(chain, 1u), distance);
        } else if (m_finder.End() - position >= kMinMatch) {
            m_finder.Insert(position);
        }

        if (previousLength >= kMinMatch && length <= previousLength) {
            // The match from the previous position wins.
            m_symbols.AddMatch(previousLength, m_previousDistance);
            std::uint32_t const matchEnd = position - 1 + previousLength;
            InsertRange(position + 1, matchEnd);
            position = matchEnd;
            m_previousPending = false;
            continue;
        }
        if (m_previousPending)
            m_symbols.AddLiteral(data[position - 1]);
        m_previousPending = true;
        m_previousLength = length;
        m_previousDistance = distance;
        ++position;
    }
    m_finder.SetPosition(position);
}

bool CDeflate64Encoder::EncodeAll(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, int level,
                                  std::uint32_t niceLength) noexcept
{
    try {
        CDeflate64Encoder encoder(level, niceLength);
        out.clear();
        std::size_t inPosition = 0;
        for (;;) {
            std::size_t const size = out.size();
            std::size_t const room = std::max<std::size_t>(64 * 1024, (in.size() - inPosition) / 2);
            out.resize(size + room);
            std::size_t used = 0;
            std::size_t produced = 0;
            EStatus const status = encoder.Encode(in.data() + inPosition, in.size() - inPosition, &used,
                                                  out.data() + size, room, &produced, EFlush::Finish);
            inPosition += used;
            out.resize(size + produced);
            if (status == EStatus::StreamEnd)
                return true;
        }
    } catch (std::bad_alloc const&) {
        return false;
    }
}

// Reading across volume pieces.
#include "handlers/formats/split/JoinedStream.h"

#include "handlers/kit/Guarded.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/StreamUtils.h"

#include <algorithm>

// The total is the end of the last piece; the lookup in Read needs the pieces sorted by start.
// With no pieces the total stays 0 and every read returns no bytes.
CJoinedStream::CJoinedStream(std::vector<CPiece> pieces)
    : m_pieces(std::move(pieces))
{
    if (!m_pieces.empty())
        m_total = m_pieces.back().start + m_pieces.back().size;
}

HRESULT CJoinedStream::Read(void* data, UInt32 size, UInt32* processed)
{
    return Guarded([&]() -> HRESULT {
        if (processed)
            *processed = 0;
        // At or past the end a read succeeds with 0 bytes, which callers take as the end of the
        // stream.
        if (size == 0 || m_position >= m_total)
            return S_OK;
        // The last piece that starts at or before the position holds it.
        auto const piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), m_position,
                               [](UInt64 position, CPiece const& p) { return position < p.start; })
            - 1;
        UInt64 const inside = m_position - piece->start;
        // A read stops at the piece's end and returns short; the caller reads again for the next
        // piece. Piece start 100, size 50, position 140 and 20 asked gives 10.
        UInt32 const want = static_cast<UInt32>(std::min<UInt64>(size, piece->size - inside));
        // Seeks every time, since the piece stream's own position is not tracked here.
        RINOK(SeekTo(piece->stream, inside));
        UInt32 got = 0;
        RINOK(piece->stream->Read(data, want, &got));
        if (got == 0)
            return E_FAIL; // the piece became shorter than when it was measured
        m_position += got;
        if (processed)
            *processed = got;
        return S_OK;
    });
}

HRESULT CJoinedStream::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    RINOK(ResolveSeek(offset, origin, m_position, m_total, &m_position));
    if (newPosition)
        *newPosition = m_position;
    return S_OK;
}

HRESULT CJoinedStream::GetSize(UInt64* size)
{
    if (!size)
        return E_POINTER;
    *size = m_total;
    return S_OK;
}

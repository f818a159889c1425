// Reading the sequence of tar headers, member by member. Extended headers (pax
// 'x' and 'g' records, GNU 'L'/'K' long names, GNU sparse maps in 'S' headers
// and in pax records) are folded into the member they describe; data is never
// read, only stepped over, so a caller may read a member's data between two
// steps (an extraction in one pass over a packed stream).
#pragma once

#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/tar/TarItem.h"

#include <deque>
#include <memory>

struct CTarPendingHeaders;

// What a step of the reader found.
enum class TarStep {
    Item,   // the next member
    End,    // no more members: the end blocks, the end of the stream or damage
    NotTar, // the stream does not begin with a tar header
};

class CTarReader {
public:
    // `length` may be UINT64_MAX when the stream cannot tell its size cheaply
    // (a decompressing stream): the end is then found by reading.
    CTarReader(ISeekReadStream* stream, UInt64 length);
    ~CTarReader();
    CTarReader(CTarReader const&) = delete;
    CTarReader& operator=(CTarReader const&) = delete;

    // The next member into `item` (step Item), or where the walk ended. A
    // failure is a read error or E_ABORT. After anything but Item, every
    // further step gives End.
    HRESULT Next(CTarItem& item, TarStep& step);
    // A damaged or cut header ended the walk (the members before it stay readable).
    bool Damaged() const { return m_damaged; }
    // Where the next header is looked for.
    UInt64 Position() const { return m_position; }

private:
    HRESULT Walk(CTarItem& item, TarStep& step);

    ISeekReadStream* m_stream;
    UInt64 m_length;
    std::unique_ptr<CTarPendingHeaders> m_pending;
    UInt64 m_position { 0 };
    bool m_first { true };
    bool m_damaged { false };
    bool m_finished { false };
};

// Every member: S_OK with the members; S_FALSE when the stream does not begin
// with a tar header; another failure for a read error or E_ABORT. A damaged
// header after the first ends the list; `damaged` says so.
HRESULT ReadTarItems(ISeekReadStream* stream, UInt64 length, IOpenProgress* progress, std::deque<CTarItem>& items,
                     bool& damaged);

// The Split handler library: collecting the pieces, the joined item, entry points.
#include "handlers/formats/split/SplitHandler.h"

#include "core/PropValue.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/kit/FormatExports.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/ItemExtraction.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"
#include "platform/base/Win32Errors.h"

#include <string>

namespace {

// Most pieces followed; a set this large is already absurd, and the bound keeps
// a hostile callback from making the loop endless.
constexpr UInt32 kMaxPieces = 1000000;
// After the last piece found, this many further numbers are probed: finding one
// means a piece in between is missing.
constexpr UInt32 kGapProbes = 3;

// The name of piece `number` (counted from 1) for a first piece named like
// "archive.zip.001": the number keeps at least as many digits as the first.
std::wstring PieceName(std::wstring const& base, std::size_t width, UInt32 number)
{
    // Pads with leading zeros up to the first piece's width and never cuts digits: base
    // "archive.zip.", width 3 and number 2 give "archive.zip.002", while number 1000 gives
    // "archive.zip.1000".
    std::wstring digits = std::to_wstring(number);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), L'0');
    return base + digits;
}

}

// Close runs first, and the new pieces are stored only after every check passes, so a failed open
// leaves the handler empty. The following pieces can only be reached through the IOpenVolumes side
// of the callback.
HRESULT CSplitHandler::Open(ISeekReadStream* stream, const UInt64*, IOpenProgress* callback)
{
    return Guarded([&]() -> HRESULT {
        Close();
        // Without a stream or a callback the pieces cannot be found, so the answer is "not this
        // format" rather than an error.
        if (!stream || !callback)
            return S_FALSE;
        CComPtr<IOpenVolumes> volumes;
        if (callback->QueryInterface(IOpenVolumes::kInterfaceId, reinterpret_cast<void**>(volumes.Out())) != S_OK)
            return S_FALSE;
        CPropValue nameValue;
        RINOK(volumes->GetVolumeProperty(kpidName, &nameValue));
        // A missing or non-text name becomes empty, and the suffix check below then declines it.
        std::wstring const name = PropGetString(nameValue).value_or(std::wstring());

        // The first piece ends in '.' and digits whose value is 1.
        std::size_t const dot = name.rfind(L'.');
        // There must be a dot that is not the first character and at least one character after it,
        // so ".001" and "name." are both declined.
        if (dot == std::wstring::npos || dot == 0 || dot + 1 >= name.size())
            return S_FALSE;
        std::wstring const digits = name.substr(dot + 1);
        // Only digit strings of at most nine characters reach stoul, so it cannot throw. Any
        // padding works ("1", "01", "001"), and its length becomes the width of the following
        // names.
        if (digits.size() > 9 || digits.find_first_not_of(L"0123456789") != std::wstring::npos || std::stoul(digits) != 1)
            return S_FALSE;
        // The base keeps the dot: "archive.zip.001" gives "archive.zip.".
        std::wstring const base = name.substr(0, dot + 1);

        std::vector<CJoinedStream::CPiece> pieces;
        UInt64 total = 0;
        UInt64 length = 0;
        RINOK(GetStreamLength(stream, &length));
        // Each piece records its stream, its start within the joined whole and its length; the
        // first piece starts at 0.
        pieces.push_back({ stream, 0, length });
        total = length;
        UInt32 number = 2;
        for (; number <= kMaxPieces; ++number) {
            CComPtr<ISeekReadStream> next;
            HRESULT const result = volumes->GetVolumeStream(PieceName(base, digits.size(), number).c_str(), next.Out());
            // S_FALSE, or S_OK with no stream, means the piece is absent and ends the set; any
            // other failure is returned by RINOK below.
            if (result == S_FALSE || (result == S_OK && !next))
                break;
            RINOK(result);
            RINOK(GetStreamLength(next, &length));
            // A piece starts at the running total: lengths 100, 100 and 50 give starts 0, 100 and
            // 200, and a total of 250.
            pieces.push_back({ next, total, length });
            total += length;
            UInt64 const files = pieces.size();
            RINOK(callback->SetCompleted(&files, &total));
        }
        // `number` is now the first number not found. With pieces 1 to 4 present, 5 is absent and
        // 6, 7 and 8 are tried; finding any of them means 5 is missing.
        for (UInt32 probe = 1; probe <= kGapProbes; ++probe) {
            CComPtr<ISeekReadStream> later;
            HRESULT const result = volumes->GetVolumeStream(PieceName(base, digits.size(), number + probe).c_str(), later.Out());
            if (result == S_OK && later)
                return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); // piece `number` is missing
            if (FAILED(result))
                return result;
        }
        // The state is stored only here, after the gap probes.
        m_pieces = std::move(pieces);
        m_total = total;
        return S_OK;
    });
}

HRESULT CSplitHandler::Close()
{
    m_pieces.clear();
    m_total = 0;
    return S_OK;
}

HRESULT CSplitHandler::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = m_pieces.empty() ? 0 : 1;
    return S_OK;
}

HRESULT CSplitHandler::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (m_pieces.empty() || index != 0)
            return E_INVALIDARG;
        switch (id) {
        case kpidIsFolder:
            return PropSetBool(value, false);
        case kpidSize:
        case kpidPackedSize:
            // Pieces are plain byte cuts, so the unpacked and packed sizes are both the joined
            // length.
            return PropSetUInt64(value, m_total);
        default:
            return PropClear(value); // no path: the program names the item after the first piece
        }
    });
}

HRESULT CSplitHandler::GetArchiveProperty(PROPID, PROPVARIANT* value)
{
    // There are no archive-level properties: every id comes back empty.
    return PropClear(value);
}

HRESULT CSplitHandler::GetItemStream(UInt32 index, IReadStream** stream)
{
    return Guarded([&]() -> HRESULT {
        if (!stream)
            return E_POINTER;
        *stream = nullptr;
        if (m_pieces.empty() || index != 0)
            return E_INVALIDARG;
        // Each call builds a new joined stream over the stored pieces; Detach passes its reference
        // to the caller.
        CComPtr<ISeekReadStream> joined = new CJoinedStream(m_pieces);
        *stream = joined.Detach();
        return S_OK;
    });
}

HRESULT CSplitHandler::Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!callback)
            return E_INVALIDARG;
        std::vector<UInt32> selected;
        // The count is 1 or 0, so only index 0 can be selected.
        RINOK(ResolveExtractIndices(indices, count, m_pieces.empty() ? 0 : 1, selected));
        if (selected.empty())
            return S_OK;
        RINOK(callback->SetTotal(m_total));
        auto const produce = [&](COutputSink& sink) -> HRESULT {
            CComPtr<ISeekReadStream> joined = new CJoinedStream(m_pieces);
            UInt64 copied = 0;
            HRESULT const result = CopyToSink(joined, sink, m_total, &copied);
            // A generic failure while copying counts as a data error in the item; other failures
            // pass through unchanged.
            if (result == E_FAIL)
                return kDataErrorResult;
            RINOK(result);
            // Fewer bytes than the total recorded at open is also a data error.
            return copied == m_total ? S_OK : kDataErrorResult;
        };
        RINOK(ExtractItem(callback, 0, testMode, produce));
        return callback->SetCompleted(&m_total);
    });
}

namespace {
// The factory returns the handler through its IArchiveReader base, which picks one IUnknown
// pointer for a class with several interface bases.
CFormatDescription const kSplitFormat {
    L"Split",
    MakeFormatClassId(0x06),
    L"001",
    nullptr,
    false,
    false,
    {},
    false,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CSplitHandler); },
};
}

KELBRA_EXPORT_FORMAT(kSplitFormat)

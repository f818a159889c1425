// The Tar handler: opening, item properties, extraction, entry points. Writing
// is in TarUpdate.cpp.
#include "handlers/formats/tar/TarHandler.h"

#include "handlers/formats/tar/TarHeader.h"
#include "handlers/formats/tar/TarReader.h"
#include "handlers/kit/FormatExports.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PosixItemNames.h"
#include "handlers/kit/PosixItemProperties.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"

#include <unordered_map>

namespace {

UInt32 PosixTypeBits(CTarItem const& item)
{
    if (item.IsFolder())
        return kPosixTypeFolder;
    switch (item.type) {
    case TarType::kSymbolicLink:
        return kPosixTypeSymbolicLink;
    case TarType::kCharacterDevice:
        return 0020000;
    case TarType::kBlockDevice:
        return 0060000;
    case TarType::kFifo:
        return 0010000;
    default:
        return kPosixTypeFile;
    }
}

}

HRESULT CTarHandler::Open(ISeekReadStream* stream, const UInt64*, IOpenProgress* callback)
{
    return Guarded([&]() -> HRESULT {
        Close();
        if (!stream)
            return E_INVALIDARG;
        // A decompressing stream learns its length only by decoding everything:
        // ask only streams that know it; the reader finds the end otherwise.
        UInt64 length = UINT64_MAX;
        CComPtr<IStreamSize> sizer;
        if (stream->QueryInterface(IStreamSize::kInterfaceId, reinterpret_cast<void**>(sizer.Out())) == S_OK)
            RINOK(sizer->GetSize(&length));
        RINOK(SeekTo(stream, 0));
        std::vector<CTarItem> items;
        bool damaged = false;
        HRESULT const result = ReadTarItems(stream, length, callback, items, damaged);
        if (result != S_OK)
            return result;
        // Nothing readable before the damage: not an archive this handler can show.
        if (damaged && items.empty())
            return S_FALSE;
        m_stream = stream;
        m_length = length;
        m_items = std::move(items);
        m_damaged = damaged;
        ResolveHardLinks();
        return S_OK;
    });
}

void CTarHandler::ResolveHardLinks()
{
    std::unordered_map<std::string_view, UInt32> lastFile;
    for (UInt32 i = 0; i < m_items.size(); ++i) {
        CTarItem& item = m_items[i];
        if (item.type == TarType::kHardLink) {
            auto found = lastFile.find(HardLinkKey(item.linkName));
            if (found != lastFile.end()) {
                item.linkTarget = found->second;
                item.size = m_items[found->second].size;
            } else {
                item.size = item.linkName.size();
            }
        } else if (item.HasFileData()) {
            lastFile[HardLinkKey(item.name)] = i;
        }
    }
}

HRESULT CTarHandler::Close()
{
    m_stream.Release();
    m_items.clear();
    m_length = 0;
    m_damaged = false;
    return S_OK;
}

HRESULT CTarHandler::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<UInt32>(m_items.size());
    return S_OK;
}

HRESULT CTarHandler::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (index >= m_items.size())
            return E_INVALIDARG;
        CTarItem const& item = m_items[index];
        CPosixItemFacts facts;
        facts.name = item.name;
        facts.isFolder = item.IsFolder();
        facts.size = item.IsFolder() ? 0 : item.size;
        facts.packedSize = RoundUpToBlock(item.packedSize);
        facts.mode = PosixTypeBits(item) | item.mode;
        facts.writeTime = item.writeTime;
        facts.accessTime = item.accessTime;
        facts.user = item.user;
        facts.group = item.group;
        if (item.IsLink())
            facts.linkName = item.linkName;
        return PosixItemProperty(facts, id, value);
    });
}

HRESULT CTarHandler::GetArchiveProperty(PROPID, PROPVARIANT* value)
{
    return PropClear(value);
}

HRESULT CTarHandler::ProduceSparseData(CTarItem const& item, COutputSink& sink)
{
    // The map must describe ordered, non-overlapping stretches inside the file
    // whose lengths add up to the stored data.
    UInt64 position = 0;
    UInt64 stored = 0;
    for (auto const& entry : item.sparseMap) {
        if (entry.offset < position || entry.offset > item.size || entry.size > item.size - entry.offset)
            return kDataErrorResult;
        position = entry.offset + entry.size;
        stored += entry.size;
    }
    if (stored != item.packedSize)
        return kDataErrorResult;
    CComPtr<ISeekReadStream> data = new CSubReadStream(m_stream, item.dataOffset, item.packedSize);
    position = 0;
    for (auto const& entry : item.sparseMap) {
        RINOK(sink.WriteZeros(entry.offset - position));
        UInt64 copied = 0;
        RINOK(CopyToSink(data, sink, entry.size, &copied));
        if (copied != entry.size)
            return kDataErrorResult;
        position = entry.offset + entry.size;
    }
    return sink.WriteZeros(item.size - position);
}

HRESULT CTarHandler::ProduceData(CTarItem const& item, COutputSink& sink)
{
    if (item.IsFolder())
        return S_OK;
    if (item.type == TarType::kHardLink && item.linkTarget)
        return ProduceData(m_items[*item.linkTarget], sink);
    if (item.IsLink())
        return sink.Write(item.linkName.data(), item.linkName.size());
    if (!item.HasFileData())
        return kUnsupportedMethodResult;
    if (item.isSparse)
        return ProduceSparseData(item, sink);
    if (item.dataOffset > m_length)
        return kDataErrorResult;
    CComPtr<ISeekReadStream> data = new CSubReadStream(m_stream, item.dataOffset, item.packedSize);
    UInt64 copied = 0;
    RINOK(CopyToSink(data, sink, item.packedSize, &copied));
    return copied == item.packedSize ? S_OK : kDataErrorResult;
}

HRESULT CTarHandler::Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!callback)
            return E_INVALIDARG;
        std::vector<UInt32> selected;
        RINOK(ResolveExtractIndices(indices, count, static_cast<UInt32>(m_items.size()), selected));
        UInt64 total = 0;
        for (UInt32 index : selected)
            total += m_items[index].size;
        RINOK(callback->SetTotal(total));
        UInt64 completed = 0;
        for (UInt32 index : selected) {
            RINOK(callback->SetCompleted(&completed));
            auto const produce = [&](COutputSink& sink) { return ProduceData(m_items[index], sink); };
            RINOK(ExtractItem(callback, index, testMode, produce));
            completed += m_items[index].size;
        }
        RINOK(callback->SetCompleted(&completed));
        // The members after a damaged or cut header are lost: the archive is
        // damaged whichever members were asked for.
        return m_damaged ? kDataErrorResult : S_OK;
    });
}

HRESULT CTarHandler::GetTimePrecision(UInt32* precision)
{
    if (!precision)
        return E_POINTER;
    *precision = static_cast<UInt32>(TimePrecision::UnixSeconds);
    return S_OK;
}

namespace {
CFormatDescription const kTarFormat {
    L"Tar",
    MakeFormatClassId(0x02),
    L"tar",
    nullptr,
    true,
    false,
    {}, // "ustar" sits at offset 257; the reader checks the header checksum instead
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CTarHandler); },
};
}

KELBRA_EXPORT_FORMAT(kTarFormat)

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

// Folders are checked before the type because a type '0' member whose name ends in a slash is a
// folder. The device and FIFO values are the POSIX S_IFCHR, S_IFBLK and S_IFIFO bits.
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

CTarHandler::CTarHandler() = default;
CTarHandler::~CTarHandler() = default;

// UINT64_MAX stands for "unknown". The seek to 0 runs in both cases, so reading always starts at
// the first block.
HRESULT CTarHandler::StreamLength(ISeekReadStream* stream, UInt64& length)
{
    // A decompressing stream learns its length only by decoding everything:
    // ask only streams that know it; the reader finds the end otherwise.
    length = UINT64_MAX;
    CComPtr<IStreamSize> sizer;
    if (stream->QueryInterface(IStreamSize::kInterfaceId, reinterpret_cast<void**>(sizer.Out())) == S_OK)
        RINOK(sizer->GetSize(&length));
    return SeekTo(stream, 0);
}

HRESULT CTarHandler::Open(ISeekReadStream* stream, const UInt64*, IOpenProgress* callback)
{
    return Guarded([&]() -> HRESULT {
        Close();
        if (!stream)
            return E_INVALIDARG;
        UInt64 length = 0;
        RINOK(StreamLength(stream, length));
        std::deque<CTarItem> items;
        bool damaged = false;
        HRESULT const result = ReadTarItems(stream, length, callback, items, damaged);
        // Any result other than S_OK, including S_FALSE, is passed on as it is, and nothing is
        // stored.
        if (result != S_OK)
            return result;
        // Nothing readable before the damage: not an archive this handler can show.
        if (damaged && items.empty())
            return S_FALSE;
        m_stream = stream;
        m_length = length;
        m_damaged = damaged;
        m_items = std::move(items);
        // Links are resolved in archive order, so a hard link can only reach earlier members.
        for (UInt32 index = 0; index < m_items.size(); ++index)
            LinkItem(index);
        return S_OK;
    });
}

// Reads only the first header. When a member is found, the reader is kept in m_onePassReader so
// that ExtractOnePass can read the rest.
HRESULT CTarHandler::OpenForOnePass(ISeekReadStream* stream, IOpenProgress*)
{
    return Guarded([&]() -> HRESULT {
        Close();
        if (!stream)
            return E_INVALIDARG;
        UInt64 length = 0;
        RINOK(StreamLength(stream, length));
        auto reader = std::make_unique<CTarReader>(stream, length);
        CTarItem item;
        TarStep step = TarStep::End;
        RINOK(reader->Next(item, step));
        // As Open: not a tar, or damaged before anything readable.
        if (step == TarStep::NotTar || (step == TarStep::End && reader->Damaged()))
            return S_FALSE;
        m_stream = stream;
        m_length = length;
        // An End with no damage is an empty archive: it opens with no items and no reader.
        if (step == TarStep::Item) {
            AddItem(std::move(item));
            m_onePassReader = std::move(reader);
        }
        return S_OK;
    });
}

// Appending to a deque leaves the existing members in place, so the names that m_lastFile points
// at stay valid.
void CTarHandler::AddItem(CTarItem&& item)
{
    m_items.push_back(std::move(item));
    LinkItem(static_cast<UInt32>(m_items.size() - 1));
}

// Example: a.txt (10 bytes) at index 0, then b as a hard link to a.txt. At b the catch-up loop
// records a.txt as index 0, so b gets linkTarget 0 and size 10.
void CTarHandler::LinkItem(UInt32 index)
{
    CTarItem& item = m_items[index];
    if (item.type == TarType::kHardLink) {
        if (!m_linkTargetsKnown) {
            // The first hard link: the members before it are looked at once,
            // later ones as they come. Archives without links pay nothing.
            m_linkTargetsKnown = true;
            for (UInt32 i = 0; i < index; ++i)
                NoteLinkTarget(i);
        }
        auto found = m_lastFile.find(HardLinkKey(item.linkName));
        if (found != m_lastFile.end()) {
            item.linkTarget = found->second;
            item.size = m_items[found->second].size;
        } else {
            // With no target, the extracted content is the link path, so the size is its length.
            item.size = item.linkName.size();
        }
    } else if (m_linkTargetsKnown) {
        // From the first hard link on, every new member is recorded as it arrives; the catch-up
        // loop covered the earlier ones.
        NoteLinkTarget(index);
    }
}

void CTarHandler::NoteLinkTarget(UInt32 index)
{
    CTarItem const& item = m_items[index];
    // A later member of the same name overwrites the entry, so a link resolves to the last earlier
    // member with that name.
    if (item.type != TarType::kHardLink && item.HasFileData())
        m_lastFile[HardLinkKey(item.name)] = index;
}

HRESULT CTarHandler::ReadNextItem(bool& added)
{
    added = false;
    if (!m_onePassReader)
        return S_OK;
    CTarItem item;
    TarStep step = TarStep::End;
    HRESULT const result = m_onePassReader->Next(item, step);
    // An End, a NotTar or an error ends the pass: the damage flag is kept and the reader is
    // dropped, so later calls report nothing added.
    if (result != S_OK || step != TarStep::Item) {
        m_damaged = m_onePassReader->Damaged();
        m_onePassReader.reset();
        return result;
    }
    AddItem(std::move(item));
    added = true;
    return S_OK;
}

HRESULT CTarHandler::Close()
{
    // Everything is reset, including the hard-link bookkeeping, so each Open starts from nothing.
    m_onePassReader.reset();
    m_stream.Release();
    m_items.clear();
    m_lastFile.clear();
    m_linkTargetsKnown = false;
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
        // Folders report a size of 0 whatever their header says.
        facts.size = item.IsFolder() ? 0 : item.size;
        // Padded to whole blocks: 1000 stored bytes are shown as 1024.
        facts.packedSize = RoundUpToBlock(item.packedSize);
        // Type bits and permission bits are combined: a folder with 0755 gives 040755.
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
        // Checking offset <= size first lets the subtraction test the stretch end without
        // overflowing offset + size.
        if (entry.offset < position || entry.offset > item.size || entry.size > item.size - entry.offset)
            return kDataErrorResult;
        position = entry.offset + entry.size;
        stored += entry.size;
    }
    // Example: size 10000 and map {0,512},{8192,1024} pass the checks, provided packedSize is
    // 1536. The output is 512 copied, 7680 zeros, 1024 copied and 784 zeros, 10000 bytes in all.
    if (stored != item.packedSize)
        return kDataErrorResult;
    // The stored stretches lie back to back, so one stream is read straight through.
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
    // A target is never itself a hard link, because NoteLinkTarget skips hard links, so this
    // recursion goes one level deep.
    if (item.type == TarType::kHardLink && item.linkTarget)
        return ProduceData(m_items[*item.linkTarget], sink);
    if (item.IsLink())
        return sink.Write(item.linkName.data(), item.linkName.size());
    if (!item.HasFileData())
        return kUnsupportedMethodResult;
    if (item.isSparse)
        return ProduceSparseData(item, sink);
    // When the length is unknown (UINT64_MAX), this test never fails, and a short copy below
    // catches truncation instead.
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
            // Progress is reported before each member, so it counts only the members already
            // finished.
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

// Members already in m_items (at least the one from OpenForOnePass) are offered first. Each time
// the index reaches the end, one more header is read, so every index is put to the selection in
// archive order.
HRESULT CTarHandler::ExtractOnePass(IItemSelection* selection, Int32 testMode, IExtractCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!selection || !callback || !m_stream)
            return E_INVALIDARG;
        UInt64 completed = 0;
        for (UInt32 index = 0;; ++index) {
            if (index == m_items.size()) {
                // The data of the member before was read or stepped over:
                // the reader goes on at the next header.
                bool added = false;
                // Errors from the reader are returned; no member added means the archive has
                // ended.
                RINOK(ReadNextItem(added));
                if (!added)
                    break;
            }
            Int32 selected = 0;
            RINOK(selection->SelectItem(index, &selected));
            if (!selected)
                continue;
            auto const produce = [&](COutputSink& sink) { return ProduceData(m_items[index], sink); };
            RINOK(ExtractItem(callback, index, testMode, produce));
            completed += m_items[index].size;
            RINOK(callback->SetCompleted(&completed));
        }
        // The members after a damaged or cut header are lost.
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

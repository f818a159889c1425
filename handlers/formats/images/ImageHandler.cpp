// The image handler: indexing with libarchive, item properties, extraction.
#include "handlers/formats/images/ImageHandler.h"

#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PosixItemNames.h"
#include "handlers/kit/PosixItemProperties.h"
#include "handlers/kit/PropertyValues.h"

#include <archive_entry.h>

#include <numeric>
#include <unordered_map>

namespace {

// Entries reported per progress call while indexing.
constexpr std::size_t kProgressStep = 256;
// The most hard link data kept in memory between the members of a group.
constexpr UInt64 kCachedDataLimit = 16u << 20;

// A time counts only when libarchive marked it set and its fraction lies in 0..999999999; an
// out-of-range fraction drops the whole time instead of clamping it, so seconds 100 with
// 1000000000 nanoseconds lists no time at all.
std::optional<CUnixTime> UnixTimeOf(bool isSet, Int64 seconds, long nanoseconds)
{
    if (!isSet || nanoseconds < 0 || nanoseconds > 999999999)
        return std::nullopt;
    return CUnixTime { seconds, static_cast<UInt32>(nanoseconds) };
}

std::string TextOf(const char* text) { return text ? std::string(text) : std::string(); }

// The kind starts as File and the tests run in order: folder and symbolic link by file type first,
// then any entry naming a hard link target, then devices, FIFOs and sockets; whatever is left, a
// regular file, stays File.
CImageItem ItemFromEntry(archive_entry* entry, UInt32 ordinal)
{
    CImageItem item;
    item.ordinal = ordinal;
    item.name = TextOf(archive_entry_pathname(entry));
    item.mode = static_cast<UInt32>(archive_entry_mode(entry));
    unsigned const type = archive_entry_filetype(entry);
    const char* const hardLink = archive_entry_hardlink(entry);
    if (type == AE_IFDIR) {
        item.kind = ImageItemKind::Folder;
    } else if (type == AE_IFLNK) {
        item.kind = ImageItemKind::SymbolicLink;
        item.linkName = TextOf(archive_entry_symlink(entry));
    } else if (hardLink) {
        item.kind = ImageItemKind::HardLink;
        item.linkName = hardLink;
    } else if (type == AE_IFCHR || type == AE_IFBLK || type == AE_IFIFO || type == AE_IFSOCK) {
        item.kind = ImageItemKind::Device;
    }
    // Only entries that can carry content take a stored size; a size libarchive reports for a
    // folder or symbolic link is ignored, and a missing or non-positive size stays 0.
    bool const hasData = item.kind == ImageItemKind::File || item.kind == ImageItemKind::HardLink;
    if (hasData && archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
        item.storedSize = static_cast<UInt64>(archive_entry_size(entry));
    item.writeTime = UnixTimeOf(archive_entry_mtime_is_set(entry), archive_entry_mtime(entry),
                                archive_entry_mtime_nsec(entry));
    item.accessTime = UnixTimeOf(archive_entry_atime_is_set(entry), archive_entry_atime(entry),
                                 archive_entry_atime_nsec(entry));
    item.user = TextOf(archive_entry_uname(entry));
    item.group = TextOf(archive_entry_gname(entry));
    return item;
}

// The symbol index a linker puts at the front of a static library: not a
// member anyone stored, and "/" would make no item path.
bool IsArSymbolIndex(std::string const& name)
{
    return name == "/" || name == "/SYM64/" || name == "__.SYMDEF" || name == "__.SYMDEF SORTED";
}

// "." (the root folder of a disc image, the first entry of `find . | cpio`)
// names the folder the archive extracts into, not an item in it.
bool IsOwnFolderEntry(std::string const& name)
{
    std::string_view const key = HardLinkKey(name);
    return key.empty() || key == ".";
}

// Union-find lookup with path halving: each step points a node at its grandparent. With parent
// [0,0,1,2], FindRoot(3) sets parent[3] to 1, then parent[1] to 0, returns 0 and leaves [0,0,1,1].
UInt32 FindRoot(std::vector<UInt32>& parent, UInt32 index)
{
    while (parent[index] != index) {
        parent[index] = parent[parent[index]];
        index = parent[index];
    }
    return index;
}

}

// Close runs first and the index is built in locals, committed only after the loop, so any early
// return leaves the handler empty rather than half-filled.
HRESULT CImageHandler::Open(ISeekReadStream* stream, const UInt64*, IOpenProgress* callback)
{
    return Guarded([&]() -> HRESULT {
        Close();
        if (!stream)
            return E_INVALIDARG;
        CLibArchiveInput input(stream, m_format);
        RINOK(input.Open());
        std::vector<CImageItem> items;
        bool damaged = false;
        for (;;) {
            archive_entry* entry = nullptr;
            HRESULT const result = input.Next(&entry);
            // S_FALSE is libarchive's regular end; an ar archive has no end marker, so unread
            // bytes after it mean a cut or broken header.
            if (result == S_FALSE) {
                // Without an end marker, bytes left over are a cut or broken header.
                if (m_format == ImageFormat::Ar) {
                    bool reachedEnd = false;
                    RINOK(input.ReachedStreamEnd(&reachedEnd));
                    damaged = !reachedEnd;
                }
                break;
            }
            if (result == kDataErrorResult) {
                damaged = true;
                break;
            }
            RINOK(result);
            // The ordinal is the entry's place in libarchive's sequence, counting the entries
            // skipped below, so it differs from the index in m_items; PositionAt needs it to find
            // the entry again in a new pass.
            CImageItem item = ItemFromEntry(entry, input.Ordinal() - 1);
            if (IsOwnFolderEntry(item.name) || (m_format == ImageFormat::Ar && IsArSymbolIndex(item.name)))
                continue;
            items.push_back(std::move(item));
            // Progress goes out at 256, 512 and so on items kept, not entries read.
            if (callback && items.size() % kProgressStep == 0) {
                UInt64 const files = items.size();
                RINOK(callback->SetCompleted(&files, nullptr));
            }
        }
        // Nothing readable before the damage: not an archive this handler can show.
        if (damaged && items.empty())
            return S_FALSE;
        m_stream = stream;
        m_items = std::move(items);
        m_damaged = damaged;
        // Needs m_items in place: the groups are worked out on the committed list.
        LinkHardLinkGroups();
        return S_OK;
    });
}

// Hard links join their targets into groups that share one content. Formats
// differ in which member stores it (cpio's newc stores it with the last link,
// others with the first), so the member with data serves the whole group.
void CImageHandler::LinkHardLinkGroups()
{
    // Each item starts as its own group; byName holds views into names in m_items, which stay
    // unchanged while the map lives.
    std::vector<UInt32> parent(m_items.size());
    std::iota(parent.begin(), parent.end(), UInt32(0));
    std::vector<bool> linked(m_items.size(), false);
    std::unordered_map<std::string_view, UInt32> byName;
    for (UInt32 i = 0; i < m_items.size(); ++i) {
        CImageItem const& item = m_items[i];
        if (item.kind == ImageItemKind::HardLink) {
            // Only names seen before this item are searched, so a link whose target comes later
            // stays unlinked and keeps no data source.
            auto const found = byName.find(HardLinkKey(item.linkName));
            if (found != byName.end()) {
                parent[FindRoot(parent, i)] = FindRoot(parent, found->second);
                linked[i] = true;
            }
        }
        // Registered after the lookup; a later entry of the same name replaces the earlier one, so
        // a link joins the most recent earlier match.
        if (item.kind == ImageItemKind::File || item.kind == ImageItemKind::HardLink)
            byName[HardLinkKey(item.name)] = i;
    }
    // The member of each group with the most data stored (the first of equals).
    std::unordered_map<UInt32, UInt32> carrier;
    // Only a strictly larger size replaces the holder, so the first of equals wins; a newc group
    // stored as sizes 0, 0, 500 is carried by its third member.
    for (UInt32 i = 0; i < m_items.size(); ++i) {
        auto const [place, added] = carrier.try_emplace(FindRoot(parent, i), i);
        if (!added && m_items[i].storedSize > m_items[place->second].storedSize)
            place->second = i;
    }
    for (UInt32 i = 0; i < m_items.size(); ++i) {
        CImageItem& item = m_items[i];
        // Folders, symbolic links, devices and unlinked hard links get no data source and extract
        // as their link text or nothing.
        if (item.kind != ImageItemKind::File && !(item.kind == ImageItemKind::HardLink && linked[i]))
            continue;
        UInt32 const source = carrier[FindRoot(parent, i)];
        // An item with its own data, or a group with none, points at itself; a plain file with
        // nothing stored then produces no bytes.
        item.dataSource = item.storedSize == 0 && m_items[source].storedSize > 0 ? source : i;
    }
}

// The listed size is what extraction writes: the carrier's stored size, or for a link without a
// data source the target path length, so a symbolic link to "../lib" lists 6.
UInt64 CImageHandler::ListedSize(CImageItem const& item) const
{
    if (item.dataSource)
        return m_items[*item.dataSource].storedSize;
    return item.IsLink() ? item.linkName.size() : 0;
}

HRESULT CImageHandler::Close()
{
    m_pass.reset();
    m_stream.Release();
    m_items.clear();
    m_damaged = false;
    return S_OK;
}

HRESULT CImageHandler::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<UInt32>(m_items.size());
    return S_OK;
}

HRESULT CImageHandler::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (index >= m_items.size())
            return E_INVALIDARG;
        CImageItem const& item = m_items[index];
        CPosixItemFacts facts;
        facts.name = item.name;
        facts.isFolder = item.IsFolder();
        facts.size = ListedSize(item);
        facts.packedSize = item.storedSize;
        facts.mode = item.mode;
        facts.writeTime = item.writeTime;
        facts.accessTime = item.accessTime;
        facts.user = item.user;
        facts.group = item.group;
        if (item.IsLink())
            facts.linkName = item.linkName;
        return PosixItemProperty(facts, id, value);
    });
}

HRESULT CImageHandler::GetArchiveProperty(PROPID, PROPVARIANT* value)
{
    return PropClear(value);
}

HRESULT CImageHandler::PositionAt(UInt32 ordinal)
{
    UInt32 const wanted = ordinal + 1;
    // A new pass starts when there is none, it failed, it has gone past the entry, or it stands on
    // the entry but its data was already read, since libarchive cannot read an entry's data twice.
    // With the pass on entry 4 whose data was read, asking for ordinal 4 gives wanted 5, equal and
    // read, so the archive is walked again from the start.
    if (!m_pass || m_pass->Failed() || m_pass->Ordinal() > wanted || (m_pass->Ordinal() == wanted && m_passDataRead)) {
        m_pass = std::make_unique<CLibArchiveInput>(m_stream, m_format);
        m_passDataRead = false;
        HRESULT const opened = m_pass->Open();
        // The stream was recognised when it was opened: now it is damaged.
        if (opened == S_FALSE)
            return kDataErrorResult;
        RINOK(opened);
    }
    while (m_pass->Ordinal() < wanted) {
        archive_entry* entry = nullptr;
        HRESULT const result = m_pass->Next(&entry);
        // Each header reached has its data still unread.
        m_passDataRead = false;
        // The index listed the entry, so an end before it means the archive changed or is damaged.
        if (result == S_FALSE)
            return kDataErrorResult;
        RINOK(result);
    }
    return S_OK;
}

HRESULT CImageHandler::ProduceData(CImageItem const& item, COutputSink& sink)
{
    switch (item.kind) {
    case ImageItemKind::Folder:
        return S_OK;
    case ImageItemKind::Device:
        return kUnsupportedMethodResult;
    case ImageItemKind::SymbolicLink:
        return sink.Write(item.linkName.data(), item.linkName.size());
    case ImageItemKind::File:
    case ImageItemKind::HardLink:
        break;
    }
    // A hard link whose target was not found extracts as its target path.
    if (!item.dataSource)
        return sink.Write(item.linkName.data(), item.linkName.size());
    CImageItem const& source = m_items[*item.dataSource];
    if (source.storedSize == 0)
        return S_OK;
    // The carrier lies after this item in the archive, as in newc; reading it moves the pass past
    // entries that later items need, forcing a new pass for them.
    bool const ahead = source.ordinal > item.ordinal;
    if (ahead && m_cachedSource == *item.dataSource)
        return sink.Write(m_cachedData.data(), m_cachedData.size());
    RINOK(PositionAt(source.ordinal));
    // Marked before the read, so a failed or partial read also forces a new pass the next time
    // this entry is asked for.
    m_passDataRead = true;
    // Data behind the item, or larger than 16 MiB (16777216 bytes), streams straight to the sink
    // without being kept.
    if (!ahead || source.storedSize > kCachedDataLimit)
        return m_pass->ReadData(sink, source.storedSize);
    // Cleared first so a failed read leaves no old data paired with a source.
    m_cachedSource.reset();
    CComPtr<CBufferWriteStream> buffer(new CBufferWriteStream);
    COutputSink bufferSink(buffer);
    RINOK(m_pass->ReadData(bufferSink, source.storedSize));
    m_cachedData = buffer->Data();
    m_cachedSource = *item.dataSource;
    return sink.Write(m_cachedData.data(), m_cachedData.size());
}

HRESULT CImageHandler::Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!callback)
            return E_INVALIDARG;
        std::vector<UInt32> selected;
        RINOK(ResolveExtractIndices(indices, count, static_cast<UInt32>(m_items.size()), selected));
        // The total uses the same listed sizes as the completed count, so progress ends at the
        // total when every item extracts.
        UInt64 total = 0;
        for (UInt32 index : selected)
            total += ListedSize(m_items[index]);
        RINOK(callback->SetTotal(total));
        UInt64 completed = 0;
        HRESULT result = S_OK;
        for (UInt32 index : selected) {
            result = callback->SetCompleted(&completed);
            // Any result but S_OK from the callback ends the loop, and the cleanup below still
            // runs.
            if (result != S_OK)
                break;
            auto const produce = [&](COutputSink& sink) { return ProduceData(m_items[index], sink); };
            result = ExtractItem(callback, index, testMode, produce);
            if (result != S_OK)
                break;
            completed += ListedSize(m_items[index]);
        }
        // The pass holds libarchive's buffers: free them between extractions.
        m_pass.reset();
        // The cache lives for one extraction only; the next may find the pass elsewhere and the
        // data freed.
        m_cachedSource.reset();
        m_cachedData = {};
        RINOK(result);
        RINOK(callback->SetCompleted(&completed));
        // The entries after damage are lost: the archive is damaged whichever
        // entries were asked for.
        return m_damaged ? kDataErrorResult : S_OK;
    });
}

// The 7z handler: opening and listing through libarchive and the header reader,
// extraction, entry points. Writing is in SevenZipUpdate.cpp.
#include "handlers/formats/7z/SevenZipHandler.h"

#include "folders/ItemProperty.h"
#include "handlers/formats/7z/LibarchiveReader.h"
#include "handlers/formats/7z/Utf8LocaleScope.h"
#include "handlers/formats/7z/SevenZipHeader.h"
#include "handlers/kit/FormatExports.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/ItemExtraction.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/Utf8Text.h"

#include <algorithm>

namespace {

constexpr std::size_t kDataChunk = 1 << 16;
constexpr std::size_t kProgressStep = 256;

std::optional<CUnixTime> EntryTime(bool isSet, time_t seconds, long nanoseconds)
{
    if (!isSet)
        return std::nullopt;
    return CUnixTime { static_cast<Int64>(seconds), static_cast<UInt32>(std::clamp<long>(nanoseconds, 0, 999999999)) };
}

C7zItem ItemFromEntry(archive_entry* entry)
{
    C7zItem item;
    // The wide form converts from the archive's UTF-16 without the process locale.
    if (const wchar_t* wide = archive_entry_pathname_w(entry)) {
        item.name = WideToUtf8(wide);
    } else {
        const char* name = archive_entry_pathname_utf8(entry);
        item.name = name ? name : "";
    }
    item.isFolder = archive_entry_filetype(entry) == AE_IFDIR;
    item.isLink = archive_entry_filetype(entry) == AE_IFLNK;
    if (const wchar_t* target = archive_entry_symlink_w(entry))
        item.linkTarget = WideToUtf8(target);
    if (archive_entry_size_is_set(entry))
        item.size = static_cast<UInt64>(std::max<la_int64_t>(archive_entry_size(entry), 0));
    item.mode = archive_entry_mode(entry) & 0xFFFF;
    item.writeTime = EntryTime(archive_entry_mtime_is_set(entry), archive_entry_mtime(entry), archive_entry_mtime_nsec(entry));
    item.accessTime = EntryTime(archive_entry_atime_is_set(entry), archive_entry_atime(entry), archive_entry_atime_nsec(entry));
    item.creationTime = EntryTime(archive_entry_birthtime_is_set(entry), archive_entry_birthtime(entry),
                                  archive_entry_birthtime_nsec(entry));
    item.encrypted = archive_entry_is_data_encrypted(entry) != 0;
    return item;
}

HRESULT SetTime(PROPVARIANT* value, std::optional<CUnixTime> const& time)
{
    if (time) {
        if (auto fileTime = FileTimeFromUnix(time->seconds, time->nanoseconds))
            return PropSetFileTime(value, *fileTime);
    }
    return PropClear(value);
}

}

HRESULT CSevenZipHandler::Open(ISeekReadStream* stream, const UInt64*, IOpenProgress* callback)
{
    return Guarded([&]() -> HRESULT {
        CUtf8LocaleScope const utf8Names;
        Close();
        if (!stream)
            return E_INVALIDARG;
        C7zHeaderInfo header;
        HRESULT const headerResult = Read7zHeaderInfo(stream, header);
        if (headerResult == S_FALSE)
            return S_FALSE;
        if (headerResult == kUnsupportedMethodResult)
            return kUnsupportedMethodResult; // an encrypted header: nothing can be listed
        // libarchive believes the sizes a header states (it allocates a coder's
        // property size as read, for one), so a header that our own reader
        // finds damaged or oversized never reaches it.
        if (FAILED(headerResult))
            return headerResult;

        CLibarchiveReader reader;
        RINOK(reader.Open(stream));
        std::vector<C7zItem> items;
        for (;;) {
            archive_entry* entry = nullptr;
            HRESULT const next = reader.Next(&entry);
            if (next == S_FALSE)
                break;
            if (next != S_OK) {
                if (next == E_ABORT || items.empty())
                    return next;
                break; // damaged after some items: those stay listed
            }
            items.push_back(ItemFromEntry(entry));
            if (callback && items.size() % kProgressStep == 0) {
                UInt64 const count = items.size();
                RINOK(callback->SetCompleted(&count, nullptr));
            }
        }
        // The header's view of the files lines up with libarchive's when both
        // count the same files.
        if (headerResult == S_OK && header.files.size() == items.size()) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                C7zFile const& file = header.files[i];
                if (!file.folder)
                    continue;
                C7zFolder const& folder = header.folders[*file.folder];
                items[i].method = folder.MethodText();
                items[i].packedSize = file.firstInFolder ? folder.packedSize : 0;
                items[i].dictionarySize = folder.DictionarySize();
                items[i].encrypted = items[i].encrypted || folder.IsEncrypted();
                items[i].solid = folder.unpackStreams > 1;
            }
        }
        m_stream = stream;
        m_items = std::move(items);
        return S_OK;
    });
}

HRESULT CSevenZipHandler::Close()
{
    m_stream.Release();
    m_items.clear();
    return S_OK;
}

HRESULT CSevenZipHandler::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<UInt32>(m_items.size());
    return S_OK;
}

HRESULT CSevenZipHandler::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (index >= m_items.size())
            return E_INVALIDARG;
        C7zItem const& item = m_items[index];
        switch (id) {
        case kpidPath: {
            std::wstring path = Utf8ToWide(item.name);
            std::replace(path.begin(), path.end(), L'/', L'\\');
            while (path.size() > 1 && path.back() == L'\\')
                path.pop_back();
            return PropSetString(value, path);
        }
        case kpidIsFolder:
            return PropSetBool(value, item.isFolder);
        case kpidSize:
            return item.isFolder ? PropSetUInt64(value, 0) : (item.size ? PropSetUInt64(value, *item.size) : PropClear(value));
        case kpidPackedSize:
            return item.packedSize ? PropSetUInt64(value, *item.packedSize) : PropClear(value);
        case kpidAttributes:
            return PropSetUInt32(value, AttributesFromPosixMode(item.mode, item.isFolder));
        case kpidCreationTime:
            return SetTime(value, item.creationTime);
        case kpidAccessTime:
            return SetTime(value, item.accessTime);
        case kpidWriteTime:
            return SetTime(value, item.writeTime);
        case kpidEncrypted:
            return PropSetBool(value, item.encrypted);
        case kpidMethod:
            return item.method.empty() ? PropClear(value) : PropSetString(value, item.method);
        case kpidSolid:
            return PropSetBool(value, item.solid);
        case kpidDictionarySize:
            return item.dictionarySize ? PropSetUInt64(value, *item.dictionarySize) : PropClear(value);
        case kpidComment:
            return item.isLink ? PropSetString(value, Utf8ToWide(item.linkTarget)) : PropClear(value);
        default:
            return PropClear(value);
        }
    });
}

HRESULT CSevenZipHandler::GetArchiveProperty(PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (id == kpidSolid) {
            bool const solid = std::any_of(m_items.begin(), m_items.end(), [](C7zItem const& item) { return item.solid; });
            return PropSetBool(value, solid);
        }
        return PropClear(value);
    });
}

HRESULT CSevenZipHandler::Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        CUtf8LocaleScope const utf8Names;
        if (!callback)
            return E_INVALIDARG;
        std::vector<UInt32> selected;
        RINOK(ResolveExtractIndices(indices, count, static_cast<UInt32>(m_items.size()), selected));
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
        if (selected.empty())
            return S_OK;
        UInt64 total = 0;
        for (UInt32 index : selected)
            total += m_items[index].size.value_or(0);
        RINOK(callback->SetTotal(total));

        CLibarchiveReader reader;
        HRESULT passResult = reader.Open(m_stream);
        UInt32 entryIndex = 0;
        UInt64 completed = 0;
        std::vector<UInt8> buffer(kDataChunk);
        for (UInt32 index : selected) {
            // libarchive reads in order: walk to the entry, skipping the others.
            bool found = false;
            while (passResult == S_OK) {
                archive_entry* entry = nullptr;
                HRESULT const next = reader.Next(&entry);
                if (next != S_OK) {
                    passResult = next == S_FALSE ? kDataErrorResult : next;
                    break;
                }
                if (entryIndex++ == index) {
                    found = true;
                    break;
                }
            }
            if (passResult == E_ABORT)
                return E_ABORT;
            C7zItem const& item = m_items[index];
            auto const produce = [&](COutputSink& sink) -> HRESULT {
                if (!found)
                    return kDataErrorResult; // the archive ended or broke before this item
                if (item.isFolder)
                    return S_OK;
                for (;;) {
                    std::size_t got = 0;
                    HRESULT const result = reader.ReadData(buffer.data(), buffer.size(), &got);
                    if (result != S_OK)
                        return IsItemError(result) || result == E_ABORT ? result : kDataErrorResult;
                    if (got == 0)
                        return S_OK;
                    RINOK(sink.Write(buffer.data(), got));
                    UInt64 const now = completed + sink.Written();
                    RINOK(callback->SetCompleted(&now));
                }
            };
            RINOK(ExtractItem(callback, index, testMode, produce));
            completed += item.size.value_or(0);
        }
        return callback->SetCompleted(&completed);
    });
}

HRESULT CSevenZipHandler::GetTimePrecision(UInt32* precision)
{
    if (!precision)
        return E_POINTER;
    *precision = static_cast<UInt32>(TimePrecision::FileTime);
    return S_OK;
}

namespace {
CFormatDescription const k7zFormat {
    L"7z",
    MakeFormatClassId(0x05),
    L"7z",
    nullptr,
    true,
    false,
    k7zSignature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CSevenZipHandler); },
};
}

KELBRA_EXPORT_FORMAT(k7zFormat)

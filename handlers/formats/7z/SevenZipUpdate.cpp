// Writing a 7z archive with libarchive's writer from the update callback. Kept
// items are read back through libarchive from the old archive (in one pass when
// the program keeps them in archive order) and compressed again: libarchive
// cannot copy packed data from one archive into another.
#include "handlers/formats/7z/SevenZipHandler.h"

#include "folders/ItemProperty.h"
#include "handlers/formats/7z/LibarchiveReader.h"
#include "handlers/formats/7z/Utf8LocaleScope.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"
#include "handlers/kit/UpdateProperties.h"
#include "handlers/kit/Utf8Text.h"

#include <algorithm>
#include <string>

namespace {

constexpr UInt32 kNoArchiveIndex = 0xFFFFFFFFu;
constexpr std::size_t kDataChunk = 1 << 16;

// Where libarchive's output goes; a failure of our stream is kept for the caller.
struct CWriteTarget {
    IWriteStream* output;
    HRESULT failure { S_OK };

    static la_ssize_t Write(archive*, void* self, const void* buffer, size_t length)
    {
        auto* target = static_cast<CWriteTarget*>(self);
        HRESULT const result = WriteFully(target->output, buffer, length);
        if (result != S_OK) {
            target->failure = result;
            return -1;
        }
        return static_cast<la_ssize_t>(length);
    }
};

// Owns the libarchive writer for one UpdateItems call.
class CArchiveWriter {
public:
    CArchiveWriter() : m_archive(archive_write_new()) {}
    ~CArchiveWriter()
    {
        if (m_archive)
            archive_write_free(m_archive);
    }
    CArchiveWriter(CArchiveWriter const&) = delete;
    CArchiveWriter& operator=(CArchiveWriter const&) = delete;
    archive* Get() const { return m_archive; }

private:
    archive* m_archive;
};

class CEntry {
public:
    CEntry() : m_entry(archive_entry_new()) {}
    ~CEntry()
    {
        if (m_entry)
            archive_entry_free(m_entry);
    }
    CEntry(CEntry const&) = delete;
    CEntry& operator=(CEntry const&) = delete;
    archive_entry* Get() const { return m_entry; }

private:
    archive_entry* m_entry;
};

// Sets one entry time from a FILETIME property.
template<typename Setter>
HRESULT SetEntryTime(IUpdateCallback* callback, UInt32 index, PROPID id, archive_entry* entry, Setter setter)
{
    CPropValue value;
    RINOK(GetUpdateProperty(callback, index, id, value));
    if (value.vt == VT_FILETIME) {
        CUnixTime const time = UnixFromFileTime(value.filetime);
        setter(entry, static_cast<time_t>(time.seconds), static_cast<long>(time.nanoseconds));
    }
    return S_OK;
}

}

HRESULT CSevenZipHandler::SetProperties(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count)
{
    return Guarded([&]() -> HRESULT {
        if (count && (!names || !values))
            return E_INVALIDARG;
        C7zSettings settings;
        for (UInt32 i = 0; i < count; ++i)
            RINOK(settings.Apply(names[i], values[i]));
        C7zWriterPlan plan;
        RINOK(PlanWriter(settings, plan)); // refuse at once what cannot be honoured
        m_settings = settings;
        return S_OK;
    });
}

HRESULT CSevenZipHandler::UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        CUtf8LocaleScope const utf8Names;
        if (!output || !callback)
            return E_INVALIDARG;
        C7zWriterPlan plan;
        RINOK(PlanWriter(m_settings, plan));

        // Sizes first: libarchive needs each size before the data, and the total
        // drives the progress.
        std::vector<std::optional<UInt64>> sizes(itemCount);
        UInt64 total = 0;
        for (UInt32 i = 0; i < itemCount; ++i) {
            Int32 newData = 0;
            UInt32 indexInArchive = kNoArchiveIndex;
            RINOK(callback->GetUpdateItemInfo(i, &newData, nullptr, &indexInArchive));
            if (!newData) {
                if (indexInArchive >= m_items.size())
                    return E_INVALIDARG;
                sizes[i] = m_items[indexInArchive].size.value_or(0);
            } else {
                CPropValue size;
                RINOK(GetUpdateProperty(callback, i, kpidSize, size));
                sizes[i] = PropGetNumber(size);
                if (sizes[i] == UINT64_MAX)
                    sizes[i].reset();
            }
            total += sizes[i].value_or(0);
        }
        RINOK(callback->SetTotal(total));

        CArchiveWriter writer;
        archive* a = writer.Get();
        if (!a)
            return E_OUTOFMEMORY;
        CWriteTarget target { output };
        std::string const level = std::to_string(plan.level);
        if (archive_write_set_format_7zip(a) != ARCHIVE_OK
            || archive_write_set_format_option(a, "7zip", "compression", plan.methodName) != ARCHIVE_OK
            || archive_write_set_format_option(a, "7zip", "compression-level", level.c_str()) != ARCHIVE_OK
            || archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK
            || archive_write_open(a, &target, nullptr, CWriteTarget::Write, nullptr) != ARCHIVE_OK)
            return target.failure != S_OK ? target.failure : E_FAIL;

        CLibarchiveReader old;
        bool oldOpen = false;
        UInt32 oldNext = 0; // index the next Next() of `old` returns
        std::vector<UInt8> buffer(kDataChunk);
        UInt64 completed = 0;
        for (UInt32 i = 0; i < itemCount; ++i) {
            Int32 newData = 0;
            UInt32 indexInArchive = kNoArchiveIndex;
            RINOK(callback->GetUpdateItemInfo(i, &newData, nullptr, &indexInArchive));
            CUpdateItemBasics basics;
            RINOK(ReadUpdateItemBasics(callback, i, basics));
            if (basics.isDeletionMarker) {
                // libarchive writes no deletion markers: nothing is written.
                RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
                continue;
            }
            bool const isFolder = basics.isFolder;
            std::wstring path = basics.path;
            std::replace(path.begin(), path.end(), L'\\', L'/');
            UInt32 const attributes = basics.attributes;

            C7zItem const* kept = newData ? nullptr : &m_items[indexInArchive];
            CComPtr<IReadStream> input;
            if (newData && !isFolder) {
                HRESULT const opened = callback->GetStream(i, input.Out());
                if (opened == S_FALSE)
                    continue; // unreadable; the callback has reported it
                RINOK(opened);
                if (!sizes[i])
                    return E_NOTIMPL; // libarchive's 7z writer needs the size before the data
            }
            if (kept && !kept->isFolder) {
                if (!oldOpen || indexInArchive < oldNext) {
                    RINOK(old.Open(m_stream));
                    oldOpen = true;
                    oldNext = 0;
                }
                while (oldNext <= indexInArchive) {
                    archive_entry* skipped = nullptr;
                    HRESULT const next = old.Next(&skipped);
                    if (next != S_OK)
                        return next == S_FALSE ? kDataErrorResult : next;
                    ++oldNext;
                }
            }

            CEntry entry;
            archive_entry* e = entry.Get();
            // The wide form reaches the archive's UTF-16 names without the process locale.
            archive_entry_copy_pathname_w(e, path.c_str());
            bool const isLink = kept && kept->isLink;
            archive_entry_set_filetype(e, isFolder ? AE_IFDIR : (isLink ? AE_IFLNK : AE_IFREG));
            archive_entry_set_perm(e, static_cast<__LA_MODE_T>(PosixModeFromAttributes(attributes, isFolder) & 07777));
            if (isLink)
                archive_entry_copy_symlink_w(e, Utf8ToWide(kept->linkTarget).c_str());
            UInt64 const size = isFolder || isLink ? 0 : sizes[i].value_or(0);
            archive_entry_set_size(e, static_cast<la_int64_t>(size));
            RINOK(SetEntryTime(callback, i, kpidWriteTime, e, archive_entry_set_mtime));
            RINOK(SetEntryTime(callback, i, kpidAccessTime, e, archive_entry_set_atime));
            RINOK(SetEntryTime(callback, i, kpidCreationTime, e, archive_entry_set_birthtime));
            if (archive_write_header(a, e) != ARCHIVE_OK)
                return target.failure != S_OK ? target.failure : E_FAIL;

            ItemResult result = ItemResult::Ok;
            UInt64 written = 0;
            if (size) {
                while (written < size) {
                    std::size_t want = static_cast<std::size_t>(std::min<UInt64>(buffer.size(), size - written));
                    std::size_t got = 0;
                    if (input) {
                        RINOK(ReadFully(input, buffer.data(), want, &got));
                    } else {
                        HRESULT const read = old.ReadData(buffer.data(), want, &got);
                        if (read != S_OK)
                            return IsItemError(read) ? kDataErrorResult : read; // the old archive is damaged
                    }
                    if (got == 0) {
                        // The file shrank while it was read: zeros keep the declared size.
                        std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(want), 0);
                        got = want;
                        result = ItemResult::DataError;
                    }
                    if (archive_write_data(a, buffer.data(), got) < 0)
                        return target.failure != S_OK ? target.failure : E_FAIL;
                    written += got;
                    UInt64 const now = completed + written;
                    RINOK(callback->SetCompleted(&now));
                }
            }
            if (archive_write_finish_entry(a) != ARCHIVE_OK)
                return target.failure != S_OK ? target.failure : E_FAIL;
            completed += written;
            RINOK(callback->SetOperationResult(static_cast<Int32>(result)));
        }
        // libarchive writes the packed data and the header when it closes.
        if (archive_write_close(a) != ARCHIVE_OK)
            return target.failure != S_OK ? target.failure : E_FAIL;
        return S_OK;
    });
}

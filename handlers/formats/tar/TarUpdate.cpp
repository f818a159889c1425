// Writing a tar archive from the update callback: new members get ustar (and
// pax) headers; members kept from the old archive are copied block for block,
// or get a new header in front of their old data when only their properties
// changed.
#include "handlers/formats/tar/TarHandler.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/formats/tar/TarHeader.h"
#include "handlers/formats/tar/TarWriter.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"
#include "handlers/kit/UnixTime.h"
#include "handlers/kit/UpdateProperties.h"
#include "handlers/kit/Utf8Text.h"

#include <vector>

namespace {

// Starting value for the index the callback fills in; the range checks against m_items.size()
// below treat an index that is not filled in as "no old member".
constexpr UInt32 kNoArchiveIndex = 0xFFFFFFFFu;
// Size of the buffer used to copy new file data; progress is reported once per chunk.
constexpr std::size_t kCopyChunk = 1 << 16;

// Turns a callback path into a tar name: backslashes become '/', trailing slashes are dropped, and
// a folder gets exactly one. For example, L"a\\b\\" as a folder gives "a/b/".
std::string StoredName(std::wstring const& path, bool isFolder)
{
    std::wstring name = path;
    for (wchar_t& c : name) {
        if (c == L'\\')
            c = L'/';
    }
    while (!name.empty() && name.back() == L'/')
        name.pop_back();
    std::string stored = WideToUtf8(name);
    if (isFolder)
        stored += '/';
    return stored;
}

// Alignment is measured from everything the sink has written, so it holds relative to the start of
// the archive. With tar's 512-byte blocks, 1300 bytes written needs 236 zeros to reach 1536.
HRESULT PadToBlock(COutputSink& sink)
{
    return sink.WriteZeros(RoundUpToBlock(sink.Written()) - sink.Written());
}

}

// Copies from headerOffset to the end of the padded data. headerOffset is where the member's first
// extended header began, so pax and long-name headers travel with the member unchanged.
HRESULT CTarHandler::CopyRawMember(CTarItem const& old, COutputSink& sink)
{
    UInt64 const size = old.EndOffset() - old.headerOffset;
    CComPtr<ISeekReadStream> raw = new CSubReadStream(m_stream, old.headerOffset, size);
    UInt64 copied = 0;
    RINOK(CopyToSink(raw, sink, size, &copied));
    return copied == size ? S_OK : kDataErrorResult; // the old archive is cut short
}

// A new header is built from `entry`, but the kind and data come from the old member. The data is
// produced again rather than copied, so its byte count must match the size already written into
// the header.
HRESULT CTarHandler::WriteMemberWithOldData(CTarItem const& old, CTarEntry& entry, COutputSink& sink)
{
    // Links and devices keep their kind and target; sparse files are written out in full.
    if (old.IsFolder()) {
        entry.type = TarType::kFolder;
    } else if (!old.HasFileData()) {
        entry.type = old.type;
        entry.linkName = old.linkName;
    }
    // The size must be set before BuildTarHeaders, since it goes into the header that precedes the
    // data.
    entry.size = old.HasFileData() ? old.size : 0;
    std::vector<UInt8> const header = BuildTarHeaders(entry);
    RINOK(sink.Write(header.data(), header.size()));
    if (!old.HasFileData())
        return S_OK;
    UInt64 const before = sink.Written();
    HRESULT const produced = ProduceData(old, sink);
    // A success code other than S_OK is turned into E_FAIL. Otherwise the update would go on after
    // a member whose data may not match its header.
    if (produced != S_OK)
        return FAILED(produced) ? produced : E_FAIL;
    // The header already states old.size, so any other amount would shift every later header.
    if (sink.Written() - before != old.size)
        return kDataErrorResult;
    return PadToBlock(sink);
}

// Writes the header, then streams the data. When the size is not known in advance, it writes a
// placeholder size and patches the ustar block afterwards, which needs a seekable output.
HRESULT CTarHandler::WriteNewMember(UInt32 index, IUpdateCallback* callback, ISeekWriteStream* seekable, CTarEntry& entry,
                                    bool isFolder, COutputSink& sink, UInt64& completed)
{
    CComPtr<IReadStream> input;
    if (!isFolder) {
        HRESULT const opened = callback->GetStream(index, input.Out());
        // S_FALSE goes back to UpdateItems, which does not treat it as a failure, so the item is
        // skipped with nothing written.
        if (opened == S_FALSE)
            return S_FALSE; // the file could not be read; the callback has reported it
        RINOK(opened);
    }
    CPropValue value;
    RINOK(GetUpdateProperty(callback, index, kpidSize, value));
    std::optional<UInt64> declared = PropGetNumber(value);
    if (declared && *declared == UINT64_MAX)
        declared.reset(); // all bits set: not known in advance
    // Folders and items without a stream store no data, whatever size the callback reports.
    if (isFolder || !input)
        declared = 0;
    // The size goes in front of the data; without it the header must be patched.
    if (!declared && !seekable)
        return E_NOTIMPL;
    entry.size = declared.value_or(0);
    std::vector<UInt8> header = BuildTarHeaders(entry);
    UInt64 headerPosition = 0;
    // The header's position is taken before it is written, so the patch can find it later.
    if (!declared)
        RINOK(seekable->Seek(0, STREAM_SEEK_CUR, &headerPosition));
    RINOK(sink.Write(header.data(), header.size()));

    ItemResult result = ItemResult::Ok;
    UInt64 written = 0;
    if (input) {
        std::vector<UInt8> buffer(kCopyChunk);
        // The copy stops at the declared size, so a file that grew while being read keeps only its
        // declared bytes. With no declared size, it reads to the end of the stream.
        UInt64 const limit = declared.value_or(UINT64_MAX);
        while (written < limit) {
            std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(buffer.size(), limit - written));
            std::size_t got = 0;
            RINOK(ReadFully(input, buffer.data(), want, &got));
            if (got == 0)
                break;
            RINOK(sink.Write(buffer.data(), got));
            written += got;
            UInt64 const now = completed + written;
            RINOK(callback->SetCompleted(&now));
        }
        if (declared && written < *declared) {
            // The file shrank while it was read: the member keeps its declared
            // size, the rest is zeros, and the item is reported as damaged.
            RINOK(sink.WriteZeros(*declared - written));
            written = *declared;
            result = ItemResult::DataError;
        }
    }
    RINOK(PadToBlock(sink));
    if (!declared) {
        // The ustar header is the last block of the built headers; any pax blocks come before it.
        UInt8* ustar = header.data() + header.size() - kTarBlockSize;
        PatchTarHeaderSize(ustar, written);
        UInt64 end = 0;
        RINOK(seekable->Seek(0, STREAM_SEEK_CUR, &end));
        // For example, a 1536-byte header written at 10240 has its ustar block patched at 11264.
        // The seek back to `end` afterwards lets later members append in the right place.
        RINOK(seekable->Seek(static_cast<Int64>(headerPosition + header.size() - kTarBlockSize), STREAM_SEEK_SET, nullptr));
        RINOK(WriteFully(seekable, ustar, kTarBlockSize));
        RINOK(seekable->Seek(static_cast<Int64>(end), STREAM_SEEK_SET, nullptr));
    }
    completed += written;
    // The operation result goes to the callback, and its HRESULT becomes this method's result.
    return callback->SetOperationResult(static_cast<Int32>(result));
}

// Asks the callback about every item twice: once to sum a progress total, and once to write each
// member in callback order.
HRESULT CTarHandler::UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!output || !callback)
            return E_INVALIDARG;
        CComPtr<ISeekWriteStream> seekable;
        // The result is not checked; `seekable` stays null when the output cannot seek, which
        // matters only for new data of unknown size.
        output->QueryInterface(ISeekWriteStream::kInterfaceId, reinterpret_cast<void**>(seekable.Out()));

        // Total: new data by its size, kept members by their stored bytes.
        UInt64 total = 0;
        for (UInt32 i = 0; i < itemCount; ++i) {
            Int32 newData = 0;
            UInt32 indexInArchive = kNoArchiveIndex;
            RINOK(callback->GetUpdateItemInfo(i, &newData, nullptr, &indexInArchive));
            if (!newData && indexInArchive < m_items.size()) {
                // Kept members count their stored bytes, including extended headers and padding,
                // even when only their properties change.
                total += m_items[indexInArchive].EndOffset() - m_items[indexInArchive].headerOffset;
            } else if (newData) {
                CPropValue size;
                RINOK(GetUpdateProperty(callback, i, kpidSize, size));
                auto number = PropGetNumber(size);
                // A size with all bits set means "unknown" and adds nothing to the total.
                if (number && *number != UINT64_MAX)
                    total += *number;
            }
        }
        RINOK(callback->SetTotal(total));

        COutputSink sink(output);
        UInt64 completed = 0;
        for (UInt32 i = 0; i < itemCount; ++i) {
            Int32 newData = 0;
            Int32 newProperties = 0;
            UInt32 indexInArchive = kNoArchiveIndex;
            RINOK(callback->GetUpdateItemInfo(i, &newData, &newProperties, &indexInArchive));
            CTarItem const* old = indexInArchive < m_items.size() ? &m_items[indexInArchive] : nullptr;
            // An item with no new data must name an existing member to take its data from.
            if (!newData && !old)
                return E_INVALIDARG;

            // With neither data nor properties changed, the member's stored bytes are copied as
            // they are, with no new header.
            if (!newData && !newProperties) {
                UInt64 const before = sink.Written();
                RINOK(CopyRawMember(*old, sink));
                completed += sink.Written() - before;
                RINOK(callback->SetCompleted(&completed));
                RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
                continue;
            }

            CUpdateItemBasics basics;
            RINOK(ReadUpdateItemBasics(callback, i, basics));
            // A deletion marker is acknowledged to the callback, but no member is written for it.
            if (basics.isDeletionMarker) {
                // Tar has no deletion markers: nothing is written.
                RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
                continue;
            }
            bool const isFolder = basics.isFolder;

            CTarEntry entry;
            entry.name = StoredName(basics.path, isFolder);
            entry.type = isFolder ? TarType::kFolder : TarType::kFile;
            entry.mode = PosixModeFromAttributes(basics.attributes, isFolder) & 07777;
            CPropValue value;
            RINOK(GetUpdateProperty(callback, i, kpidWriteTime, value));
            if (value.vt == VT_FILETIME)
                entry.writeTime = UnixFromFileTime(value.filetime).seconds;
            RINOK(GetUpdateProperty(callback, i, kpidUser, value));
            entry.user = WideToUtf8(PropGetString(value).value_or(std::wstring()));
            RINOK(GetUpdateProperty(callback, i, kpidGroup, value));
            entry.group = WideToUtf8(PropGetString(value).value_or(std::wstring()));
            if (old) {
                // The callback supplies names but no ids, so ids are kept from the old member when
                // there is one.
                entry.uid = old->uid;
                entry.gid = old->gid;
            }

            if (!newData) {
                UInt64 const before = sink.Written();
                RINOK(WriteMemberWithOldData(*old, entry, sink));
                completed += sink.Written() - before;
                RINOK(callback->SetCompleted(&completed));
                RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
                continue;
            }
            HRESULT const result = WriteNewMember(i, callback, seekable, entry, isFolder, sink, completed);
            // Only a failure stops the update; S_FALSE for an unreadable file leaves that item out
            // and moves on to the next one.
            if (FAILED(result))
                return result;
        }
        // The end of the archive: two zero blocks.
        return sink.WriteZeros(2 * kTarBlockSize);
    });
}

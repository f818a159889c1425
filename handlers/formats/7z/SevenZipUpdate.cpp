// Writing and updating 7z archives.
//
// The new archive is laid out as: the packed streams of old folders whose
// files are all kept (copied as they are, without decoding), then new folders
// with the kept files of old folders that lost or changed a file (decoded and
// coded again) followed by the new files, then the header. Files without data
// (folders, empty files, deletion markers) follow the files with data in the
// file list, which the format requires to list files in folder order.
#include "handlers/formats/7z/SevenZipHandler.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/formats/7z/SevenZipArchiveOutput.h"
#include "handlers/formats/7z/SevenZipExecutableProbe.h"
#include "handlers/formats/7z/SevenZipFolderPipeline.h"
#include "handlers/formats/7z/SevenZipFolderWriter.h"
#include "handlers/formats/7z/SevenZipHeaderWriter.h"
#include "handlers/formats/7z/SevenZipSpool.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"
#include "handlers/kit/UpdateProperties.h"
#include "platform/base/Bstr.h"

#include <algorithm>
#include <optional>

using namespace SevenZip;

namespace {

constexpr UInt32 kNoArchiveIndex = 0xFFFFFFFFu;
constexpr std::size_t kDataChunk = 1 << 16;

struct CEntry {
    UInt32 updateIndex { 0 };
    bool newData { false };
    std::optional<std::size_t> oldIndex; // the old file whose data is kept
    CFileItem file;                      // what the new header says; size and CRC once written
    UInt64 declaredSize { 0 };
};

// The attributes as stored: Windows bits, and the POSIX mode in the high half
// with its flag when there is one.
UInt32 StoredAttributes(UInt32 attributes)
{
    UInt32 stored = attributes & 0x7FFF;
    if (attributes >> 16)
        stored |= kPosixAttributesFlag | (attributes & 0xFFFF0000u);
    return stored;
}

std::optional<UInt64> TimeProperty(IUpdateCallback* callback, UInt32 index, PROPID id, HRESULT& result)
{
    CPropValue value;
    result = GetUpdateProperty(callback, index, id, value);
    if (result == S_OK && value.vt == VT_FILETIME)
        return FileTimeToUInt64(value.filetime);
    return std::nullopt;
}

HRESULT ReadNewProperties(IUpdateCallback* callback, UInt32 index, CEntry& entry)
{
    CUpdateItemBasics basics;
    RINOK(ReadUpdateItemBasics(callback, index, basics, true)); // 7z names may be empty
    std::wstring name = basics.path;
    std::replace(name.begin(), name.end(), L'\\', L'/');
    entry.file.name = name;
    entry.file.isAnti = basics.isDeletionMarker;
    entry.file.isFolder = basics.isFolder;
    if (!basics.isDeletionMarker)
        entry.file.attributes = StoredAttributes(basics.attributes ? basics.attributes : (basics.isFolder ? 0x10 : 0x80));
    HRESULT result = S_OK;
    entry.file.creationTime = TimeProperty(callback, index, kpidCreationTime, result);
    RINOK(result);
    entry.file.accessTime = TimeProperty(callback, index, kpidAccessTime, result);
    RINOK(result);
    entry.file.writeTime = TimeProperty(callback, index, kpidWriteTime, result);
    RINOK(result);
    return S_OK;
}

// The password for encryption, when the callback has one.
HRESULT AskUpdatePassword(IUpdateCallback* callback, std::optional<std::wstring>& password)
{
    CComPtr<IPasswordSource2> source;
    if (callback->QueryInterface(IPasswordSource2::kInterfaceId, reinterpret_cast<void**>(source.Out())) != S_OK || !source)
        return S_OK;
    Int32 defined = 0;
    CBstr text;
    RINOK(source->GetPassword2(&defined, text.Out()));
    if (defined && text.Length() > 0)
        password = std::wstring(text.Get(), text.Length());
    return S_OK;
}

// Copies up to `size` bytes of a source (less when it ends) into the sinks
// there are, with the CRC.
HRESULT Pump(Codec::CByteSource& source, UInt64 size, CCrc32& crc, std::vector<UInt8>& buffer, UInt64& copied,
             std::function<HRESULT(UInt64)> const& progress, Codec::CByteSink* sink, Codec::CByteSink* copy = nullptr)
{
    copied = 0;
    while (copied < size) {
        std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(buffer.size(), size - copied));
        std::size_t got = 0;
        RINOK(source.Read(buffer.data(), want, &got));
        if (got == 0)
            return S_OK;
        crc.Update(buffer.data(), got);
        if (sink)
            RINOK(sink->Write(buffer.data(), got));
        if (copy)
            RINOK(copy->Write(buffer.data(), got));
        copied += got;
        RINOK(progress(got));
    }
    return S_OK;
}

// A source whose first bytes are read ahead (to tell what the data is), then
// given again before the rest.
class CPeekedSource final : public Codec::CByteSource {
public:
    explicit CPeekedSource(Codec::CByteSource& input) : m_input(input) {}
    // Reads up to `size` bytes ahead (fewer when the source ends first).
    HRESULT Peek(std::size_t size)
    {
        m_head.resize(size);
        std::size_t filled = 0;
        while (filled < size) {
            std::size_t got = 0;
            RINOK(m_input.Read(m_head.data() + filled, size - filled, &got));
            if (got == 0)
                break;
            filled += got;
        }
        m_head.resize(filled);
        return S_OK;
    }
    std::span<const UInt8> Head() const { return m_head; }
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override
    {
        if (m_given == m_head.size())
            return m_input.Read(data, size, processed);
        std::size_t const count = std::min(size, m_head.size() - m_given);
        std::copy_n(m_head.data() + m_given, count, data);
        m_given += count;
        *processed = count;
        return S_OK;
    }

private:
    Codec::CByteSource& m_input;
    std::vector<UInt8> m_head;
    std::size_t m_given { 0 };
};

// Passes a source on and checks what passed against a CRC, when there is one.
class CCheckedSource final : public Codec::CByteSource {
public:
    CCheckedSource(Codec::CByteSource& input, std::optional<UInt32> crc) : m_input(input), m_expected(crc) {}
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override
    {
        RINOK(m_input.Read(data, size, processed));
        m_crc.Update(data, *processed);
        return S_OK;
    }
    bool Matches() const { return !m_expected || m_crc.Value() == *m_expected; }

private:
    Codec::CByteSource& m_input;
    std::optional<UInt32> m_expected;
    CCrc32 m_crc;
};

class CStreamSource final : public Codec::CByteSource {
public:
    explicit CStreamSource(IReadStream* stream) : m_stream(stream) {}
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override
    {
        return ReadFully(m_stream, data, size, processed);
    }

private:
    IReadStream* m_stream;
};

}

HRESULT CSevenZipHandler::SetProperties(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count)
{
    return Guarded([&]() -> HRESULT {
        if (count && (!names || !values))
            return E_INVALIDARG;
        C7zSettings settings;
        for (UInt32 i = 0; i < count; ++i)
            RINOK(settings.Apply(names[i], values[i]));
        CMethodPlan plan;
        RINOK(PlanMethod(settings, plan)); // refuse at once what cannot be honoured
        m_settings = settings;
        return S_OK;
    });
}

HRESULT CSevenZipHandler::UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!output || !callback)
            return E_INVALIDARG;
        m_encodedByLastUpdate = 0;
        CMethodPlan plan;
        RINOK(PlanMethod(m_settings, plan));
        CDatabase const& old = m_archive.database;

        // What each item is and where its data comes from.
        std::vector<CEntry> entries(itemCount);
        std::vector<int> keptBy(old.files.size(), -1);
        std::vector<int> references(old.files.size(), 0);
        for (UInt32 i = 0; i < itemCount; ++i) {
            CEntry& entry = entries[i];
            entry.updateIndex = i;
            Int32 newData = 0;
            Int32 newProperties = 0;
            UInt32 indexInArchive = kNoArchiveIndex;
            RINOK(callback->GetUpdateItemInfo(i, &newData, &newProperties, &indexInArchive));
            entry.newData = newData != 0;
            if (!entry.newData) {
                if (indexInArchive >= old.files.size())
                    return E_INVALIDARG;
                entry.oldIndex = indexInArchive;
                ++references[indexInArchive];
                keptBy[indexInArchive] = static_cast<int>(i);
                CFileItem const& was = old.files[indexInArchive];
                entry.file = was;
                if (newProperties) {
                    RINOK(ReadNewProperties(callback, i, entry));
                    entry.file.isFolder = was.isFolder; // the data decides what the item is
                    entry.file.hasStream = was.hasStream;
                    entry.file.size = was.size;
                    entry.file.crc = was.crc;
                }
                entry.declaredSize = was.size;
            } else {
                RINOK(ReadNewProperties(callback, i, entry));
                CPropValue size;
                RINOK(GetUpdateProperty(callback, i, kpidSize, size));
                entry.declaredSize = PropGetNumber(size).value_or(0);
                entry.file.hasStream = !entry.file.isFolder && !entry.file.isAnti && entry.declaredSize > 0;
                entry.file.crc.reset();
                entry.file.size = 0;
            }
        }

        std::optional<CEncryptionPlan> encryption;
        if (m_settings.encrypt || m_settings.encryptHeader) {
            std::optional<std::wstring> password;
            RINOK(AskUpdatePassword(callback, password));
            if (password) {
                encryption.emplace();
                encryption->salt.resize(16);
                RINOK(RandomBytes(encryption->salt.data(), encryption->salt.size()));
                encryption->key = m_keys.Get(Codec::PasswordBytes(*password), encryption->salt, encryption->cyclesPower);
            }
        }
        CEncryptionPlan const* dataEncryption = encryption && m_settings.encrypt ? &*encryption : nullptr;

        // Old folders whose every file is kept once, unchanged, are copied.
        std::size_t const oldFolders = old.streams.folders.size();
        std::vector<bool> copyFolder(oldFolders, true);
        std::vector<bool> anyKept(oldFolders, false);
        for (std::size_t f = 0; f < old.files.size(); ++f) {
            if (!old.fileFolder[f])
                continue;
            std::size_t const folder = *old.fileFolder[f];
            bool const kept = keptBy[f] >= 0 && references[f] == 1;
            copyFolder[folder] = copyFolder[folder] && kept;
            anyKept[folder] = anyKept[folder] || keptBy[f] >= 0;
        }
        for (std::size_t folder = 0; folder < oldFolders; ++folder) {
            // A folder without files left is dropped without decoding.
            copyFolder[folder] = copyFolder[folder] && anyKept[folder];
        }

        UInt64 total = 0;
        for (auto const& entry : entries)
            total += entry.file.hasStream ? entry.declaredSize : 0;
        RINOK(callback->SetTotal(total));
        UInt64 toCode = total; // declared bytes not yet coded nor copied
        UInt64 completed = 0;
        auto const progress = [&](UInt64 bytes) -> HRESULT {
            completed += bytes;
            return callback->SetCompleted(&completed);
        };

        CArchiveOutput out;
        RINOK(out.Open(output));
        CDatabase made;
        std::vector<CFileItem> emptyItems;
        std::vector<UInt8> buffer(kDataChunk);
        auto const addFolder = [&](CFolder const& folder, std::vector<UInt64> const& packSizes) {
            made.streams.folders.push_back(folder);
            made.streams.packSizes.insert(made.streams.packSizes.end(), packSizes.begin(), packSizes.end());
            made.streams.packCrcs.resize(made.streams.packSizes.size());
            made.streams.subStreamCounts.push_back(0);
        };
        auto const addFile = [&](CFileItem const& file) {
            made.files.push_back(file);
            ++made.streams.subStreamCounts.back();
            made.streams.subStreamSizes.push_back(file.size);
            made.streams.subStreamCrcs.push_back(file.crc);
        };

        // Copied folders: packed streams as they are.
        for (std::size_t folder = 0; folder < oldFolders; ++folder) {
            if (!copyFolder[folder])
                continue;
            CFolderPlace const place = PlaceOfFolder(old, folder);
            for (std::size_t k = 0; k < place.packSizes.size(); ++k) {
                UInt64 left = place.packSizes[k];
                UInt64 position = place.packOffsets[k];
                while (left > 0) {
                    std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(left, buffer.size()));
                    RINOK(SeekTo(m_stream, position));
                    HRESULT const read = ReadExactly(m_stream, buffer.data(), want);
                    if (read == S_FALSE)
                        return kDataErrorResult; // the old archive ends inside its own packed data
                    RINOK(read);
                    RINOK(out.Write(buffer.data(), want));
                    left -= want;
                    position += want;
                }
            }
            addFolder(*place.folder, place.packSizes);
            for (std::size_t f = old.folderFirstFile[folder]; f < old.files.size(); ++f) {
                if (old.fileFolder[f] != folder)
                    continue;
                CEntry const& entry = entries[static_cast<std::size_t>(keptBy[f])];
                addFile(entry.file);
                toCode -= std::min(toCode, entry.file.size);
                RINOK(progress(entry.file.size));
                RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
            }
        }

        // Coded folders: kept files of changed folders, then new files,
        // streamed into the coders of solid blocks (or of a folder for each
        // file when solid is off).
        CFolderPipeline pipeline(plan, dataEncryption, m_settings.threads, m_settings.solid ? m_settings.solidBlockLimit : 0,
                                 out, [&](CFolder const& folder, UInt64 packedSize, std::vector<CFileItem> const& files) {
                                     m_encodedByLastUpdate += folder.UnpackSize();
                                     addFolder(folder, { packedSize });
                                     for (auto const& file : files)
                                         addFile(file);
                                 });
        // x86 executables go into blocks of their own, coded with the x86
        // converter in front, when the method can take it.
        bool const filterExecutables = ForExecutables(plan).x86;
        // Adds a file of `size` bytes (more for a new file that grew) from `source`.
        auto const addData = [&](Codec::CByteSource& input, UInt64 size, bool exact, std::vector<CFileItem> const& files)
            -> HRESULT {
            CCrc32 crc;
            UInt64 copied = 0;
            UInt64 const want = exact ? size : UINT64_MAX;
            CPeekedSource source(input);
            EDataKind kind = EDataKind::Plain;
            if (filterExecutables) {
                RINOK(source.Peek(static_cast<std::size_t>(std::min<UInt64>(want, kExecutableProbeSize))));
                if (IsX86Executable(source.Head()))
                    kind = EDataKind::X86Program;
            }
            UInt64 const remaining = std::max(toCode, size);
            toCode -= std::min(toCode, size);
            RINOK(pipeline.BeginFile(kind, size, remaining));
            // Each further reference to one kept file gets its own copy of
            // the data, held meanwhile.
            CSpool again;
            RINOK(Pump(source, want, crc, buffer, copied, progress, &pipeline, files.size() > 1 ? &again : nullptr));
            if (exact && copied != size)
                return kDataErrorResult;
            for (std::size_t k = 0; k < files.size(); ++k) {
                if (k > 0) {
                    RINOK(pipeline.BeginFile(kind, copied, remaining));
                    RINOK(again.CopyTo(pipeline));
                }
                CFileItem file = files[k];
                file.size = copied;
                file.crc = crc.Value();
                RINOK(pipeline.EndFile(file));
            }
            return S_OK;
        };

        std::optional<std::size_t> readerFolder;
        std::unique_ptr<CFolderReader> reader;
        std::size_t readerNext = 0; // the next old file the reader gives
        std::optional<std::wstring> oldPassword;
        CDecodeSettings const decodeSettings = DecodeSettings(callback, oldPassword);
        for (std::size_t f = 0; f < old.files.size(); ++f) {
            if (!old.fileFolder[f] || copyFolder[*old.fileFolder[f]] || keptBy[f] < 0)
                continue;
            std::size_t const folder = *old.fileFolder[f];
            if (readerFolder != folder) {
                readerFolder = folder;
                RINOK(CFolderReader::Create(m_stream, PlaceOfFolder(old, folder), decodeSettings, reader));
                readerNext = old.folderFirstFile[folder];
            }
            for (; readerNext < f; ++readerNext) {
                if (!old.files[readerNext].hasStream)
                    continue;
                CCrc32 ignored;
                UInt64 skipped = 0;
                RINOK(Pump(*reader, old.files[readerNext].size, ignored, buffer, skipped, [](UInt64) { return S_OK; },
                           nullptr));
                if (skipped != old.files[readerNext].size)
                    return kDataErrorResult;
            }
            std::vector<CFileItem> files;
            for (auto const& entry : entries) {
                if (entry.oldIndex == f)
                    files.push_back(entry.file);
            }
            CCheckedSource checked(*reader, old.files[f].crc);
            RINOK(addData(checked, old.files[f].size, true, files));
            // The old archive is damaged: do not carry that on.
            if (!checked.Matches())
                return kDataErrorResult;
            ++readerNext;
            for (std::size_t k = 0; k < files.size(); ++k)
                RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
        }
        reader.reset();

        for (auto& entry : entries) {
            if (!entry.newData)
                continue;
            CComPtr<IReadStream> stream;
            HRESULT const opened = callback->GetStream(entry.updateIndex, stream.Out());
            if (opened == S_FALSE)
                continue; // unreadable; the callback has reported it
            RINOK(opened);
            if (!entry.file.hasStream) {
                emptyItems.push_back(entry.file);
                RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
                continue;
            }
            if (!stream)
                return E_FAIL;
            CStreamSource source(stream);
            // A file that grew since it was listed is stored as it is now.
            RINOK(addData(source, entry.declaredSize, false, { entry.file }));
            RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
        }
        RINOK(pipeline.Drain());

        for (auto const& entry : entries) {
            if (!entry.newData && !entry.file.hasStream) {
                emptyItems.push_back(entry.file);
                RINOK(callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
            }
        }
        made.files.insert(made.files.end(), emptyItems.begin(), emptyItems.end());
        for (auto& file : made.files) {
            if (!file.hasStream) {
                file.size = 0;
                file.crc.reset();
            }
        }

        // The header, packed (and encrypted) unless told otherwise.
        std::vector<UInt8> header = WriteHeader(made);
        UInt64 headerOffset = out.Position();
        bool const encryptHeader = m_settings.encryptHeader && encryption;
        if (m_settings.compressHeader || encryptHeader) {
            CMethodPlan headerPlan;
            headerPlan.method = m_settings.compressHeader ? C7zMethod::Lzma : C7zMethod::Copy;
            headerPlan.codec.level = 5;
            CFolderWriter headerWriter;
            UInt64 const packPosition = out.Position();
            RINOK(headerWriter.Begin(headerPlan, encryptHeader ? &*encryption : nullptr, out));
            RINOK(headerWriter.Write(header.data(), header.size()));
            CStreamsInfo packing;
            packing.packPosition = packPosition;
            packing.folders.emplace_back();
            UInt64 packedSize = 0;
            RINOK(headerWriter.Finish(packing.folders.back(), packedSize));
            packing.folders.back().crc = UpdateCrc32(0, header.data(), header.size());
            packing.packSizes.push_back(packedSize);
            packing.packCrcs.resize(1);
            packing.subStreamCounts.push_back(1);
            packing.subStreamSizes.push_back(header.size());
            packing.subStreamCrcs.push_back(packing.folders.back().crc);
            header = WriteEncodedHeader(packing);
            headerOffset = out.Position();
        }
        RINOK(out.Write(header.data(), header.size()));
        return out.Finish(WriteStartHeader(headerOffset, header));
    });
}

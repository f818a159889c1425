// The 7z handler: opening, listing, extraction, entry points. Writing is in
// SevenZipUpdate.cpp.
#include "handlers/formats/7z/SevenZipHandler.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/formats/7z/SevenZipItemProperties.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/FormatExports.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/ItemExtraction.h"
#include "handlers/kit/PropertyValues.h"
#include "platform/base/Bstr.h"

#include <algorithm>
#include <memory>

using namespace SevenZip;

namespace {

// Size of the one buffer an extraction reuses for every read from a folder, both for files it
// keeps and for files it decodes only to get past them.
constexpr std::size_t kDataChunk = 1 << 16;

// Asks `source` (an open, extract or update callback) for a password.
HRESULT AskPassword(IUnknown* source, std::wstring& password)
{
    // With no callback to ask there is no password, so the encrypted folder is reported as a
    // method this build cannot decode rather than as a data error.
    if (!source)
        return kUnsupportedMethodResult;
    CBstr text;
    CComPtr<IPasswordSource> passwords;
    CComPtr<IPasswordSource2> passwords2;
    // IPasswordSource is tried first and IPasswordSource2 only when the first is not offered; a
    // failure from either one's GetPassword is returned as it is.
    if (source->QueryInterface(IPasswordSource::kInterfaceId, reinterpret_cast<void**>(passwords.Out())) == S_OK
        && passwords) {
        RINOK(passwords->GetPassword(text.Out()));
    } else if (source->QueryInterface(IPasswordSource2::kInterfaceId, reinterpret_cast<void**>(passwords2.Out())) == S_OK
               && passwords2) {
        Int32 defined = 0;
        RINOK(passwords2->GetPassword2(&defined, text.Out()));
    } else {
        return kUnsupportedMethodResult; // encrypted, and no one to ask
    }
    // A null string from the callback becomes an empty password; otherwise Length() bounds the
    // copy.
    password.assign(text.Get() ? text.Get() : L"", text.Length());
    return S_OK;
}

// Reads `size` bytes of a folder's output into the sink (or drops them),
// checking the CRC when there is one.
HRESULT CopyFolderBytes(CFolderReader& reader, UInt64 size, std::optional<UInt32> crc, COutputSink* sink,
                        std::vector<UInt8>& buffer, std::function<HRESULT(UInt64)> const& progress)
{
    // The CRC is summed only when one is given and compared only after every byte has reached the
    // sink, so a mismatch is found after the data was written.
    CCrc32 sum;
    UInt64 done = 0;
    while (done < size) {
        std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(buffer.size(), size - done));
        std::size_t got = 0;
        RINOK(reader.Read(buffer.data(), want, &got));
        // A folder that gives nothing before `size` bytes have come out has ended early, which is
        // a data error; without this check the loop would never end.
        if (got == 0)
            return kDataErrorResult;
        if (crc)
            sum.Update(buffer.data(), got);
        if (sink)
            RINOK(sink->Write(buffer.data(), got));
        done += got;
        // Progress gets each piece's byte count, so when the reader fills each piece a 150000-byte
        // file read through the 65536-byte buffer reports 65536, 65536 and 18928.
        RINOK(progress(got));
    }
    if (crc && sum.Value() != *crc)
        return kCrcErrorResult;
    return S_OK;
}

}

// The lambda holds `asked` by reference, so the settings can only be used while the caller's
// optional lives. A remembered answer comes first, then the header's password, and only then is
// `source` asked; a failed ask leaves `asked` empty, so the next folder asks again.
CDecodeSettings CSevenZipHandler::DecodeSettings(IUnknown* source, std::optional<std::wstring>& asked)
{
    CDecodeSettings settings;
    settings.maxDictionary = m_settings.maxDecoderMemory;
    settings.keys = &m_keys;
    settings.getPassword = [this, source, &asked](std::wstring& password) -> HRESULT {
        if (!asked) {
            if (m_headerPassword) {
                asked = m_headerPassword;
            } else {
                std::wstring answer;
                RINOK(AskPassword(source, answer));
                asked = std::move(answer);
            }
        }
        password = *asked;
        return S_OK;
    };
    return settings;
}

HRESULT CSevenZipHandler::Open(ISeekReadStream* stream, const UInt64*, IOpenProgress* callback)
{
    return Guarded([&]() -> HRESULT {
        // Closing first means a failed open leaves no earlier archive, stream or header password
        // behind.
        Close();
        if (!stream)
            return E_INVALIDARG;
        CArchiveInfo archive;
        std::optional<std::wstring> password;
        HRESULT const result = ReadArchive(stream, DecodeSettings(callback, password), archive);
        if (result != S_OK) {
            // An encrypted header that does not decode or check out: the
            // password is what is wrong, as far as anyone can tell.
            if (archive.passwordUsed && (result == kDataErrorResult || result == kCrcErrorResult))
                return kWrongPasswordResult;
            return result;
        }
        // Only a password that opened an encrypted header is kept past Open; DecodeSettings then
        // hands it to every folder without asking.
        if (archive.headerEncrypted)
            m_headerPassword = password;
        m_stream = stream;
        m_archive = std::move(archive);
        return S_OK;
    });
}

HRESULT CSevenZipHandler::Close()
{
    m_stream.Release();
    m_archive = {};
    m_headerPassword.reset();
    return S_OK;
}

HRESULT CSevenZipHandler::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<UInt32>(m_archive.database.files.size());
    return S_OK;
}

HRESULT CSevenZipHandler::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (index >= m_archive.database.files.size())
            return E_INVALIDARG;
        return FileProperty(m_archive.database, index, id, value);
    });
}

HRESULT CSevenZipHandler::GetArchiveProperty(PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        auto const& counts = m_archive.database.streams.subStreamCounts;
        // Solid when some folder holds more than one file's stream: substream counts {1, 3} give
        // true, and {1, 1} give false.
        if (id == kpidSolid)
            return PropSetBool(value, std::any_of(counts.begin(), counts.end(), [](UInt64 n) { return n > 1; }));
        if (id == kpidEncrypted)
            return PropSetBool(value, m_archive.headerEncrypted);
        if (id == kpidEncodedByLastUpdate)
            return PropSetUInt64(value, m_encodedByLastUpdate);
        return PropClear(value);
    });
}

HRESULT CSevenZipHandler::Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!callback)
            return E_INVALIDARG;
        CDatabase const& database = m_archive.database;
        std::vector<UInt32> selected;
        // Sorting and removing duplicates lets each folder be opened once and read front to back,
        // since a folder reader only reads forward.
        RINOK(ResolveExtractIndices(indices, count, static_cast<UInt32>(database.files.size()), selected));
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
        if (selected.empty())
            return S_OK;
        // The total counts only the selected files, not the skipped files decoded to reach them,
        // whose bytes go to a progress function that drops them.
        UInt64 total = 0;
        for (UInt32 index : selected)
            total += database.files[index].size;
        RINOK(callback->SetTotal(total));

        std::optional<std::wstring> password;
        CDecodeSettings const settings = DecodeSettings(callback, password);
        std::vector<UInt8> buffer(kDataChunk);
        UInt64 completed = 0;
        auto const progress = [&](UInt64 bytes) {
            completed += bytes;
            return callback->SetCompleted(&completed);
        };
        auto const skipProgress = [](UInt64) { return S_OK; };

        // The folder being read: its reader, the next file it gives, or the
        // failure that broke it (every later file of the folder gets it too).
        std::optional<std::size_t> openFolder;
        std::unique_ptr<CFolderReader> reader;
        std::size_t nextFile = 0;
        HRESULT folderFailure = S_OK;

        for (UInt32 index : selected) {
            CFileItem const& file = database.files[index];
            std::optional<std::size_t> const folder = database.fileFolder[index];
            if (!folder) {
                // A file with no folder has no stream, so it is extracted with nothing written.
                RINOK(ExtractItem(callback, index, testMode, [](COutputSink&) { return S_OK; }));
                continue;
            }
            // Reaching a new folder drops the old reader and starts at the folder's first file.
            // E_ABORT and errors that are not item errors end the whole extraction, while an item
            // error is kept in folderFailure.
            if (openFolder != folder) {
                openFolder = folder;
                reader.reset();
                folderFailure = CFolderReader::Create(m_stream, PlaceOfFolder(database, *folder), settings, reader);
                if (folderFailure == E_ABORT || (FAILED(folderFailure) && !IsItemError(folderFailure)))
                    return folderFailure;
                nextFile = database.folderFirstFile[*folder];
            }
            // Files of the folder before this one are decoded and dropped.
            for (; folderFailure == S_OK && nextFile < index; ++nextFile) {
                CFileItem const& skipped = database.files[nextFile];
                if (!skipped.hasStream)
                    continue;
                // Skipped files are read with no CRC and into no sink. Example: for a folder that
                // starts at file 2, with files 3 and 5 selected, file 2 is read, 3 is extracted, 4
                // is read and 5 is extracted.
                folderFailure = CopyFolderBytes(*reader, skipped.size, std::nullopt, nullptr, buffer, skipProgress);
            }
            // A skip that failed with an item error does not stop the extraction here; each later
            // selected file of the folder reports it through ExtractItem.
            if (folderFailure == E_ABORT || (FAILED(folderFailure) && !IsItemError(folderFailure)))
                return folderFailure;
            HRESULT itemResult = S_OK;
            RINOK(ExtractItem(callback, index, testMode, [&](COutputSink& sink) -> HRESULT {
                // A folder broken earlier passes its failure to this file without reading, and a
                // kept CRC failure is turned into a data error.
                if (folderFailure != S_OK)
                    return folderFailure == kCrcErrorResult ? kDataErrorResult : folderFailure;
                itemResult = CopyFolderBytes(*reader, file.size, file.crc, &sink, buffer, progress);
                return itemResult;
            }));
            // nextFile moves past this file only while the folder is healthy; once broken, the
            // folder is not read again until a different folder is reached.
            if (folderFailure == S_OK) {
                ++nextFile;
                // A CRC failure leaves the folder readable; anything else breaks it.
                if (itemResult != S_OK && itemResult != kCrcErrorResult)
                    folderFailure = itemResult;
            }
        }
        return S_OK;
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
    SevenZip::kSignature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CSevenZipHandler); },
};
}

KELBRA_EXPORT_FORMAT(k7zFormat)

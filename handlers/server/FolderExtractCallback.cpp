// Writing items copied out of an archive folder.
#include "handlers/server/FolderExtractCallback.h"

#include "core/PropValue.h"
#include "engine/ExtractOutput.h"
#include "engine/FileSystemHelpers.h"
#include "engine/StoredPath.h"
#include "folders/FolderResults.h"
#include "platform/base/Win32Errors.h"
#include "handlers/server/ArchiveTree.h"
#include "platform/system/FileSystemApi.h"

namespace {

CWideString Message(const wchar_t* before, CWideString const& path, const wchar_t* after = L"")
{
    // Example: Message(L"can not create folder ", L"C:\out\a\") gives the two joined, with nothing
    // after.
    CWideString text(before);
    text += path;
    text += after;
    return text;
}

// The cleaned parts of a relative target path; empty when nothing usable is left.
void CleanParts(CWideString const& relative, CWideStringList& parts)
{
    // Each part is passed through CleanPathPart and dropped when that leaves it empty; "." and
    // empty parts are already gone after SplitArchivePath.
    CWideStringList raw;
    SplitArchivePath(relative, raw);
    parts.Clear();
    for (CWideString const& part : raw) {
        CWideString const clean = CleanPathPart(part);
        if (!clean.IsEmpty())
            parts.Add(clean);
    }
}

}

CFolderExtractCallback::CFolderExtractCallback(IArchiveReader* reader, CWideString const& destination,
                                               std::map<UInt32, CExtractTarget> targets,
                                               IFolderCopyCallback* callback)
    : m_reader(reader), m_destination(destination), m_targets(std::move(targets)), m_callback(callback)
{
}

HRESULT CFolderExtractCallback::SetTotal(UInt64 total)
{
    return m_callback->SetTotal(total);
}

HRESULT CFolderExtractCallback::SetCompleted(const UInt64* completed)
{
    return m_callback->SetCompleted(completed);
}

HRESULT CFolderExtractCallback::Report(CWideString const& message)
{
    return m_callback->ReportMessage(message.Ptr());
}

HRESULT CFolderExtractCallback::GetStream(UInt32 index, IWriteStream** stream, Int32 askMode)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        // The previous item's file is closed first and the per-item state cleared, so nothing
        // carries over into this index.
        FinishItem();
        m_current.reset();
        m_currentWritable = false;
        auto const found = m_targets.find(index);
        // Test or skip modes and indices without a target get no stream; m_current stays empty, so
        // SetOperationResult does not count them.
        if (askMode != static_cast<Int32>(AskMode::Extract) || found == m_targets.end())
            return S_OK;
        m_current = index;
        CPropValue encrypted;
        RINOK(m_reader->GetItemProperty(index, kpidEncrypted, &encrypted));
        // Whether the item is encrypted later decides how its failure is counted and worded.
        m_currentEncrypted = encrypted.vt == VT_BOOL && encrypted.boolVal != VARIANT_FALSE;
        return OpenOutput(index, found->second, stream);
    });
}

HRESULT CFolderExtractCallback::OpenOutput(UInt32 index, CExtractTarget const& target, IWriteStream** stream)
{
    m_itemPath = target.m_archivePath;
    CWideStringList parts;
    CleanParts(target.m_relativePath, parts);
    // Report's result is returned: when the copy callback accepts the message, the item is skipped
    // with no stream and not marked writable, so it never lands in Done.
    if (parts.IsEmpty())
        return Report(Message(L"can not use the name of '", target.m_archivePath, L"'"));
    // Example: "a\b\c.txt" as a file creates "a" and "b" below the destination; as a folder, all
    // three parts are created.
    int const folderLevels = target.m_isFolder ? parts.Count() : parts.Count() - 1;
    CWideString relative;
    for (int i = 0; i < parts.Count(); ++i) {
        if (i > 0)
            relative += L'\\';
        relative += parts[i];
    }
    CWideString const proposed = m_destination + relative;
    if (CreateFoldersBelow(m_destination, parts, folderLevels) != FolderChainResult::Created) {
        CWideString folder = proposed;
        if (!target.m_isFolder)
            folder = folder.Left(folder.ReverseFind(L'\\') + 1);
        return Report(Message(L"can not create folder ", folder));
    }
    if (target.m_isFolder) {
        m_currentWritable = true;
        return S_OK;
    }

    CPropValue time;
    // Write time, size and attributes are read before asking so that the copy callback can show
    // them; time and attributes are applied again in FinishItem.
    RINOK(m_reader->GetItemProperty(index, kpidWriteTime, &time));
    m_writeTimeKnown = time.vt == VT_FILETIME;
    m_writeTime = m_writeTimeKnown ? time.filetime : FILETIME {};
    CPropValue size;
    RINOK(m_reader->GetItemProperty(index, kpidSize, &size));
    UInt64 const sizeValue = size.ToUInt64();
    CPropValue attributes;
    RINOK(m_reader->GetItemProperty(index, kpidAttributes, &attributes));
    m_attributesKnown = attributes.vt == VT_UI4;
    m_attributes = m_attributesKnown ? attributes.ulVal : 0;

    CBstr chosen;
    Int32 answer = 0;
    // A missing size is passed as null rather than as zero.
    RINOK(m_callback->AskWrite(target.m_archivePath.Ptr(), 0, m_writeTimeKnown ? &m_writeTime : nullptr,
                               size.vt == VT_EMPTY ? nullptr : &sizeValue, proposed.Ptr(), chosen.Out(), &answer));
    // An answer of 0 skips the item: no stream is returned and it is not marked writable, though
    // SetOperationResult still counts it.
    if (answer == 0)
        return S_OK;
    // An empty or null chosen path falls back to the proposed one.
    CWideString const finalPath = chosen.Get() && chosen.Get()[0] ? CWideString(chosen.Get()) : proposed;
    RINOK(m_callback->SetCurrentFilePath(target.m_archivePath.Ptr()));
    // Created new: an existing file (or a link) at the name is never written through.
    CComPtr<COutFileStream> output(new COutFileStream);
    if (output->Create(finalPath, FileCreateMode::CreateNew) != S_OK)
        return Report(Message(L"can not open output file ", finalPath));
    // m_output keeps its own reference so that FinishItem or DiscardUnfinished can close the file;
    // the detached one goes to the reader.
    m_output = output;
    m_outputPath = finalPath;
    m_currentWritable = true;
    *stream = output.Detach();
    return S_OK;
}

HRESULT CFolderExtractCallback::PrepareOperation(Int32)
{
    return S_OK;
}

void CFolderExtractCallback::FinishItem()
{
    if (!m_output)
        return;
    // The write time is set through the still open stream; the attributes are set by path only
    // after Close.
    if (m_writeTimeKnown)
        m_output->SetTimes(nullptr, nullptr, &m_writeTime);
    m_output->Close();
    m_output.Release();
    if (m_attributesKnown)
        SetFileAttributes(m_outputPath.Ptr(), SafeExtractedAttributes(m_attributes, false));
}

void CFolderExtractCallback::DiscardUnfinished()
{
    if (!m_output)
        return;
    m_output->Close();
    m_output.Release();
    // Unlike FinishItem, this deletes the partial file and applies no times or attributes.
    DeleteFileAlways(m_outputPath);
}

HRESULT CFolderExtractCallback::SetOperationResult(Int32 result)
{
    return FolderGuarded([&]() -> HRESULT {
        // Taken before FinishItem releases m_output, so the deletion below still knows a file was
        // written.
        bool const wrote = m_output != nullptr;
        FinishItem();
        auto const outcome = static_cast<ItemResult>(result);
        bool const counted = m_current.has_value();
        if (counted && outcome == ItemResult::Ok) {
            // Only items whose folder was made or whose file was opened count as done; a skipped
            // item with an Ok result does not.
            if (m_currentWritable)
                m_done.insert(*m_current);
            if (m_currentEncrypted)
                ++m_encryptedDone;
        } else if (counted) {
            ++m_failed;
            // Unsupported methods are left out of m_encryptedFailed, so OnlyEncryptedFailed points
            // only at a likely wrong password.
            if (m_currentEncrypted && outcome != ItemResult::UnsupportedMethod)
                ++m_encryptedFailed;
        }
        m_current.reset();
        // A damaged or wrongly decrypted file is not left behind as if it were whole.
        if (wrote && (outcome == ItemResult::DataError || outcome == ItemResult::CrcError))
            DeleteFileAlways(m_outputPath);
        switch (outcome) {
        case ItemResult::Ok:
            return S_OK;
        case ItemResult::UnsupportedMethod:
            return Report(Message(L"unsupported compression method for '", m_itemPath, L"'"));
        case ItemResult::DataError:
        case ItemResult::CrcError: {
            const wchar_t* const what = outcome == ItemResult::DataError ? L"data error in " : L"CRC error in ";
            if (m_currentEncrypted)
                return Report(Message(what, L"encrypted file '" + m_itemPath, L"'. Wrong password?"));
            return Report(Message(what, L"'" + m_itemPath, L"'"));
        }
        }
        // An unknown result code has already been counted as a failure above and returns E_FAIL.
        return E_FAIL;
    });
}

std::optional<CWideString> CFolderExtractCallback::ProvenPassword() const
{
    // Proof needs at least one encrypted item decoded and none failing; for example, 3 decoded and
    // 1 with a CRC error give no password.
    if (m_encryptedDone == 0 || m_encryptedFailed > 0)
        return std::nullopt;
    return m_password;
}

HRESULT CFolderExtractCallback::GetPassword(BSTR* password)
{
    if (!password)
        return E_POINTER;
    *password = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        CComPtr<IPasswordSource> source;
        CComPtr<IPasswordSource2> source2;
        // IPasswordSource is preferred; an IPasswordSource2 answer of "not defined" aborts, just
        // as having neither interface does.
        if (m_callback.QueryInterface(source) == S_OK && source) {
            RINOK(source->GetPassword(password));
        } else if (m_callback.QueryInterface(source2) == S_OK && source2) {
            Int32 defined = 0;
            RINOK(source2->GetPassword2(&defined, password));
            if (!defined)
                return E_ABORT;
        } else {
            return E_ABORT;
        }
        // A null BSTR is remembered as the empty password.
        m_password = CWideString(*password ? *password : L"");
        return S_OK;
    });
}

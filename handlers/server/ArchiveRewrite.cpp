// Writing the changed archive through the temporary file.
#include "handlers/server/ArchiveRewrite.h"

#include "core/PropValue.h"
#include "engine/EngineUpdateCallback.h"
#include "engine/UpdateArchive.h"
#include "engine/FileSystemHelpers.h"
#include "engine/OutFileStream.h"
#include "folders/FolderResults.h"
#include "platform/base/Win32Errors.h"
#include "handlers/server/ServerCallbacks.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/TempFiles.h"

#include <memory>
#include <vector>

namespace {

// Deletes the temporary files it holds unless they were handed on.
class CTemporaryFiles {
public:
    ~CTemporaryFiles()
    {
        for (auto const& path : m_paths)
            DeleteFileAlways(path);
    }
    HRESULT Create(CWideString const& folder, CWideString& path)
    {
        std::vector<wchar_t> name(MAX_PATH + 1);
        if (GetTempFileName(folder.Ptr(), L"klb", 0, name.data()) == 0)
            return LastErrorResultOr(E_FAIL);
        path = name.data();
        m_paths.push_back(path);
        return S_OK;
    }
    void Keep(CWideString const& path) { std::erase(m_paths, path); }

private:
    std::vector<CWideString> m_paths;
};

HRESULT WriterOf(IArchiveReader* reader, CComPtr<IArchiveWriter>& writer)
{
    if (!reader || reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())) != S_OK
        || !writer)
        return E_NOTIMPL;
    return S_OK;
}

// The encryption method of the archive's encrypted items as the writers'
// "em" property names it, or nothing when no item is encrypted.
std::optional<CWideString> EncryptionMethodOf(IArchiveReader* reader, UInt32 itemCount)
{
    for (UInt32 index = 0; index < itemCount; ++index) {
        CPropValue encrypted;
        if (reader->GetItemProperty(index, kpidEncrypted, &encrypted) != S_OK || encrypted.vt != VT_BOOL
            || encrypted.boolVal == VARIANT_FALSE)
            continue;
        CPropValue method;
        reader->GetItemProperty(index, kpidMethod, &method);
        CWideString text = method.vt == VT_BSTR && method.bstrVal ? CWideString(method.bstrVal) : CWideString();
        text.MakeUpper();
        if (text.Find(L"ZIPCRYPTO") >= 0)
            return CWideString(L"ZipCrypto");
        if (text.Find(L"AES-128") >= 0)
            return CWideString(L"AES128");
        if (text.Find(L"AES-192") >= 0)
            return CWideString(L"AES192");
        // Any other cipher: the strongest the writers know.
        return CWideString(L"AES256");
    }
    return std::nullopt;
}

bool AddsData(CArchiveChange const& change)
{
    for (CDiskItem const& item : change.m_added) {
        if (!item.IsFolder())
            return true;
    }
    return false;
}

// Tells the writer how to encrypt new items: the archive's own method, or for
// an archive without encrypted items ZipCrypto, the method every zip reader
// knows. A writer that cannot encrypt refuses, and the change fails.
// Sets the encryption of new items: the archive's own method when it has
// encrypted items, else ZipCrypto where the format knows it (zip) and AES-256
// everywhere else (7z). A writer takes its settings as a whole, so the header
// choice goes with the method; a format whose items carry the encryption (zip)
// has no headers to hide and takes the method alone.
HRESULT SetEncryption(IArchiveWriter* writer, std::optional<CWideString> const& archiveMethod, bool encryptHeaders,
                      CUpdateUIAdapter& ui)
{
    // A writer without settings takes none, encryption included.
    CComPtr<IPropertySetter> setter;
    bool const takesSettings = writer->QueryInterface(IPropertySetter::kInterfaceId,
                                                      reinterpret_cast<void**>(setter.Out())) == S_OK
        && setter;
    auto const take = [&](CWideString const& method, bool headers) {
        CObjectList<CMethodProperty> properties;
        CMethodProperty& property = properties.AddNew();
        property.m_name = L"em";
        property.m_value = method;
        if (headers) {
            CMethodProperty& hidden = properties.AddNew();
            hidden.m_name = L"he";
            hidden.m_value = L"on";
        }
        return SetMethodProperties(writer, properties) == S_OK;
    };
    if (takesSettings) {
        for (const wchar_t* method : { L"ZipCrypto", L"AES256" }) {
            CWideString const chosen = archiveMethod ? *archiveMethod : CWideString(method);
            if ((encryptHeaders && take(chosen, true)) || take(chosen, false))
                return S_OK;
            if (archiveMethod)
                break;
        }
    }
    ui.AddMessage(L"this archive can not hold encrypted items");
    return E_NOTIMPL;
}

HRESULT CreateOutput(CWideString const& path, CComPtr<COutFileStream>& file)
{
    file = new COutFileStream;
    return file->Create(path, FileCreateMode::Overwrite);
}

HRESULT FinishOutput(COutFileStream& file)
{
    RINOK(file.Flush());
    return file.Close();
}

}

HRESULT RewriteArchive(CArchiveLink& link, CWideString const& archivePath, CArchiveChange const& change,
                       CArchiveProtection& protection, IProgressSink* progress)
{
    IArchiveReader* reader = link.InnermostReader();
    CComPtr<IArchiveWriter> writer;
    RINOK(WriterOf(reader, writer));
    CComPtr<IArchiveWriter> outerWriter;
    if (link.HasInner())
        RINOK(WriterOf(link.m_outerReader, outerWriter));

    DWORD const oldAttributes = GetFileAttributes(archivePath.Ptr());
    if (oldAttributes == INVALID_FILE_ATTRIBUTES)
        return LastErrorResultOr(E_FAIL);
    if ((oldAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

    // What the writer is told: every archive item by index, the kept ones
    // and the new ones as update items.
    UInt32 itemCount = 0;
    RINOK(reader->GetItemCount(&itemCount));
    CObjectList<CArchiveItemInfo> archiveItems;
    for (UInt32 index = 0; index < itemCount; ++index) {
        CArchiveItemInfo& info = archiveItems.AddNew();
        info.m_indexInArchive = index;
    }
    CObjectList<CUpdateItem> updateItems;
    for (auto const& kept : change.m_kept) {
        if (kept.m_index >= itemCount)
            return E_INVALIDARG;
        CUpdateItem& item = updateItems.AddNew();
        item.m_existsInArchive = true;
        item.m_archiveIndex = static_cast<int>(kept.m_index);
        item.m_newProperties = kept.m_renamed;
        if (kept.m_renamed)
            item.m_newName = kept.m_newName;
    }
    for (int i = 0; i < change.m_added.Count(); ++i) {
        CUpdateItem& item = updateItems.AddNew();
        item.m_newData = true;
        item.m_newProperties = true;
        item.m_existsOnDisk = true;
        item.m_diskIndex = i;
    }

    CWideString folder;
    CWideString name;
    if (!GetFullPathFolderAndName(archivePath, folder, name))
        return LastErrorResultOr(E_FAIL);
    CTemporaryFiles temporary;
    CWideString outputPath;
    RINOK(temporary.Create(folder, outputPath));

    std::optional<CWideString> const archiveMethod = EncryptionMethodOf(reader, itemCount);
    CUpdateUIAdapter ui(progress, protection.m_password,
                        archiveMethod ? PasswordNeed::Required : PasswordNeed::Optional);
    if (AddsData(change) && (archiveMethod || ui.GivenPassword()))
        RINOK(SetEncryption(writer, archiveMethod, protection.m_encryptHeaders, ui));
    {
        CComPtr<COutFileStream> output;
        RINOK(CreateOutput(outputPath, output));
        CComPtr<CEngineUpdateCallback> callback(
            new CEngineUpdateCallback(change.m_added, archiveItems, updateItems, reader, &ui));
        auto const count = static_cast<UInt32>(updateItems.Count());
        if (outerWriter) {
            CPropValue innerName;
            RINOK(link.m_outerReader->GetItemProperty(0, kpidPath, &innerName));
            CWideString const itemName = innerName.vt == VT_BSTR && innerName.bstrVal ? CWideString(innerName.bstrVal)
                                                                                      : link.m_outerDefaultItemName;
            RINOK(WritePacked(writer, outerWriter, itemName, output, count, callback));
        } else {
            RINOK(writer->UpdateItems(output, count, callback));
        }
        RINOK(FinishOutput(*output));
    }

    // The readers hold the old file open; let it go before the new one takes its name.
    writer.Release();
    outerWriter.Release();
    link.Release();
    SetFileAttributes(outputPath.Ptr(), oldAttributes);
    if (!MoveFileEx(outputPath.Ptr(), archivePath.Ptr(), MOVEFILE_REPLACE_EXISTING))
        return LastErrorResultOr(E_FAIL);
    temporary.Keep(outputPath);
    if (ui.UsedPassword())
        protection.m_password = ui.UsedPassword();
    return S_OK;
}

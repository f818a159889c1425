// Writing the changed archive through the temporary file.
#include "handlers/server/ArchiveRewrite.h"

#include "core/PropValue.h"
#include "engine/EngineUpdateCallback.h"
#include "engine/FileFind.h"
#include "engine/FileSystemHelpers.h"
#include "engine/InFileStream.h"
#include "engine/OutFileStream.h"
#include "folders/FolderResults.h"
#include "platform/base/Win32Errors.h"
#include "handlers/server/ServerCallbacks.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/TempFiles.h"
#include "platform/system/TimeApi.h"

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

// The outer format's view of a packed archive: its one item, the inner
// archive just written to a file.
class CRepackCallback final : public IUpdateCallback, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IUpdateCallback)
public:
    CRepackCallback(IArchiveReader* outer, CWideString const& innerFile, UInt64 size, IUpdateUI& ui)
        : m_outer(outer), m_innerFile(innerFile), m_size(size), m_ui(ui)
    {
        GetSystemTimeAsFileTime(&m_time);
    }

    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return m_ui.CheckBreak(); }
    HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProperties, UInt32* indexInArchive) override
    {
        if (index != 0)
            return E_INVALIDARG;
        if (newData)
            *newData = 1;
        if (newProperties)
            *newProperties = 1;
        if (indexInArchive)
            *indexInArchive = 0;
        return S_OK;
    }
    HRESULT GetProperty(UInt32, PROPID id, PROPVARIANT* value) override
    {
        return FolderGuarded([&]() -> HRESULT {
            CPropValue result;
            switch (id) {
            case kpidPath:
            case kpidAttributes:
                return m_outer->GetItemProperty(0, id, value);
            case kpidIsFolder:
                result = false;
                break;
            case kpidSize:
                result = m_size;
                break;
            case kpidWriteTime:
                result = m_time;
                break;
            default:
                break;
            }
            return ReturnValue(result, value);
        });
    }
    HRESULT GetStream(UInt32 index, IReadStream** stream) override
    {
        *stream = nullptr;
        if (index != 0)
            return E_INVALIDARG;
        return FolderGuarded([&]() -> HRESULT {
            CComPtr<CInFileStream> file(new CInFileStream);
            RINOK(file->Open(m_innerFile));
            *stream = static_cast<ISeekReadStream*>(file.Detach());
            return S_OK;
        });
    }
    HRESULT SetOperationResult(Int32) override { return S_OK; }
    HRESULT GetVolumeSize(UInt32, UInt64*) override { return S_FALSE; }
    HRESULT GetVolumeStream(UInt32, IWriteStream**) override { return E_NOTIMPL; }
    HRESULT Reserved() override { return E_NOTIMPL; }

private:
    CComPtr<IArchiveReader> m_outer;
    CWideString m_innerFile;
    UInt64 m_size;
    FILETIME m_time {};
    IUpdateUI& m_ui;
};

HRESULT WriterOf(IArchiveReader* reader, CComPtr<IArchiveWriter>& writer)
{
    if (!reader || reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())) != S_OK
        || !writer)
        return E_NOTIMPL;
    return S_OK;
}

void AskForEncryptedHeaders(IArchiveWriter* writer)
{
    CComPtr<IPropertySetter> setter;
    if (writer->QueryInterface(IPropertySetter::kInterfaceId, reinterpret_cast<void**>(setter.Out())) != S_OK)
        return;
    const wchar_t* const names[] = { L"he" };
    CPropValue value(true);
    // A format without encrypted headers refuses the setting: nothing to hide there.
    setter->SetProperties(names, &value, 1);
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
                       bool encryptHeaders, IProgressSink* progress)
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
        item.m_newNameKnown = kept.m_renamed;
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
    CWideString innerPath;
    if (outerWriter)
        RINOK(temporary.Create(folder, innerPath));

    CUpdateUIAdapter ui(progress);
    if (encryptHeaders)
        AskForEncryptedHeaders(writer);
    {
        CComPtr<COutFileStream> output;
        RINOK(CreateOutput(outerWriter ? innerPath : outputPath, output));
        CComPtr<CEngineUpdateCallback> callback(
            new CEngineUpdateCallback(change.m_added, archiveItems, updateItems, reader, &ui));
        RINOK(writer->UpdateItems(output, static_cast<UInt32>(updateItems.Count()), callback));
        RINOK(FinishOutput(*output));
    }
    if (outerWriter) {
        CFileFindInfo inner;
        if (!FindFile(innerPath, inner))
            return LastErrorResultOr(E_FAIL);
        CComPtr<COutFileStream> output;
        RINOK(CreateOutput(outputPath, output));
        CComPtr<CRepackCallback> callback(new CRepackCallback(link.m_outerReader, innerPath, inner.m_size, ui));
        RINOK(outerWriter->UpdateItems(output, 1, callback));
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
    return S_OK;
}

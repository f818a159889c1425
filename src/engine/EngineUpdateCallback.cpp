// The update callback's answers to the writer.
#include "engine/EngineUpdateCallback.h"

#include "core/PropValue.h"
#include "engine/CallbackGuard.h"
#include "engine/InFileStream.h"
#include "engine/MultiVolumeOutStream.h"
#include "engine/OutFileStream.h"
#include "engine/contract/ItemProperty.h"
#include "platform/base/LastError.h"

#include <algorithm>

// Update items refer to entries of the disk and archive lists through m_diskIndex and
// m_archiveIndex.
CEngineUpdateCallback::CEngineUpdateCallback(CObjectList<CDiskItem> const& diskItems,
                                             CObjectList<CArchiveItemInfo> const& archiveItems,
                                             CObjectList<CUpdateItem> const& updateItems, IArchiveReader* reader,
                                             IUpdateUI* ui)
    : m_diskItems(diskItems)
    , m_archiveItems(archiveItems)
    , m_updateItems(updateItems)
    , m_reader(reader)
    , m_ui(ui)
{
}

// The sizes answer GetVolumeSize. Each volume file created by GetVolumeStream is added to
// `temporaryFiles` when that list is given.
void CEngineUpdateCallback::SetVolumes(CWideString const& volumeBase, CRecordList<UInt64> const& sizes,
                                       CWideStringList* temporaryFiles)
{
    m_volumeBase = volumeBase;
    m_volumeSizes = sizes;
    m_temporaryFiles = temporaryFiles;
}

HRESULT CEngineUpdateCallback::SetTotal(UInt64 total)
{
    return GuardCallback([&] { return m_ui->SetTotal(total); });
}

HRESULT CEngineUpdateCallback::SetCompleted(const UInt64* completed)
{
    return GuardCallback([&] { return m_ui->SetCompleted(completed); });
}

HRESULT CEngineUpdateCallback::GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProperties,
                                                 UInt32* indexInArchive)
{
    return GuardCallback([&]() -> HRESULT {
        RINOK(m_ui->CheckBreak());
        // An index past the update list returns E_INVALIDARG before any item is touched.
        if (index >= static_cast<UInt32>(m_updateItems.Count()))
            return E_INVALIDARG;
        CUpdateItem const& item = m_updateItems[static_cast<int>(index)];
        if (newData != nullptr)
            *newData = item.m_newData ? 1 : 0;
        if (newProperties != nullptr)
            *newProperties = item.m_newProperties ? 1 : 0;
        if (indexInArchive != nullptr) {
            *indexInArchive = item.m_existsInArchive
                ? m_archiveItems[item.m_archiveIndex].m_indexInArchive
                : 0xFFFFFFFFu;
        }
        return S_OK;
    });
}

// Answers in order of precedence. The deletion-marker flag is answered for every item. A marker
// answers only path, folder flag and a size of zero. A disk item with new properties answers from
// the disk listing. A new name overrides the path. Anything else in the archive is forwarded to
// the reader. Whatever is left comes back empty.
HRESULT CEngineUpdateCallback::ItemProperty(CUpdateItem const& item, PROPID id, PROPVARIANT* value)
{
    CPropValue property;
    if (id == kpidIsAnti) {
        property = item.m_isDeletionMarker;
        return property.MoveTo(value);
    }
    if (item.m_isDeletionMarker) {
        // A marker takes its name and folder flag from the disk when the item exists there,
        // otherwise from the archive.
        CWideString const& name = item.m_existsOnDisk ? m_diskItems[item.m_diskIndex].m_name
                                                      : m_archiveItems[item.m_archiveIndex].m_name;
        bool const isFolder = item.m_existsOnDisk ? m_diskItems[item.m_diskIndex].IsFolder()
                                                  : m_archiveItems[item.m_archiveIndex].m_isFolder;
        if (id == kpidPath)
            property = item.m_newName ? *item.m_newName : name;
        else if (id == kpidIsFolder)
            property = isFolder;
        else if (id == kpidSize)
            property = UInt64(0);
        return property.MoveTo(value);
    }
    if (item.m_existsOnDisk && item.m_newProperties) {
        CDiskItem const& disk = m_diskItems[item.m_diskIndex];
        switch (id) {
        case kpidPath: property = item.m_newName ? *item.m_newName : disk.m_name; break;
        case kpidIsFolder: property = disk.IsFolder(); break;
        case kpidSize: property = disk.m_size; break;
        case kpidAttributes: property = UInt32(disk.m_attributes); break;
        case kpidCreationTime: property = disk.m_creationTime; break;
        case kpidAccessTime: property = disk.m_lastAccessTime; break;
        case kpidWriteTime: property = disk.m_lastWriteTime; break;
        // Ids not listed stay empty for disk items.
        default: break;
        }
        return property.MoveTo(value);
    }
    if (id == kpidPath && item.m_newName) {
        property = *item.m_newName;
        return property.MoveTo(value);
    }
    if (item.m_existsInArchive && m_reader)
        return m_reader->GetItemProperty(m_archiveItems[item.m_archiveIndex].m_indexInArchive, id, value);
    return property.MoveTo(value);
}

HRESULT CEngineUpdateCallback::GetProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return GuardCallback([&]() -> HRESULT {
        if (index >= static_cast<UInt32>(m_updateItems.Count()))
            return E_INVALIDARG;
        return ItemProperty(m_updateItems[static_cast<int>(index)], id, value);
    });
}

HRESULT CEngineUpdateCallback::GetStream(UInt32 index, IReadStream** stream)
{
    return GuardCallback([&]() -> HRESULT {
        *stream = nullptr;
        if (index >= static_cast<UInt32>(m_updateItems.Count()))
            return E_INVALIDARG;
        CUpdateItem const& item = m_updateItems[static_cast<int>(index)];
        // Only items with new data are streamed; asking for any other item fails.
        if (!item.m_newData)
            return E_FAIL;
        RINOK(m_ui->CheckBreak());
        RINOK(m_ui->FinishProgress());
        // A deletion marker is only reported to the UI and gets no stream. Its name is taken from
        // the archive first.
        if (item.m_isDeletionMarker) {
            CWideString const& name = item.m_existsInArchive ? m_archiveItems[item.m_archiveIndex].m_name
                                                             : m_diskItems[item.m_diskIndex].m_name;
            return m_ui->BeginFile(name.Ptr(), true);
        }
        CDiskItem const& disk = m_diskItems[item.m_diskIndex];
        RINOK(m_ui->BeginFile(disk.m_name.Ptr(), false));
        // A folder gets no stream.
        if (disk.IsFolder())
            return S_OK;
        CWideString const path = m_diskPrefix + disk.FullPath();
        CComPtr<CInFileStream> file(new CInFileStream);
        HRESULT const opened = file->Open(path);
        if (opened != S_OK) {
            // The Win32 code is taken from the HRESULT when it carries one, otherwise from the
            // last error. The UI's answer becomes the result, so the UI decides whether the update
            // goes on.
            DWORD const error = HRESULT_FACILITY(opened) == FACILITY_WIN32 ? HRESULT_CODE(opened) : GetLastError();
            return m_ui->OpenFileFailed(path.Ptr(), error);
        }
        *stream = static_cast<ISeekReadStream*>(file.Detach());
        return S_OK;
    });
}

HRESULT CEngineUpdateCallback::SetOperationResult(Int32 result)
{
    return GuardCallback([&] { return m_ui->ItemDone(result); });
}

HRESULT CEngineUpdateCallback::GetVolumeSize(UInt32 index, UInt64* size)
{
    return GuardCallback([&]() -> HRESULT {
        // S_FALSE tells the writer that no volume sizes were set.
        if (m_volumeSizes.IsEmpty())
            return S_FALSE;
        *size = m_volumeSizes[static_cast<int>(std::min<UInt32>(index, static_cast<UInt32>(m_volumeSizes.Count() - 1)))];
        return S_OK;
    });
}

HRESULT CEngineUpdateCallback::GetVolumeStream(UInt32 index, IWriteStream** stream)
{
    return GuardCallback([&]() -> HRESULT {
        *stream = nullptr;
        CWideString const name = CMultiVolumeOutStream::VolumeName(m_volumeBase + L".", index);
        CComPtr<COutFileStream> file(new COutFileStream);
        // CreateNew makes an existing file of that name fail the volume instead of being
        // overwritten.
        RINOK(file->Create(name, FileCreateMode::CreateNew));
        // The name is recorded only after the file was created.
        if (m_temporaryFiles != nullptr)
            m_temporaryFiles->Add(name);
        *stream = file.Detach();
        return S_OK;
    });
}

HRESULT CEngineUpdateCallback::Reserved() { return E_NOTIMPL; }

HRESULT CEngineUpdateCallback::GetPassword2(Int32* defined, BSTR* password)
{
    return GuardCallback([&] { return m_ui->GetPassword2(defined, password); });
}

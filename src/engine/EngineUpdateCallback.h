// CEngineUpdateCallback: what a writer talks to while it writes the new
// archive. It describes each update item (new data or kept from the old
// archive, its properties from disk or from the old reader), opens the disk
// files to compress, names and creates volume files, and passes progress,
// per-item results and the password question to the IUpdateUI.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/UpdatePair.h"
#include "engine/UpdateUI.h"
#include "platform/base/ComPtr.h"

class CEngineUpdateCallback final : public IUpdateCallback, public IPasswordSource2, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IUpdateCallback, IPasswordSource2)
public:
    // The lists must outlive the callback. `reader` may be null (a new archive).
    CEngineUpdateCallback(CObjectList<CDiskItem> const& diskItems, CObjectList<CArchiveItemInfo> const& archiveItems,
                          CObjectList<CUpdateItem> const& updateItems, IArchiveReader* reader, IUpdateUI* ui);

    // Volume files asked for by a writer through GetVolumeStream: named
    // `volumeBase` + '.' + number (from 1, at least three digits) and
    // recorded in `temporaryFiles`. Without sizes the writer gets S_FALSE.
    void SetVolumes(CWideString const& volumeBase, CRecordList<UInt64> const& sizes, CWideStringList* temporaryFiles);

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProperties, UInt32* indexInArchive) override;
    HRESULT GetProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT GetStream(UInt32 index, IReadStream** stream) override;
    HRESULT SetOperationResult(Int32 result) override;
    HRESULT GetVolumeSize(UInt32 index, UInt64* size) override;
    HRESULT GetVolumeStream(UInt32 index, IWriteStream** stream) override;
    HRESULT Reserved() override;
    HRESULT GetPassword2(Int32* defined, BSTR* password) override;

private:
    HRESULT ItemProperty(CUpdateItem const& item, PROPID id, PROPVARIANT* value);

    CObjectList<CDiskItem> const& m_diskItems;
    CObjectList<CArchiveItemInfo> const& m_archiveItems;
    CObjectList<CUpdateItem> const& m_updateItems;
    CComPtr<IArchiveReader> m_reader;
    IUpdateUI* m_ui;
    CWideString m_diskPrefix; // in front of every disk path (empty)
    CWideString m_volumeBase;
    CRecordList<UInt64> m_volumeSizes;
    CWideStringList* m_temporaryFiles { nullptr };
};

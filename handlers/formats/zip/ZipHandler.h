// CZipHandler: the object Zip.so hands out. It reads an archive
// (IArchiveReader), writes a new one from an update list, copying unchanged
// items of the archive it has open (IArchiveWriter), and takes method and name
// settings (IPropertySetter).
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/zip/ZipArchive.h"
#include "handlers/formats/zip/ZipSettings.h"
#include "platform/base/ComPtr.h"

#include <memory>

class CZipHandler final : public IArchiveReader, public IArchiveWriter, public IPropertySetter, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IArchiveReader, IArchiveWriter, IPropertySetter)
public:
    HRESULT Open(ISeekReadStream* stream, const UInt64* maxStartOffset, IOpenProgress* callback) override;
    HRESULT Close() override;
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback) override;
    HRESULT GetArchiveProperty(PROPID id, PROPVARIANT* value) override;

    HRESULT UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback) override;
    HRESULT GetTimePrecision(UInt32* precision) override;

    HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count) override;

private:
    CComPtr<ISeekReadStream> m_stream;
    std::unique_ptr<CZipInput> m_input;
    CZipArchive m_archive;
    CZipSettings m_settings;
};

// The 7z format handler: our own reader and writer of the 7z container.
//
// Reading (SevenZipHandler.cpp) lists the database SevenZipArchiveReader
// reads and decodes folders through the codec layer, checking every CRC.
// Writing (SevenZipUpdate.cpp) builds new archives and updates existing ones,
// copying the packed bytes of folders whose items are all kept.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerInterfaces.h"
#include "handlers/codecs/aes/SevenZipAesKey.h"
#include "handlers/formats/7z/SevenZipArchiveReader.h"
#include "handlers/formats/7z/SevenZipSettings.h"
#include "platform/base/ComPtr.h"

#include <optional>
#include <string>

class CSevenZipHandler final : public IArchiveReader, public IArchiveWriter, public IPropertySetter, public CRefCountedObject {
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
    // Settings for decoding, asking `source` for a password the first time
    // one is needed (the password that opened an encrypted header is used
    // without asking); `asked` keeps the answer for the rest of the operation.
    SevenZip::CDecodeSettings DecodeSettings(IUnknown* source, std::optional<std::wstring>& asked);

    CComPtr<ISeekReadStream> m_stream;
    SevenZip::CArchiveInfo m_archive;
    C7zSettings m_settings;
    Codec::CAesKeyCache m_keys;
    std::optional<std::wstring> m_headerPassword; // the one that opened an encrypted header
    UInt64 m_encodedByLastUpdate { 0 };     // bytes the last update ran through its encoders
};

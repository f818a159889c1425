// The 7z format handler, built on libarchive: libarchive lists, extracts and
// writes the archives; the archive's own header adds what libarchive does not
// report (method, packed sizes, encryption, solid folders; see SevenZipHeader).
//
// Writing offers what libarchive's 7z writer can do: the methods Copy, LZMA,
// LZMA2, PPMd, BZip2 and Deflate, a level 0..9, always solid, no encryption.
// Settings it cannot honour (another method, dictionary, word size or model
// order other than the level gives, non-solid, encryption, header encryption)
// are refused with E_INVALIDARG. Updating reads kept items through libarchive
// and compresses everything into the new archive.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/7z/SevenZipSettings.h"
#include "handlers/kit/UnixTime.h"
#include "platform/base/ComPtr.h"

#include <optional>
#include <string>
#include <vector>

struct C7zItem {
    std::string name; // UTF-8, '/' separators
    bool isFolder { false };
    bool isLink { false };
    std::string linkTarget;
    std::optional<UInt64> size;
    UInt32 mode { 0 };
    std::optional<CUnixTime> writeTime;
    std::optional<CUnixTime> accessTime;
    std::optional<CUnixTime> creationTime;
    bool encrypted { false };
    // From the archive's header, when it could be read.
    std::wstring method;
    std::optional<UInt64> packedSize;
    std::optional<UInt64> dictionarySize;
    bool solid { false };
};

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
    CComPtr<ISeekReadStream> m_stream;
    std::vector<C7zItem> m_items;
    C7zSettings m_settings;
};

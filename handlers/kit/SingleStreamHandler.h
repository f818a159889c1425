// The common part of the handlers for compressed single-file formats (gzip,
// bzip2): an archive of exactly one item, the decompressed data, which is also
// offered as a seekable stream for opening an archive packed inside. A format
// supplies its header reader, its decoder and its encoder; this class answers the
// handler interfaces around them.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerInterfaces.h"
#include "handlers/kit/DecoderReadStream.h"
#include "platform/base/ComPtr.h"

#include <functional>
#include <optional>
#include <string>

// What a format's header says about its item.
struct CSingleStreamInfo {
    std::wstring name; // empty when the header stores none
    std::optional<FILETIME> writeTime;
    // The decoded size, when the format tells it without decoding (an index).
    std::optional<UInt64> size;
};

// What the encoder is told about the item it writes.
struct CEncodeItem {
    std::wstring path; // the item's path as the program gives it ('\' separators), may be empty
    std::optional<FILETIME> writeTime;
};

// Told the number of input bytes consumed so far; a failure stops the encoder.
using EncodeProgress = std::function<HRESULT(UInt64 inputBytes)>;

class CSingleStreamHandler : public IArchiveReader,
                             public IArchiveWriter,
                             public IItemStreamSource,
                             public IPropertySetter,
                             public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IArchiveReader, IArchiveWriter, IItemStreamSource, IPropertySetter)
public:
    HRESULT Open(ISeekReadStream* stream, const UInt64* maxStartOffset, IOpenProgress* callback) override;
    HRESULT Close() override;
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback) override;
    HRESULT GetArchiveProperty(PROPID id, PROPVARIANT* value) override;

    HRESULT UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback) override;
    HRESULT GetTimePrecision(UInt32* precision) override;

    HRESULT GetItemStream(UInt32 index, IReadStream** stream) override;

    HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count) override;

protected:
    // Reads the header at the start of the stream; S_FALSE when it is not this format.
    virtual HRESULT ReadHeader(ISeekReadStream* stream, CSingleStreamInfo& info) = 0;
    // A decoder of the whole stream from its start.
    virtual HRESULT CreateDecoder(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder) = 0;
    virtual HRESULT Encode(IReadStream* input, IWriteStream* output, CEncodeItem const& item,
                           EncodeProgress const& progress) = 0;
    // Back to the default settings before a SetProperties call applies its list.
    virtual void ResetProperties() = 0;
    // One method property; E_INVALIDARG for a name or value the format cannot honour.
    virtual HRESULT SetProperty(const wchar_t* name, PROPVARIANT const& value) = 0;
    virtual const wchar_t* MethodName() const = 0;
    virtual TimePrecision StoredTimePrecision() const = 0;

private:
    HRESULT DecoderForArchive(std::unique_ptr<CStreamDecoder>& decoder);
    // Learns the unpacked size of a small stream by decoding it, once.
    void MeasureSize();
    HRESULT ReadUpdateItem(IUpdateCallback* callback, CEncodeItem& item);

    CComPtr<ISeekReadStream> m_stream;
    UInt64 m_packedSize { 0 };
    CSingleStreamInfo m_info;
    std::optional<UInt64> m_size;
    bool m_sizeMeasured { false }; // MeasureSize has tried
};

// Handler interfaces for one-item compressed formats.
#include "handlers/kit/SingleStreamHandler.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/ItemExtraction.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"
#include "handlers/kit/UpdateProperties.h"

#include <vector>

namespace {
// Streams up to this packed size are decoded when their unpacked size is first
// asked for, so that the exact size can be shown; larger ones learn it when
// first decoded. Not while opening: an extraction of the archive inside (a
// .tgz) never asks, and would pay for one more decoding.
constexpr UInt64 kMaxPackedSizeMeasured = 8u << 20;
// ...but no more than this much output is decoded for it, so that a small
// stream that unpacks to gigabytes does not stall the listing.
constexpr UInt64 kMaxUnpackedSizeMeasured = 64u << 20;
// Extract decodes through a buffer of this size (64 KiB), reporting progress after each chunk.
constexpr std::size_t kDecodeChunk = 1 << 16;

}

HRESULT CSingleStreamHandler::Open(ISeekReadStream* stream, const UInt64*, IOpenProgress*)
{
    return Guarded([&]() -> HRESULT {
        // Close runs first, so a handler reused for a new stream, or one whose open fails, holds
        // nothing from before.
        Close();
        if (!stream)
            return E_INVALIDARG;
        UInt64 length = 0;
        // Besides measuring, GetStreamLength seeks back to offset 0, which is where ReadHeader
        // expects to start.
        RINOK(GetStreamLength(stream, &length));
        CSingleStreamInfo info;
        HRESULT const header = ReadHeader(stream, info);
        if (header != S_OK)
            return header == S_FALSE || IsItemError(header) ? S_FALSE : header;
        m_stream = stream;
        m_packedSize = length;
        m_info = std::move(info);
        if (m_info.size)
            m_size = m_info.size; // told by the format: nothing to measure
        return S_OK;
    });
}

void CSingleStreamHandler::MeasureSize()
{
    // It stops when the size is already known, when a measurement was already tried, or when the
    // packed stream is over 8 MiB.
    if (m_size || m_sizeMeasured || m_packedSize > kMaxPackedSizeMeasured)
        return;
    // The flag is set before decoding, so a stream that fails to decode is not decoded again on
    // every later size query.
    m_sizeMeasured = true;
    std::unique_ptr<CStreamDecoder> decoder;
    UInt64 size = 0;
    // The size is kept only when both steps succeed. For example, a 1 MiB stream whose header
    // gives no size is decoded once, on the first kpidSize query. A 20 MiB one shows an empty size
    // until an extraction learns it.
    if (CreateDecoder(m_stream, decoder) == S_OK && MeasureDecodedLength(*decoder, kMaxUnpackedSizeMeasured, &size) == S_OK)
        m_size = size;
}

HRESULT CSingleStreamHandler::Close()
{
    m_stream.Release();
    m_packedSize = 0;
    m_info = {};
    m_size.reset();
    // Resetting the flag lets the next opened stream be measured afresh.
    m_sizeMeasured = false;
    return S_OK;
}

HRESULT CSingleStreamHandler::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = m_stream ? 1 : 0;
    return S_OK;
}

HRESULT CSingleStreamHandler::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (!m_stream || index != 0)
            return E_INVALIDARG;
        switch (id) {
        case kpidPath:
            // No stored name: the program names the item after the archive.
            return m_info.name.empty() ? PropClear(value) : PropSetString(value, m_info.name);
        case kpidIsFolder:
            return PropSetBool(value, false);
        case kpidSize:
            // Measuring happens here, lazily, so opening and extracting do not pay for it.
            MeasureSize();
            return m_size ? PropSetUInt64(value, *m_size) : PropClear(value);
        case kpidPackedSize:
            return PropSetUInt64(value, m_packedSize);
        case kpidWriteTime:
            return m_info.writeTime ? PropSetFileTime(value, *m_info.writeTime) : PropClear(value);
        case kpidMethod:
            return PropSetString(value, MethodName());
        case kpidEncrypted:
            return PropSetBool(value, false);
        default:
            return PropClear(value);
        }
    });
}

HRESULT CSingleStreamHandler::GetArchiveProperty(PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (id == kpidMethod && m_stream)
            return PropSetString(value, MethodName());
        return PropClear(value);
    });
}

HRESULT CSingleStreamHandler::DecoderForArchive(std::unique_ptr<CStreamDecoder>& decoder)
{
    if (!m_stream)
        return E_UNEXPECTED;
    return CreateDecoder(m_stream, decoder);
}

HRESULT CSingleStreamHandler::Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!callback)
            return E_INVALIDARG;
        std::vector<UInt32> items;
        // Indices are checked against a count of 0 or 1. An empty result, for example when nothing
        // is open, is a successful no-op before any callback call.
        RINOK(ResolveExtractIndices(indices, count, m_stream ? 1 : 0, items));
        if (items.empty())
            return S_OK;
        // The total is the known unpacked size, or 0 when it has not been learned yet.
        RINOK(callback->SetTotal(m_size.value_or(0)));
        for (UInt32 index : items) {
            auto const produce = [&](COutputSink& sink) -> HRESULT {
                // A new decoder is made for each item, starting at the beginning of the packed
                // stream.
                std::unique_ptr<CStreamDecoder> decoder;
                RINOK(DecoderForArchive(decoder));
                std::vector<UInt8> buffer(kDecodeChunk);
                for (;;) {
                    std::size_t got = 0;
                    RINOK(decoder->Read(buffer.data(), buffer.size(), &got));
                    // A read of zero bytes marks the end of the decoded data.
                    if (got == 0)
                        break;
                    RINOK(sink.Write(buffer.data(), got));
                    UInt64 const done = sink.Written();
                    RINOK(callback->SetCompleted(&done));
                }
                // After a full decode, the bytes written are the exact unpacked size, so later
                // listings show it without measuring.
                m_size = sink.Written();
                return S_OK;
            };
            RINOK(ExtractItem(callback, index, testMode, produce));
        }
        return S_OK;
    });
}

HRESULT CSingleStreamHandler::GetItemStream(UInt32 index, IReadStream** stream)
{
    return Guarded([&]() -> HRESULT {
        if (!stream)
            return E_POINTER;
        *stream = nullptr;
        if (!m_stream || index != 0)
            return E_INVALIDARG;
        // The factory captures `source` and `self` by value, so the packed stream stays referenced
        // even if Close later releases m_stream.
        CComPtr<ISeekReadStream> source = m_stream;
        // The factory keeps the handler alive through `self` as long as the stream lives.
        CComPtr<IArchiveReader> self = this;
        // Each decoder the stream needs comes from the factory, made from the start of the packed
        // stream.
        CComPtr<IReadStream> decoded = static_cast<ISeekReadStream*>(new CDecoderReadStream(
            [this, self, source](std::unique_ptr<CStreamDecoder>& decoder) { return CreateDecoder(source, decoder); }));
        *stream = decoded.Detach();
        return S_OK;
    });
}

HRESULT CSingleStreamHandler::GetTimePrecision(UInt32* precision)
{
    if (!precision)
        return E_POINTER;
    *precision = static_cast<UInt32>(StoredTimePrecision());
    return S_OK;
}

HRESULT CSingleStreamHandler::SetProperties(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count)
{
    return Guarded([&]() -> HRESULT {
        // Defaults are restored first, so each call describes the whole setting and nothing
        // carries over from an earlier list.
        ResetProperties();
        if (count && (!names || !values))
            return E_INVALIDARG;
        for (UInt32 i = 0; i < count; ++i) {
            HRESULT const result = SetProperty(names[i], values[i]);
            // The first refused property resets everything again, so a list is applied whole or
            // not at all.
            if (result != S_OK) {
                ResetProperties();
                return result;
            }
        }
        return S_OK;
    });
}

HRESULT CSingleStreamHandler::ReadUpdateItem(IUpdateCallback* callback, CEncodeItem& item)
{
    CPropValue value;
    RINOK(GetUpdateProperty(callback, 0, kpidIsFolder, value));
    // A folder is refused before any other property is read.
    if (IsTrueValue(value))
        return E_INVALIDARG; // the format holds one file, never a folder
    RINOK(GetUpdateProperty(callback, 0, kpidPath, value));
    // A path that is absent or not text becomes empty, which the encoder is told it may get.
    item.path = PropGetString(value).value_or(std::wstring());
    RINOK(GetUpdateProperty(callback, 0, kpidWriteTime, value));
    // Only a real FILETIME is taken; any other tag leaves the write time unset.
    if (value.vt == VT_FILETIME)
        item.writeTime = value.filetime;
    return S_OK;
}

HRESULT CSingleStreamHandler::UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!output || !callback || itemCount != 1)
            return E_INVALIDARG; // exactly one item fits in this format
        Int32 newData = 0;
        Int32 newProperties = 0;
        // The preset value stays if the callback does not write it, and then the old-data check
        // below fails instead of reading item 0 by accident.
        UInt32 indexInArchive = 0xFFFFFFFFu;
        RINOK(callback->GetUpdateItemInfo(0, &newData, &newProperties, &indexInArchive));
        auto progress = [&](UInt64 done) { return callback->SetCompleted(&done); };

        if (!newData) {
            // Reusing old data needs an open archive, and its one item must be index 0.
            if (!m_stream || indexInArchive != 0)
                return E_INVALIDARG;
            if (!newProperties) {
                // Unchanged: the old stream is copied as it is.
                RINOK(callback->SetTotal(m_packedSize));
                // Earlier reads may have left the packed stream anywhere, so the copy starts from
                // offset 0.
                RINOK(SeekTo(m_stream, 0));
                COutputSink sink(output);
                UInt64 copied = 0;
                RINOK(CopyToSink(m_stream, sink, m_packedSize, &copied));
                // A copy shorter than the length measured at open means the stream no longer holds
                // the packed data, and it is reported as a data error.
                if (copied != m_packedSize)
                    return kDataErrorResult;
                RINOK(progress(copied));
                return callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok));
            }
            // New name or time for the old data: decode and encode again.
            CEncodeItem item;
            RINOK(ReadUpdateItem(callback, item));
            RINOK(callback->SetTotal(m_size.value_or(0)));
            CComPtr<IReadStream> old;
            // The old item is read back through the same decoding stream that GetItemStream
            // offers, and is then encoded with the new name or time.
            RINOK(GetItemStream(0, old.Out()));
            RINOK(Encode(old, output, item, progress));
            return callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok));
        }

        CEncodeItem item;
        RINOK(ReadUpdateItem(callback, item));
        CPropValue size;
        RINOK(GetUpdateProperty(callback, 0, kpidSize, size));
        // The total comes from the size the caller gives, or 0 when it is missing or not a number.
        RINOK(callback->SetTotal(PropGetNumber(size).value_or(0)));
        CComPtr<IReadStream> input;
        HRESULT const opened = callback->GetStream(0, input.Out());
        // A failed GetStream ends the update; S_FALSE or a null stream is handled below as a
        // skipped file.
        if (FAILED(opened))
            return opened;
        if (opened == S_FALSE || !input) {
            // The file could not be read and is skipped: the archive holds empty data.
            input = static_cast<ISeekReadStream*>(new CBufferReadStream({}));
        }
        RINOK(Encode(input, output, item, progress));
        return callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok));
    });
}

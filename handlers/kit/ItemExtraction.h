// The per-item conversation of an extraction, shared by every reader: ask the
// callback for an output stream, announce the operation, let the reader produce
// the data, report the item's result.
#pragma once

#include "engine/contract/HandlerInterfaces.h"

#include <cstddef>
#include <functional>
#include <vector>

// Where a reader writes an item's data. Without a stream (test mode, or an item
// the caller does not want written) the bytes are only counted.
class COutputSink {
public:
    explicit COutputSink(IWriteStream* stream) : m_stream(stream) {}
    HRESULT Write(const void* data, std::size_t size);
    // Zero bytes (the holes of sparse files); only counted when there is no stream.
    HRESULT WriteZeros(UInt64 count);
    UInt64 Written() const { return m_written; }
    bool HasStream() const { return m_stream != nullptr; }

private:
    IWriteStream* m_stream;
    UInt64 m_written { 0 };
};

// Produces one item's data into the sink. S_OK, or an item-level failure from
// ItemErrors.h (reported to the callback, the extraction goes on), or any other
// failure, which ends the extraction.
using ItemProducer = std::function<HRESULT(COutputSink& sink)>;

HRESULT ExtractItem(IExtractCallback* callback, UInt32 index, Int32 testMode, ItemProducer const& produce);

// Copies up to `limit` bytes from `input` into the sink in bounded chunks; stops
// early at the end of the input. `copied` gets the count.
HRESULT CopyToSink(IReadStream* input, COutputSink& sink, UInt64 limit, UInt64* copied);

// Checks the index list of IArchiveReader::Extract against the item count and
// expands kExtractAllItems. E_INVALIDARG for an index past the end.
HRESULT ResolveExtractIndices(const UInt32* indices, UInt32 count, UInt32 itemCount, std::vector<UInt32>& out);

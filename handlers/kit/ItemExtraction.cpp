// The extraction conversation for one item.
#include "handlers/kit/ItemExtraction.h"

#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"
#include "platform/base/ComPtr.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Bytes moved per read when copying; large enough for throughput, small enough
// to keep every reader's memory flat.
constexpr std::size_t kCopyChunk = 1 << 16;
// Size of the stack buffer in CopyToSink: limits up to 8192 bytes copy without any heap
// allocation.
constexpr std::size_t kSmallCopyChunk = 8192;
}

// Bytes are counted even without a stream, so Written also reports the size in test mode. With a
// stream, they are counted only after WriteFully succeeds.
HRESULT COutputSink::Write(const void* data, std::size_t size)
{
    if (m_stream && size)
        RINOK(WriteFully(m_stream, data, size));
    m_written += size;
    return S_OK;
}

// One zero buffer of at most 64 KiB is reused. For example, 150000 zeros go out as 65536, 65536
// and 18928. A count of 0 makes an empty buffer and writes nothing.
HRESULT COutputSink::WriteZeros(UInt64 count)
{
    if (!m_stream) {
        m_written += count;
        return S_OK;
    }
    std::vector<UInt8> const zeros(static_cast<std::size_t>(std::min<UInt64>(count, kCopyChunk)), 0);
    while (count) {
        std::size_t const part = static_cast<std::size_t>(std::min<UInt64>(count, zeros.size()));
        RINOK(Write(zeros.data(), part));
        count -= part;
    }
    return S_OK;
}

// Calls the callback in a fixed order: GetStream, PrepareOperation, the producer, then
// SetOperationResult. In test mode the sink gets no stream even if the callback gave one. A
// failure that is not item-level returns without SetOperationResult.
HRESULT ExtractItem(IExtractCallback* callback, UInt32 index, Int32 testMode, ItemProducer const& produce)
{
    auto const askMode = static_cast<Int32>(testMode ? AskMode::Test : AskMode::Extract);
    CComPtr<IWriteStream> output;
    RINOK(callback->GetStream(index, output.Out(), askMode));
    RINOK(callback->PrepareOperation(askMode));
    COutputSink sink(testMode ? nullptr : output.Get());
    HRESULT const produced = produce(sink);
    if (FAILED(produced) && !IsItemError(produced))
        return produced;
    // This reference to the output stream is let go before the callback is told the item's result.
    output.Release();
    return callback->SetOperationResult(static_cast<Int32>(ItemResultFromError(produced)));
}

// The chunk is the smaller of the limit and 64 KiB. A limit of 5000 reads into the stack buffer in
// one go. A limit of 100000 allocates 65536 bytes and reads 65536, then 34464. The loop ends at
// the limit, at a 0-byte read, or at a read or write failure.
HRESULT CopyToSink(IReadStream* input, COutputSink& sink, UInt64 limit, UInt64* copied)
{
    // Small items (most of a source tree) copy through the stack: no
    // allocation and no clearing for each.
    UInt8 small[kSmallCopyChunk];
    std::unique_ptr<UInt8[]> large;
    std::size_t const chunk = static_cast<std::size_t>(std::min<UInt64>(limit, kCopyChunk));
    UInt8* buffer = small;
    if (chunk > sizeof(small)) {
        large.reset(new UInt8[chunk]);
        buffer = large.get();
    }
    UInt64 done = 0;
    HRESULT result = S_OK;
    while (done < limit) {
        std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(limit - done, chunk));
        UInt32 got = 0;
        result = input->Read(buffer, static_cast<UInt32>(want), &got);
        // Bytes that come with a failing or S_FALSE read are still written before the loop stops.
        if (got) {
            HRESULT const written = sink.Write(buffer, got);
            if (written != S_OK) {
                result = written;
                break;
            }
            done += got;
        }
        if (result != S_OK || got == 0)
            break;
    }
    if (copied)
        *copied = done;
    return result;
}

HRESULT ResolveExtractIndices(const UInt32* indices, UInt32 count, UInt32 itemCount, std::vector<UInt32>& out)
{
    out.clear();
    // A null list together with kExtractAllItems expands to 0..itemCount-1.
    if (!indices && count == kExtractAllItems) {
        out.resize(itemCount);
        for (UInt32 i = 0; i < itemCount; ++i)
            out[i] = i;
        return S_OK;
    }
    // A null list with count 0 gives an empty list.
    if (count && !indices)
        return E_INVALIDARG;
    out.assign(indices, indices + count);
    // One index out of range rejects the whole list; duplicates are kept as given.
    for (UInt32 index : out) {
        if (index >= itemCount)
            return E_INVALIDARG;
    }
    return S_OK;
}

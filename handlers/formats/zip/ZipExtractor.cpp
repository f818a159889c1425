// Extraction and testing of zip items.
#include "handlers/formats/zip/ZipExtractor.h"

#include "handlers/kit/ItemErrors.h"
#include "handlers/formats/zip/ZipNames.h"
#include "handlers/kit/Utf8Text.h"
#include "handlers/formats/zip/ZipWorkerPool.h"
#include "handlers/kit/StreamUtils.h"

using namespace Zip;

namespace {

// Items whose stored and decoded sizes are both at most this are decoded ahead
// on the workers.
constexpr UInt64 kParallelItemLimit = 16u << 20;
// The ring of the items decoded ahead (stored and decoded bytes): it holds the
// largest of them, both sizes at the limit, and bounds the memory in flight.
constexpr UInt64 kRingSize = 48u << 20;
static_assert(kRingSize > 2 * kParallelItemLimit);
// Items read ahead per worker: plenty to keep the workers busy, few enough
// that the ring's memory is used again while it is still in the caches.
constexpr std::size_t kPendingPerWorker = 8;
// Items decoding to less than this are decoded by the calling thread when
// their turn comes: handing them to a worker and waiting for the result costs
// more than decoding them, above all on a busy machine where each hand-over
// may wait for a time slice.
constexpr UInt64 kWorkerItemMinimum = 64u << 10;
// Progress is reported at least every this many bytes within an item.
constexpr UInt64 kProgressStep = 4u << 20;

bool IsSmallItem(CZipItem const& item)
{
    return item.packSize <= kParallelItemLimit && item.unpackSize <= kParallelItemLimit;
}

// The ring bytes an item decoded ahead takes: its stored bytes and its decoded
// bytes plus one (a decoder that overruns the declared size is caught by that
// byte). Tests decode into the ring too, which keeps their memory warm.
std::size_t RingBytes(CZipItem const& item)
{
    return static_cast<std::size_t>(item.packSize + item.unpackSize + 1);
}

}

struct CZipExtractor::CJob {
    UInt32 index { 0 };
    CZipItem const* item { nullptr };
    HRESULT result { S_OK }; // item result once decoded (or known without decoding)
    bool needsDecoding { false };
    bool inMemory { false };  // decoded ahead, else streamed when its turn comes
    bool inRing { false };    // holds the ring's oldest region not yet given back
    UInt64 dataStart { 0 };
    UInt16 localDosTime { 0 };
    bool decodedYet { false };
    std::span<UInt8> stored;
    std::span<UInt8> decoded; // room for the decoded bytes
    std::size_t decodedSize { 0 };
    CZipPassword const* password { nullptr };
    // Set by whoever decodes the item: a worker, or the calling thread when it
    // would otherwise wait for a worker that has not started the item yet.
    // Shared with the worker's task, which may run after the item is gone.
    std::shared_ptr<std::atomic<bool>> claimed;
    std::future<void> done;
};

CZipExtractor::CZipExtractor(CZipArchive const& archive, CZipInput& input, IExtractCallback* callback, bool testMode,
                             UINT codePage, unsigned threads)
    : m_archive(archive)
    , m_input(input)
    , m_callback(callback)
    , m_testMode(testMode)
    , m_codePage(codePage)
    , m_pool(std::make_unique<CZipWorkerPool>(threads))
{
    for (unsigned i = 0; i < m_pool->WorkerCount(); ++i)
        m_decoders.push_back(std::make_unique<CZipDecoder>());
}

CZipExtractor::~CZipExtractor()
{
    WaitForWorkers();
}

void CZipExtractor::WaitForWorkers()
{
    for (auto& job : m_pending) {
        if (job->done.valid())
            job->done.wait();
    }
}

HRESULT CZipExtractor::EnsurePassword()
{
    if (m_passwordAsked)
        return S_OK;
    m_passwordAsked = true;
    m_password = std::make_unique<CZipPassword>();
    CComPtr<IPasswordSource> source;
    if (m_callback->QueryInterface(IPasswordSource::kInterfaceId, reinterpret_cast<void**>(source.Out())) != S_OK || !source)
        return S_OK; // no one to ask: encrypted items fail their check
    CBstr password;
    RINOK(source->GetPassword(password.Out()));
    std::wstring const text(password.Get() ? password.Get() : L"", password.Length());
    m_password->utf8 = WideToUtf8(text);
    m_password->codePage = PasswordToCodePage(text, m_codePage);
    return S_OK;
}

HRESULT CZipExtractor::Prepare(CJob& job)
{
    CZipItem const& item = *job.item;
    if (item.IsFolder())
        return S_OK;
    if (item.overlapping) {
        job.result = kDataErrorResult;
        return S_OK;
    }
    if (!IsItemSupported(item)) {
        job.result = kUnsupportedMethodResult;
        return S_OK;
    }
    UInt8 header[kLocalHeaderSize];
    std::size_t got = 0;
    RINOK(m_input.ReadAt(item.localOffset, header, sizeof(header), &got));
    if (got != sizeof(header) || GetUInt32(header) != kLocalHeaderSignature) {
        job.result = kDataErrorResult;
        return S_OK;
    }
    job.localDosTime = GetUInt16(header + 10);
    job.dataStart = item.localOffset + kLocalHeaderSize + GetUInt16(header + 26) + GetUInt16(header + 28);
    if (job.dataStart > m_input.Length() || item.packSize > m_input.Length() - job.dataStart) {
        job.result = kDataErrorResult; // the archive ends inside the item
        return S_OK;
    }
    if (item.IsEncrypted())
        RINOK(EnsurePassword());
    job.needsDecoding = true;
    job.inMemory = IsSmallItem(item);
    return S_OK;
}

HRESULT CZipExtractor::AddProgress(UInt64 bytes)
{
    m_completed += bytes;
    if (m_completed - m_reportedAt < kProgressStep)
        return S_OK;
    m_reportedAt = m_completed;
    return m_callback->SetCompleted(&m_completed);
}

void CZipExtractor::DecodeInMemory(CJob& job, CZipDecoder& decoder)
{
    try {
        Codec::CMemorySource stored(job.stored);
        CZipSink sink(job.item->unpackSize, nullptr, job.decoded);
        auto const reopen = [&job]() -> std::unique_ptr<CZipSource> {
            return std::make_unique<Codec::CMemorySource>(job.stored);
        };
        job.result = DecodeItem(*job.item, job.localDosTime, job.password, stored, sink, decoder, reopen);
        if (job.result == S_OK)
            job.decodedSize = static_cast<std::size_t>(sink.Written());
    } catch (std::bad_alloc const&) {
        job.result = E_OUTOFMEMORY;
    }
}

HRESULT CZipExtractor::Deliver(CJob& job)
{
    if (job.needsDecoding && !job.inMemory)
        return ExtractStreaming(job);
    if (job.needsDecoding && !job.decodedYet) {
        if (!job.claimed || !job.claimed->exchange(true))
            DecodeInMemory(job, m_streamDecoder);
        else
            job.done.get();
        job.decodedYet = true;
    }
    if (job.result != S_OK && !IsItemError(job.result))
        return job.result;
    Int32 askMode = static_cast<Int32>(m_testMode ? AskMode::Test : AskMode::Extract);
    CComPtr<IWriteStream> output;
    RINOK(m_callback->GetStream(job.index, output.Out(), askMode));
    if (!m_testMode && !output && !job.item->IsFolder())
        askMode = static_cast<Int32>(AskMode::Skip);
    RINOK(m_callback->PrepareOperation(askMode));
    if (output && job.result == S_OK && job.decodedSize != 0)
        RINOK(WriteFully(output, job.decoded.data(), job.decodedSize));
    output.Release();
    RINOK(m_callback->SetOperationResult(static_cast<Int32>(ItemResultFromError(job.result))));
    return AddProgress(job.item->unpackSize);
}

HRESULT CZipExtractor::DeliverFront()
{
    std::unique_ptr<CJob> job = std::move(m_pending.front());
    m_pending.pop_front();
    HRESULT const result = Deliver(*job);
    if (job->done.valid() && job->claimed && !job->decodedYet)
        job->done.wait(); // a worker may still use its memory, which goes back to the ring next
    if (job->inRing)
        m_ring->ReleaseOldest();
    return result;
}

bool CZipExtractor::FrontIsReady() const
{
    CJob const& job = *m_pending.front();
    if (job.needsDecoding && !job.inMemory)
        return false; // streamed when the read-ahead is full, the workers busy meanwhile
    if (job.needsDecoding && job.claimed)
        return job.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    return true; // nothing to decode, or decoded by the calling thread
}

HRESULT CZipExtractor::ExtractStreaming(CJob& job)
{
    Int32 askMode = static_cast<Int32>(m_testMode ? AskMode::Test : AskMode::Extract);
    CComPtr<IWriteStream> output;
    RINOK(m_callback->GetStream(job.index, output.Out(), askMode));
    if (!m_testMode && !output)
        askMode = static_cast<Int32>(AskMode::Skip);
    RINOK(m_callback->PrepareOperation(askMode));
    HRESULT result = S_OK;
    if (askMode != static_cast<Int32>(AskMode::Skip)) {
        CZipSink sink(job.item->unpackSize, output, {});
        sink.OnWrite([this](UInt64 bytes) { return AddProgress(bytes); });
        CZipRangeSource stored(m_input, job.dataStart, job.item->packSize);
        auto const reopen = [this, &job]() -> std::unique_ptr<CZipSource> {
            return std::make_unique<CZipRangeSource>(m_input, job.dataStart, job.item->packSize);
        };
        result = DecodeItem(*job.item, job.localDosTime, m_password.get(), stored, sink, m_streamDecoder, reopen);
        if (result != S_OK && !IsItemError(result))
            return result;
    }
    output.Release();
    return m_callback->SetOperationResult(static_cast<Int32>(ItemResultFromError(result)));
}

HRESULT CZipExtractor::Submit(std::unique_ptr<CJob> job)
{
    CZipItem const& item = *job->item;
    std::size_t const pack = static_cast<std::size_t>(item.packSize);
    std::span<UInt8> region;
    for (;;) {
        region = m_ring->Take(RingBytes(item));
        if (!region.empty() || m_pending.empty())
            break;
        RINOK(DeliverFront());
    }
    if (region.empty()) {
        job->inMemory = false; // larger than the ring: streamed instead
    } else {
        job->inRing = true;
        job->stored = region.first(pack);
        job->decoded = region.subspan(pack);
    }
    CJob* raw = job.get();
    m_pending.push_back(std::move(job));
    if (!raw->inMemory)
        return S_OK;
    std::size_t got = 0;
    RINOK(m_input.ReadAt(raw->dataStart, raw->stored.data(), pack, &got));
    if (got != pack) {
        raw->result = kDataErrorResult;
        raw->needsDecoding = false;
        return S_OK;
    }
    // The password is taken now: the calling thread may ask for it later
    // while workers decode.
    raw->password = m_password.get();
    if (raw->item->unpackSize < kWorkerItemMinimum || !m_pool->HasThreads())
        return S_OK; // decoded when delivered
    raw->claimed = std::make_shared<std::atomic<bool>>(false);
    raw->done = m_pool->Submit([this, raw, claimed = raw->claimed](unsigned worker) {
        if (!claimed->exchange(true))
            DecodeInMemory(*raw, *m_decoders[worker]);
    });
    return S_OK;
}

HRESULT CZipExtractor::Run(std::vector<UInt32> const& indices)
{
    auto const& items = m_archive.Items();
    UInt64 total = 0;
    UInt64 ringBytes = 0;
    for (UInt32 index : indices) {
        total += items[index].unpackSize;
        if (IsSmallItem(items[index]) && ringBytes < kRingSize)
            ringBytes += RingBytes(items[index]);
    }
    RINOK(m_callback->SetTotal(total));
    // A small archive gets a small ring; it still holds each of its items.
    m_ring = std::make_unique<CZipRing>(static_cast<std::size_t>(std::min(ringBytes, kRingSize)));
    std::size_t const maxPending = kPendingPerWorker * std::max<std::size_t>(m_pool->WorkerCount(), 1);

    HRESULT result = S_OK;
    for (UInt32 index : indices) {
        auto job = std::make_unique<CJob>();
        job->index = index;
        job->item = &items[index];
        result = Prepare(*job);
        if (result != S_OK)
            break;
        if (job->needsDecoding && job->inMemory)
            result = Submit(std::move(job));
        else
            m_pending.push_back(std::move(job));
        // Hand over whatever is finished already, and wait for the oldest
        // item only when enough are read ahead.
        while (result == S_OK && !m_pending.empty() && (m_pending.size() > maxPending || FrontIsReady()))
            result = DeliverFront();
        if (result != S_OK)
            break;
    }
    while (result == S_OK && !m_pending.empty())
        result = DeliverFront();
    WaitForWorkers();
    if (result == S_OK && m_completed != m_reportedAt)
        result = m_callback->SetCompleted(&m_completed);
    return result;
}

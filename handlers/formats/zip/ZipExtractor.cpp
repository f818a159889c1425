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
constexpr UInt64 kParallelItemLimit = 8u << 20;
// Stored plus decoded bytes of all items decoded ahead but not yet delivered.
constexpr UInt64 kInFlightBudget = 48u << 20;
// Capacity of the buffers kept for reuse.
constexpr std::size_t kSpareBufferBudget = 32u << 20;
// Progress is reported at least every this many bytes within an item.
constexpr UInt64 kProgressStep = 4u << 20;

}

struct CZipExtractor::CJob {
    UInt32 index { 0 };
    CZipItem const* item { nullptr };
    HRESULT result { S_OK }; // item result once decoded (or known without decoding)
    bool needsDecoding { false };
    bool inMemory { false };
    UInt64 dataStart { 0 };
    UInt16 localDosTime { 0 };
    UInt64 cost { 0 };
    CZipBuffer stored;
    CZipBuffer decoded;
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

CZipBuffer CZipExtractor::TakeBuffer(std::size_t size)
{
    if (m_spareBuffers.empty())
        return {};
    // The smallest spare that holds `size`, else the largest one.
    std::size_t best = 0;
    for (std::size_t i = 1; i < m_spareBuffers.size(); ++i) {
        std::size_t const capacity = m_spareBuffers[i].capacity();
        std::size_t const bestCapacity = m_spareBuffers[best].capacity();
        bool const fits = capacity >= size;
        bool const bestFits = bestCapacity >= size;
        if ((fits && (!bestFits || capacity < bestCapacity)) || (!fits && !bestFits && capacity > bestCapacity))
            best = i;
    }
    CZipBuffer buffer = std::move(m_spareBuffers[best]);
    m_spareBuffers.erase(m_spareBuffers.begin() + static_cast<std::ptrdiff_t>(best));
    m_spareBytes -= buffer.capacity();
    return buffer;
}

void CZipExtractor::ReturnBuffer(CZipBuffer& buffer)
{
    std::size_t const capacity = buffer.capacity();
    if (capacity == 0 || m_spareBytes + capacity > kSpareBufferBudget) {
        buffer = {};
        return;
    }
    buffer.clear();
    m_spareBytes += capacity;
    m_spareBuffers.push_back(std::move(buffer));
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
    job.inMemory = item.packSize <= kParallelItemLimit && item.unpackSize <= kParallelItemLimit;
    job.cost = item.packSize + (m_testMode ? 0 : item.unpackSize);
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

HRESULT CZipExtractor::Deliver(CJob& job)
{
    if (job.done.valid())
        job.done.get();
    m_bytesInFlight -= job.cost;
    if (job.result != S_OK && !IsItemError(job.result))
        return job.result;
    Int32 askMode = static_cast<Int32>(m_testMode ? AskMode::Test : AskMode::Extract);
    CComPtr<IWriteStream> output;
    RINOK(m_callback->GetStream(job.index, output.Out(), askMode));
    if (!m_testMode && !output && !job.item->IsFolder())
        askMode = static_cast<Int32>(AskMode::Skip);
    RINOK(m_callback->PrepareOperation(askMode));
    if (output && job.result == S_OK && !job.decoded.empty())
        RINOK(WriteFully(output, job.decoded.data(), job.decoded.size()));
    output.Release();
    ReturnBuffer(job.decoded);
    ReturnBuffer(job.stored);
    RINOK(m_callback->SetOperationResult(static_cast<Int32>(ItemResultFromError(job.result))));
    return AddProgress(job.item->unpackSize);
}

HRESULT CZipExtractor::DeliverFront()
{
    std::unique_ptr<CJob> job = std::move(m_pending.front());
    m_pending.pop_front();
    return Deliver(*job);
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
        CZipSink sink(job.item->unpackSize, output, nullptr);
        sink.OnWrite([this](UInt64 bytes) { return AddProgress(bytes); });
        CZipRangeSource stored(m_input, job.dataStart, job.item->packSize);
        result = DecodeItem(*job.item, job.localDosTime, m_password.get(), stored, sink, m_streamDecoder);
        if (result != S_OK && !IsItemError(result))
            return result;
    }
    output.Release();
    return m_callback->SetOperationResult(static_cast<Int32>(ItemResultFromError(result)));
}

HRESULT CZipExtractor::Run(std::vector<UInt32> const& indices)
{
    auto const& items = m_archive.Items();
    UInt64 total = 0;
    for (UInt32 index : indices)
        total += items[index].unpackSize;
    RINOK(m_callback->SetTotal(total));

    HRESULT result = S_OK;
    for (UInt32 index : indices) {
        auto job = std::make_unique<CJob>();
        job->index = index;
        job->item = &items[index];
        result = Prepare(*job);
        if (result != S_OK)
            break;
        if (job->needsDecoding && !job->inMemory) {
            while (result == S_OK && !m_pending.empty())
                result = DeliverFront();
            if (result == S_OK)
                result = ExtractStreaming(*job);
            if (result != S_OK)
                break;
            continue;
        }
        if (job->needsDecoding) {
            while (result == S_OK && !m_pending.empty() && m_bytesInFlight + job->cost > kInFlightBudget)
                result = DeliverFront();
            if (result != S_OK)
                break;
            job->stored = TakeBuffer(static_cast<std::size_t>(job->item->packSize));
            if (!m_testMode)
                job->decoded = TakeBuffer(static_cast<std::size_t>(job->item->unpackSize) + 1);
            job->stored.resize(static_cast<std::size_t>(job->item->packSize));
            std::size_t got = 0;
            result = m_input.ReadAt(job->dataStart, job->stored.data(), job->stored.size(), &got);
            if (result != S_OK)
                break;
            m_bytesInFlight += job->cost;
            if (got != job->stored.size()) {
                job->result = kDataErrorResult;
            } else {
                CJob* raw = job.get();
                job->done = m_pool->Submit([this, raw](unsigned worker) {
                    try {
                        if (!m_testMode)
                            raw->decoded.reserve(static_cast<std::size_t>(raw->item->unpackSize));
                        CZipMemorySource stored(raw->stored);
                        CZipSink sink(raw->item->unpackSize, nullptr, m_testMode ? nullptr : &raw->decoded);
                        raw->result = DecodeItem(*raw->item, raw->localDosTime, m_password.get(), stored, sink, *m_decoders[worker]);
                    } catch (std::bad_alloc const&) {
                        raw->result = E_OUTOFMEMORY;
                    }
                    if (raw->result != S_OK)
                        raw->decoded.clear();
                });
            }
        }
        m_pending.push_back(std::move(job));
        // Hand over whatever is finished already, without waiting.
        while (result == S_OK && !m_pending.empty() && (!m_pending.front()->done.valid()
                   || m_pending.front()->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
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

// gzip decoding ahead of the reader: member headers and trailers are read
// here, the deflate data goes through the codec layer's inflaters.
#include "handlers/formats/gzip/GzipDecoder.h"

#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/CodecFactory.h"
#include "handlers/formats/gzip/GzipHeader.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// Members whose header states a packed size up to this, and whose trailer
// states a size up to this, are decoded whole. Our writer's members hold
// 2 MiB; anything larger is decoded as a stream like a foreign member.
constexpr UInt32 kMaxWholeMember = 16u << 20;
// Output of a streamed member is queued in blocks of this size.
constexpr std::size_t kStreamBlockSize = 1u << 20;
// Decoded and packed bytes queued ahead of the reader: enough to keep the
// decoding threads busy while the reader is slow for a moment, little
// enough that the memory stays warm.
constexpr std::size_t kMaxQueuedBytes = 24u << 20;
// Worker threads that decode whole members beside the reading thread and
// the reader. The reader and the rest of the program keep one core busy.
constexpr unsigned kMaxWorkers = 3;
constexpr std::size_t kTrailerSize = 8;

UInt32 GetUInt32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

}

struct CGzipDecoder::CBlock {
    enum class EState {
        Waiting,  // a whole member nobody has started to decode
        Decoding, // a whole member being decoded
        Ready,
    };
    EState state { EState::Ready };
    std::vector<UInt8> packed; // a whole member's deflate data
    UInt32 storedCrc { 0 };
    UInt32 storedSize { 0 };
    std::unique_ptr<UInt8[]> data;
    std::size_t size { 0 };
    std::size_t offset { 0 }; // what the reader took of `data`
    std::size_t cost { 0 };   // counted in m_bytesQueued
    HRESULT result { S_OK };  // the failure that follows `data`
    bool end { false };       // nothing follows: the end of the data, or a failure
};

CGzipDecoder::CGzipDecoder(ISeekReadStream* stream)
    : m_input(stream, 0)
{
}

CGzipDecoder::~CGzipDecoder()
{
    {
        std::lock_guard const lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_feeder.joinable())
        m_feeder.join();
    for (std::thread& worker : m_workers)
        worker.join();
}

HRESULT CGzipDecoder::Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder)
{
    decoder.reset(new CGzipDecoder(stream));
    return S_OK;
}

HRESULT CGzipDecoder::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    UInt64 taken = 0;
    HRESULT const result = Take(data, size, &taken);
    *processed = static_cast<std::size_t>(taken);
    return result;
}

HRESULT CGzipDecoder::Skip(UInt64 count, std::vector<UInt8>&, UInt64* skipped)
{
    *skipped = 0;
    while (*skipped < count) {
        UInt64 taken = 0;
        RINOK(Take(nullptr, count - *skipped, &taken));
        if (taken == 0)
            break;
        *skipped += taken;
    }
    return S_OK;
}

HRESULT CGzipDecoder::Take(UInt8* data, UInt64 size, UInt64* taken)
{
    *taken = 0;
    // A failure stays: the decoder cannot resynchronise after it.
    if (m_failure != S_OK)
        return m_failure;
    if (size == 0)
        return S_OK;
    if (!m_started) {
        // The threads start with the first read: decoders made only to be
        // dropped again cost nothing. The end marker is made here, where
        // running out of memory can still be told to the reader.
        m_started = true;
        try {
            m_end = std::make_unique<CBlock>();
            m_end->end = true;
            m_feeder = std::thread([this] { Feed(); });
        } catch (std::exception const&) {
            return m_failure = E_OUTOFMEMORY;
        }
    }
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return !m_blocks.empty(); });
        CBlock& block = *m_blocks.front();
        if (block.state == CBlock::EState::Waiting) {
            // Next in line and nobody on it: quicker to decode it here than
            // to wait for a worker to come round to it.
            m_unclaimed.erase(std::find(m_unclaimed.begin(), m_unclaimed.end(), &block));
            block.state = CBlock::EState::Decoding;
            lock.unlock();
            if (!m_readerInflater && Codec::CreateDecoder(Codec::EMethod::Deflate, {}, m_readerInflater) != S_OK)
                block.result = E_OUTOFMEMORY;
            else
                DecodeSized(block, *m_readerInflater);
            lock.lock();
            block.state = CBlock::EState::Ready;
        }
        m_changed.wait(lock, [&] { return block.state == CBlock::EState::Ready; });
        if (block.offset < block.size) {
            // Only this thread takes ready blocks off the queue.
            lock.unlock();
            std::size_t const count = static_cast<std::size_t>(std::min<UInt64>(size, block.size - block.offset));
            if (data)
                std::memcpy(data, block.data.get() + block.offset, count);
            block.offset += count;
            *taken = count;
            return S_OK;
        }
        if (block.result != S_OK)
            return m_failure = block.result;
        if (block.end)
            return S_OK;
        m_bytesQueued -= block.cost;
        m_blocks.pop_front();
        m_changed.notify_all();
    }
}

bool CGzipDecoder::Push(std::unique_ptr<CBlock> block)
{
    std::unique_lock lock(m_mutex);
    // Room is made by the reader; an empty queue always takes one block.
    m_changed.wait(lock, [&] { return m_stopping || m_blocks.empty() || m_bytesQueued + block->cost <= kMaxQueuedBytes; });
    if (m_stopping)
        return false;
    m_bytesQueued += block->cost;
    if (block->state == CBlock::EState::Waiting)
        m_unclaimed.push_back(block.get());
    m_blocks.push_back(std::move(block));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void CGzipDecoder::PushEnd(HRESULT result)
{
    m_end->result = result;
    Push(std::move(m_end));
}

void CGzipDecoder::Feed()
{
    HRESULT result;
    try {
        result = FeedMembers();
    } catch (std::bad_alloc const&) {
        result = E_OUTOFMEMORY;
    }
    PushEnd(result);
}

HRESULT CGzipDecoder::FeedMembers()
{
    for (bool first = true;; first = false) {
        CGzipMemberHeader header;
        HRESULT const result = ReadGzipMemberHeader(m_input, header);
        if (FAILED(result))
            return result;
        // Anything after a complete member that is not another member is ignored.
        if (result == S_FALSE)
            return first ? kDataErrorResult : S_OK;
        if (header.packedSize && *header.packedSize <= kMaxWholeMember)
            RINOK(QueueSizedMember(*header.packedSize));
        else
            RINOK(StreamMember());
    }
}

void CGzipDecoder::StartWorkers()
{
    unsigned const cores = std::thread::hardware_concurrency();
    unsigned const count = std::min(kMaxWorkers, cores > 1 ? cores - 1 : 0);
    try {
        while (m_workers.size() < count)
            m_workers.emplace_back([this] { Work(); });
    } catch (std::system_error const&) {
        // Fewer workers: the reader decodes what they do not.
    }
}

HRESULT CGzipDecoder::QueueSizedMember(UInt32 packedSize)
{
    auto block = std::make_unique<CBlock>();
    block->packed.resize(std::size_t(packedSize) + kTrailerSize);
    HRESULT const result = m_input.ReadBytes(block->packed.data(), block->packed.size());
    if (result == S_FALSE)
        return kDataErrorResult; // cut short
    RINOK(result);
    const UInt8* trailer = block->packed.data() + packedSize;
    block->storedCrc = GetUInt32(trailer);
    block->storedSize = GetUInt32(trailer + 4);
    if (block->storedSize > kMaxWholeMember)
        return kDataErrorResult; // not what the writer of this field writes
    block->packed.resize(packedSize);
    block->cost = std::size_t(packedSize) + block->storedSize;
    block->state = CBlock::EState::Waiting;
    if (m_workers.empty())
        StartWorkers();
    return Push(std::move(block)) ? S_OK : E_ABORT;
}

void CGzipDecoder::DecodeSized(CBlock& block, Codec::CCoder& inflater)
{
    try {
        // One byte of room beyond the stated size tells "too long" from "exact".
        std::size_t const room = std::size_t(block.storedSize) + 1;
        block.data.reset(new UInt8[room]);
        std::size_t produced = 0;
        Codec::EStatus const status = inflater.CodeWhole(block.packed, std::span<UInt8>(block.data.get(), room), produced);
        if (status == Codec::EStatus::NoMemory)
            block.result = E_OUTOFMEMORY;
        else if (status != Codec::EStatus::End || produced != block.storedSize)
            block.result = kDataErrorResult;
        else if (UpdateCrc32(0, block.data.get(), produced) != block.storedCrc)
            block.result = kCrcErrorResult;
        else
            block.size = produced;
    } catch (std::bad_alloc const&) {
        block.result = E_OUTOFMEMORY;
    }
    block.packed = {};
}

void CGzipDecoder::Work()
{
    std::unique_ptr<Codec::CCoder> inflater;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_unclaimed.empty(); });
        if (m_stopping)
            return;
        CBlock& block = *m_unclaimed.front();
        m_unclaimed.pop_front();
        block.state = CBlock::EState::Decoding;
        lock.unlock();
        if (!inflater && Codec::CreateDecoder(Codec::EMethod::Deflate, {}, inflater) != S_OK)
            block.result = E_OUTOFMEMORY;
        else
            DecodeSized(block, *inflater);
        lock.lock();
        block.state = CBlock::EState::Ready;
        m_changed.notify_all();
    }
}

HRESULT CGzipDecoder::StreamMember()
{
    if (!m_streamInflater)
        RINOK(Codec::CreateDecoder(Codec::EMethod::Deflate, {}, m_streamInflater));
    else if (!m_streamInflater->Reset())
        return E_OUTOFMEMORY;
    UInt32 crc = 0;
    UInt32 memberSize = 0; // modulo 2^32, as the trailer stores it
    for (bool ended = false; !ended;) {
        auto block = std::make_unique<CBlock>();
        block->data.reset(new UInt8[kStreamBlockSize]);
        block->cost = kStreamBlockSize;
        HRESULT failure = S_OK;
        while (block->size < kStreamBlockSize && !ended) {
            failure = m_input.Fill();
            if (failure != S_OK)
                break;
            std::size_t const available = m_input.Available();
            if (available == 0) {
                failure = kDataErrorResult; // the deflate stream is cut short
                break;
            }
            UInt8* const out = block->data.get() + block->size;
            Codec::CCodeBuffers buffers { m_input.Data(), available, out, kStreamBlockSize - block->size };
            Codec::EStatus const status = m_streamInflater->Code(buffers, Codec::EInput::More);
            std::size_t const consumed = available - buffers.inSize;
            std::size_t const produced = kStreamBlockSize - block->size - buffers.outSize;
            m_input.Consume(consumed);
            crc = UpdateCrc32(crc, out, produced);
            memberSize += static_cast<UInt32>(produced);
            block->size += produced;
            if (status == Codec::EStatus::End) {
                m_input.Unread(m_streamInflater->BytesReadPastEnd());
                ended = true;
            } else if (status != Codec::EStatus::Ok) {
                failure = Codec::ResultOf(status);
            } else if (consumed == 0 && produced == 0) {
                failure = kDataErrorResult; // no progress with input and room at hand
            }
            if (failure != S_OK)
                break;
        }
        if (block->size && !Push(std::move(block)))
            return E_ABORT;
        RINOK(failure);
    }
    UInt8 trailer[kTrailerSize];
    HRESULT const result = m_input.ReadBytes(trailer, sizeof(trailer));
    if (result == S_FALSE)
        return kDataErrorResult;
    RINOK(result);
    if (GetUInt32(trailer) != crc)
        return kCrcErrorResult;
    if (GetUInt32(trailer + 4) != memberSize)
        return kDataErrorResult;
    return S_OK;
}

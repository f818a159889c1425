// Buffered input for decoders.
#include "handlers/kit/BufferedInput.h"

#include "handlers/kit/StreamUtils.h"

#include <cstring>
#include <unordered_map>

namespace {
constexpr std::size_t kInputBufferSize = 1 << 16;

// Decoders read ahead on threads of their own, and two decoders may share one
// stream (an item stream held open while the item is extracted again): each
// seek and its read go together. Every stream has a lock of its own, shared by
// the buffered readers of that stream: a reader of a decoded stream must not
// hold up the decoder that reads the stream below it.
std::shared_ptr<std::mutex> LockOfStream(const void* stream)
{
    static std::mutex registryLock;
    static std::unordered_map<const void*, std::weak_ptr<std::mutex>> registry;
    std::lock_guard const guard(registryLock);
    std::weak_ptr<std::mutex>& entry = registry[stream];
    std::shared_ptr<std::mutex> lock = entry.lock();
    if (!lock) {
        lock = std::make_shared<std::mutex>();
        entry = lock;
    }
    // Entries of streams nobody reads any more go from time to time.
    if (registry.size() > 64)
        std::erase_if(registry, [](auto const& item) { return item.second.expired(); });
    return lock;
}

}

CBufferedInput::CBufferedInput(ISeekReadStream* stream, UInt64 start)
    : m_stream(stream)
    , m_lock(LockOfStream(stream))
    , m_buffer(kInputBufferSize)
    , m_bufferStart(start)
{
}

HRESULT CBufferedInput::Fill()
{
    if (m_begin < m_end)
        return S_OK;
    m_bufferStart += m_end;
    m_begin = m_end = 0;
    std::lock_guard const lock(*m_lock);
    RINOK(SeekTo(m_stream, m_bufferStart));
    std::size_t got = 0;
    HRESULT const result = ReadFully(m_stream, m_buffer.data(), m_buffer.size(), &got);
    m_end = got;
    return result;
}

void CBufferedInput::Unread(std::size_t count)
{
    if (count <= m_begin) {
        m_begin -= count;
        return;
    }
    // Before the buffer: the next Fill reads from there again.
    m_bufferStart = Position() - count;
    m_begin = m_end = 0;
}

HRESULT CBufferedInput::ReadByte(UInt8& byte)
{
    RINOK(Fill());
    if (Available() == 0)
        return S_FALSE;
    byte = m_buffer[m_begin++];
    return S_OK;
}

HRESULT CBufferedInput::ReadBytes(void* data, std::size_t size)
{
    auto* out = static_cast<UInt8*>(data);
    while (size) {
        RINOK(Fill());
        std::size_t const take = std::min(size, Available());
        if (take == 0)
            return S_FALSE;
        std::memcpy(out, Data(), take);
        Consume(take);
        out += take;
        size -= take;
    }
    return S_OK;
}

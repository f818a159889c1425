// The pipe's shared buffer and its two ends.
#include "engine/StreamPipe.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

struct CPipeState {
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<UInt8> m_buffer; // ring buffer
    std::size_t m_start { 0 };
    std::size_t m_count { 0 };
    bool m_finished { false };
    HRESULT m_writerResult { S_OK };
    bool m_abandoned { false };
    HRESULT m_readerResult { S_OK };
};

void CreateStreamPipe(UInt32 capacity, CComPtr<CPipeWriteEnd>& writeEnd, CComPtr<CPipeReadEnd>& readEnd)
{
    auto state = std::make_shared<CPipeState>();
    // A capacity of zero becomes one byte, so the modulo arithmetic in Write and Read never
    // divides by zero.
    state->m_buffer.resize(std::max<UInt32>(capacity, 1));
    writeEnd = new CPipeWriteEnd(state);
    readEnd = new CPipeReadEnd(state);
}

// A writer released without calling Finish counts as a failure with E_ABORT, so the reader gets an
// error instead of a clean end. After an explicit Finish, the m_finished guard makes this call do
// nothing.
CPipeWriteEnd::~CPipeWriteEnd() { Finish(E_ABORT); }

void CPipeWriteEnd::Finish(HRESULT result)
{
    std::lock_guard lock(m_state->m_lock);
    if (m_state->m_finished)
        return;
    m_state->m_finished = true;
    m_state->m_writerResult = result;
    m_state->m_changed.notify_all();
}

HRESULT CPipeWriteEnd::Write(const void* data, UInt32 size, UInt32* processed)
{
    if (processed != nullptr)
        *processed = 0;
    CPipeState& state = *m_state;
    std::unique_lock lock(state.m_lock);
    std::size_t const capacity = state.m_buffer.size();
    // Blocks while the ring is full. It wakes when the reader frees room or abandons, and it never
    // blocks for a zero-byte write.
    state.m_changed.wait(lock, [&] { return state.m_abandoned || state.m_count < capacity || size == 0; });
    if (state.m_abandoned)
        return state.m_readerResult;
    // Writing after Finish fails. A zero-byte write reaches this check too.
    if (state.m_finished)
        return E_FAIL;
    std::size_t const room = capacity - state.m_count;
    std::size_t const end = (state.m_start + state.m_count) % capacity;
    // Copies only up to the physical end of the buffer, so one call may move fewer bytes than
    // asked. For example, with capacity 8, start 6 and count 1, end is 7 and room is 7, so chunk
    // is at most 1; the caller writes the rest in its next call.
    std::size_t const chunk = std::min<std::size_t>({ size, room, capacity - end });
    std::memcpy(state.m_buffer.data() + end, data, chunk);
    state.m_count += chunk;
    state.m_changed.notify_all();
    if (processed != nullptr)
        *processed = static_cast<UInt32>(chunk);
    return S_OK;
}

// A reader released without Abandon makes later writes fail with E_ABORT, so a blocked writer is
// woken instead of waiting forever.
CPipeReadEnd::~CPipeReadEnd() { Abandon(E_ABORT); }

void CPipeReadEnd::Abandon(HRESULT result)
{
    std::lock_guard lock(m_state->m_lock);
    if (m_state->m_abandoned)
        return;
    m_state->m_abandoned = true;
    // A success code passed in is turned into E_FAIL, so a writer can never mistake an abandoned
    // pipe for success.
    m_state->m_readerResult = FAILED(result) ? result : E_FAIL;
    m_state->m_changed.notify_all();
}

HRESULT CPipeReadEnd::Read(void* data, UInt32 size, UInt32* processed)
{
    if (processed != nullptr)
        *processed = 0;
    CPipeState& state = *m_state;
    std::unique_lock lock(state.m_lock);
    // Waits until data is present or the writer has finished. Data still buffered is delivered
    // first, so the writer's result is seen only once the ring is empty.
    state.m_changed.wait(lock, [&] { return state.m_count > 0 || state.m_finished || size == 0; });
    if (state.m_count == 0) {
        // The end: clean, or the writer's failure.
        return state.m_finished && state.m_writerResult != S_OK ? (FAILED(state.m_writerResult) ? state.m_writerResult : E_FAIL)
                                                                 : S_OK;
    }
    std::size_t const capacity = state.m_buffer.size();
    // Like Write, this stops at the physical end of the buffer; the next call reads the wrapped
    // part from index 0.
    std::size_t const chunk = std::min<std::size_t>({ size, state.m_count, capacity - state.m_start });
    std::memcpy(data, state.m_buffer.data() + state.m_start, chunk);
    state.m_start = (state.m_start + chunk) % capacity;
    state.m_count -= chunk;
    state.m_changed.notify_all();
    if (processed != nullptr)
        *processed = static_cast<UInt32>(chunk);
    return S_OK;
}

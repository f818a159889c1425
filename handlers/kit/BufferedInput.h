// Buffered reading of a seekable stream from a position of its own. Decoders
// read their compressed input through it; since several readers may share the
// stream, also from several threads, every refill seeks to where this reader
// stopped, and no other buffered reader seeks in between.
#pragma once

#include "engine/contract/Streams.h"
#include "platform/base/ComPtr.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class CBufferedInput {
public:
    CBufferedInput(ISeekReadStream* stream, UInt64 start);

    // Reads more when the buffer is empty; Available() stays 0 at the end.
    HRESULT Fill();
    UInt8 const* Data() const { return m_buffer.data() + m_begin; }
    std::size_t Available() const { return m_end - m_begin; }
    void Consume(std::size_t count) { m_begin += count; }
    // Steps back over the last `count` bytes consumed, to read them again.
    void Unread(std::size_t count);
    // One byte; S_FALSE at the end of the stream.
    HRESULT ReadByte(UInt8& byte);
    // Exactly `size` bytes; S_FALSE when the stream ends first.
    HRESULT ReadBytes(void* data, std::size_t size);
    // The stream position of the next byte not yet consumed.
    UInt64 Position() const { return m_bufferStart + m_begin; }

private:
    CComPtr<ISeekReadStream> m_stream;
    std::shared_ptr<std::mutex> m_lock; // shared with the other buffered readers of m_stream
    std::vector<UInt8> m_buffer;
    std::size_t m_begin { 0 };
    std::size_t m_end { 0 };
    UInt64 m_bufferStart;
};

// CZipInput: buffered, position-keeping reading of the archive stream. The
// reader moves through the archive mostly forwards (central directory, then the
// items in order), so a large buffer turns thousands of small header and data
// reads into a few big ones; a seek inside the buffered range costs nothing.
#pragma once

#include "engine/contract/Streams.h"
#include "handlers/formats/zip/ZipBuffer.h"
#include "platform/base/ComPtr.h"

#include <cstddef>
#include <vector>

class CZipInput {
public:
    CZipInput(ISeekReadStream* stream, UInt64 length);

    UInt64 Length() const { return m_length; }
    UInt64 Position() const { return m_position; }
    void Seek(UInt64 position) { m_position = position; }
    // Reads up to `size` bytes from the position; fewer only at the end of the stream.
    HRESULT Read(void* data, std::size_t size, std::size_t* processed);
    // Exactly `size` bytes; S_FALSE when the stream ends first.
    HRESULT ReadExactly(void* data, std::size_t size);
    HRESULT ReadAt(UInt64 position, void* data, std::size_t size, std::size_t* processed)
    {
        Seek(position);
        return Read(data, size, processed);
    }

private:
    HRESULT ReadFromStream(UInt64 position, void* data, std::size_t size, std::size_t* processed);

    CComPtr<ISeekReadStream> m_stream;
    UInt64 m_length;
    UInt64 m_position { 0 };
    CZipBuffer m_buffer;
    UInt64 m_bufferStart { 0 };
    std::size_t m_bufferSize { 0 };
    UInt64 m_streamPosition { UINT64_MAX };
};

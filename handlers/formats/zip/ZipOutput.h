// CZipOutput: buffered writing of the new archive. Positions are absolute in
// the output stream (a self-extracting stub the caller wrote first counts),
// which is what zip offsets are measured from. When the stream can seek, a
// local header written before its data can be patched afterwards.
#pragma once

#include "engine/contract/Streams.h"
#include "platform/base/ComPtr.h"

#include <cstddef>
#include <vector>

class CZipOutput {
public:
    // Finds the starting position of a seekable stream.
    HRESULT Init(IWriteStream* stream);

    bool CanSeek() const { return m_seekable != nullptr; }
    UInt64 Position() const { return m_position; }
    HRESULT Write(const void* data, std::size_t size);
    template<typename Container>
    HRESULT Write(Container const& data) { return Write(data.data(), data.size()); }
    HRESULT Flush();
    // Overwrites bytes written earlier (seekable streams only).
    HRESULT Patch(UInt64 position, std::vector<UInt8> const& data);

private:
    CComPtr<IWriteStream> m_stream;
    CComPtr<ISeekWriteStream> m_seekable;
    std::vector<UInt8> m_buffer;
    UInt64 m_position { 0 };
};

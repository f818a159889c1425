// Where a new 7z archive goes. The start header at the front names the header
// at the end, so it is written last: over the placeholder on a seekable
// stream, or, on a stream that cannot seek (a pipe), in front of everything
// else after the archive was first spooled into a temporary file.
#pragma once

#include "engine/contract/Streams.h"
#include "handlers/codecs/ByteStreams.h"
#include "platform/base/ComPtr.h"

#include <array>
#include <cstdio>
#include <vector>

namespace SevenZip {

class CArchiveOutput final : public Codec::CByteSink {
public:
    ~CArchiveOutput() override;

    // Starts the archive: room for the start header.
    HRESULT Open(IWriteStream* output);
    HRESULT Write(const UInt8* data, std::size_t size) override;
    // Bytes written after the start header.
    UInt64 Position() const { return m_position; }
    // Puts the start header in place and ends the archive.
    HRESULT Finish(std::array<UInt8, 32> const& startHeader);

private:
    CComPtr<IWriteStream> m_output;
    CComPtr<ISeekWriteStream> m_seekable;
    std::FILE* m_spool { nullptr };
    UInt64 m_position { 0 };
};

}

// CInFileStream: a file opened for reading, handed to handlers as their
// seekable input stream (ISeekReadStream) with a size (IStreamSize).
//
// Every result is S_OK or the platform's last error as an HRESULT. One Read
// moves at most kMaxFileChunk bytes, so large buffers reach the system in
// pieces; ReadStreamFully loops until the buffer is full or the data ends.
// The handle is closed when the last reference goes.
#pragma once

#include "core/RefCountedObject.h"
#include "core/StringBase.h"
#include "engine/contract/Streams.h"

// Largest single read or write passed to the system.
constexpr UInt32 kMaxFileChunk = 16777216;

// The platform's last error as an HRESULT (E_FAIL when none is set).
HRESULT LastErrorResult();

class CInFileStream final : public ISeekReadStream, public IStreamSize, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekReadStream, IStreamSize)
public:
    CInFileStream() = default;
    ~CInFileStream() override;

    // Opens an existing file for reading; others may read it too.
    HRESULT Open(CWideString const& path);
    bool IsOpen() const;

    HRESULT Read(void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override;
    HRESULT GetSize(UInt64* size) override;

private:
    HANDLE m_file { INVALID_HANDLE_VALUE };
};

// Reads until `size` bytes arrived or a read gave 0 bytes (the end).
HRESULT ReadStreamFully(IReadStream* stream, void* data, UInt32 size, UInt32* processed);

// Seek over a file handle with the stream origins (0 start, 1 current, 2 end);
// any other origin gives STG_E_INVALIDFUNCTION. Shared by both file streams.
HRESULT SeekFileHandle(HANDLE file, Int64 offset, UInt32 origin, UInt64* newPosition);

// COutFileStream: a file opened for writing, handed to handlers as their
// seekable output stream (ISeekWriteStream).
//
// Every result is S_OK or the platform's last error as an HRESULT. One Write
// moves at most kMaxFileChunk bytes (callers loop). Others may read the file
// while it is written. The handle is closed when the last reference goes, or
// earlier with Close, which reports a failure the destructor could not.
#pragma once

#include "engine/InFileStream.h"
#include "platform/base/FileTime.h"

enum class FileCreateMode {
    CreateNew,    // fails when the file exists
    Overwrite,    // an existing file is replaced (cut to 0 bytes)
    OpenOrCreate, // an existing file is opened as it is, else created
};

class COutFileStream final : public ISeekWriteStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekWriteStream)
public:
    COutFileStream() = default;
    ~COutFileStream() override;

    HRESULT Create(CWideString const& path, FileCreateMode mode);
    // A new file named `name` in the open folder `folder`, as CreateNew does;
    // a link of that name counts as taken and is never followed.
    HRESULT CreateBelow(HANDLE folder, CWideString const& name);
    bool IsOpen() const;
    HRESULT Close();
    // Forces what was written onto the disk (fsync), before a rename makes it
    // the archive.
    HRESULT Flush();

    HRESULT Write(const void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override;
    // Moves to `newSize`, cuts or extends the file there, and moves back.
    HRESULT SetSize(UInt64 newSize) override;
    // Each time may be null (left unchanged).
    HRESULT SetTimes(FILETIME const* creation, FILETIME const* lastAccess, FILETIME const* lastWrite);
    // The attributes' mode bits, set on the open file (SetFileAttributes rules).
    HRESULT SetAttributes(DWORD attributes);

private:
    HANDLE m_file { INVALID_HANDLE_VALUE };
};

// Writes all `size` bytes in chunks of at most kMaxFileChunk.
HRESULT WriteStreamFully(IWriteStream* stream, const void* data, UInt32 size);

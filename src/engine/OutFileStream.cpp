// Writing files through the platform's file handles.
#include "engine/OutFileStream.h"

#include "platform/system/FileApi.h"

#include <algorithm>

namespace {

DWORD DispositionOf(FileCreateMode mode)
{
    // CREATE_NEW fails on an existing file, CREATE_ALWAYS truncates one, and OPEN_ALWAYS keeps its
    // contents.
    switch (mode) {
    case FileCreateMode::CreateNew:
        return CREATE_NEW;
    case FileCreateMode::Overwrite:
        return CREATE_ALWAYS;
    case FileCreateMode::OpenOrCreate:
        return OPEN_ALWAYS;
    }
    // A value outside the enum falls back to the mode that never touches an existing file.
    return CREATE_NEW;
}

}

COutFileStream::~COutFileStream() { Close(); }

bool COutFileStream::IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

HRESULT COutFileStream::Create(CWideString const& path, FileCreateMode mode)
{
    Close();
    m_file = CreateFile(path.Ptr(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, DispositionOf(mode), FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    return IsOpen() ? S_OK : LastErrorResult();
}

HRESULT COutFileStream::CreateBelow(HANDLE folder, CWideString const& name)
{
    Close();
    m_file = CreateFileBelow(folder, name.Ptr());
    return IsOpen() ? S_OK : LastErrorResult();
}

HRESULT COutFileStream::Close()
{
    if (!IsOpen())
        return S_OK;
    // The member is reset before CloseHandle, so the destructor does not close the handle a second
    // time after a failed close; the error is reported only here.
    HANDLE const file = m_file;
    m_file = INVALID_HANDLE_VALUE;
    return CloseHandle(file) ? S_OK : LastErrorResult();
}

HRESULT COutFileStream::Flush() { return FlushFileBuffers(m_file) ? S_OK : LastErrorResult(); }

HRESULT COutFileStream::Write(const void* data, UInt32 size, UInt32* processed)
{
    if (processed != nullptr)
        *processed = 0;
    DWORD done = 0;
    // processed is filled even when WriteFile fails, so a caller sees a partial write alongside
    // the error.
    BOOL const written = WriteFile(m_file, data, std::min(size, kMaxFileChunk), &done, nullptr);
    if (processed != nullptr)
        *processed = done;
    return written ? S_OK : LastErrorResult();
}

HRESULT COutFileStream::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    return SeekFileHandle(m_file, offset, origin, newPosition);
}

HRESULT COutFileStream::SetSize(UInt64 newSize)
{
    // The current position is saved and restored, so the writer's position is unchanged by SetSize
    // whenever every step succeeds.
    UInt64 position = 0;
    RINOK(SeekFileHandle(m_file, 0, STREAM_SEEK_CUR, &position));
    RINOK(SeekFileHandle(m_file, static_cast<Int64>(newSize), STREAM_SEEK_SET, nullptr));
    // SetEndOfFile cuts or extends the file at the handle's position, hence the seek to newSize
    // first; if it fails, the position is left at newSize.
    if (!SetEndOfFile(m_file))
        return LastErrorResult();
    return SeekFileHandle(m_file, static_cast<Int64>(position), STREAM_SEEK_SET, nullptr);
}

HRESULT COutFileStream::SetTimes(FILETIME const* creation, FILETIME const* lastAccess, FILETIME const* lastWrite)
{
    return SetFileTime(m_file, creation, lastAccess, lastWrite) ? S_OK : LastErrorResult();
}

HRESULT COutFileStream::SetAttributes(DWORD attributes)
{
    return SetFileAttributesOfHandle(m_file, attributes) ? S_OK : LastErrorResult();
}

HRESULT WriteStreamFully(IWriteStream* stream, const void* data, UInt32 size)
{
    UInt32 total = 0;
    while (total < size) {
        UInt32 done = 0;
        RINOK(stream->Write(static_cast<UInt8 const*>(data) + total, size - total, &done));
        // A write that succeeds with 0 bytes would loop forever, so it becomes E_FAIL.
        if (done == 0)
            return E_FAIL;
        total += done;
    }
    return S_OK;
}

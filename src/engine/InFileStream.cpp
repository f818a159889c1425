// Reading files through the platform's file handles.
#include "engine/InFileStream.h"

#include "platform/base/LastError.h"
#include "platform/system/FileApi.h"

#include <algorithm>

HRESULT LastErrorResult()
{
    // GetLastError can be 0 after a call failed without setting an error; E_FAIL then keeps the
    // result a failure, because HRESULT_FROM_WIN32(0) would be S_OK.
    DWORD const error = GetLastError();
    return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

HRESULT SeekFileHandle(HANDLE file, Int64 offset, UInt32 origin, UInt64* newPosition)
{
    // The stream origins 0, 1 and 2 match the platform's FILE_BEGIN, FILE_CURRENT and FILE_END, so
    // a checked origin is passed straight to SetFilePointerEx.
    if (origin > STREAM_SEEK_END)
        return STG_E_INVALIDFUNCTION;
    LARGE_INTEGER distance {};
    distance.QuadPart = offset;
    LARGE_INTEGER position {};
    if (!SetFilePointerEx(file, distance, &position, origin))
        return LastErrorResult();
    if (newPosition != nullptr)
        *newPosition = static_cast<UInt64>(position.QuadPart);
    return S_OK;
}

CInFileStream::~CInFileStream()
{
    if (IsOpen())
        CloseHandle(m_file);
}

bool CInFileStream::IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

HRESULT CInFileStream::Open(CWideString const& path)
{
    // Reopening closes the earlier handle first so that it is not leaked; if CreateFile fails, the
    // stream is left closed.
    if (IsOpen()) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    m_file = CreateFile(path.Ptr(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    return IsOpen() ? S_OK : LastErrorResult();
}

HRESULT CInFileStream::Read(void* data, UInt32 size, UInt32* processed)
{
    if (processed != nullptr)
        *processed = 0;
    DWORD done = 0;
    // A request above kMaxFileChunk is cut down, so processed may be less than size even on
    // success; callers loop, as ReadStreamFully does.
    if (!ReadFile(m_file, data, std::min(size, kMaxFileChunk), &done, nullptr))
        return LastErrorResult();
    if (processed != nullptr)
        *processed = done;
    return S_OK;
}

HRESULT CInFileStream::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    return SeekFileHandle(m_file, offset, origin, newPosition);
}

HRESULT CInFileStream::GetSize(UInt64* size)
{
    LARGE_INTEGER value {};
    if (!GetFileSizeEx(m_file, &value))
        return LastErrorResult();
    *size = static_cast<UInt64>(value.QuadPart);
    return S_OK;
}

HRESULT ReadStreamFully(IReadStream* stream, void* data, UInt32 size, UInt32* processed)
{
    UInt32 total = 0;
    HRESULT result = S_OK;
    // Stops at the first error or at a read of 0 bytes and still reports what arrived: asking 10
    // bytes with 6 left gives 6 on the first read and 0 on the next, so processed is 6 and the
    // result is S_OK.
    while (total < size) {
        UInt32 done = 0;
        result = stream->Read(static_cast<UInt8*>(data) + total, size - total, &done);
        total += done;
        if (result != S_OK || done == 0)
            break;
    }
    if (processed != nullptr)
        *processed = total;
    return result;
}

// One reading pass of libarchive's 7z reader over our seekable stream. The
// stream is handed to libarchive through its read, seek and skip callbacks; a
// failure of the stream is kept and reported instead of libarchive's text.
#pragma once

#include "engine/contract/Streams.h"
#include "platform/base/ComPtr.h"

#include <archive.h>
#include <archive_entry.h>
#include <string>
#include <vector>

class CLibarchiveReader {
public:
    CLibarchiveReader() = default;
    ~CLibarchiveReader();
    CLibarchiveReader(CLibarchiveReader const&) = delete;
    CLibarchiveReader& operator=(CLibarchiveReader const&) = delete;

    // Starts a pass at the beginning of the stream.
    HRESULT Open(ISeekReadStream* stream);
    // The next entry: S_OK with an entry, S_FALSE at the end, or a failure.
    HRESULT Next(archive_entry** entry);
    // Data of the current entry: S_OK with `processed` 0 at its end.
    HRESULT ReadData(void* data, std::size_t size, std::size_t* processed);
    std::string ErrorText() const;
    // The failure of our stream during the last call, if that was the cause.
    HRESULT StreamFailure() const { return m_streamFailure; }

private:
    static la_ssize_t ReadCallback(archive*, void* self, const void** buffer);
    static la_int64_t SeekCallback(archive*, void* self, la_int64_t offset, int whence);
    static la_int64_t SkipCallback(archive*, void* self, la_int64_t request);

    archive* m_archive { nullptr };
    CComPtr<ISeekReadStream> m_stream;
    std::vector<UInt8> m_buffer;
    UInt64 m_position { 0 };
    UInt64 m_length { 0 };
    HRESULT m_streamFailure { S_OK };
};

// One pass of libarchive's reader over a stream of ours: the archive is read
// front to back through callbacks on an ISeekReadStream, one header after the
// other, with the data of the current entry available until the next header.
//
// libarchive knows no random access for these formats, so a handler indexes the
// archive with one pass and starts a new pass whenever it must go back. Only
// the reader of the one format asked for is enabled, and no decompression
// filter: a packed image is unpacked by the handler outside it.
//
// Names come out as UTF-8 bytes whatever the process locale is: every call into
// libarchive runs with this thread's character type set to C.UTF-8, so Joliet
// names (UTF-16) are converted to UTF-8 and stored bytes pass unchanged.
#pragma once

#include "engine/contract/Streams.h"
#include "handlers/kit/ItemExtraction.h"
#include "platform/base/ComPtr.h"

#include <vector>

struct archive;
struct archive_entry;

enum class ImageFormat { Iso9660, Cpio, Ar };

class CLibArchiveInput {
public:
    CLibArchiveInput(ISeekReadStream* stream, ImageFormat format);
    ~CLibArchiveInput();
    CLibArchiveInput(CLibArchiveInput const&) = delete;
    CLibArchiveInput& operator=(CLibArchiveInput const&) = delete;

    // Starts reading at the stream's beginning. S_FALSE when the stream is not
    // of the format; a failure of the stream itself passes through.
    HRESULT Open();
    // Moves to the next entry. S_OK with `entry` set (valid until the next
    // call), S_FALSE at the regular end, kDataErrorResult for a damaged or cut
    // archive, or the stream's own failure. After a failure the pass is over.
    HRESULT Next(archive_entry** entry);
    // Writes the current entry's data, `size` bytes as its header gave, into
    // the sink: S_OK, kDataErrorResult when they cannot be read whole (or more
    // come), or the stream's or sink's own failure.
    HRESULT ReadData(COutputSink& sink, UInt64 size);
    // After the regular end: true when the stream holds nothing past what the
    // format read (ar archives have no end marker; a cut header looks like the end).
    HRESULT ReachedStreamEnd(bool* reached);
    // Entries returned so far: the current one is number Ordinal() - 1.
    UInt32 Ordinal() const { return m_ordinal; }
    bool Failed() const { return m_failed; }

private:
    // libarchive's read and skip callbacks, defined with its own types.
    struct CCallbacks;
    friend struct CCallbacks;
    // The result for a libarchive failure: the stream's own error when one
    // caused it, else damaged data.
    HRESULT FailureResult();

    CComPtr<ISeekReadStream> m_stream;
    ImageFormat m_format;
    archive* m_archive { nullptr };
    std::vector<UInt8> m_buffer;
    // The stream's length when it tells it cheaply; skips seek only then.
    UInt64 m_length { UINT64_MAX };
    UInt64 m_position { 0 };
    bool m_sawStreamEnd { false };
    HRESULT m_streamError { S_OK };
    UInt32 m_ordinal { 0 };
    bool m_failed { false };
};

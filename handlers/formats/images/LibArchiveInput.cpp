// A libarchive reading pass over one of our streams.
#include "handlers/formats/images/LibArchiveInput.h"

#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <clocale>
#include <locale.h>

namespace {

// Bytes handed to libarchive per read: its readers ask for little at a time and
// keep no more than a few blocks, so memory stays flat whatever the archive's size.
constexpr std::size_t kReadChunk = 1 << 16;

// Sets this thread's character type to UTF-8 while it lives; the rest of the
// process keeps its locale.
class CUtf8LocaleScope {
public:
    CUtf8LocaleScope()
    {
        // Made once and freed when the library is unloaded.
        static CLocale const utf8;
        if (utf8.handle)
            m_previous = uselocale(utf8.handle);
    }
    ~CUtf8LocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CUtf8LocaleScope(CUtf8LocaleScope const&) = delete;
    CUtf8LocaleScope& operator=(CUtf8LocaleScope const&) = delete;

private:
    struct CLocale {
        locale_t handle { newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)) };
        ~CLocale()
        {
            if (handle)
                freelocale(handle);
        }
    };

    locale_t m_previous { nullptr };
};

}

struct CLibArchiveInput::CCallbacks {
    static la_ssize_t Read(archive* a, void* context, const void** buffer)
    {
        auto* self = static_cast<CLibArchiveInput*>(context);
        *buffer = self->m_buffer.data();
        UInt32 got = 0;
        HRESULT const result = self->m_stream->Read(self->m_buffer.data(), static_cast<UInt32>(self->m_buffer.size()), &got);
        if (result != S_OK) {
            self->m_streamError = result;
            archive_set_error(a, EIO, "the archive could not be read");
            return -1;
        }
        self->m_position += got;
        if (got == 0)
            self->m_sawStreamEnd = true;
        return static_cast<la_ssize_t>(got);
    }

    // Seeks forward where the stream's length is known; elsewhere answers 0, and
    // libarchive reads through what it skips.
    static la_int64_t Skip(archive* a, void* context, la_int64_t request)
    {
        auto* self = static_cast<CLibArchiveInput*>(context);
        if (request <= 0 || self->m_length == UINT64_MAX || self->m_position >= self->m_length)
            return 0;
        UInt64 const step = std::min<UInt64>(static_cast<UInt64>(request), self->m_length - self->m_position);
        HRESULT const result = SeekTo(self->m_stream, self->m_position + step);
        if (result != S_OK) {
            self->m_streamError = result;
            archive_set_error(a, EIO, "the archive could not be read");
            return ARCHIVE_FATAL;
        }
        self->m_position += step;
        return static_cast<la_int64_t>(step);
    }
};

CLibArchiveInput::CLibArchiveInput(ISeekReadStream* stream, ImageFormat format)
    : m_stream(stream)
    , m_format(format)
{
}

CLibArchiveInput::~CLibArchiveInput()
{
    if (m_archive) {
        CUtf8LocaleScope const locale;
        archive_read_free(m_archive);
    }
}

HRESULT CLibArchiveInput::FailureResult()
{
    m_failed = true;
    return FAILED(m_streamError) ? m_streamError : kDataErrorResult;
}

HRESULT CLibArchiveInput::Open()
{
    if (m_archive || !m_stream)
        return E_UNEXPECTED;
    CComPtr<IStreamSize> sizer;
    if (m_stream->QueryInterface(IStreamSize::kInterfaceId, reinterpret_cast<void**>(sizer.Out())) == S_OK && sizer) {
        UInt64 length = 0;
        if (sizer->GetSize(&length) == S_OK)
            m_length = length;
    }
    RINOK(SeekTo(m_stream, 0));
    m_position = 0;
    m_buffer.resize(kReadChunk);

    CUtf8LocaleScope const locale;
    m_archive = archive_read_new();
    if (!m_archive)
        return E_OUTOFMEMORY;
    int status = ARCHIVE_FATAL;
    switch (m_format) {
    case ImageFormat::Iso9660:
        status = archive_read_support_format_iso9660(m_archive);
        break;
    case ImageFormat::Cpio:
        status = archive_read_support_format_cpio(m_archive);
        break;
    case ImageFormat::Ar:
        status = archive_read_support_format_ar(m_archive);
        break;
    }
    if (status != ARCHIVE_OK)
        return E_FAIL;
    archive_read_set_callback_data(m_archive, this);
    archive_read_set_read_callback(m_archive, &CCallbacks::Read);
    archive_read_set_skip_callback(m_archive, &CCallbacks::Skip);
    if (archive_read_open1(m_archive) != ARCHIVE_OK) {
        m_failed = true;
        // The stream's own failure, or else the format's signature was not found.
        return FAILED(m_streamError) ? m_streamError : S_FALSE;
    }
    return S_OK;
}

HRESULT CLibArchiveInput::Next(archive_entry** entry)
{
    *entry = nullptr;
    if (!m_archive || m_failed)
        return E_UNEXPECTED;
    CUtf8LocaleScope const locale;
    int const status = archive_read_next_header(m_archive, entry);
    if (status == ARCHIVE_EOF) {
        m_failed = true;
        return S_FALSE;
    }
    // A warning (a name that did not convert, an odd field) still gives an entry.
    if ((status != ARCHIVE_OK && status != ARCHIVE_WARN) || !*entry) {
        *entry = nullptr;
        return FailureResult();
    }
    ++m_ordinal;
    return S_OK;
}

HRESULT CLibArchiveInput::ReadData(COutputSink& sink, UInt64 size)
{
    if (!m_archive || m_failed)
        return E_UNEXPECTED;
    CUtf8LocaleScope const locale;
    for (;;) {
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        int const status = archive_read_data_block(m_archive, &block, &length, &offset);
        if (status == ARCHIVE_EOF)
            return sink.Written() == size ? S_OK : kDataErrorResult;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return FailureResult();
        // A block further on leaves a hole of zeros; one further back, or one
        // past the entry's size, is damage.
        if (offset < 0 || static_cast<UInt64>(offset) < sink.Written() || static_cast<UInt64>(offset) > size
            || length > size - static_cast<UInt64>(offset))
            return FailureResult();
        RINOK(sink.WriteZeros(static_cast<UInt64>(offset) - sink.Written()));
        RINOK(sink.Write(block, length));
    }
}

HRESULT CLibArchiveInput::ReachedStreamEnd(bool* reached)
{
    *reached = false;
    if (!m_archive)
        return E_UNEXPECTED;
    la_int64_t const consumed = archive_filter_bytes(m_archive, 0);
    if (consumed < 0)
        return S_OK;
    if (m_length != UINT64_MAX) {
        *reached = static_cast<UInt64>(consumed) >= m_length;
        return S_OK;
    }
    if (!m_sawStreamEnd) {
        // libarchive stopped before the stream did: one more byte tells.
        UInt8 probe = 0;
        UInt32 got = 0;
        RINOK(m_stream->Read(&probe, 1, &got));
        if (got)
            return S_OK;
        m_sawStreamEnd = true;
    }
    *reached = static_cast<UInt64>(consumed) >= m_position;
    return S_OK;
}

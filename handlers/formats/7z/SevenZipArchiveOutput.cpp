// Writing a 7z archive to a seekable or a sequential stream.
#include "handlers/formats/7z/SevenZipArchiveOutput.h"

#include "handlers/kit/StreamUtils.h"

namespace SevenZip {

CArchiveOutput::~CArchiveOutput()
{
    if (m_spool)
        std::fclose(m_spool);
}

HRESULT CArchiveOutput::Open(IWriteStream* output)
{
    m_output = output;
    m_position = 0;
    // A failed query releases whatever the call may have left in m_seekable, so only a real
    // seekable interface selects the overwrite path.
    if (output->QueryInterface(ISeekWriteStream::kInterfaceId, reinterpret_cast<void**>(m_seekable.Out())) != S_OK)
        m_seekable.Release();
    if (m_seekable) {
        // Thirty-two zero bytes hold the start header's place; they are not counted in m_position,
        // which starts at 0 after them.
        std::array<UInt8, 32> const placeholder {};
        return WriteFully(m_output, placeholder.data(), placeholder.size());
    }
    // tmpfile() creates the file already unlinked: nothing is left behind.
    m_spool = std::tmpfile();
    return m_spool ? S_OK : E_FAIL;
}

HRESULT CArchiveOutput::Write(const UInt8* data, std::size_t size)
{
    // Without seeking, every byte goes to the spool file, and the start header is written ahead of
    // it in Finish.
    if (m_spool) {
        if (std::fwrite(data, 1, size, m_spool) != size)
            return E_FAIL;
    } else {
        RINOK(WriteFully(m_output, data, size));
    }
    m_position += size;
    return S_OK;
}

HRESULT CArchiveOutput::Finish(std::array<UInt8, 32> const& startHeader)
{
    if (m_seekable) {
        RINOK(m_seekable->Seek(0, STREAM_SEEK_SET, nullptr));
        RINOK(WriteFully(m_output, startHeader.data(), startHeader.size()));
        // Seeking back to the end leaves the stream positioned after the archive once the header
        // has been written over the placeholder.
        return m_seekable->Seek(0, STREAM_SEEK_END, nullptr);
    }
    RINOK(WriteFully(m_output, startHeader.data(), startHeader.size()));
    // The spool is flushed before the rewind so that all written bytes are read back; fread
    // returning 0 ends the copy on end of file or on an error, and ferror tells the two apart.
    if (std::fflush(m_spool) != 0 || std::fseek(m_spool, 0, SEEK_SET) != 0)
        return E_FAIL;
    std::vector<UInt8> buffer(1 << 16);
    for (;;) {
        std::size_t const got = std::fread(buffer.data(), 1, buffer.size(), m_spool);
        if (got == 0)
            break;
        RINOK(WriteFully(m_output, buffer.data(), got));
    }
    return std::ferror(m_spool) ? E_FAIL : S_OK;
}

}

// Spooling in memory, then on disk.
#include "handlers/formats/7z/SevenZipSpool.h"

#include <algorithm>

namespace SevenZip {

namespace {

// Held in memory up to this; beyond it the bytes go to a temporary file.
constexpr std::size_t kMemoryPart = 1u << 20;
constexpr std::size_t kCopyChunk = 1u << 16;

}

CSpool::~CSpool()
{
    if (m_file)
        std::fclose(m_file);
}

HRESULT CSpool::Write(const UInt8* data, std::size_t size)
{
    if (!m_file && m_memory.size() + size <= kMemoryPart) {
        m_memory.insert(m_memory.end(), data, data + size);
        m_size += size;
        return S_OK;
    }
    if (!m_file) {
        // tmpfile() creates the file already unlinked: nothing is left behind.
        m_file = std::tmpfile();
        if (!m_file)
            return E_FAIL;
    }
    if (std::fwrite(data, 1, size, m_file) != size)
        return E_FAIL;
    m_size += size;
    return S_OK;
}

HRESULT CSpool::CopyTo(Codec::CByteSink& output)
{
    if (!m_memory.empty())
        RINOK(output.Write(m_memory.data(), m_memory.size()));
    if (!m_file)
        return S_OK;
    if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0)
        return E_FAIL;
    std::vector<UInt8> buffer(kCopyChunk);
    UInt64 left = m_size - m_memory.size();
    while (left > 0) {
        std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(left, buffer.size()));
        if (std::fread(buffer.data(), 1, want, m_file) != want)
            return E_FAIL;
        RINOK(output.Write(buffer.data(), want));
        left -= want;
    }
    // Later writes go after what is held.
    return std::fseek(m_file, 0, SEEK_END) == 0 ? S_OK : E_FAIL;
}

void CSpool::Clear()
{
    m_memory.clear();
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_size = 0;
}

}

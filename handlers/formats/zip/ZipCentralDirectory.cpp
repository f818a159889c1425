// The central directory of a new archive, in memory up to a budget, then in a
// temporary file.
#include "handlers/formats/zip/ZipCentralDirectory.h"

#include "platform/base/Win32Errors.h"

CZipCentralDirectory::CZipCentralDirectory(std::size_t memoryBudget)
    : m_budget(memoryBudget)
{
}

CZipCentralDirectory::~CZipCentralDirectory()
{
    // Closing a file made by std::tmpfile also removes it, so the spilled headers go away with the
    // object even when WriteTo never ran.
    if (m_spill)
        std::fclose(m_spill);
}

HRESULT CZipCentralDirectory::Add(CZipWriteEntry const& entry)
{
    std::vector<UInt8> const header = Zip::BuildCentralHeader(entry);
    m_memory.insert(m_memory.end(), header.begin(), header.end());
    ++m_count;
    // The budget is checked after the append, so memory can exceed it by up to one header before a
    // spill; each spill moves all buffered bytes to the file and empties the buffer.
    return m_memory.size() > m_budget ? Spill() : S_OK;
}

HRESULT CZipCentralDirectory::Spill()
{
    if (!m_spill) {
        m_spill = std::tmpfile();
        if (!m_spill)
            return E_FAIL;
    }
    if (std::fwrite(m_memory.data(), 1, m_memory.size(), m_spill) != m_memory.size())
        return E_FAIL;
    // clear keeps the vector's capacity, so headers added after a spill reuse the same allocation.
    m_memory.clear();
    return S_OK;
}

HRESULT CZipCentralDirectory::WriteTo(CZipOutput& output)
{
    if (m_spill) {
        // The flush pushes buffered writes into the file before reading it back from the start;
        // spilled headers were all added before those still in memory, so file first, then
        // m_memory, keeps the order added.
        if (std::fflush(m_spill) != 0 || std::fseek(m_spill, 0, SEEK_SET) != 0)
            return E_FAIL;
        std::vector<UInt8> buffer(std::size_t(1) << 16);
        for (;;) {
            std::size_t const got = std::fread(buffer.data(), 1, buffer.size(), m_spill);
            // fread returns 0 both at end of file and on a read error; the ferror check below
            // tells the two apart.
            if (got == 0)
                break;
            RINOK(output.Write(buffer.data(), got));
        }
        if (std::ferror(m_spill))
            return E_FAIL;
    }
    return output.Write(m_memory);
}

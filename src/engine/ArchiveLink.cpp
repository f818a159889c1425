// Closing and releasing an opened archive; reading the outer level to its end.
#include "engine/ArchiveLink.h"

#include "platform/base/Win32Errors.h"

#include <vector>

namespace {
constexpr UInt32 kDrainChunk = 1 << 16;
constexpr DWORD kErrorCrc = 23;
}

HRESULT CArchiveLink::Close()
{
    HRESULT result = S_OK;
    if (m_innerReader)
        result = m_innerReader->Close();
    if (m_outerReader) {
        HRESULT const outer = m_outerReader->Close();
        if (result == S_OK)
            result = outer;
    }
    return result;
}

void CArchiveLink::Release()
{
    // The readers live in the libraries' code: they go before the libraries.
    m_innerReader.Release();
    m_innerStream.Release();
    m_innerOnePass = false;
    m_outerReader.Release();
    if (m_innerLibrary != nullptr)
        FreeLibrary(m_innerLibrary);
    if (m_outerLibrary != nullptr)
        FreeLibrary(m_outerLibrary);
    m_innerLibrary = nullptr;
    m_outerLibrary = nullptr;
    m_innerDefaultItemName.Empty();
    m_outerDefaultItemName.Empty();
    m_innerFormat = CFormatInfo();
    m_outerFormat = CFormatInfo();
    m_volumePaths.Clear();
}

HRESULT CArchiveLink::ReadOuterToEnd()
{
    if (!HasInner() || !m_innerStream)
        return S_OK;
    std::vector<UInt8> scratch(kDrainChunk);
    for (;;) {
        UInt32 got = 0;
        HRESULT const result = m_innerStream->Read(scratch.data(), kDrainChunk, &got);
        // A checksum failure of the outer stream is damage of the archive's data.
        if (result == HRESULT_FROM_WIN32(kErrorCrc))
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        RINOK(result);
        if (got == 0)
            return S_OK;
    }
}

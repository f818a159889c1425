// Closing and releasing an opened archive.
#include "engine/ArchiveLink.h"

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

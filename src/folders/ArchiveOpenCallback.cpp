// The open callback's answers to a folder plug-in library.
#include "folders/ArchiveOpenCallback.h"

#include "folders/FolderResults.h"
#include "platform/base/ComPtr.h"

// The file information is stored even when the file is not found, so `m_file` always reflects the
// last call.
bool CArchiveOpenCallback::SetArchiveFile(CWideString const& folderPrefix, CWideString const& fileName)
{
    CFileFindInfo info;
    bool const found = FindFile(folderPrefix + fileName, info);
    m_file.SetArchiveFile(folderPrefix, info);
    return found;
}

// Progress while opening is accepted and dropped; S_OK keeps the open going.
HRESULT CArchiveOpenCallback::SetTotal(const UInt64*, const UInt64*)
{
    return S_OK;
}

HRESULT CArchiveOpenCallback::SetCompleted(const UInt64*, const UInt64*)
{
    return S_OK;
}

HRESULT CArchiveOpenCallback::GetVolumeProperty(PROPID id, PROPVARIANT* value)
{
    return FolderGuarded([&] {
        CPropValue result;
        m_file.GetProperty(id, result);
        return ReturnValue(result, value);
    });
}

HRESULT CArchiveOpenCallback::GetVolumeStream(const wchar_t* name, ISeekReadStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        CComPtr<CInFileStream> file;
        // Only on S_OK is the stream handed out; on S_FALSE (no such volume) or an error `*stream`
        // stays null.
        HRESULT const opened = m_file.OpenVolume(name, file);
        if (opened == S_OK)
            *stream = file.Detach();
        return opened;
    });
}

HRESULT CArchiveOpenCallback::SetSubArchiveName(const wchar_t* name)
{
    return FolderGuarded([&] {
        // A null name is stored as an empty one.
        m_file.SetInnerArchiveName(CWideString(name ? name : L""));
        return S_OK;
    });
}

HRESULT CArchiveOpenCallback::SetTotal(UInt64)
{
    return S_OK;
}

HRESULT CArchiveOpenCallback::SetCompleted(const UInt64*)
{
    return S_OK;
}

HRESULT CArchiveOpenCallback::GetPassword(BSTR* password)
{
    // No prompt while opening: the answer is S_OK with no password.
    if (password)
        *password = nullptr;
    return S_OK;
}

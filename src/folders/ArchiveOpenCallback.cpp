// The open callback's answers to a folder plug-in library.
#include "folders/ArchiveOpenCallback.h"

#include "engine/InFileStream.h"
#include "folders/FolderResults.h"
#include "platform/base/ComPtr.h"

bool CArchiveOpenCallback::SetArchiveFile(CWideString const& folderPrefix, CWideString const& fileName)
{
    m_folderPrefix = folderPrefix;
    CWideString path = folderPrefix;
    path += fileName;
    return FindFile(path, m_fileInfo);
}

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
        if (m_subArchiveMode) {
            if (id == kpidName)
                result = m_subArchiveName;
            return ReturnValue(result, value);
        }
        switch (id) {
        case kpidName:
            result = m_fileInfo.m_name;
            break;
        case kpidIsFolder:
            result = m_fileInfo.IsFolder();
            break;
        case kpidSize:
            result = m_fileInfo.m_size;
            break;
        case kpidAttributes:
            result = static_cast<UInt32>(m_fileInfo.m_attributes);
            break;
        case kpidCreationTime:
            result = m_fileInfo.m_creationTime;
            break;
        case kpidAccessTime:
            result = m_fileInfo.m_lastAccessTime;
            break;
        case kpidWriteTime:
            result = m_fileInfo.m_lastWriteTime;
            break;
        default:
            break;
        }
        return ReturnValue(result, value);
    });
}

HRESULT CArchiveOpenCallback::GetVolumeStream(const wchar_t* name, ISeekReadStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        if (m_subArchiveMode || !name)
            return S_FALSE;
        // A volume lies beside the archive: a name that reaches into another
        // folder is not one.
        CWideString const volumeName(name);
        if (volumeName.IsEmpty() || volumeName.Find(L'\\') >= 0 || volumeName.Find(L'/') >= 0
            || volumeName == L"." || volumeName == L"..")
            return S_FALSE;
        CWideString path = m_folderPrefix;
        path += volumeName;
        CFileFindInfo info;
        if (!FindFile(path, info) || info.IsFolder())
            return S_FALSE;
        CComPtr<CInFileStream> file(new CInFileStream);
        HRESULT const opened = file->Open(path);
        if (opened != S_OK)
            return opened;
        *stream = file.Detach();
        return S_OK;
    });
}

HRESULT CArchiveOpenCallback::SetSubArchiveName(const wchar_t* name)
{
    return FolderGuarded([&] {
        m_subArchiveMode = true;
        m_subArchiveName = name;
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
    if (password)
        *password = nullptr;
    return S_OK;
}

// The archive file's answers to a handler that opens it.
#include "engine/ArchiveFileSource.h"

#include "engine/contract/ItemProperty.h"

void CArchiveFileSource::SetArchiveFile(CWideString const& folderPrefix, CFileFindInfo const& info)
{
    // Volume paths are this prefix plus a bare name, so it must already end with a separator.
    m_folderPrefix = folderPrefix;
    m_info = info;
}

void CArchiveFileSource::SetInnerArchiveName(CWideString const& name)
{
    // From here on the source answers only the name property and opens no volumes.
    m_innerArchiveMode = true;
    m_innerArchiveName = name;
}

void CArchiveFileSource::GetProperty(PROPID id, CPropValue& value) const
{
    // In inner mode any id but kpidName leaves value as passed, as unknown ids do below.
    if (m_innerArchiveMode) {
        if (id == kpidName)
            value = m_innerArchiveName;
        return;
    }
    switch (id) {
    case kpidName: value = m_info.m_name; break;
    case kpidIsFolder: value = m_info.IsFolder(); break;
    case kpidSize: value = m_info.m_size; break;
    case kpidAttributes: value = static_cast<UInt32>(m_info.m_attributes); break;
    case kpidCreationTime: value = m_info.m_creationTime; break;
    case kpidAccessTime: value = m_info.m_lastAccessTime; break;
    case kpidWriteTime: value = m_info.m_lastWriteTime; break;
    default: break;
    }
}

HRESULT CArchiveFileSource::OpenVolume(const wchar_t* name, CComPtr<CInFileStream>& file) const
{
    // Released first, so every S_FALSE or failure return leaves file empty.
    file.Release();
    if (m_innerArchiveMode || !name)
        return S_FALSE;
    // A volume lies beside the archive: a name that reaches into another
    // folder is not one.
    CWideString const volumeName(name);
    if (volumeName.IsEmpty() || volumeName.Find(L'\\') >= 0 || volumeName.Find(L'/') >= 0 || volumeName == L"."
        || volumeName == L"..")
        return S_FALSE;
    CWideString const path = m_folderPrefix + volumeName;
    CFileFindInfo info;
    // A missing entry or a folder gives S_FALSE, meaning no such volume, not an error.
    if (!FindFile(path, info) || info.IsFolder())
        return S_FALSE;
    CComPtr<CInFileStream> opened(new CInFileStream);
    // RINOK returns an open failure unchanged, before file is assigned.
    RINOK(opened->Open(path));
    file = opened;
    return S_OK;
}

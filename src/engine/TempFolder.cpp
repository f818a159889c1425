// Temporary folders over the platform's atomic folder creation.
#include "engine/TempFolder.h"

#include "engine/FileSystemHelpers.h"
#include "platform/system/TempFiles.h"

CTempFolder::~CTempFolder() { Remove(); }

bool CTempFolder::Create(CWideString const& prefix)
{
    // A folder from an earlier Create is removed before the new one is made.
    Remove();
    CWideString parent;
    if (!GetSystemTempFolder(parent))
        return false;
    auto const folder = CreateUniqueTempFolder(parent.View(), prefix.View());
    if (!folder)
        return false;
    m_path = CWideString(folder->data(), static_cast<int>(folder->size()));
    return true;
}

bool CTempFolder::Remove()
{
    if (m_path.IsEmpty())
        return true;
    // On failure m_path keeps the path, so a later Remove or the destructor tries again.
    if (!RemoveFolderTree(m_path))
        return false;
    m_path.Empty();
    return true;
}

CWideString CTempFolder::Detach()
{
    // The path is returned and m_path is emptied, so the destructor leaves the folder on disk.
    CWideString path = m_path;
    m_path.Empty();
    return path;
}

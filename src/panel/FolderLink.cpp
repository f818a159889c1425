// Archive levels of a pane.
#include "panel/FolderLink.h"

#include "engine/FileSystemHelpers.h"

#include <utility>

CFolderLink::~CFolderLink()
{
    // The outer folder may come from the outer library: release it first.
    m_outerFolder.Release();
    // After TakeOuter the library handle is null, so it is not freed twice.
    if (m_outerLibrary)
        FreeLibrary(m_outerLibrary);
}

void CFolderLink::TakeOuter(CComPtr<IVirtualFolder>& folder, HMODULE& library)
{
    folder = std::move(m_outerFolder);
    // std::exchange clears the member, so the destructor no longer frees the library that the
    // caller now owns.
    library = std::exchange(m_outerLibrary, nullptr);
}

bool CFolderLink::FileChanged() const
{
    CFileFindInfo now;
    // A file that is gone, or that is now a folder, counts as unchanged.
    if (!FindFile(m_fullPath, now) || now.IsFolder())
        return false;
    return now.m_size != m_fileInfo.m_size
           || CompareFileTime(&now.m_lastWriteTime, &m_fileInfo.m_lastWriteTime) != 0;
}

void CFolderLink::RemoveTemporaryFile() const
{
    if (!m_temporary)
        return;
    DeleteFileAlways(m_fullPath);
    CWideString folder = m_location;
    // m_location ends in '\', so the trailing separators are trimmed before the folder is removed.
    folder.TrimRight(L"\\");
    RemoveFolder(folder);
}

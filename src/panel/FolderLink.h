// CFolderLink: one archive level a pane has entered. It remembers where the
// pane came from (the folder that was current and the library that made it),
// the archive file as it was when opened (to notice a change when the level
// is left), and where the file lies: the folder the pane showed, or a
// temporary folder when the archive was itself an item of another archive.
//
// The link owns its outer folder reference and the outer library; leaving
// the level hands both back to the pane (TakeOuter).
#pragma once

#include "core/StringBase.h"
#include "engine/FileFind.h"
#include "folders/FolderInterfaces.h"
#include "platform/base/ComPtr.h"
#include "platform/system/Module.h"

class CFolderLink {
public:
    CFolderLink() = default;
    ~CFolderLink();
    CFolderLink(CFolderLink const&) = delete;
    CFolderLink& operator=(CFolderLink const&) = delete;

    // The archive's file name as the path text shows it.
    CWideString m_name;
    // The folder that holds the archive file, ending in '\'.
    CWideString m_location;
    CWideString m_fullPath;
    // The archive file when it was opened.
    CFileFindInfo m_fileInfo;
    // Set when m_location is a temporary folder made for this level (the
    // archive was copied out of the level below).
    bool m_temporary { false };

    // The folder that was current before the archive was entered, and the
    // library that made it (null for the system's own folders).
    CComPtr<IVirtualFolder> m_outerFolder;
    HMODULE m_outerLibrary { nullptr };

    // Hands the outer folder and library to the caller, who owns them now.
    void TakeOuter(CComPtr<IVirtualFolder>& folder, HMODULE& library);

    // Whether the file at m_fullPath still exists and differs in size or last
    // write time from m_fileInfo.
    bool FileChanged() const;
    // Removes the temporary file and its folder.
    void RemoveTemporaryFile() const;
};

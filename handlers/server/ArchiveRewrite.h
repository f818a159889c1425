// Changing an archive: the writer of the archive's format produces the new
// archive from the items kept (possibly under new names) and new items read
// from disk. The new archive goes to a temporary file in the archive's own
// folder, is forced to disk, and replaces the old file by a rename, so that
// a failure or a cancel at any moment leaves the old archive untouched.
//
// A packed archive (a tar inside gzip or bzip2) is written in two steps: the
// inner archive into a second temporary file, which the outer format then
// compresses as its single item.
#pragma once

#include "engine/ArchiveLink.h"
#include "engine/DirectoryScan.h"
#include "folders/FolderInterfaces.h"

#include <vector>

struct CArchiveChange {
    struct CKept {
        UInt32 m_index;
        bool m_renamed { false };
        CWideString m_newName; // the whole stored path when renamed
    };
    std::vector<CKept> m_kept;
    // New items: m_name is the path inside the archive, m_fullPath the file
    // on disk (unused for folders).
    CObjectList<CDiskItem> m_added;
};

// Writes the changed archive and puts it in place of `archivePath`. On
// success the link has been released (the caller reopens the archive); on
// failure it is left open and the archive file is as it was.
HRESULT RewriteArchive(CArchiveLink& link, CWideString const& archivePath, CArchiveChange const& change,
                       bool encryptHeaders, IProgressSink* progress);

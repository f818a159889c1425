// Changing an archive: the writer of the archive's format produces the new
// archive from the items kept (possibly under new names) and new items read
// from disk. The new archive goes to a temporary file in the archive's own
// folder, is forced to disk, and replaces the old file by a rename, so that
// a failure or a cancel at any moment leaves the old archive untouched.
//
// A packed archive (a tar inside gzip or bzip2) is written in one pass: the
// inner format's writer feeds the outer format's compressor through a pipe.
//
// An archive whose items are encrypted stays so: new items are encrypted with
// the archive's own method and a password (see PasswordNeed); a password
// given for an archive whose writer cannot encrypt makes the change fail
// rather than store the new items in the clear.
#pragma once

#include "engine/ArchiveLink.h"
#include "engine/DirectoryScan.h"
#include "folders/FolderInterfaces.h"

#include <optional>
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

// What a change keeps of the archive's protection, shared by its folders.
struct CArchiveProtection {
    // Property 22 of the archive folder: encrypt the headers when a password
    // is in use and the format has headers to hide.
    bool m_encryptHeaders { false };
    // The password known to open the archive's encrypted items (from opening,
    // a copy out or an earlier change); a change that used one updates it.
    std::optional<CWideString> m_password;
};

// Writes the changed archive and puts it in place of `archivePath`. On
// success the link has been released (the caller reopens the archive); on
// failure it is left open and the archive file is as it was.
HRESULT RewriteArchive(CArchiveLink& link, CWideString const& archivePath, CArchiveChange const& change,
                       CArchiveProtection& protection, IProgressSink* progress);

// The safety rules of writing extracted items to disk.
//
// Whatever an archive stores, extraction writes only below the output folder:
// stored paths are cleaned first (StoredPath.h), folders below the output
// folder are created one level at a time, and a symbolic link met on the way
// (one that was there before the extraction: extraction never makes links) is
// never followed. Output files are created new, which never follows a link in
// the last place either. Restored permissions never carry setuid, setgid or
// sticky bits.
#pragma once

#include "core/WideStringList.h"
#include "platform/base/Types.h"

// Finds a free name for `path` by appending "_" and a number to its stem
// ("report.txt" gives "report_1.txt", or "report_3.txt" when 1 and 2 are
// taken). The numbers in use are assumed to form a run from 1, so a binary
// search finds the first free one. False when no free name was found.
bool AutoRenamePath(CWideString& path);

// What CreateFoldersBelow met.
enum class FolderChainResult {
    Created,    // every level exists as a real folder now
    LinkOnPath, // a level is a symbolic link: nothing below it was touched
    Failed,     // a level could not be created (the last error tells why)
};

// Creates `base` + parts[0] + '\' + ... + parts[count - 1], one level at a
// time below `base` (which must exist and ends in '\'). A level that is a
// symbolic link stops the walk.
FolderChainResult CreateFoldersBelow(CWideString const& base, CWideStringList const& parts, int count);

// True when `path` exists and is a symbolic link (it is not followed).
bool IsLinkPath(CWideString const& path);

// The attributes to set on an extracted item: the stored Windows bits and the
// stored POSIX permission bits without setuid, setgid and sticky; a folder
// always stays open to its owner (rwx), so that its content can still be
// written; an item stored as anything but a file or a folder (a link, a
// device) keeps only the read-only bit, since it is written as a plain file.
DWORD SafeExtractedAttributes(DWORD stored, bool isFolder);

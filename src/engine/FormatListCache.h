// The format list kept on disk between runs, so that a start-up reads one
// small file instead of loading every handler library of the Cores folder.
//
// The cache names the Cores folder it describes and records, for each entry of
// its listing in listing order, the file's size and times and what loading it
// gave (a format, or nothing usable). It is used only when the folder still
// lists exactly those entries with the same sizes and times; any difference,
// or a file that does not parse, means the libraries are loaded again and the
// cache is written anew. It only ever sends a caller to a library that the
// current listing of the folder holds. The file lives in the user's private
// configuration folder and is replaced atomically.
#pragma once

#include "engine/FormatList.h"
#include "platform/base/FileTime.h"

#include <string>
#include <vector>

// One entry of the Cores folder as the cache compares it.
struct CLibraryStamp {
    CWideString m_name; // file name without the folder
    UInt64 m_size { 0 };
    UInt64 m_writeTime { 0 };
    UInt64 m_creationTime { 0 };

    bool operator==(CLibraryStamp const&) const = default;
};

// What loading one library gave: a format, or nothing when it is not a usable
// handler library.
struct CCachedLibrary {
    CLibraryStamp m_stamp;
    bool m_isFormat { false };
    CFormatInfo m_format; // m_libraryPath is not stored; it is the folder + name
};

// The text of a cache for `coresFolder`; empty when some name or property
// cannot be written in it (the list is then simply not cached).
std::string FormatCacheText(CWideString const& coresFolder, std::vector<CCachedLibrary> const& libraries);

// The formats of `text` when it describes `coresFolder` with exactly the
// entries `stamps`; false when it does not parse or differs in anything.
bool FormatsFromCacheText(std::string const& text, CWideString const& coresFolder,
                          std::vector<CLibraryStamp> const& stamps, CObjectList<CFormatInfo>& formats);

// Host path of the cache file, or empty when there is no configuration folder.
std::string FormatCacheHostPath();

// The format list: one CFormatInfo per format handler library in the Cores
// folder beside the program, built each time a format is needed.
//
// Libraries are loaded only to read their properties and are unloaded again
// at once; what they gave is kept in a cache file (FormatListCache.h) that is
// used while the folder lists the same files with the same sizes and times. A library that cannot be loaded, lacks GetHandlerInfo or answers a
// required property wrongly is left out without a report; callers report an
// empty list. The order is the order in which the folder listing returns the
// files; nothing is sorted.
#pragma once

#include "core/ObjectList.h"
#include "core/RecordList.h"
#include "core/WideStringList.h"
#include "platform/base/Guid.h"

struct CFormatExtension {
    CWideString m_extension;         // without the dot, e.g. "tgz"
    CWideString m_unpackedExtension; // as the handler gives it (".tar"), or empty
};

struct CFormatInfo {
    CWideString m_libraryPath;
    GUID m_classId {};
    CWideString m_name;
    CObjectList<CFormatExtension> m_extensions;
    CRecordList<UInt8> m_startSignature;
    bool m_associate { false };
    bool m_canUpdate { false };
    bool m_keepsName { false };

    // The first extension, or empty when the format gives none.
    CWideString DefaultExtension() const;
};

// The program's Cores folder: "<program folder>Cores\".
CWideString CoresFolder();

// Clears `formats` and fills it from the program's Cores folder.
void LoadFormatList(CObjectList<CFormatInfo>& formats);
// The same from another folder holding handler libraries (ending in '\').
void LoadFormatListFrom(CWideString const& coresFolder, CObjectList<CFormatInfo>& formats);

// Index of the first format whose name equals `name` without regard to case, or -1.
int FindFormatByName(CObjectList<CFormatInfo> const& formats, CWideString const& name);

// The name for the content of an archive whose only item has no name of its
// own: "data.tgz" with (tgz, .tar) gives "data.tar", "data.gz" with (gz, "")
// gives "data", a name without an inner dot gives "[Content]".
CWideString MakeDefaultItemName(CWideString const& archiveName, CFormatExtension const& extension);

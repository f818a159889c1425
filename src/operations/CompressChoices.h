// CCompressChoices: what the compress dialog leaves for the compress driver,
// and how the driver turns it into engine options: the method properties
// (BuildMethodProperties) and the format's handler (FindHandlerByTypeName).
#pragma once

#include "core/ObjectList.h"
#include "core/StringBase.h"
#include "engine/ArchiveJobOptions.h"

struct CCompressChoices {
    // --- Given to the dialog --------------------------------------------------------
    CWideString archiveBaseName; // the archive path without extension
    CWideString initialPassword;

    // --- Chosen in the dialog (the full archive path is given and chosen) -----------
    CWideString archivePath;
    CWideString typeName; // "7z", "Zip", "Tar", "BZip2", "GZip"
    bool is7z { false };
    CWideString methodName;
    // -1: not set.
    Int32 level { -1 };
    Int64 dictionarySize { -1 };
    Int32 wordSize { -1 };
    bool methodIsPpmd { false };
    bool solidOffered { false };
    bool solid { false };
    CWideString encryptionMethod; // "ZIPCRYPTO", "AES256" or empty
    bool encryptHeaders { false };
    int updateMode { 0 };         // 0 add, 1 update, 2 freshen, 3 synchronise
    bool passwordEnabled { false };
    CWideString password;
};

// Appends the method properties of the choices, in this order and only
// where set: x level; 0 (7z) or m method; 0mem/0d (7z) or mem/d dictionary
// with "B"; 0o/0fb (7z) or o/fb word size; em encryption; he (7z only);
// s (when the format offers solid mode).
void BuildMethodProperties(CObjectList<CMethodProperty>& properties, CCompressChoices const& choices);

// The handler of the format named `typeName` (no case): its library, class
// and first extension. Raises CTextError "DLL errors" when no handler is
// installed, "Archive type error" for an empty name and "Incorrect archive"
// when no format has that name.
struct CHandlerChoice {
    CWideString libraryPath;
    GUID classId {};
    CWideString defaultExtension;
};
CHandlerChoice FindHandlerByTypeName(CWideString const& typeName);

// The action set of an update mode of the dialog (0 to 3).
CUpdateActionSet ActionSetOfUpdateMode(int updateMode);

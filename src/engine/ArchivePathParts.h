// CArchivePathParts: an archive path taken apart so that the update engine
// can compose the final and the temporary archive names.
//
// The final path is prefix + name, then '.' + base extension when that is not
// empty. The temporary path is temporary prefix + name, then '.' + base
// extension when not empty, then ".tmp", then the temporary postfix.
#pragma once

#include "core/StringBase.h"

struct CArchivePathParts {
    CWideString m_prefix;        // folder part including its final separator
    CWideString m_name;
    CWideString m_baseExtension; // without the dot
    CWideString m_volumeExtension;
    bool m_temporary { false };
    CWideString m_temporaryPrefix;
    CWideString m_temporaryPostfix;

    CWideString FinalPath() const;
    CWideString TemporaryPath() const;
};

// Splits `path` into prefix and name, and takes the extension off the name
// when it equals the expected extension already in `parts.m_baseExtension`
// (compared without case; the typed spelling is kept). A name whose extension
// differs keeps it and gets an empty base extension; a name ending in '.'
// loses the dot and gets none; a name without a dot after its first character
// keeps the expected extension.
void ParseArchivePath(CWideString const& path, CArchivePathParts& parts);

// CFileTypeCache: a pane's memory of what the shell says about types of
// items: the system icon index and the type text. The shell is asked by name
// and attributes only (nothing is read from disk), once per type: once for
// folders, once for folders marked as storage cards (attribute 0x100), once
// for names without an extension, and once per extension (compared exactly).
// The answers are never forgotten while the pane lives.
#pragma once

#include "core/StringBase.h"
#include "platform/base/Types.h"

#include <optional>
#include <vector>

class CFileTypeCache {
public:
    struct CAnswer {
        int icon { 0 };
        CWideString typeName;
    };

    // The answer for an item of that name and those attributes.
    CAnswer const& Lookup(CWideString const& name, DWORD attributes);
    int Icon(CWideString const& name, DWORD attributes) { return Lookup(name, attributes).icon; }

    // How many times the shell was asked (each type once).
    int Questions() const { return m_questions; }

private:
    CAnswer Ask(CWideString const& probe, DWORD attributes);

    std::optional<CAnswer> m_folder;
    std::optional<CAnswer> m_storageFolder;
    std::optional<CAnswer> m_noExtension;
    // Sorted by extension (exact comparison).
    std::vector<std::pair<CWideString, CAnswer>> m_extensions;
    int m_questions { 0 };
};

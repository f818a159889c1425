// The folder plug-in list: the libraries that can show an archive as a
// folder (the folder plug-in library beside the program, then those in the
// Cores folder), and the user's per-extension preference among them, kept in
// the registry.
//
// As with the format list, a library is loaded only to read its properties;
// one that answers wrongly is left out without a report.
#pragma once

#include "core/ObjectList.h"
#include "core/WideStringList.h"
#include "platform/base/Guid.h"

struct CPluginInfo {
    CWideString m_libraryPath;
    UInt32 m_type { 0 }; // 0: a folder format plug-in
    CWideString m_name;
    GUID m_classId {};
    GUID m_optionsClassId {};
    bool m_hasOptionsClass { false };
};

// The folder plug-in library's file name in the program folder.
constexpr const wchar_t* kFolderPluginLibraryName = L"KelbraServer.so";

// Clears `plugins` and fills it: the program folder's folder plug-in library
// first, then the Cores folder in listing order.
void LoadPluginList(CObjectList<CPluginInfo>& plugins);
// The same with another program folder (ending in '\').
void LoadPluginListFrom(CWideString const& programFolder, CObjectList<CPluginInfo>& plugins);
// Drops every plug-in whose type is not 0 (what the archive folder uses).
void KeepFolderFormatPlugins(CObjectList<CPluginInfo>& plugins);

// The registry key (under the current user) that holds the preference of one
// extension; its string value "Archive" names plug-ins separated by spaces.
CWideString PluginAssociationKey(CWideString const& extension);
constexpr const wchar_t* kPluginAssociationValue = L"Archive";

// Reads the preferred plug-in names of `extension`; false when the key does
// not exist. Runs under one process-wide lock.
bool ReadPluginAssociation(CWideString const& extension, CWideStringList& names);

// Moves the plug-ins named in `names` (compared without case) to the front, so
// that the first name ends up first; the others keep their order behind them.
void ApplyPluginPreference(CObjectList<CPluginInfo>& plugins, CWideStringList const& names);

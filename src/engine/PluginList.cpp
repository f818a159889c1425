// Folder plug-ins and their registry preference.
#include "engine/PluginList.h"

#include "engine/FileFind.h"
#include "engine/FormatList.h"
#include "engine/HandlerModule.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/Module.h"
#include "platform/system/Registry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr const wchar_t* kAssociationsKey = L"Software\\Kelbra\\3.0\\MainView\\Associations\\";

// Longest preference text read from the registry: a few plug-in names, never
// more than a small fraction of this.
constexpr DWORD kMaxAssociationBytes = 64 * 1024;

// The function-local static gives one lock for the whole process, built on first use, so registry
// reads of the preferences run one at a time.
std::mutex& AssociationLock()
{
    static std::mutex lock;
    return lock;
}

bool ReadGuid(CHandlerModule const& module, PROPID id, GUID& guid)
{
    CPropValue value;
    // A GUID property must be a BSTR of at least 16 bytes; any other answer counts as a failure.
    return module.GetProperty(id, value) == S_OK && value.vt == VT_BSTR && GuidFromBstr(value.bstrVal, guid);
}

bool ReadPluginInfo(CHandlerModule const& module, CPluginInfo& plugin)
{
    CPropValue value;
    // Name and class ID are required; a failure on either leaves the library out of the list.
    if (module.GetProperty(kPluginName, value) != S_OK || value.vt != VT_BSTR)
        return false;
    plugin.m_name = value.bstrVal;
    if (!ReadGuid(module, kPluginClassId, plugin.m_classId))
        return false;

    // The options class and the type are optional. VT_EMPTY leaves the defaults (no options class,
    // type 0), while any other wrong type rejects the plug-in.
    if (module.GetProperty(kPluginOptionsClassId, value) != S_OK)
        return false;
    if (value.vt == VT_BSTR) {
        if (!GuidFromBstr(value.bstrVal, plugin.m_optionsClassId))
            return false;
        plugin.m_hasOptionsClass = true;
    } else if (value.vt != VT_EMPTY) {
        return false;
    }

    if (module.GetProperty(kPluginType, value) != S_OK)
        return false;
    if (value.vt == VT_UI4)
        plugin.m_type = value.ulVal;
    else if (value.vt != VT_EMPTY)
        return false;
    return true;
}

void AddPluginIfValid(CWideString const& path, CObjectList<CPluginInfo>& plugins)
{
    CPluginInfo plugin;
    plugin.m_libraryPath = path;
    // The module is never detached, so the library is freed when this function returns; only the
    // path and the copied properties remain.
    CHandlerModule module;
    if (module.Load(path) && ReadPluginInfo(module, plugin))
        plugins.Add(std::move(plugin));
}

// Closes a registry key when the scope ends.
class CRegistryKey {
public:
    ~CRegistryKey()
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key { nullptr };
};

}

void LoadPluginList(CObjectList<CPluginInfo>& plugins)
{
    std::wstring const folder = GetProgramFolder();
    LoadPluginListFrom(CWideString(folder.data(), static_cast<int>(folder.size())), plugins);
}

void LoadPluginListFrom(CWideString const& programFolder, CObjectList<CPluginInfo>& plugins)
{
    plugins.Clear();
    // The program folder's library is added before the Cores folder, so it comes first when no
    // preference is applied.
    AddPluginIfValid(programFolder + kFolderPluginLibraryName, plugins);
    CWideString const cores = programFolder + L"Cores\\";
    CFolderEnumerator enumerator(cores + L'*');
    CFileFindInfo info;
    while (enumerator.Next(info)) {
        // Sub-folders of Cores are skipped. Every other entry is tried as a library, and any that
        // does not load or answer correctly is dropped without a report.
        if (!info.IsFolder())
            AddPluginIfValid(cores + info.m_name, plugins);
    }
}

void KeepFolderFormatPlugins(CObjectList<CPluginInfo>& plugins)
{
    // Walking backwards keeps the indexes of the entries not yet visited valid after a deletion.
    for (int i = plugins.Count() - 1; i >= 0; --i) {
        if (plugins[i].m_type != 0)
            plugins.Delete(i);
    }
}

CWideString PluginAssociationKey(CWideString const& extension) { return kAssociationsKey + extension; }

bool ReadPluginAssociation(CWideString const& extension, CWideStringList& names)
{
    names.Clear();
    std::lock_guard guard(AssociationLock());
    CRegistryKey key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, PluginAssociationKey(extension).Ptr(), 0, KEY_READ, key.Out())
        != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query reads only the type and the byte size. A missing value, a wrong type, an
    // empty text or an oversized text still returns true, with names left empty.
    if (RegQueryValueEx(key.Get(), kPluginAssociationValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || type != REG_SZ || size == 0 || size > kMaxAssociationBytes)
        return true;
    // Sizes count two bytes per character (see Registry.h).
    std::vector<wchar_t> text(size / 2 + 1, 0);
    if (RegQueryValueEx(key.Get(), kPluginAssociationValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                        &size)
        != ERROR_SUCCESS)
        return true;
    // A registry string need not end in a zero, so one is written at the returned length, capped
    // to the buffer. The extra element allocated above leaves room for it: a size of 10 bytes
    // gives 6 elements and a zero at index 5.
    text[std::min<std::size_t>(size / 2, text.size() - 1)] = 0;
    SplitAtSpaces(CWideString(text.data()), names);
    return true;
}

void ApplyPluginPreference(CObjectList<CPluginInfo>& plugins, CWideStringList const& names)
{
    // Names are taken from last to first, and each match is moved to the front. With names {B, A}
    // and plug-ins {A, C, B}, the order becomes {A, C, B} and then {B, A, C}; only the first match
    // of each name moves.
    for (int n = names.Count() - 1; n >= 0; --n) {
        for (int i = 0; i < plugins.Count(); ++i) {
            if (plugins[i].m_name.CompareNoCase(names[n]) == 0) {
                // The entry is copied before Delete because Delete removes the element that
                // plugins[i] refers to.
                CPluginInfo const moved = plugins[i];
                plugins.Delete(i);
                plugins.Insert(0, moved);
                break;
            }
        }
    }
}

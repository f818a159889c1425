// The registry API: key handles, access rights and the platform's results,
// over the process-wide store of RegistryStore.h.
#include "platform/system/Registry.h"

#include "platform/base/Win32Errors.h"
#include "platform/system/RegistryStore.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Resolves a handle (predefined or opened) to its root and path.
CKeyHandle const* Resolve(HKEY key, CKeyHandle& predefined)
{
    // The roots are never in the handle set. Each one is built in the caller's stack object with
    // an empty path and KEY_ALL_ACCESS, so the returned pointer lives only as long as that object
    // and a root is never refused for lack of access.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) {
        predefined = { key == HKEY_CLASSES_ROOT ? RegistryRoot::ClassesRoot : RegistryRoot::CurrentUser, {},
                       KEY_ALL_ACCESS };
        return &predefined;
    }
    auto* handle = reinterpret_cast<CKeyHandle*>(key);
    // An opened handle is looked up by address before it is dereferenced, so a closed handle or a
    // foreign pointer yields null. Callers hold the store lock.
    if (Store().m_handles.count(handle) == 0)
        return nullptr;
    return handle;
}

// Splits a subkey path at '\'; false for an empty part or an over-long name.
bool SplitSubKey(LPCWSTR subKey, std::vector<std::wstring>& parts)
{
    // A null subKey means the key itself. The parts are appended to a vector that callers prefill
    // with the base path.
    if (subKey == nullptr)
        return true;
    std::wstring_view rest = subKey;
    // Leading and trailing separators are dropped. Worked example: "\Software\App\" gives
    // {Software, App}, while "A\\B" fails on its empty middle part, as does any name longer than
    // 255 characters.
    while (!rest.empty() && rest.front() == L'\\')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == L'\\')
        rest.remove_suffix(1);
    while (!rest.empty()) {
        std::size_t const next = rest.find(L'\\');
        std::wstring_view const part = rest.substr(0, next);
        if (part.empty() || part.size() > kMaxRegistryKeyNameLength)
            return false;
        parts.emplace_back(part);
        if (next == std::wstring_view::npos)
            break;
        rest.remove_prefix(next + 1);
    }
    return true;
}

// Each handle is a heap object registered in the store's set. It is freed by RegCloseKey, or by
// Reset for every handle at once.
HKEY NewHandle(RegistryRoot root, std::vector<std::wstring> path, REGSAM access)
{
    auto* handle = new CKeyHandle { root, std::move(path), access };
    Store().m_handles.insert(handle);
    return reinterpret_cast<HKEY>(handle);
}

// A null name and an empty name both map to the empty view, which names the key's default value.
std::wstring_view ValueNameOf(LPCWSTR name) { return name == nullptr ? std::wstring_view() : std::wstring_view(name); }

// The handle a path starts from and the full path of `subKey` below its root,
// in a refreshed store (call with the store lock held).
LSTATUS ResolveSubKey(HKEY key, LPCWSTR subKey, CKeyHandle& predefined, CKeyHandle const*& base,
                      std::vector<std::wstring>& path)
{
    // The path starts from the base handle's path, so the result is complete below the root.
    // Refresh runs only after the subkey has parsed, so a bad parameter returns without reading
    // the file.
    base = Resolve(key, predefined);
    if (base == nullptr)
        return ERROR_INVALID_HANDLE;
    path = base->path;
    if (!SplitSubKey(subKey, path))
        return ERROR_INVALID_PARAMETER;
    Store().Refresh();
    return ERROR_SUCCESS;
}

// The node points into the store's tree and is valid only while the lock is held, because a
// refresh or a save replaces that tree.
struct COpenedKey {
    CKeyHandle const* handle { nullptr };
    CRegistryKeyNode* node { nullptr };
};

// The key behind a handle, in a refreshed store (call with the store lock
// held): ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED when the handle lacks
// `access`, ERROR_KEY_DELETED, or ERROR_SUCCESS.
LSTATUS OpenedKey(HKEY key, REGSAM access, CKeyHandle& predefined, COpenedKey& out)
{
    out.handle = Resolve(key, predefined);
    if (out.handle == nullptr)
        return ERROR_INVALID_HANDLE;
    // Every requested bit must be present. Worked example: a handle opened with KEY_READ (0x20019)
    // asking for KEY_SET_VALUE (0x2) gets 0x20019 & 0x2 = 0, so ERROR_ACCESS_DENIED.
    if ((out.handle->access & access) != access)
        return ERROR_ACCESS_DENIED;
    Store().Refresh();
    out.node = Store().Tree().Find(out.handle->root, out.handle->path);
    return out.node != nullptr ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Records a change made through a handle: saved when the handle is closed, or
// at once for a root, which has no handle to close.
LSTATUS RecordChange(COpenedKey const& opened, CKeyHandle const& predefined, CJournalEntry entry)
{
    // Record changes the in-memory tree at once, so reads through any handle see the change before
    // it is saved.
    Store().Record(std::move(entry));
    if (opened.handle == &predefined)
        return Store().Save();
    // This branch is reached only for a handle that NewHandle allocated, so writing the flag
    // through the const pointer touches a non-const heap object.
    const_cast<CKeyHandle*>(opened.handle)->changed = true;
    return ERROR_SUCCESS;
}

// A name into a caller's buffer of `*length` characters (terminator included).
LSTATUS CopyName(std::wstring const& text, LPWSTR out, DWORD* length)
{
    // Worked example: the name "Run" needs *length of at least 4 for the terminator, and on
    // success *length becomes 3. On ERROR_MORE_DATA, *length is left as it was.
    if (*length < text.size() + 1)
        return ERROR_MORE_DATA;
    std::wmemcpy(out, text.c_str(), text.size() + 1);
    *length = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

enum class Listing { Subkeys, Values };

// The name at `index` among a key's subkeys or values; ERROR_NO_MORE_ITEMS past the end.
LSTATUS EnumeratedName(HKEY key, Listing listing, DWORD index, std::wstring& name)
{
    std::lock_guard guard(Store().Lock());
    CKeyHandle predefined;
    COpenedKey opened;
    REGSAM const access = listing == Listing::Subkeys ? KEY_ENUMERATE_SUB_KEYS : KEY_QUERY_VALUE;
    if (LSTATUS const status = OpenedKey(key, access, predefined, opened); status != ERROR_SUCCESS)
        return status;
    std::size_t const count = listing == Listing::Subkeys ? opened.node->children.size() : opened.node->values.size();
    if (index >= count)
        return ERROR_NO_MORE_ITEMS;
    // The name is copied out while the lock is still held, because the node may change once it is
    // released.
    name = listing == Listing::Subkeys ? opened.node->children[index]->name : opened.node->values[index].name;
    return ERROR_SUCCESS;
}

} // namespace

// KELBRA_CONFIG_DIR is taken with any non-empty value. XDG_CONFIG_HOME and HOME count only when
// absolute, and an empty result means that no folder could be found.
std::string GetConfigFolderHostPath()
{
    std::string folder;
    if (const char* overrideDir = std::getenv("KELBRA_CONFIG_DIR"); overrideDir != nullptr && *overrideDir != 0) {
        folder = overrideDir;
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        folder = std::string(xdg) + "/kelbra";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        folder = std::string(home) + "/.config/kelbra";
    } else {
        return {};
    }
    // Create the chain, the last folder private to the user.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0755);
    mkdir(folder.c_str(), 0700);
    return folder;
}

void ResetRegistryCacheForTesting()
{
    std::lock_guard guard(Store().Lock());
    Store().Reset();
}

LSTATUS RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard guard(Store().Lock());
    CKeyHandle predefined;
    CKeyHandle const* base = nullptr;
    std::vector<std::wstring> path;
    if (LSTATUS const status = ResolveSubKey(key, subKey, predefined, base, path); status != ERROR_SUCCESS)
        return status;
    // The requested access is not checked against the base here. It is stored in the new handle
    // and checked by each later operation.
    if (Store().Tree().Find(base->root, path) == nullptr)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(base->root, std::move(path), access);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, void*, PHKEY result,
                       DWORD* disposition)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard guard(Store().Lock());
    CKeyHandle predefined;
    CKeyHandle const* base = nullptr;
    std::vector<std::wstring> path;
    if (LSTATUS const status = ResolveSubKey(key, subKey, predefined, base, path); status != ERROR_SUCCESS)
        return status;
    // A handle whose own key was deleted cannot create below it. Roots have an empty path and
    // always pass.
    if (!base->path.empty() && Store().Tree().Find(base->root, base->path) == nullptr)
        return ERROR_KEY_DELETED;
    bool const exists = Store().Tree().Find(base->root, path) != nullptr;
    if (!exists) {
        // Only creating a missing key needs KEY_CREATE_SUB_KEY on the base; opening an existing
        // key needs no right on it.
        if ((base->access & KEY_CREATE_SUB_KEY) == 0)
            return ERROR_ACCESS_DENIED;
        Store().Record({ CJournalEntry::Kind::CreateKey, base->root, path, {} });
    }
    if (disposition != nullptr)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(base->root, std::move(path), access);
    // Marking the new handle as changed means closing it saves the pending CreateKey entry.
    if (!exists)
        reinterpret_cast<CKeyHandle*>(*result)->changed = true;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    std::lock_guard guard(Store().Lock());
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    auto* handle = reinterpret_cast<CKeyHandle*>(key);
    if (Store().m_handles.erase(handle) == 0)
        return ERROR_INVALID_HANDLE;
    // The flag is read before the delete. Save writes the whole journal, including changes pending
    // through other handles.
    bool const changed = handle->changed;
    delete handle;
    return changed ? Store().Save() : ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key)
{
    std::lock_guard guard(Store().Lock());
    CKeyHandle predefined;
    if (Resolve(key, predefined) == nullptr)
        return ERROR_INVALID_HANDLE;
    // Flushing saves every pending change, not just this handle's. With an empty journal, Save
    // returns success without touching the file.
    return Store().Save();
}

LSTATUS RegQueryValueEx(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    // Data without a size is refused, while a size without data is a size query.
    if (data != nullptr && dataSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(Store().Lock());
    CKeyHandle predefined;
    COpenedKey opened;
    if (LSTATUS const status = OpenedKey(key, KEY_QUERY_VALUE, predefined, opened); status != ERROR_SUCCESS)
        return status;
    CRegistryValue const* value = opened.node->FindValue(ValueNameOf(valueName));
    if (value == nullptr)
        return ERROR_FILE_NOT_FOUND;
    if (type != nullptr)
        *type = value->type;
    DWORD const size = value->DataSize();
    if (dataSize == nullptr)
        return ERROR_SUCCESS;
    // The buffer size is saved before *dataSize is overwritten, so on ERROR_MORE_DATA the caller
    // learns the size needed.
    DWORD const room = *dataSize;
    *dataSize = size;
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (room < size)
        return ERROR_MORE_DATA;
    // Worked example for the terminator: a 2-character text with room 6 gives 3 > 2, so a
    // terminator is written at index 2. With room 4 the test is 2 > 2, which is false, so nothing
    // is added.
    if (CRegistryValue::IsTextType(value->type)) {
        std::memcpy(data, value->text.data(), value->text.size() * sizeof(wchar_t));
        // A string stored without its terminator still reads back terminated
        // when there is room, as the platform does.
        if (!value->text.empty() && value->text.back() != 0 && room / 2 > value->text.size())
            reinterpret_cast<wchar_t*>(data)[value->text.size()] = 0;
    } else {
        std::memcpy(data, value->bytes.data(), value->bytes.size());
    }
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD, DWORD type, BYTE const* data, DWORD dataSize)
{
    // Null data with a zero size stores an empty value.
    if (data == nullptr && dataSize != 0)
        return ERROR_INVALID_PARAMETER;
    std::wstring_view const name = ValueNameOf(valueName);
    if (name.size() > kMaxRegistryValueNameLength)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(Store().Lock());
    CKeyHandle predefined;
    COpenedKey opened;
    if (LSTATUS const status = OpenedKey(key, KEY_SET_VALUE, predefined, opened); status != ERROR_SUCCESS)
        return status;
    CRegistryValue value;
    value.name = name;
    value.type = type;
    if (CRegistryValue::IsTextType(type))
        value.text.assign(reinterpret_cast<const wchar_t*>(data), dataSize / 2);
    else
        value.bytes.assign(data, data + dataSize);
    return RecordChange(opened, predefined,
                        { CJournalEntry::Kind::SetValue, opened.handle->root, opened.handle->path, std::move(value) });
}

LSTATUS RegDeleteValue(HKEY key, LPCWSTR valueName)
{
    std::lock_guard guard(Store().Lock());
    CKeyHandle predefined;
    COpenedKey opened;
    if (LSTATUS const status = OpenedKey(key, KEY_SET_VALUE, predefined, opened); status != ERROR_SUCCESS)
        return status;
    // A missing value gives ERROR_FILE_NOT_FOUND and records nothing.
    if (opened.node->FindValue(ValueNameOf(valueName)) == nullptr)
        return ERROR_FILE_NOT_FOUND;
    CRegistryValue value;
    value.name = ValueNameOf(valueName);
    return RecordChange(opened, predefined,
                        { CJournalEntry::Kind::DeleteValue, opened.handle->root, opened.handle->path, std::move(value) });
}

LSTATUS RegDeleteKey(HKEY key, LPCWSTR subKey)
{
    std::lock_guard guard(Store().Lock());
    CKeyHandle predefined;
    CKeyHandle const* handle = Resolve(key, predefined);
    if (handle == nullptr)
        return ERROR_INVALID_HANDLE;
    std::vector<std::wstring> path = handle->path;
    std::size_t const baseDepth = path.size();
    // The subkey must add at least one part, so null, empty or "\" is refused. This keeps a handle
    // from deleting its own key or a root. No access right of the handle is checked.
    if (!SplitSubKey(subKey, path) || path.size() == baseDepth)
        return ERROR_INVALID_PARAMETER;
    Store().Refresh();
    if (Store().Tree().Find(handle->root, path) == nullptr)
        return ERROR_FILE_NOT_FOUND;
    // The immediate save also writes any other changes still pending in this process.
    Store().Record({ CJournalEntry::Kind::DeleteKey, handle->root, path, {} });
    // Deleting is done at once: no handle of the deleted key may keep it alive.
    return Store().Save();
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, LPWSTR keyClass,
                     DWORD* classLength, void*)
{
    if (name == nullptr || nameLength == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::wstring childName;
    if (LSTATUS const status = EnumeratedName(key, Listing::Subkeys, index, childName); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS const status = CopyName(childName, name, nameLength); status != ERROR_SUCCESS)
        return status;
    // Key classes are not stored, so the class always comes back empty.
    if (keyClass != nullptr && classLength != nullptr && *classLength > 0)
        keyClass[0] = 0;
    if (classLength != nullptr)
        *classLength = 0;
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValue(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                     DWORD* dataSize)
{
    if (name == nullptr || nameLength == nullptr || (data != nullptr && dataSize == nullptr))
        return ERROR_INVALID_PARAMETER;
    std::wstring valueName;
    if (LSTATUS const status = EnumeratedName(key, Listing::Values, index, valueName); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS const status = CopyName(valueName, name, nameLength); status != ERROR_SUCCESS)
        return status;
    // When only the name is wanted, the value is not looked up at all.
    if (type == nullptr && dataSize == nullptr)
        return ERROR_SUCCESS;
    // The value is read again by name through RegQueryValueEx, which takes the lock, checks
    // KEY_QUERY_VALUE and refreshes on its own.
    return RegQueryValueEx(key, valueName.c_str(), nullptr, type, data, dataSize);
}

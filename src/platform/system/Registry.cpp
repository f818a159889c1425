// The registry API over one process-wide store: the tree read from the file,
// this process's changes not yet written (a journal replayed onto a fresh read
// of the file at each save), and the open key handles.
#include "platform/system/Registry.h"

#include "platform/base/Win32Errors.h"
#include "platform/system/RegistryTree.h"
#include "platform/system/SystemErrors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <variant>

namespace {

constexpr const char* kFileName = "registry.reg";
constexpr const char* kLockName = "registry.lock";
constexpr const char* kDamagedSuffix = ".damaged";

struct CKeyHandle {
    RegistryRoot root;
    std::vector<std::wstring> path;
    REGSAM access;
    bool changed { false };
};

struct CJournalEntry {
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteKey } kind;
    RegistryRoot root;
    std::vector<std::wstring> path;
    CRegistryValue value; // SetValue: the value; DeleteValue: its name
};

// Identity of the file as last read, to notice another process's save.
struct FileStamp {
    dev_t device { 0 };
    ino_t inode { 0 };
    off_t size { -1 };
    timespec modified {};

    bool operator==(FileStamp const& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

bool ReadWholeFile(std::string const& path, std::string& out, FileStamp& stamp, bool& exists)
{
    out.clear();
    exists = false;
    int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return false;
    }
    stamp = { info.st_dev, info.st_ino, info.st_size, info.st_mtim };
    char buffer[65536];
    while (true) {
        ssize_t const count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            close(fd);
            return false;
        }
        if (count == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(count));
        if (out.size() > (64u << 20))
            break; // far past any settings file; the parser refuses it
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, std::string const& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t const count = write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

class CRegistryStore {
public:
    std::mutex& Lock() { return m_lock; }

    // Reads the file when it changed on disk since it was last read.
    void Refresh()
    {
        std::string const path = FilePath();
        struct stat info {};
        FileStamp current;
        if (stat(path.c_str(), &info) == 0)
            current = { info.st_dev, info.st_ino, info.st_size, info.st_mtim };
        if (m_loaded && current == m_stamp)
            return;
        std::string text;
        bool exists = false;
        FileStamp stamp;
        m_tree = ReadTree(path, text, stamp, exists, m_damaged);
        m_stamp = exists ? stamp : FileStamp {};
        for (auto const& entry : m_journal)
            Apply(m_tree, entry);
        m_loaded = true;
    }

    CRegistryTree& Tree() { return m_tree; }

    void Record(CJournalEntry entry)
    {
        Apply(m_tree, entry);
        m_journal.push_back(std::move(entry));
    }

    bool HasPendingChanges() const { return !m_journal.empty(); }

    // Writes the pending changes; returns a system error number.
    LSTATUS Save()
    {
        if (m_journal.empty())
            return ERROR_SUCCESS;
        std::string const folder = GetConfigFolderHostPath();
        if (folder.empty())
            return ERROR_PATH_NOT_FOUND;
        std::string const path = folder + "/" + kFileName;
        int const lockFd = open((folder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd < 0)
            return static_cast<LSTATUS>(ErrnoToWin32Error(errno));
        while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
        LSTATUS const result = SaveLocked(path);
        close(lockFd); // releases the lock
        return result;
    }

    void Reset()
    {
        for (CKeyHandle* handle : m_handles)
            delete handle;
        m_handles.clear();
        m_tree = CRegistryTree {};
        m_journal.clear();
        m_loaded = false;
        m_damaged = false;
        m_stamp = {};
    }

    static std::string FilePath() { return GetConfigFolderHostPath() + "/" + kFileName; }

    std::set<CKeyHandle*> m_handles;

private:
    static CRegistryTree ReadTree(std::string const& path, std::string& text, FileStamp& stamp, bool& exists,
                                  bool& damaged)
    {
        damaged = false;
        if (!ReadWholeFile(path, text, stamp, exists) || !exists)
            return CRegistryTree {};
        auto tree = ParseRegistryText(text);
        if (tree)
            return std::move(*tree);
        damaged = true;
        ReportDamage(path);
        return CRegistryTree {};
    }

    static void ReportDamage(std::string const& path)
    {
        static std::set<std::string> reported;
        if (reported.insert(path).second)
            std::fprintf(stderr, "kelbra: the settings file %s is damaged; it is ignored until settings are saved\n",
                         path.c_str());
    }

    static void Apply(CRegistryTree& tree, CJournalEntry const& entry)
    {
        switch (entry.kind) {
        case CJournalEntry::Kind::CreateKey:
            tree.Create(entry.root, entry.path);
            break;
        case CJournalEntry::Kind::SetValue:
            tree.Create(entry.root, entry.path).SetValue(entry.value);
            break;
        case CJournalEntry::Kind::DeleteValue:
            if (CRegistryKeyNode* node = tree.Find(entry.root, entry.path))
                node->RemoveValue(entry.value.name);
            break;
        case CJournalEntry::Kind::DeleteKey:
            if (entry.path.empty())
                break;
            std::vector<std::wstring> parent(entry.path.begin(), entry.path.end() - 1);
            if (CRegistryKeyNode* node = tree.Find(entry.root, parent))
                node->RemoveChild(entry.path.back());
            break;
        }
    }

    LSTATUS SaveLocked(std::string const& path)
    {
        std::string text;
        bool exists = false;
        bool damaged = false;
        FileStamp stamp;
        CRegistryTree fresh = ReadTree(path, text, stamp, exists, damaged);
        for (auto const& entry : m_journal)
            Apply(fresh, entry);
        std::string const output = FormatRegistryText(fresh);

        std::string temporary = path + ".XXXXXX";
        int const fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return static_cast<LSTATUS>(ErrnoToWin32Error(errno));
        bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, output) && fsync(fd) == 0;
        int const savedErrno = errno;
        ok = close(fd) == 0 && ok;
        if (ok && damaged) {
            // Keep the damaged file's content beside the new one.
            std::string const keep = path + kDamagedSuffix;
            unlink(keep.c_str());
            if (link(path.c_str(), keep.c_str()) != 0)
                std::fprintf(stderr, "kelbra: could not keep a copy of the damaged settings file\n");
        }
        if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
            int const failure = ok ? errno : savedErrno;
            unlink(temporary.c_str());
            return static_cast<LSTATUS>(ErrnoToWin32Error(failure == 0 ? EIO : failure));
        }
        std::string const folder = GetConfigFolderHostPath();
        if (int const dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
            fsync(dirFd);
            close(dirFd);
        }
        m_journal.clear();
        m_tree = std::move(fresh);
        m_damaged = false;
        struct stat info {};
        if (stat(path.c_str(), &info) == 0)
            m_stamp = { info.st_dev, info.st_ino, info.st_size, info.st_mtim };
        return ERROR_SUCCESS;
    }

    std::mutex m_lock;
    CRegistryTree m_tree;
    std::vector<CJournalEntry> m_journal;
    FileStamp m_stamp;
    bool m_loaded { false };
    bool m_damaged { false };
};

CRegistryStore& Store()
{
    static CRegistryStore store;
    return store;
}

// Resolves a handle (predefined or opened) to its root and path.
CKeyHandle const* Resolve(HKEY key, CKeyHandle& predefined)
{
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) {
        predefined = { key == HKEY_CLASSES_ROOT ? RegistryRoot::ClassesRoot : RegistryRoot::CurrentUser, {},
                       KEY_ALL_ACCESS };
        return &predefined;
    }
    auto* handle = reinterpret_cast<CKeyHandle*>(key);
    if (Store().m_handles.count(handle) == 0)
        return nullptr;
    return handle;
}

// Splits a subkey path at '\'; false for an empty part or an over-long name.
bool SplitSubKey(LPCWSTR subKey, std::vector<std::wstring>& parts)
{
    if (subKey == nullptr)
        return true;
    std::wstring_view rest = subKey;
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

HKEY NewHandle(RegistryRoot root, std::vector<std::wstring> path, REGSAM access)
{
    auto* handle = new CKeyHandle { root, std::move(path), access };
    Store().m_handles.insert(handle);
    return reinterpret_cast<HKEY>(handle);
}

std::wstring_view ValueNameOf(LPCWSTR name) { return name == nullptr ? std::wstring_view() : std::wstring_view(name); }

// The handle a path starts from and the full path of `subKey` below its root,
// in a refreshed store (call with the store lock held).
LSTATUS ResolveSubKey(HKEY key, LPCWSTR subKey, CKeyHandle& predefined, CKeyHandle const*& base,
                      std::vector<std::wstring>& path)
{
    base = Resolve(key, predefined);
    if (base == nullptr)
        return ERROR_INVALID_HANDLE;
    path = base->path;
    if (!SplitSubKey(subKey, path))
        return ERROR_INVALID_PARAMETER;
    Store().Refresh();
    return ERROR_SUCCESS;
}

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
    Store().Record(std::move(entry));
    if (opened.handle == &predefined)
        return Store().Save();
    const_cast<CKeyHandle*>(opened.handle)->changed = true;
    return ERROR_SUCCESS;
}

// A name into a caller's buffer of `*length` characters (terminator included).
LSTATUS CopyName(std::wstring const& text, LPWSTR out, DWORD* length)
{
    if (*length < text.size() + 1)
        return ERROR_MORE_DATA;
    std::wmemcpy(out, text.c_str(), text.size() + 1);
    *length = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

} // namespace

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
    if (!base->path.empty() && Store().Tree().Find(base->root, base->path) == nullptr)
        return ERROR_KEY_DELETED;
    bool const exists = Store().Tree().Find(base->root, path) != nullptr;
    if (!exists) {
        if ((base->access & KEY_CREATE_SUB_KEY) == 0)
            return ERROR_ACCESS_DENIED;
        Store().Record({ CJournalEntry::Kind::CreateKey, base->root, path, {} });
    }
    if (disposition != nullptr)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(base->root, std::move(path), access);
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
    return Store().Save();
}

LSTATUS RegQueryValueEx(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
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
    DWORD const room = *dataSize;
    *dataSize = size;
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (room < size)
        return ERROR_MORE_DATA;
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
    if (!SplitSubKey(subKey, path) || path.size() == baseDepth)
        return ERROR_INVALID_PARAMETER;
    Store().Refresh();
    if (Store().Tree().Find(handle->root, path) == nullptr)
        return ERROR_FILE_NOT_FOUND;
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
    {
        std::lock_guard guard(Store().Lock());
        CKeyHandle predefined;
        COpenedKey opened;
        if (LSTATUS const status = OpenedKey(key, KEY_ENUMERATE_SUB_KEYS, predefined, opened); status != ERROR_SUCCESS)
            return status;
        if (index >= opened.node->children.size())
            return ERROR_NO_MORE_ITEMS;
        childName = opened.node->children[index]->name;
    }
    if (LSTATUS const status = CopyName(childName, name, nameLength); status != ERROR_SUCCESS)
        return status;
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
    {
        std::lock_guard guard(Store().Lock());
        CKeyHandle predefined;
        COpenedKey opened;
        if (LSTATUS const status = OpenedKey(key, KEY_QUERY_VALUE, predefined, opened); status != ERROR_SUCCESS)
            return status;
        if (index >= opened.node->values.size())
            return ERROR_NO_MORE_ITEMS;
        valueName = opened.node->values[index].name;
    }
    if (LSTATUS const status = CopyName(valueName, name, nameLength); status != ERROR_SUCCESS)
        return status;
    if (type == nullptr && dataSize == nullptr)
        return ERROR_SUCCESS;
    return RegQueryValueEx(key, valueName.c_str(), nullptr, type, data, dataSize);
}

// Modules over dlopen; data-file modules are checked ELF headers.
#include "platform/system/Module.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/SystemErrors.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// A module loaded as data file: only its path is kept.
struct CDataModule {
    // Host path of the file, kept so that GetModuleFileName can turn it back into a device path.
    std::string hostPath;
};

// One mutex guards the set of data modules. As a function-local static it is built on first use,
// so a call made during static initialisation still finds it ready.
std::mutex& ModulesLock()
{
    static std::mutex lock;
    return lock;
}

// Every CDataModule made by LoadLibraryEx with LOAD_LIBRARY_AS_DATAFILE and not yet freed. Data
// modules and dlopen handles are both cast to HMODULE, and membership in this set is the only way
// they are told apart.
std::set<CDataModule*>& DataModules()
{
    static std::set<CDataModule*> modules;
    return modules;
}

// The handle is looked up by its address and never dereferenced, so a dlopen handle is simply not
// found.
bool IsDataModule(HMODULE module)
{
    std::lock_guard guard(ModulesLock());
    return DataModules().count(reinterpret_cast<CDataModule*>(module)) != 0;
}

// Checks the ELF identification and that the object is a shared object.
DWORD CheckElfSharedObject(std::string const& hostPath)
{
    int const fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_MOD_NOT_FOUND : ErrnoToWin32Error(errno);
    // The buffer holds the EI_NIDENT identification bytes plus the next four, of which the first
    // two are e_type. A file shorter than that fails the count check below.
    unsigned char header[EI_NIDENT + 4] {};
    ssize_t const count = read(fd, header, sizeof header);
    struct stat info {};
    // Checking for a regular file also rejects a directory or device whose name resolved.
    bool const regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!regular || count != static_cast<ssize_t>(sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0
        || (header[EI_CLASS] != ELFCLASS32 && header[EI_CLASS] != ELFCLASS64)
        || (header[EI_DATA] != ELFDATA2LSB && header[EI_DATA] != ELFDATA2MSB))
        return ERROR_BAD_EXE_FORMAT;
    // e_type follows the identification, in the file's byte order.
    unsigned const type = header[EI_DATA] == ELFDATA2LSB ? header[EI_NIDENT] | (header[EI_NIDENT + 1] << 8)
                                                         : (header[EI_NIDENT] << 8) | header[EI_NIDENT + 1];
    // Worked example: a little-endian file whose bytes after the identification are 03 00 gives 3
    // | (0 << 8) = 3, which is ET_DYN. An ET_EXEC executable or an ET_REL object file gets
    // ERROR_BAD_EXE_FORMAT.
    return type == ET_DYN ? ERROR_SUCCESS : ERROR_BAD_EXE_FORMAT;
}

// A null or empty name fails with ERROR_MOD_NOT_FOUND. Any other name is made absolute through
// GetFullDevicePath before it is mapped to a host path, which is why a library is never searched
// for on a path.
std::optional<std::string> LibraryHostPath(LPCWSTR fileName)
{
    if (fileName == nullptr || *fileName == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return std::nullopt;
    }
    auto const full = GetFullDevicePath(fileName);
    if (!full)
        return std::nullopt;
    return DevicePathToHostPath(*full);
}

} // namespace

// The file check runs before the flags are looked at, so a data-file load and a real load refuse
// the same files. The reserved handle is ignored, and LOAD_LIBRARY_AS_DATAFILE is the only flag
// this function acts on.
HMODULE LoadLibraryEx(LPCWSTR fileName, HANDLE, DWORD flags)
{
    auto const host = LibraryHostPath(fileName);
    if (!host)
        return nullptr;
    if (DWORD const error = CheckElfSharedObject(*host); error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    if (flags & LOAD_LIBRARY_AS_DATAFILE) {
        // The returned handle is the address of this heap object. It is deleted only by
        // FreeLibrary.
        auto* module = new CDataModule { *host };
        std::lock_guard guard(ModulesLock());
        DataModules().insert(module);
        return reinterpret_cast<HMODULE>(module);
    }
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at
    // the first call. RTLD_LOCAL keeps the library's symbols out of the lookup for libraries
    // loaded later. Whatever dlopen reports, the error becomes ERROR_BAD_EXE_FORMAT.
    void* handle = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

HMODULE LoadLibrary(LPCWSTR fileName) { return LoadLibraryEx(fileName, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    // A data module has no code mapped, so a lookup in it fails with ERROR_PROC_NOT_FOUND, as does
    // a null name. Only a null module gets ERROR_INVALID_HANDLE.
    if (module == nullptr || procName == nullptr || IsDataModule(module)) {
        SetLastError(module == nullptr ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // Calling dlerror first clears any earlier error state. A symbol whose address is null cannot
    // be told from a missing one here, and both give ERROR_PROC_NOT_FOUND.
    dlerror();
    void* symbol = dlsym(module, procName);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard guard(ModulesLock());
        auto* data = reinterpret_cast<CDataModule*>(module);
        // A successful erase proves the handle is a data module, which is deleted while the lock
        // is still held. Any other handle falls through to dlclose.
        if (DataModules().erase(data) != 0) {
            delete data;
            return TRUE;
        }
    }
    if (dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

std::wstring GetProgramFilePath()
{
    char buffer[4096];
    // readlink does not terminate the text, so the returned length bounds the view. A failure or
    // an empty result gives an empty path.
    ssize_t const length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return HostPathToDevicePath(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::wstring GetProgramFolder()
{
    std::wstring const path = GetProgramFilePath();
    return std::wstring(DevicePathFolderPart(path));
}

// The name comes from one of three sources: the program's own file for a null module, the stored
// path for a data module, or the link map's name from dlinfo for a dlopen handle.
DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size)
{
    std::wstring path;
    if (module == nullptr) {
        path = GetProgramFilePath();
    } else if (IsDataModule(module)) {
        std::lock_guard guard(ModulesLock());
        path = HostPathToDevicePath(reinterpret_cast<CDataModule*>(module)->hostPath);
    } else {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        path = HostPathToDevicePath(map->l_name);
    }
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (size == 0 || fileName == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The platform truncates to the buffer and says so.
    std::size_t const count = std::min<std::size_t>(path.size(), size - 1);
    std::wmemcpy(fileName, path.c_str(), count);
    fileName[count] = 0;
    SetLastError(count < path.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
    // Worked example: a 10-character path and size 5 give count 4, four characters plus a
    // terminator, ERROR_INSUFFICIENT_BUFFER and a return of 5. With size 11 the result is count
    // 10, ERROR_SUCCESS and a return of 10.
    return static_cast<DWORD>(count < path.size() ? size : count);
}

// Desktop defaults through xdg-mime and the user's mimeapps.list.
#include "shell/DesktopAssociation.h"

#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileReplace.h"
#include "platform/system/ProcessLaunch.h"
#include "platform/system/Registry.h"
#include "platform/system/Synchronization.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <optional>
#include <vector>

namespace {

// Where the types Kelbra took are remembered, each value named by its type and
// holding the user's entry from before ("" when there was none).
constexpr wchar_t kMemoryKey[] = L"Software\\Vornhal\\Kelbra\\3.0\\DesktopDefaults";
// Matched as a prefix of the header line; every other line starting with '[' begins another group.
constexpr char kDefaultGroup[] = "[Default Applications]";

// Maps an upper-case extension, dot included, to one or more MIME type names.
struct CExtensionTypes {
    const wchar_t* extension;
    std::span<const char* const> types;
};

// Names as shared-mime-info knows them; both bzip2 names, since its releases
// differ in which one is the alias.
constexpr const char* kZip[] = { "application/zip" };
constexpr const char* kArj[] = { "application/x-arj" };
constexpr const char* kBzip2[] = { "application/x-bzip", "application/x-bzip2" };
constexpr const char* kChm[] = { "application/vnd.ms-htmlhelp" };
constexpr const char* kCpio[] = { "application/x-cpio" };
constexpr const char* kDeb[] = { "application/vnd.debian.binary-package" };
constexpr const char* kIso[] = { "application/x-cd-image" };
constexpr const char* kLzh[] = { "application/x-lha" };
constexpr const char* kGzip[] = { "application/gzip" };
constexpr const char* kRar[] = { "application/vnd.rar" };
constexpr const char* kRpm[] = { "application/x-rpm" };
constexpr const char* kTar[] = { "application/x-tar" };
constexpr const char* kCompress[] = { "application/x-compress" };

constexpr CExtensionTypes kExtensionTypes[] = {
    { L".ZIP", kZip }, { L".ARJ", kArj }, { L".BZ2", kBzip2 }, { L".CHM", kChm }, { L".CPIO", kCpio },
    { L".DEB", kDeb }, { L".ISO", kIso }, { L".LZH", kLzh }, { L".GZ", kGzip }, { L".RAR", kRar },
    { L".RPM", kRpm }, { L".TAR", kTar }, { L".Z", kCompress },
};

// Compares lengths first, then each character after towupper, so ".zip" equals ".ZIP" but ".zi"
// does not.
bool SameExtension(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    }
    return true;
}

// Converts between the UTF-8 of mimeapps.list and the wide strings used for registry names and
// values.
std::wstring Widen(std::string_view text) { return DecodeUtf8Lossless(text); }
std::string Narrow(std::wstring_view text) { return EncodeUtf8Replacing(text); }

// Lines come back without their newline. A file that is missing or unreadable gives an empty list,
// and a last line without a newline is still kept.
std::vector<std::string> ReadLines(std::string const& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool IsGroupHeader(std::string const& line) { return !line.empty() && line[0] == '['; }

// The user's entry for the type in the default group, as written.
std::optional<std::string> ReadDefaultEntry(std::string const& mimeType)
{
    std::string const prefix = mimeType + "=";
    bool inDefaults = false;
    for (std::string const& line : ReadLines(UserMimeAppsListPath())) {
        if (IsGroupHeader(line))
            inDefaults = line.rfind(kDefaultGroup, 0) == 0;
        else if (inDefaults && line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    }
    return std::nullopt;
}

// Sets the type's entry in the default group to `value`, or removes it.
void WriteDefaultEntry(std::string const& mimeType, std::optional<std::string> const& value)
{
    std::string const path = UserMimeAppsListPath();
    std::string const prefix = mimeType + "=";
    std::vector<std::string> lines = ReadLines(path);
    std::vector<std::string> output;
    bool inDefaults = false;
    bool sawDefaults = false;
    // Removal starts as already written, so no entry is ever added for it.
    bool written = !value.has_value();
    for (std::string const& line : lines) {
        if (IsGroupHeader(line)) {
            // A new header while still in the default group, with nothing written yet, means the
            // group lacked the entry; it is placed at the group's end, before this header.
            if (inDefaults && !written) {
                output.push_back(prefix + *value);
                written = true;
            }
            inDefaults = line.rfind(kDefaultGroup, 0) == 0;
            sawDefaults = sawDefaults || inDefaults;
        } else if (inDefaults && line.rfind(prefix, 0) == 0) {
            if (!written) {
                output.push_back(prefix + *value);
                written = true;
            }
            continue;
        }
        output.push_back(line);
    }
    // Still unwritten at the end of the file: either the default group was the last group, so the
    // entry joins it there, or no such group existed, so its header is added first.
    if (!written) {
        if (!sawDefaults)
            output.push_back(kDefaultGroup);
        output.push_back(prefix + *value);
    }
    std::string text;
    for (std::string const& line : output)
        text += line + "\n";
    struct stat info {};
    // Keeps the existing file's permission and special mode bits; a file that does not exist yet
    // gets 0644.
    unsigned const permissions = stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    ReplaceHostFileContents(path, text, permissions);
}

// Without ';', find gives npos and the whole entry is compared. For example, "x.desktop;y.desktop"
// compares "x.desktop". No entry is never Kelbra's.
bool IsKelbraEntry(std::optional<std::string> const& entry)
{
    // The entry may be a list; the first desktop file named is the default.
    return entry && entry->substr(0, entry->find(';')) == kDesktopFileId;
}

// Waits without a timeout for xdg-mime to finish. exitCode starts at 1, so a failed exit-code
// query counts as failure, as does a failed spawn.
bool RunXdgMimeDefault(std::string const& mimeType)
{
    CSpawnResult const spawned = SpawnProgram({ "xdg-mime", "default", kDesktopFileId, mimeType });
    if (spawned.process == nullptr)
        return false;
    WaitForSingleObject(spawned.process, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(spawned.process, &exitCode);
    CloseHandle(spawned.process);
    return exitCode == 0;
}

// Owns the memory key under HKEY_CURRENT_USER, created when it is absent. If opening fails, m_key
// stays null, and every method returns nullopt or does nothing. Copying is deleted so the key is
// closed only once.
class CMemoryKey {
public:
    CMemoryKey()
    {
        if (RegCreateKeyEx(HKEY_CURRENT_USER, kMemoryKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key,
                           nullptr)
            != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~CMemoryKey()
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    CMemoryKey(CMemoryKey const&) = delete;
    CMemoryKey& operator=(CMemoryKey const&) = delete;

    // Queries twice, first for the size and then for the data. It requires REG_SZ and at least one
    // character's bytes. A stored "" (just its terminator) therefore returns an empty string,
    // which differs from nullopt (no memory at all). The text is cut at its first NUL.
    std::optional<std::string> Previous(std::string const& mimeType) const
    {
        std::wstring const name = Widen(mimeType);
        DWORD type = 0;
        DWORD size = 0;
        if (m_key == nullptr || RegQueryValueEx(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS
            || type != REG_SZ || size < kRegistryBytesPerCharacter)
            return std::nullopt;
        std::wstring text(size / kRegistryBytesPerCharacter, L'\0');
        if (RegQueryValueEx(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size)
            != ERROR_SUCCESS)
            return std::nullopt;
        text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
        return Narrow(text);
    }
    // The byte count includes the terminator; "" records that the user had no entry for the type.
    void Remember(std::string const& mimeType, std::string const& previous)
    {
        if (m_key == nullptr)
            return;
        std::wstring const name = Widen(mimeType);
        std::wstring const text = Widen(previous);
        RegSetValueEx(m_key, name.c_str(), 0, REG_SZ, reinterpret_cast<BYTE const*>(text.c_str()),
                      static_cast<DWORD>((text.size() + 1) * kRegistryBytesPerCharacter));
    }
    void Forget(std::string const& mimeType)
    {
        if (m_key != nullptr)
            RegDeleteValue(m_key, Widen(mimeType).c_str());
    }

private:
    HKEY m_key { nullptr };
};

}

// Returns an empty span for an extension not in the table.
std::span<const char* const> MimeTypesOfExtension(std::wstring_view extension)
{
    for (auto const& row : kExtensionTypes) {
        if (SameExtension(row.extension, extension))
            return row.types;
    }
    return {};
}

// Does nothing without types or without a usable mimeapps.list path. For Kelbra, types already
// defaulting to Kelbra are skipped, and the others are handed to xdg-mime. For any other state,
// only types with a memory are touched. If Kelbra is still their default, the remembered entry is
// restored, or removed when it was "". The memory is forgotten either way, so a default the user
// chose since is left alone.
void SetDesktopDefault(std::span<const char* const> mimeTypes, DesktopDefault state)
{
    if (mimeTypes.empty() || UserMimeAppsListPath().empty())
        return;
    CMemoryKey memory;
    for (const char* mimeType : mimeTypes) {
        std::optional<std::string> const previous = memory.Previous(mimeType);
        if (state == DesktopDefault::Kelbra) {
            std::optional<std::string> const current = ReadDefaultEntry(mimeType);
            if (IsKelbraEntry(current))
                continue;
            // Remember what the user had only the first time Kelbra takes the type.
            if (!previous)
                memory.Remember(mimeType, current.value_or(std::string()));
            RunXdgMimeDefault(mimeType);
        } else if (previous) {
            if (IsKelbraEntry(ReadDefaultEntry(mimeType)))
                WriteDefaultEntry(mimeType, previous->empty() ? std::nullopt : previous);
            memory.Forget(mimeType);
        }
    }
}

// XDG_CONFIG_HOME is used only when it is absolute; otherwise HOME gives, for example,
// /home/u/.config/mimeapps.list. The result is empty when neither variable is absolute.
std::string UserMimeAppsListPath()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::string(config) + "/mimeapps.list";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/mimeapps.list";
    return {};
}

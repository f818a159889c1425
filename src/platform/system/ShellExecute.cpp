// Shell targets → tool argument vectors → posix_spawn.
#include "platform/system/ShellExecute.h"

#include "platform/base/CharMapping.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/KernelObject.h"
#include "platform/system/Module.h"
#include "platform/system/ProcessLaunch.h"
#include "platform/system/Synchronization.h"
#include "platform/system/Threads.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// How long a launch waits for the tool to say that it failed.
constexpr DWORD kVerdictMilliseconds = 3000;

// Exit statuses of the xdg tools.
constexpr DWORD kToolSyntaxError = 1;
// Launch maps exit statuses 1 to 4 to Win32 errors; any other nonzero status becomes
// ERROR_OPERATION_ABORTED.
constexpr DWORD kToolFileMissing = 2;
constexpr DWORD kToolMissingHelper = 3;
constexpr DWORD kToolActionFailed = 4;

// Tool paths set by SetShellToolForTesting, where an empty string means no override. The mutex
// guards both fields against concurrent launches.
struct CToolOverrides {
    std::mutex lock;
    std::string open;
    std::string mail;
};

CToolOverrides& Overrides()
{
    static CToolOverrides overrides;
    return overrides;
}

// Picks the tool in this order: a test override, then KELBRA_OPEN_TOOL or KELBRA_MAIL_TOOL if it
// holds an absolute path (a relative value is ignored), then the bare xdg tool name.
std::string ToolPath(ShellTool tool)
{
    {
        CToolOverrides& overrides = Overrides();
        std::lock_guard guard(overrides.lock);
        std::string const& chosen = tool == ShellTool::Open ? overrides.open : overrides.mail;
        if (!chosen.empty())
            return chosen;
    }
    const char* environment = std::getenv(tool == ShellTool::Open ? "KELBRA_OPEN_TOOL" : "KELBRA_MAIL_TOOL");
    if (environment != nullptr && environment[0] == '/')
        return environment;
    return tool == ShellTool::Open ? "xdg-open" : "xdg-email";
}

struct CLaunch {
    DWORD error { ERROR_SUCCESS };
    HANDLE process { nullptr };
};

// Runs the tool with `arguments` after it and waits up to kVerdictMilliseconds. A tool that exits
// in time is judged by its status, and one still running counts as success. With keepProcess the
// handle is returned only on success; otherwise it is closed here, so the caller gets null on
// every failure.
CLaunch Launch(ShellTool tool, std::vector<std::string> arguments, bool keepProcess)
{
    arguments.insert(arguments.begin(), ToolPath(tool));
    CSpawnResult const spawned = SpawnProgram(arguments);
    // The spawn itself failed. A missing or unexecutable tool means no program is associated; any
    // other spawn error aborts the launch.
    if (spawned.process == nullptr)
        return { spawned.spawnError == ENOENT || spawned.spawnError == EACCES ? ERROR_NO_ASSOCIATION
                                                                              : ERROR_OPERATION_ABORTED };
    CLaunch result;
    if (WaitForSingleObject(spawned.process, kVerdictMilliseconds) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(spawned.process, &code);
        switch (code) {
        case 0: break;
        case kToolFileMissing: result.error = ERROR_FILE_NOT_FOUND; break;
        case kToolMissingHelper:
        case kToolActionFailed: result.error = ERROR_NO_ASSOCIATION; break;
        case kToolSyntaxError: result.error = ERROR_INVALID_PARAMETER; break;
        default: result.error = ERROR_OPERATION_ABORTED; break;
        }
    }
    if (keepProcess && result.error == ERROR_SUCCESS)
        result.process = spawned.process;
    else
        CloseHandle(spawned.process);
    return result;
}

// Compares CharUpperChar of each character pair, after a length check so that the loop never reads
// past either view.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (CharUpperChar(a[i]) != CharUpperChar(b[i]))
            return false;
    }
    return true;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Strips only spaces and tabs from both ends; newlines and other whitespace stay.
std::wstring_view Trim(std::wstring_view text)
{
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t'))
        text.remove_suffix(1);
    return text;
}

// An existing file as an absolute host path, or an error.
DWORD ExistingHostPath(std::wstring_view devicePath, std::string& hostPath)
{
    if (devicePath.empty())
        return ERROR_FILE_NOT_FOUND;
    // Resolves the device path to a full one before mapping it to the host, so the tool receives
    // an absolute path. hostPath is written only on success, and any stat failure reports the file
    // as missing.
    auto const full = GetFullDevicePath(devicePath);
    if (!full)
        return GetLastError();
    auto const host = DevicePathToHostPath(*full);
    if (!host)
        return ERROR_INVALID_NAME;
    struct stat info {};
    if (stat(host->c_str(), &info) != 0)
        return ERROR_FILE_NOT_FOUND;
    hostPath = *host;
    return ERROR_SUCCESS;
}

// Only addresses that open a page or write a mail: anything else could make
// the opener run a program.
bool HasAllowedScheme(std::wstring_view url)
{
    for (std::wstring_view scheme : { L"http://", L"https://", L"mailto:" }) {
        if (StartsWithIgnoringCase(url, scheme))
            return url.size() > scheme.size();
    }
    return false;
}

DWORD LaunchDocument(std::wstring_view devicePath, bool keepProcess, HANDLE* process)
{
    std::string host;
    if (DWORD const error = ExistingHostPath(devicePath, host); error != ERROR_SUCCESS)
        return error;
    CLaunch const launch = Launch(ShellTool::Open, { host }, keepProcess);
    if (process != nullptr)
        *process = launch.process;
    return launch.error;
}

DWORD LaunchUrl(std::wstring_view url, bool keepProcess, HANDLE* process)
{
    url = Trim(url);
    if (!HasAllowedScheme(url))
        return ERROR_INVALID_PARAMETER;
    // Text that cannot be encoded to UTF-8 without loss is refused rather than passed on altered.
    auto const text = EncodeUtf8Lossless(url);
    if (!text)
        return ERROR_INVALID_PARAMETER;
    CLaunch const launch = Launch(ShellTool::Open, { *text }, keepProcess);
    if (process != nullptr)
        *process = launch.process;
    return launch.error;
}

DWORD LaunchMail(std::wstring_view parameters, bool keepProcess, HANDLE* process)
{
    parameters = Trim(parameters);
    std::vector<std::string> arguments;
    // The 7 characters of "-ATTACH" are skipped. For -ATTACH "a b.txt", the trimmed rest loses its
    // enclosing quotes and leaves the device path a b.txt.
    if (StartsWithIgnoringCase(parameters, L"-ATTACH")) {
        std::wstring_view path = Trim(parameters.substr(7));
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
            path = path.substr(1, path.size() - 2);
        std::string host;
        if (DWORD const error = ExistingHostPath(path, host); error != ERROR_SUCCESS)
            return error;
        arguments = { "--attach", host };
    } else if (StartsWithIgnoringCase(parameters, L"mailto:")) {
        auto const text = EncodeUtf8Lossless(parameters);
        if (!text)
            return ERROR_INVALID_PARAMETER;
        arguments = { *text };
    } else if (!parameters.empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    CLaunch const launch = Launch(ShellTool::Mail, arguments, keepProcess);
    if (process != nullptr)
        *process = launch.process;
    return launch.error;
}

DWORD LaunchHelp(std::wstring_view pageName, bool keepProcess, HANDLE* process)
{
    // Only a plain file name is accepted, because separators, "." or ".." would let the name leave
    // the help folders.
    if (pageName.empty() || pageName.find_first_of(L"\\/") != std::wstring_view::npos || pageName == L".."
        || pageName == L".")
        return ERROR_INVALID_PARAMETER;
    std::vector<std::wstring> folders;
    if (const char* environment = std::getenv("KELBRA_HELP_DIR"); environment != nullptr && environment[0] == '/')
        folders.push_back(HostPathToDevicePath(environment) + L"\\");
    std::wstring const program = GetProgramFolder();
    folders.push_back(program + L"help\\");
    folders.push_back(program + L"..\\share\\kelbra\\help\\");
    // Installed: the program is PREFIX/lib/kelbra/kelbra.
    folders.push_back(program + L"..\\..\\share\\kelbra\\help\\");
    // Folders are tried in the order they were pushed, and the first one holding the page wins.
    // The found host path is turned back into a device path because LaunchDocument takes one.
    for (auto const& folder : folders) {
        std::string host;
        if (ExistingHostPath(folder + std::wstring(pageName), host) == ERROR_SUCCESS)
            return LaunchDocument(HostPathToDevicePath(host), keepProcess, process);
    }
    return ERROR_FILE_NOT_FOUND;
}

// Maps a launch error to hInstApp. 33 is above 32 and so reads as success; every error without its
// own SE_ERR_ code becomes SE_ERR_ASSOCINCOMPLETE.
UINT InstanceCodeOf(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return 33;
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
    case ERROR_NO_ASSOCIATION: return SE_ERR_NOASSOC;
    default: return SE_ERR_ASSOCINCOMPLETE;
    }
}

} // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info)
{
    if (info == nullptr || info->lpFile == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool const keep = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    // Cleared before any launch, so hProcess stays null unless a launch succeeds with
    // SEE_MASK_NOCLOSEPROCESS.
    info->hProcess = nullptr;
    std::wstring_view const file = Trim(info->lpFile);
    std::wstring_view const parameters = info->lpParameters != nullptr ? info->lpParameters : L"";
    std::wstring_view const verb = info->lpVerb != nullptr ? info->lpVerb : L"";
    DWORD error;
    // Any verb other than "open" (ignoring case) fails before the target is looked at. The checks
    // below run in order, so a trimmed file of ":MSINBOX" never reaches LaunchDocument.
    if (!verb.empty() && !EqualsIgnoringCase(verb, L"open")) {
        error = ERROR_NO_ASSOCIATION;
    } else if (EqualsIgnoringCase(file, L":MSINBOX")) {
        error = LaunchMail(parameters, keep, &info->hProcess);
    } else if (EqualsIgnoringCase(file, L":MSPIE")) {
        error = LaunchUrl(parameters, keep, &info->hProcess);
    } else if (EqualsIgnoringCase(DevicePathNamePart(file), L"PegHelp.exe")) {
        // For the help viewer, "file:intro.htm#top" gives the page "intro.htm": the file: prefix
        // is removed and everything from '#' on is dropped.
        std::wstring_view page = Trim(parameters);
        if (StartsWithIgnoringCase(page, L"file:"))
            page.remove_prefix(5);
        error = LaunchHelp(page.substr(0, page.find(L'#')), keep, &info->hProcess);
    } else if (HasAllowedScheme(file)) {
        error = LaunchUrl(file, keep, &info->hProcess);
    } else {
        error = LaunchDocument(file, keep, &info->hProcess);
    }
    info->hInstApp = InstanceCodeOf(error);
    // The last error is set even on success, to ERROR_SUCCESS.
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

DWORD ShellOpenDocument(std::wstring_view devicePath) { return LaunchDocument(devicePath, false, nullptr); }
DWORD ShellOpenUrl(std::wstring_view url) { return LaunchUrl(url, false, nullptr); }
DWORD ShellOpenMailto(std::wstring_view mailtoUrl)
{
    // Only mailto: addresses pass, so this entry point cannot reach the -ATTACH branch of
    // LaunchMail.
    if (!StartsWithIgnoringCase(Trim(mailtoUrl), L"mailto:"))
        return ERROR_INVALID_PARAMETER;
    return LaunchMail(mailtoUrl, false, nullptr);
}
DWORD ShellSendMail(std::wstring_view attachmentDevicePath)
{
    std::string host;
    if (DWORD const error = ExistingHostPath(attachmentDevicePath, host); error != ERROR_SUCCESS)
        return error;
    // Builds the --attach arguments directly instead of going through LaunchMail, so the path
    // needs no quoting.
    return Launch(ShellTool::Mail, { "--attach", host }, false).error;
}
DWORD ShellShowHelp(std::wstring_view pageName) { return LaunchHelp(pageName, false, nullptr); }

// An empty hostPath clears the override, so ToolPath falls back to the environment or the default.
void SetShellToolForTesting(ShellTool tool, std::string hostPath)
{
    CToolOverrides& overrides = Overrides();
    std::lock_guard guard(overrides.lock);
    (tool == ShellTool::Open ? overrides.open : overrides.mail) = std::move(hostPath);
}

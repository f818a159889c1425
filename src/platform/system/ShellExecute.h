// Shell launches: open a file with its associated program, hand a file to the
// mail program, open an address in the browser, show a help page.
//
// Every launch runs a fixed tool with an argument vector through posix_spawn,
// never a shell: files open with "xdg-open FILE", mail starts with
// "xdg-email --attach FILE" (or "xdg-email mailto:..."), addresses open with
// "xdg-open URL". File paths are passed as absolute host paths, one argument
// each, so they can never read as options; addresses must begin with a
// scheme. The tools can be substituted (SetShellToolForTesting, or the
// environment variables KELBRA_OPEN_TOOL and KELBRA_MAIL_TOOL).
//
// A launch waits briefly for the tool's verdict: a tool that is missing or
// reports that nothing can open the item means "no associated program"
// (hInstApp SE_ERR_NOASSOC = 31, last error ERROR_NO_ASSOCIATION); a tool
// still running after the wait has started the program and counts as success.
#pragma once

#include "platform/base/ShowWindow.h"
#include "platform/base/Types.h"

#include <string>
#include <string_view>

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;


// hInstApp values of a failed launch (a value above 32 means success).
constexpr UINT SE_ERR_FNF = 2;
constexpr UINT SE_ERR_PNF = 3;
constexpr UINT SE_ERR_ACCESSDENIED = 5;
constexpr UINT SE_ERR_OOM = 8;
constexpr UINT SE_ERR_ASSOCINCOMPLETE = 27;
constexpr UINT SE_ERR_NOASSOC = 31;

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    void* hwnd; // the owner window; not used here
    LPCWSTR lpVerb;       // null, "" or "open"
    LPCWSTR lpFile;       // a device path, an address, ":MSINBOX", ":MSPIE" or the help viewer
    LPCWSTR lpParameters; // ":MSINBOX": -ATTACH "path" or mailto:...; ":MSPIE": the address;
                          // help viewer: file:PAGE
    LPCWSTR lpDirectory;
    int nShow;
    UINT hInstApp; // out: above 32 on success, else an SE_ERR_ value
    void* lpIDList;
    LPCWSTR lpClass;
    void* hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess; // out, with SEE_MASK_NOCLOSEPROCESS: the launching tool's process
};

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

// The same launches for callers that do not speak in shell targets. Each
// returns ERROR_SUCCESS or the error (ERROR_NO_ASSOCIATION, ERROR_FILE_NOT_FOUND,
// ERROR_INVALID_PARAMETER for an address without an allowed scheme, ...).
DWORD ShellOpenDocument(std::wstring_view devicePath);
DWORD ShellOpenUrl(std::wstring_view url);
DWORD ShellSendMail(std::wstring_view attachmentDevicePath);
DWORD ShellOpenMailto(std::wstring_view mailtoUrl);
// Opens an installed help page by name (a plain file name, no folders): it is
// looked up in $KELBRA_HELP_DIR, <program folder>\help\,
// <program folder>\..\share\kelbra\help\ and, for the installed layout
// (PREFIX/lib/kelbra/kelbra), <program folder>\..\..\share\kelbra\help\.
DWORD ShellShowHelp(std::wstring_view pageName);

enum class ShellTool { Open, Mail };
// Replaces a tool by a program of the caller's choice (empty: the default again).
void SetShellToolForTesting(ShellTool tool, std::string hostPath);

// Dynamic libraries (handler libraries): load, load as data file, find an
// entry point, free; and the program's own file and folder.
#pragma once

#include "platform/base/Types.h"

#include <string>

using FARPROC = void (*)();

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x1;
// Maps the file for reading its data only: no code runs. Here it checks that
// the file is a readable ELF shared object.
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;

// Null with ERROR_MOD_NOT_FOUND (no such file) or ERROR_BAD_EXE_FORMAT (not a
// loadable library). A relative path is taken against the current directory,
// never looked up on a library search path.
HMODULE LoadLibrary(LPCWSTR fileName);
HMODULE LoadLibraryEx(LPCWSTR fileName, HANDLE reserved, DWORD flags);
// Null with ERROR_PROC_NOT_FOUND; a module loaded as data file has no entry points.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// The file of a loaded module, or of the program itself for a null module.
DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size);

// The program's own file (/proc/self/exe) and its folder, ending in '\'.
std::wstring GetProgramFilePath();
std::wstring GetProgramFolder();

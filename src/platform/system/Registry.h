// The registry: HKEY_CURRENT_USER and HKEY_CLASSES_ROOT with the platform's
// open/create/query/set/delete/enumerate semantics, kept in one file.
//
// Store. The file is "registry.reg" in $KELBRA_CONFIG_DIR, else
// $XDG_CONFIG_HOME/kelbra, else ~/.config/kelbra; it is text in the registry
// export format ("Windows Registry Editor Version 5.00", UTF-8, one
// [HKEY_...\path] section per key), mode 0600.
//
// Saving. Changes are kept in memory and written when a key handle through
// which something was changed is closed (RegCloseKey) or flushed
// (RegFlushKey); a change made directly on HKEY_CURRENT_USER or
// HKEY_CLASSES_ROOT, and RegDeleteKey, are written at once. Changes still
// pending when the process ends without closing their handle are lost. A save takes an exclusive lock on "registry.lock" beside the
// file, reads the file again, applies this process's pending changes to what
// it read, and replaces the file atomically (temporary file, fsync, rename).
// So processes that change different values never lose each other's changes,
// and the file is always either the old or the new version. Before each
// operation the file is read again when it changed on disk.
//
// Damage. A file that does not parse is reported once on stderr and taken as
// empty; it stays untouched until a save succeeds, and a copy of it is kept as
// "registry.reg.damaged" then.
//
// Sizes. String values are wchar_t texts; their sizes count two bytes per
// character, terminator included, exactly as UTF-16 byte counts on the
// platform ((length + 1) × 2 for REG_SZ), and a buffer of N such bytes holds
// N / 2 wchar_t characters.
#pragma once

#include "platform/base/Types.h"

#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Bytes a character of a text value counts in sizes (see Sizes above).
constexpr DWORD kRegistryBytesPerCharacter = 2;

// Limits of the platform: longer names are refused with ERROR_INVALID_PARAMETER.
constexpr std::size_t kMaxRegistryKeyNameLength = 255;
constexpr std::size_t kMaxRegistryValueNameLength = 16383;

// Functions return ERROR_SUCCESS or a system error number; none sets the last error.
LSTATUS RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                       void* securityAttributes, PHKEY result, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegFlushKey(HKEY key);
// `valueName` null or empty: the key's default value. With `data` null the
// type and size are answered; a buffer that is too small gives ERROR_MORE_DATA
// and the size needed.
LSTATUS RegQueryValueEx(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, BYTE const* data, DWORD dataSize);
LSTATUS RegDeleteValue(HKEY key, LPCWSTR valueName);
// Removes the subkey with everything below it.
LSTATUS RegDeleteKey(HKEY key, LPCWSTR subKey);
// Subkeys and values in name order (case-insensitive); ERROR_NO_MORE_ITEMS past
// the end. `nameLength` is in characters: in, the room including the
// terminator; out, the length without it.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved, LPWSTR keyClass,
                     DWORD* classLength, void* lastWriteTime);
LSTATUS RegEnumValue(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                     BYTE* data, DWORD* dataSize);

// The folder that holds the registry file and the other per-user files
// (created with mode 0700 when missing), as a host path.
std::string GetConfigFolderHostPath();
// Drops everything held in memory (pending changes and open key handles
// included) so the next operation reads the file afresh; for tests that
// simulate a new process.
void ResetRegistryCacheForTesting();

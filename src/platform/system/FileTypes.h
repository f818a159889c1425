// File information of the shell: the system image list index and the type
// text of a file or folder, from our own table keyed by extension.
//
// Type texts come first from the classes root of the registry (".ext" names a
// type key whose default value is the description, as associations write
// them), then from the table, in the user's language; unknown extensions read
// "EXT 文件" / "EXT File".
#pragma once

#include "platform/base/Types.h"

struct SHFILEINFO {
    void* hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};

constexpr UINT SHGFI_LARGEICON = 0x000;
constexpr UINT SHGFI_SMALLICON = 0x001;
constexpr UINT SHGFI_OPENICON = 0x002;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x010;
constexpr UINT SHGFI_ICON = 0x100;
constexpr UINT SHGFI_DISPLAYNAME = 0x200;
constexpr UINT SHGFI_TYPENAME = 0x400;
constexpr UINT SHGFI_ATTRIBUTES = 0x800;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

// What SHGetFileInfo returns for SHGFI_SYSICONINDEX: a token for the small or
// large system image list (the window system holds the images).
constexpr std::uintptr_t kSystemImageListSmall = 1;
constexpr std::uintptr_t kSystemImageListLarge = 2;

// The icons of the system image list, by index (0 is never used: a value that
// is not positive means "no icon").
enum SystemIcon : int {
    kIconFile = 1,
    kIconFolder,
    kIconFolderOpen,
    kIconStorageCard,
    kIconArchive,
    kIconText,
    kIconImage,
    kIconAudio,
    kIconVideo,
    kIconDocument,
    kIconSpreadsheet,
    kIconProgram,
    kIconWebPage,
    kIconPdf,
    kSystemIconCount
};

// The name of an icon's image in our icon set ("file", "folder", "archive",
// ...), or null for an index that is not an icon.
const char* SystemIconName(int index);

// Without SHGFI_USEFILEATTRIBUTES the entry must exist (its attributes are
// read); with it only the name and `fileAttributes` count. Returns 0 on
// failure, else the image list token (SHGFI_SYSICONINDEX) or 1.
std::uintptr_t SHGetFileInfo(LPCWSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags);

// The extension table and SHGetFileInfo.
#include "platform/system/FileTypes.h"

#include "platform/base/CharMapping.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/Locale.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemErrors.h"

#include <cwchar>
#include <string>

namespace {

// One row of the extension table: the SystemIcon index and the type text in each of the two
// languages that SHGetFileInfo chooses between.
struct FileType {
    // Compared by plain equality with the lowered extension, so a row holding a capital letter
    // would never match.
    const wchar_t* extension; // lower case, without the dot
    int icon;
    const wchar_t* chinese;
    const wchar_t* english;
};

// Searched linearly; because the search loop keeps the last match, a repeated extension would make
// the later row win. Several extensions share one text, e.g. "xls" and "xlsx" both read as an
// Excel worksheet.
constexpr FileType kFileTypes[] = {
    { L"zip", kIconArchive, L"ZIP 压缩文件", L"ZIP Archive" },
    { L"7z", kIconArchive, L"7z 压缩文件", L"7z Archive" },
    { L"rar", kIconArchive, L"RAR 压缩文件", L"RAR Archive" },
    { L"tar", kIconArchive, L"TAR 归档文件", L"TAR Archive" },
    { L"gz", kIconArchive, L"GZIP 压缩文件", L"GZIP Archive" },
    { L"tgz", kIconArchive, L"TGZ 压缩文件", L"TGZ Archive" },
    { L"bz2", kIconArchive, L"BZIP2 压缩文件", L"BZIP2 Archive" },
    { L"tbz2", kIconArchive, L"TBZ2 压缩文件", L"TBZ2 Archive" },
    { L"xz", kIconArchive, L"XZ 压缩文件", L"XZ Archive" },
    { L"arj", kIconArchive, L"ARJ 压缩文件", L"ARJ Archive" },
    { L"lzh", kIconArchive, L"LZH 压缩文件", L"LZH Archive" },
    { L"cab", kIconArchive, L"CAB 压缩文件", L"Cabinet File" },
    { L"iso", kIconArchive, L"光盘映像文件", L"Disc Image" },
    { L"rpm", kIconArchive, L"RPM 软件包", L"RPM Package" },
    { L"deb", kIconArchive, L"DEB 软件包", L"DEB Package" },
    { L"txt", kIconText, L"文本文档", L"Text Document" },
    { L"log", kIconText, L"日志文件", L"Log File" },
    { L"ini", kIconText, L"配置设置", L"Configuration Settings" },
    { L"csv", kIconSpreadsheet, L"CSV 文件", L"CSV File" },
    { L"xls", kIconSpreadsheet, L"Excel 工作表", L"Excel Worksheet" },
    { L"xlsx", kIconSpreadsheet, L"Excel 工作表", L"Excel Worksheet" },
    { L"ods", kIconSpreadsheet, L"电子表格", L"Spreadsheet" },
    { L"doc", kIconDocument, L"Word 文档", L"Word Document" },
    { L"docx", kIconDocument, L"Word 文档", L"Word Document" },
    { L"odt", kIconDocument, L"文本文档", L"Text Document" },
    { L"rtf", kIconDocument, L"RTF 格式", L"Rich Text Document" },
    { L"pwi", kIconDocument, L"Pocket Word 文档", L"Pocket Word Document" },
    { L"pdf", kIconPdf, L"PDF 文档", L"PDF Document" },
    { L"htm", kIconWebPage, L"HTML 文档", L"HTML Document" },
    { L"html", kIconWebPage, L"HTML 文档", L"HTML Document" },
    { L"jpg", kIconImage, L"JPEG 图像", L"JPEG Image" },
    { L"jpeg", kIconImage, L"JPEG 图像", L"JPEG Image" },
    { L"png", kIconImage, L"PNG 图像", L"PNG Image" },
    { L"gif", kIconImage, L"GIF 图像", L"GIF Image" },
    { L"bmp", kIconImage, L"位图图像", L"Bitmap Image" },
    { L"mp3", kIconAudio, L"MP3 音频", L"MP3 Audio" },
    { L"wav", kIconAudio, L"波形声音", L"Wave Sound" },
    { L"wma", kIconAudio, L"Windows Media 音频", L"Windows Media Audio" },
    { L"ogg", kIconAudio, L"Ogg 音频", L"Ogg Audio" },
    { L"mp4", kIconVideo, L"MP4 视频", L"MP4 Video" },
    { L"avi", kIconVideo, L"视频剪辑", L"Video Clip" },
    { L"wmv", kIconVideo, L"Windows Media 视频", L"Windows Media Video" },
    { L"exe", kIconProgram, L"应用程序", L"Application" },
    { L"sh", kIconProgram, L"Shell 脚本", L"Shell Script" },
    { L"so", kIconProgram, L"程序库", L"Library" },
};

// Indexed by SystemIcon value. Slot 0 is null because kIconFile starts at 1, so
// kIconNames[kIconArchive], index 5, is "archive".
constexpr const char* kIconNames[] = {
    nullptr, "file", "folder", "folder-open", "storage-card", "archive", "text", "image", "audio", "video",
    "document", "spreadsheet", "program", "web-page", "pdf",
};
// Keeps this list and the enum the same length, so adding an icon without a name, or a name
// without an icon, fails to compile.
static_assert(sizeof(kIconNames) / sizeof(kIconNames[0]) == kSystemIconCount);

// Room in characters of szTypeName (80). It sizes both the registry read buffer and the copy into
// the result, so a registered text is read within what the struct holds.
constexpr std::size_t kTypeNameRoom = sizeof(SHFILEINFO::szTypeName) / sizeof(WCHAR);

// Only the primary language is compared, so every Chinese sublanguage gets the Chinese texts and
// any other language gets English.
bool Chinese() { return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_CHINESE; }

// Maps one character at a time, so the length never changes; it makes extension lookup ignore case
// ("TXT" becomes "txt").
std::wstring Lower(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        c = CharLowerChar(c);
    return out;
}

// Builds the prefix of the text for an unknown extension, e.g. "md" becomes "MD" in "MD File".
std::wstring Upper(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        c = CharUpperChar(c);
    return out;
}

// The default value of a classes-root key, if it is a non-empty string.
std::optional<std::wstring> ClassesRootDefault(std::wstring const& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> result;
    wchar_t buffer[kTypeNameRoom];
    DWORD type = 0;
    // The query is given the buffer's room in bytes, counted here as two per character.
    DWORD bytes = kTypeNameRoom * 2;
    // Only a REG_SZ value of at least 4 bytes is taken; other types, or one character's worth of
    // data, leave the result empty.
    if (RegQueryValueEx(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS
        && type == REG_SZ && bytes >= 4) {
        // bytes / 2 characters are taken and then cut at the first null. The std::wstring's own
        // terminator bounds wcslen even when the stored data had none. E.g. 10 bytes holding
        // "Text" and its terminator give 5 characters, cut to 4.
        std::wstring text(buffer, bytes / 2);
        text.resize(std::wcslen(text.c_str()));
        if (!text.empty())
            result = std::move(text);
    }
    // Reached on every path after a successful open, including when the value is unusable, so the
    // key is always closed.
    RegCloseKey(handle);
    return result;
}

// Copies at most room - 1 characters and always terminates, e.g. a 100-character text into 80
// characters of room keeps 79 plus the null. room must not be 0.
void CopyText(std::wstring_view text, WCHAR* out, std::size_t room)
{
    std::size_t const count = std::min(text.size(), room - 1);
    std::wmemcpy(out, text.data(), count);
    out[count] = 0;
}

} // namespace

const char* SystemIconName(int index)
{
    // Rejects 0, negatives and kSystemIconCount or more, matching the rule that a value that is
    // not positive means no icon.
    if (index <= 0 || index >= kSystemIconCount)
        return nullptr;
    return kIconNames[index];
}

std::uintptr_t SHGetFileInfo(LPCWSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags)
{
    // info may be null only when the flags ask for nothing but the image list token
    // (SHGFI_SYSICONINDEX, with or without SHGFI_SMALLICON). Any other request needs a full-sized
    // SHFILEINFO.
    if (path == nullptr || (info == nullptr && flags != SHGFI_SYSICONINDEX && flags != (SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        || (info != nullptr && infoSize < sizeof(SHFILEINFO))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring_view const text = path;
    DWORD attributes = fileAttributes;
    // Without SHGFI_USEFILEATTRIBUTES the entry's real attributes replace fileAttributes. A
    // missing entry returns 0 and leaves the last error that GetFileAttributes set.
    if ((flags & SHGFI_USEFILEATTRIBUTES) == 0) {
        attributes = GetFileAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return 0;
    }
    std::wstring_view name = DevicePathNamePart(text);
    // When the name part comes back empty, trailing separators are dropped and the name part is
    // taken again from the shortened path.
    if (name.empty()) {
        std::wstring_view trimmed = text;
        while (!trimmed.empty() && IsDevicePathSeparator(trimmed.back()))
            trimmed.remove_suffix(1);
        name = DevicePathNamePart(trimmed);
    }
    bool const folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    int icon = kIconFile;
    std::wstring typeName;
    if (folder) {
        // FILE_ATTRIBUTE_TEMPORARY takes precedence and selects the storage card icon;
        // SHGFI_OPENICON only chooses between the open and closed icons for other folders. A
        // folder's type text never comes from the registry.
        icon = (attributes & FILE_ATTRIBUTE_TEMPORARY) ? kIconStorageCard
                                                       : ((flags & SHGFI_OPENICON) ? kIconFolderOpen : kIconFolder);
        typeName = Chinese() ? L"文件夹" : L"Folder";
    } else {
        // The last dot starts the extension, so "a.tar.gz" gives "gz". "name." gives an empty
        // extension, and so does a name with no dot.
        std::size_t const dot = name.rfind(L'.');
        std::wstring const extension = dot == std::wstring_view::npos ? std::wstring() : Lower(name.substr(dot + 1));
        FileType const* known = nullptr;
        for (auto const& type : kFileTypes) {
            if (!extension.empty() && extension == type.extension)
                known = &type;
        }
        if (known != nullptr)
            icon = known->icon;
        std::optional<std::wstring> registered;
        // The registry is read only when the type name is requested. ".ext" names a type key whose
        // own default value is the description; if either step fails, the table or the generic
        // text is used.
        if (!extension.empty() && (flags & SHGFI_TYPENAME)) {
            if (auto typeKey = ClassesRootDefault(L"." + extension))
                registered = ClassesRootDefault(*typeKey);
        }
        // Order of precedence: the registered description, then the table text, then the plain
        // "File" text when there is no extension, then "EXT File" in the user's language.
        if (registered)
            typeName = *registered;
        else if (known != nullptr)
            typeName = Chinese() ? known->chinese : known->english;
        else if (extension.empty())
            typeName = Chinese() ? L"文件" : L"File";
        else
            typeName = Upper(extension) + (Chinese() ? L" 文件" : L" File");
    }
    // Each field is written only when its flag is set; the others keep whatever the caller left in
    // them. hIcon is cleared whenever info is given, because no icon handle is produced.
    if (info != nullptr) {
        if (flags & SHGFI_SYSICONINDEX)
            info->iIcon = icon;
        if (flags & SHGFI_TYPENAME)
            CopyText(typeName, info->szTypeName, kTypeNameRoom);
        if (flags & SHGFI_DISPLAYNAME)
            CopyText(name, info->szDisplayName, MAX_PATH);
        if (flags & SHGFI_ATTRIBUTES)
            info->dwAttributes = attributes;
        info->hIcon = nullptr;
    }
    // With SHGFI_SYSICONINDEX the result is the image list token, 1 for small and 2 for large;
    // otherwise 1 simply means success.
    if (flags & SHGFI_SYSICONINDEX)
        return (flags & SHGFI_SMALLICON) ? kSystemImageListSmall : kSystemImageListLarge;
    return 1;
}

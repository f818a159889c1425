// errno → Windows error numbers, the message table, FormatMessage.
#include "platform/system/SystemErrors.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/Locale.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// Maps an errno value to the nearest Windows error number. Several errno values share one result,
// and any value not listed becomes ERROR_GEN_FAILURE, so the mapping cannot be reversed.
DWORD ErrnoToWin32Error(int errnoValue)
{
    switch (errnoValue) {
    // Zero maps to success, so converting an errno of 0 clears the last error.
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EIO: return ERROR_IO_DEVICE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    // EAGAIN is reported as ERROR_LOCK_VIOLATION whatever call produced it.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case ENXIO:
    case ENODEV: return ERROR_DEV_NOT_EXIST;
    case ESPIPE: return ERROR_SEEK;
    case EMLINK: return ERROR_TOO_MANY_LINKS;
    case ECANCELED:
    // An interrupted call is reported the same way as a cancelled one.
    case EINTR: return ERROR_OPERATION_ABORTED;
    case EFAULT: return ERROR_NOACCESS;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case E2BIG: return ERROR_BAD_ARGUMENTS;
    case ERANGE: return ERROR_BUFFER_OVERFLOW;
    default: return ERROR_GEN_FAILURE;
    }
}

// Reads errno first, so it must run before any other call that may change errno. It returns the
// same number it stores.
DWORD SetLastErrorFromErrno()
{
    DWORD const error = ErrnoToWin32Error(errno);
    SetLastError(error);
    return error;
}

namespace {

// One row of the message table: the Windows number with its English and Chinese text.
struct ErrorText {
    DWORD code;
    const wchar_t* english;
    const wchar_t* chinese;
};

// Our own wording; the numbers are the Windows ones.
constexpr ErrorText kErrorTexts[] = {
    { ERROR_SUCCESS, L"The operation succeeded.", L"操作成功完成。" },
    { ERROR_INVALID_FUNCTION, L"The function is not valid here.", L"函数无效。" },
    { ERROR_FILE_NOT_FOUND, L"The file was not found.", L"找不到文件。" },
    { ERROR_PATH_NOT_FOUND, L"The path was not found.", L"找不到路径。" },
    { ERROR_TOO_MANY_OPEN_FILES, L"Too many files are open.", L"打开的文件过多。" },
    { ERROR_ACCESS_DENIED, L"Access was denied.", L"拒绝访问。" },
    { ERROR_INVALID_HANDLE, L"The handle is not valid.", L"句柄无效。" },
    { ERROR_NOT_ENOUGH_MEMORY, L"There is not enough memory for this operation.", L"内存不足，无法完成此操作。" },
    { ERROR_INVALID_ACCESS, L"The access code is not valid.", L"访问码无效。" },
    { ERROR_INVALID_DATA, L"The data is not valid.", L"数据无效。" },
    { ERROR_OUTOFMEMORY, L"Out of memory.", L"内存不足。" },
    { ERROR_NOT_SAME_DEVICE, L"The file cannot be moved to another disk.", L"无法将文件移到其他磁盘。" },
    { ERROR_NO_MORE_FILES, L"There are no more files.", L"没有更多文件。" },
    { ERROR_WRITE_PROTECT, L"The medium is write-protected.", L"介质受写保护。" },
    { ERROR_NOT_READY, L"The device is not ready.", L"设备未就绪。" },
    { ERROR_SEEK, L"The position in the file cannot be set.", L"无法定位文件位置。" },
    { ERROR_WRITE_FAULT, L"The device cannot be written.", L"无法写入设备。" },
    { ERROR_READ_FAULT, L"The device cannot be read.", L"无法读取设备。" },
    { ERROR_GEN_FAILURE, L"A device of the system does not work.", L"系统设备不能正常工作。" },
    { ERROR_SHARING_VIOLATION, L"The file is in use by another program.", L"文件正被另一个程序使用。" },
    { ERROR_LOCK_VIOLATION, L"A part of the file is locked by another program.", L"文件的一部分已被另一个程序锁定。" },
    { ERROR_HANDLE_EOF, L"The end of the file was reached.", L"已到达文件末尾。" },
    { ERROR_HANDLE_DISK_FULL, L"The disk is full.", L"磁盘已满。" },
    { ERROR_NOT_SUPPORTED, L"The request is not supported.", L"不支持该请求。" },
    { ERROR_BAD_NETPATH, L"The network path was not found.", L"找不到网络路径。" },
    { ERROR_DEV_NOT_EXIST, L"The device does not exist.", L"设备不存在。" },
    { ERROR_FILE_EXISTS, L"The file exists.", L"文件已存在。" },
    { ERROR_CANNOT_MAKE, L"The file or folder cannot be created.", L"无法创建文件或文件夹。" },
    { ERROR_INVALID_PARAMETER, L"A parameter is not valid.", L"参数错误。" },
    { ERROR_BROKEN_PIPE, L"The pipe has been closed.", L"管道已关闭。" },
    { ERROR_BUFFER_OVERFLOW, L"The name is too long.", L"名称太长。" },
    { ERROR_DISK_FULL, L"There is not enough space on the disk.", L"磁盘空间不足。" },
    { ERROR_CALL_NOT_IMPLEMENTED, L"This function is not available on this system.", L"此系统不支持该功能。" },
    { ERROR_SEM_TIMEOUT, L"The wait timed out.", L"等待超时。" },
    { ERROR_INSUFFICIENT_BUFFER, L"The data area is too small.", L"数据区域太小。" },
    { ERROR_INVALID_NAME, L"The file name, folder name or volume label is not valid.", L"文件名、目录名或卷标语法不正确。" },
    { ERROR_MOD_NOT_FOUND, L"The module was not found.", L"找不到指定的模块。" },
    { ERROR_PROC_NOT_FOUND, L"The procedure was not found.", L"找不到指定的程序。" },
    { ERROR_NEGATIVE_SEEK, L"The file position cannot be set before the start of the file.", L"无法将文件位置设在文件开头之前。" },
    { ERROR_DIR_NOT_EMPTY, L"The folder is not empty.", L"文件夹不是空的。" },
    { ERROR_BAD_ARGUMENTS, L"The arguments are not valid.", L"参数无效。" },
    { ERROR_BAD_PATHNAME, L"The path is not valid.", L"路径无效。" },
    { ERROR_BUSY, L"The resource is busy.", L"资源正忙。" },
    { ERROR_ALREADY_EXISTS, L"A file of that name already exists.", L"当文件已存在时，无法创建该文件。" },
    { ERROR_BAD_EXE_FORMAT, L"The file is not a valid program or library.", L"不是有效的程序或库。" },
    { ERROR_ENVVAR_NOT_FOUND, L"The environment option was not found.", L"找不到环境选项。" },
    { ERROR_FILENAME_EXCED_RANGE, L"The file name or path is too long.", L"文件名或路径太长。" },
    { ERROR_FILE_TOO_LARGE, L"The file is too large.", L"文件太大。" },
    { ERROR_NO_DATA, L"The pipe is being closed.", L"管道正在关闭。" },
    { ERROR_MORE_DATA, L"More data is available.", L"有更多数据可用。" },
    { ERROR_NO_MORE_ITEMS, L"There are no more items.", L"没有更多项目。" },
    { ERROR_DIRECTORY, L"The folder name is not valid.", L"目录名称无效。" },
    { ERROR_NOT_OWNER, L"The caller does not own this object.", L"调用者不是此对象的所有者。" },
    { ERROR_MR_MID_NOT_FOUND, L"There is no text for this message number.", L"找不到此消息号的文本。" },
    { ERROR_OPERATION_ABORTED, L"The operation was aborted.", L"操作已中止。" },
    { ERROR_NOACCESS, L"The memory location is not valid.", L"内存位置访问无效。" },
    { ERROR_INVALID_FLAGS, L"The flags are not valid.", L"标志无效。" },
    { ERROR_FILE_INVALID, L"The file is no longer valid.", L"文件已失效。" },
    { ERROR_BADDB, L"The settings store is damaged.", L"设置存储已损坏。" },
    { ERROR_CANTOPEN, L"The settings key cannot be opened.", L"无法打开设置项。" },
    { ERROR_CANTREAD, L"The settings key cannot be read.", L"无法读取设置项。" },
    { ERROR_CANTWRITE, L"The settings key cannot be written.", L"无法写入设置项。" },
    { ERROR_KEY_DELETED, L"The settings key has been deleted.", L"设置项已被删除。" },
    { ERROR_IO_DEVICE, L"An input or output error occurred on the device.", L"设备发生输入输出错误。" },
    { ERROR_POSSIBLE_DEADLOCK, L"The operation would deadlock.", L"操作可能导致死锁。" },
    { ERROR_TOO_MANY_LINKS, L"The file has too many links.", L"文件链接过多。" },
    { ERROR_NO_ASSOCIATION, L"No program is associated with this file.", L"没有与此文件关联的程序。" },
    { ERROR_CANCELLED, L"The operation was cancelled by the user.", L"用户取消了操作。" },
    { ERROR_CONNECTION_REFUSED, L"The connection was refused.", L"连接被拒绝。" },
    { ERROR_REQUEST_ABORTED, L"The request was aborted.", L"请求已中止。" },
    { ERROR_PRIVILEGE_NOT_HELD, L"The caller lacks a required privilege.", L"调用者缺少所需的权限。" },
    { ERROR_INVALID_WINDOW_HANDLE, L"The window handle is not valid.", L"窗口句柄无效。" },
    { ERROR_CLASS_ALREADY_EXISTS, L"The window class already exists.", L"窗口类已存在。" },
    { ERROR_TIMEOUT, L"The operation timed out.", L"操作超时。" },
    { ERROR_CANT_RESOLVE_FILENAME, L"The name cannot be resolved (a link loop).", L"无法解析名称（链接循环）。" },
    // Result codes of interfaces that are no system error number.
    { 0x80004001u, L"Not implemented.", L"未实现。" },
    { 0x80004005u, L"Unspecified error.", L"未指定的错误。" },
};

} // namespace

// Linear search that returns the first row with that number. A languageId of 0 means the user's
// default language. Any language whose primary language is Chinese gets the Chinese text; every
// other language gets English. The result points at a string literal, or is null when the number
// has no row.
const wchar_t* FindSystemErrorText(DWORD error, WORD languageId)
{
    WORD const language = languageId != 0 ? languageId : GetUserDefaultLangID();
    for (auto const& entry : kErrorTexts) {
        if (entry.code == error)
            return PRIMARYLANGID(language) == LANG_CHINESE ? entry.chinese : entry.english;
    }
    return nullptr;
}

// Never empty: a number without a row becomes text such as "Error 1234." (or its Chinese form),
// printed in decimal.
std::wstring SystemErrorText(DWORD error, WORD languageId)
{
    if (const wchar_t* text = FindSystemErrorText(error, languageId))
        return text;
    // The language is resolved again here because FindSystemErrorText does not report which one it
    // used.
    WORD const language = languageId != 0 ? languageId : GetUserDefaultLangID();
    wchar_t buffer[64];
    if (PRIMARYLANGID(language) == LANG_CHINESE)
        std::swprintf(buffer, 64, L"错误 %u。", error);
    else
        std::swprintf(buffer, 64, L"Error %u.", error);
    return buffer;
}

namespace {

// Hostile patterns (settings, translations) cannot make an insert's printf
// format unbounded.
constexpr std::size_t kMaxInsertFormat = 16;
// Inserts numbered above 99 make the pattern malformed.
constexpr DWORD kMaxInsertNumber = 99;

// Supplies insert values either from a va_list or, with FORMAT_MESSAGE_ARGUMENT_ARRAY, from an
// array of DWORD_PTR that m_list then points to.
class CArguments {
public:
    CArguments(va_list* list, bool isArray) : m_list(list), m_isArray(isArray) {}

    // Pointer is for string inserts, Signed32 and Unsigned32 for 32-bit numbers, and Wide64 for
    // I64 formats.
    enum class Kind { Pointer, Signed32, Unsigned32, Wide64 };

    // Arguments of a va_list are consumed in insert order, as the platform does
    // for the common case of each insert used once, in sequence; each is read
    // with the type its format names.
    DWORD_PTR Take(DWORD number, Kind kind)
    {
        // Array mode indexes by insert number, so %2 reads element 1 and an insert may repeat or
        // appear out of order.
        if (m_isArray) {
            DWORD_PTR const value = reinterpret_cast<DWORD_PTR const*>(m_list)[number - 1];
            // Sign-extends the low 32 bits. An element of 0xFFFFFFFF used as %1!d! prints -1.
            if (kind == Kind::Signed32)
                return static_cast<DWORD_PTR>(static_cast<std::intptr_t>(static_cast<Int32>(value)));
            if (kind == Kind::Unsigned32)
                return static_cast<DWORD>(value);
            return value;
        }
        // The va_list path ignores number and reads the next argument, with the C type that the
        // format names.
        switch (kind) {
        case Kind::Pointer: return reinterpret_cast<DWORD_PTR>(va_arg(*m_list, void*));
        case Kind::Signed32: return static_cast<DWORD_PTR>(static_cast<std::intptr_t>(va_arg(*m_list, int)));
        case Kind::Unsigned32: return va_arg(*m_list, unsigned int);
        case Kind::Wide64: return static_cast<DWORD_PTR>(va_arg(*m_list, unsigned long long));
        }
        return 0;
    }

private:
    va_list* m_list;
    bool m_isArray;
};

// Appends one insert and returns false for a format it does not accept. An empty format or s, ls
// or ws means a wide string, with null shown as "(null)"; numeric formats are rebuilt for
// swprintf.
bool AppendInsert(std::wstring& out, std::wstring_view format, DWORD_PTR value)
{
    if (format.empty() || format == L"s" || format == L"ls" || format == L"ws") {
        auto const* text = reinterpret_cast<const wchar_t*>(value);
        out += text != nullptr ? text : L"(null)";
        return true;
    }
    if (format.size() > kMaxInsertFormat)
        return false;
    wchar_t const conversion = format.back();
    // Only these conversion letters are accepted. Any other letter fails the whole message.
    if (std::wcschr(L"diuxXoc", conversion) == nullptr)
        return false;
    // Only flags, width and precision digits may precede the conversion, so
    // the argument always matches what the format reads.
    for (wchar_t c : format.substr(0, format.size() - 1)) {
        if (std::wcschr(L"0123456789.-+ #l", c) == nullptr)
            return false;
    }
    // The printf pattern drops every l and forces ll, to match the 64-bit values passed below. For
    // example, 08lx becomes %08llx.
    std::wstring pattern = L"%";
    for (wchar_t c : format.substr(0, format.size() - 1)) {
        if (c != L'l')
            pattern += c;
    }
    pattern += L"ll";
    pattern += conversion == L'c' ? L'u' : conversion;
    wchar_t buffer[96];
    // The c conversion writes the value as one wide character without calling swprintf.
    if (conversion == L'c') {
        out += static_cast<wchar_t>(value);
        return true;
    }
    // Signed conversions go through intptr_t, so a sign-extended Signed32 value prints as
    // negative.
    if (conversion == L'd' || conversion == L'i')
        std::swprintf(buffer, 96, pattern.c_str(), static_cast<long long>(static_cast<std::intptr_t>(value)));
    else
        std::swprintf(buffer, 96, pattern.c_str(), static_cast<unsigned long long>(value));
    out += buffer;
    return true;
}

// Expands a message pattern; false for a malformed insert.
bool ExpandPattern(std::wstring_view pattern, DWORD flags, va_list* arguments, std::wstring& out)
{
    // Walks the pattern once. Text outside % sequences is copied as is, and a lone % at the very
    // end is copied too.
    bool const ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    CArguments args(arguments, (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        wchar_t const c = pattern[i];
        if (c != L'%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        wchar_t const next = pattern[i + 1];
        // %1 to %99 are inserts. %0 does not start with 1 to 9, so it reaches the switch below.
        if (next >= L'1' && next <= L'9') {
            std::size_t j = i + 1;
            DWORD number = 0;
            // Digits are read until the number passes 99. "%12" gives insert 12, while "%100"
            // reads 1, 10 and then 100, and fails.
            while (j < pattern.size() && pattern[j] >= L'0' && pattern[j] <= L'9' && number <= kMaxInsertNumber) {
                number = number * 10 + static_cast<DWORD>(pattern[j] - L'0');
                ++j;
            }
            if (number > kMaxInsertNumber)
                return false;
            std::wstring_view format;
            // An optional !format! may follow the number. A missing closing ! fails the whole
            // message.
            if (j < pattern.size() && pattern[j] == L'!') {
                std::size_t const close = pattern.find(L'!', j + 1);
                if (close == std::wstring_view::npos)
                    return false;
                format = pattern.substr(j + 1, close - j - 1);
                j = close + 1;
            }
            // With FORMAT_MESSAGE_IGNORE_INSERTS, the insert text, format included, is copied
            // unchanged and no argument is read.
            if (ignoreInserts) {
                out += pattern.substr(i, j - i);
            } else {
                if (arguments == nullptr)
                    return false;
                // I64 is cut out and selects a 64-bit read, so "I64u" leaves plain "u" with Kind
                // Wide64.
                bool const wide = format.find(L"I64") != std::wstring_view::npos;
                std::wstring plain(format);
                if (wide)
                    plain.erase(plain.find(L"I64"), 3);
                using Kind = CArguments::Kind;
                Kind kind = Kind::Pointer;
                if (!plain.empty() && plain != L"s" && plain != L"ls" && plain != L"ws") {
                    wchar_t const conversion = plain.back();
                    if (wide)
                        kind = Kind::Wide64;
                    else if (conversion == L'd' || conversion == L'i' || conversion == L'c')
                        kind = Kind::Signed32;
                    else
                        kind = Kind::Unsigned32;
                    // A bad conversion is rejected before Take, so no argument is read for a
                    // malformed format.
                    if (std::wcschr(L"diuxXoc", conversion) == nullptr)
                        return false;
                }
                if (!AppendInsert(out, plain, args.Take(number, kind)))
                    return false;
            }
            // With the loop's ++i, scanning resumes at j, just past the insert.
            i = j - 1;
            continue;
        }
        ++i;
        switch (next) {
        // %0 ends the output there, without adding a newline.
        case L'0': return true;
        // %n gives CR LF.
        case L'n': out += L"\r\n"; break;
        case L'r': out += L'\r'; break;
        case L't': out += L'\t'; break;
        case L' ': out += L' '; break;
        default: out += next; break; // %% %. %! and anything else: the character itself
        }
    }
    return true;
}

} // namespace

// Builds a pattern from the given string or from the system table, expands it, then copies the
// result into the caller's buffer or into new memory. Returns the number of characters without the
// terminator, or 0 with the last error set.
DWORD FormatMessage(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                    DWORD size, va_list* arguments)
{
    std::wstring pattern;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        if (source == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        pattern = static_cast<const wchar_t*>(source);
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
        // languageId is cut to a WORD; 0 means the user's default language.
        const wchar_t* text = FindSystemErrorText(messageId, static_cast<WORD>(languageId));
        if (text == nullptr) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        pattern = text;
        // System messages get %n appended, so their output ends in CR LF, even with
        // FORMAT_MESSAGE_IGNORE_INSERTS, since %n is not an insert.
        pattern += L"%n";
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring text;
    if (!ExpandPattern(pattern, flags, arguments, text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is the address of an LPWSTR that receives memory
    // from LocalAlloc, to be released with LocalFree. size is then the minimum number of
    // characters to allocate.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        if (buffer == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // A 25-character text with size 0 allocates 26 characters; with size 100 it allocates 100.
        std::size_t const count = std::max<std::size_t>(text.size() + 1, size);
        auto* memory = static_cast<wchar_t*>(LocalAlloc(LPTR, count * sizeof(wchar_t)));
        if (memory == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::wmemcpy(memory, text.data(), text.size());
        *reinterpret_cast<LPWSTR*>(buffer) = memory;
        return static_cast<DWORD>(text.size());
    }
    // size counts characters including the terminator, so a 23-character text needs a size of at
    // least 24.
    if (buffer == nullptr || text.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes)
{
    // A request for zero bytes allocates one byte, so a successful call never returns null.
    // LMEM_ZEROINIT selects calloc, which returns zeroed memory.
    void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes == 0 ? 1 : bytes) : std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

// Uses free, which matches the malloc and calloc in LocalAlloc. Always returns null.
HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

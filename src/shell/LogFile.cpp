// Appending to the log file.
#include "shell/LogFile.h"

#include "platform/system/DevicePath.h"
#include "platform/system/FileApi.h"
#include "platform/system/Registry.h"
#include "platform/system/TimeApi.h"
#include "platform/system/Utf16Text.h"

#include <cwchar>
#include <vector>

namespace {

// Written at the start of every new or restarted file, so readers see UTF-16 little-endian text,
// matching EncodeUtf16Le.
constexpr BYTE kByteOrderMark[] = { 0xFF, 0xFE };

// Closes the handle on every exit from AppendLogFileLine once a file is open.
class CFileCloser {
public:
    explicit CFileCloser(HANDLE file)
        : m_file(file)
    {
    }
    ~CFileCloser() { CloseHandle(m_file); }
    CFileCloser(CFileCloser const&) = delete;
    CFileCloser& operator=(CFileCloser const&) = delete;

private:
    HANDLE m_file;
};

}

std::wstring LogFilePath()
{
    std::string const folder = GetConfigFolderHostPath();
    if (folder.empty())
        return {};
    // Without a config folder the path is empty, and AppendLogFileLine then does nothing.
    return HostPathToDevicePath(folder + "/Kelbra.log");
}

std::wstring LogTimeStamp()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    wchar_t stamp[32];
    // Example: 9:05:03 gives "[09:05:03] ".
    std::swprintf(stamp, 32, L"[%.2i:%.2i:%.2i] ", now.wHour, now.wMinute, now.wSecond);
    return stamp;
}

void AppendLogFileLine(std::wstring const& path, std::wstring const& text, bool timeStamp, UInt32 maxSize)
{
    if (path.empty())
        return;
    std::vector<BYTE> bytes;
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD high = 0;
        DWORD const low = GetFileSize(file, &high);
        // maxSize 0 means no limit. A nonzero high word means the size exceeds any UInt32 limit.
        // Example: with maxSize 65536, a 70000-byte file is recreated empty and gets the byte
        // order mark before the line.
        bool const tooLarge = maxSize != 0 && (high != 0 || low > maxSize);
        if (tooLarge) {
            CloseHandle(file);
            file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
            bytes.assign(std::begin(kByteOrderMark), std::end(kByteOrderMark));
        } else {
            // A file within the limit is appended to at its end.
            SetFilePointer(file, 0, nullptr, FILE_END);
        }
    } else {
        // CREATE_NEW fails if the file appeared in the meantime; that failure leads to the return
        // below.
        file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        bytes.assign(std::begin(kByteOrderMark), std::end(kByteOrderMark));
    }
    if (file == INVALID_HANDLE_VALUE)
        return;
    CFileCloser closer(file);
    std::wstring line = timeStamp ? LogTimeStamp() + text : text;
    line += L"\r\n";
    std::vector<BYTE> const encoded = EncodeUtf16Le(line);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    DWORD written = 0;
    // A single write carries the byte order mark, when there is one, together with the line.
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

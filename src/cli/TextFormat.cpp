// Formatting figures and paths for the console.
#include "cli/TextFormat.h"

#include "core/StringConvert.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileAttributes.h"
#include "platform/system/SystemErrors.h"
#include "platform/system/TimeApi.h"

#include <cstdio>

// A null pointer is shown as an empty text.
std::string Utf8(const wchar_t* text) { return EncodeUtf8Replacing(text != nullptr ? text : L""); }

std::string Utf8(CWideString const& text) { return EncodeUtf8Replacing(text.View()); }

// Below 1024 the count is exact ("1023 B"); above, it is divided by 1024 up to TiB and shown with
// one decimal: 1536 gives "1.5 KiB", and 2^50 bytes stays in TiB as "1024.0 TiB".
std::string SizeText(UInt64 bytes)
{
    static const char* const kUnits[] = { "B", "KiB", "MiB", "GiB", "TiB" };
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", value, kUnits[unit]);
    return text;
}

// Hours appear only from 3600 seconds on: 3725 gives "1:02:05", 125 gives "2:05".
std::string DurationText(UInt64 seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof(text), "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    else
        std::snprintf(text, sizeof(text), "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string TimeText(FILETIME const& time)
{
    // A zero time and a failed conversion both give an empty text.
    if (FileTimeToUInt64(time) == 0)
        return {};
    FILETIME local {};
    SYSTEMTIME fields {};
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &fields))
        return {};
    char text[64];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", fields.wYear, fields.wMonth, fields.wDay,
                  fields.wHour, fields.wMinute, fields.wSecond);
    return text;
}

std::string AttributeText(DWORD attributes)
{
    std::string text;
    text += (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 'D' : '.';
    text += (attributes & FILE_ATTRIBUTE_READONLY) ? 'R' : '.';
    text += (attributes & FILE_ATTRIBUTE_HIDDEN) ? 'H' : '.';
    text += (attributes & FILE_ATTRIBUTE_SYSTEM) ? 'S' : '.';
    text += (attributes & FILE_ATTRIBUTE_ARCHIVE) ? 'A' : '.';
    mode_t const mode = PosixModeOfAttributes(attributes);
    if (mode != 0) {
        text += ' ';
        static const char kLetters[] = "rwxrwxrwx";
        // 0400 shifted right by the bit index walks from the owner's read bit to the others'
        // execute bit: mode 0755 gives "rwxr-xr-x".
        for (int bit = 0; bit < 9; ++bit)
            text += (mode & (0400u >> bit)) ? kLetters[bit] : '-';
    }
    return text;
}

std::string ResultText(HRESULT result)
{
    if (result == E_ABORT)
        return "Interrupted";
    if (result == E_OUTOFMEMORY)
        return "Out of memory";
    if (result == E_NOTIMPL)
        return "Not implemented";
    // Win32 codes get the system's English text; any other code is shown in hex.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32)
        return EncodeUtf8Replacing(SystemErrorText(HRESULT_CODE(result), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)));
    char text[32];
    std::snprintf(text, sizeof(text), "Error 0x%08X", static_cast<unsigned>(result));
    return text;
}

std::string DisplayPath(CWideString const& devicePath)
{
    auto const host = DevicePathToHostPath(devicePath.View());
    // When the device path has no host form, it is shown as it is.
    return host ? *host : Utf8(devicePath);
}

// The path is taken by value, so replacing the separators leaves the caller's string unchanged.
std::string ItemPathText(CWideString path)
{
    path.Replace(L'\\', L'/');
    return Utf8(path);
}

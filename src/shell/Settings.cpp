// The settings store: registration of the 26 settings, loading and saving
// them in one pass, and the generic registry reads and writes below the
// settings root.
#include "shell/Settings.h"

#include "platform/base/Win32Errors.h"
#include "platform/system/Registry.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

// The key of a section: the settings root, a backslash, the section.
CWideString SectionKey(const wchar_t* section)
{
    // Example: section "Log" gives the root key, a backslash and "Log", opened under
    // HKEY_CURRENT_USER.
    CWideString key(kSettingsRootKey);
    key += L"\\";
    key += section;
    return key;
}

// Splits "Section.Value"; false (the descriptor is skipped) without a ".".
bool SplitFullName(CWideString const& fullName, CWideString& section, CWideString& valueName)
{
    if (fullName.IsEmpty())
        return false;
    // Splits at the first dot: "Log.dwMaxSize" gives section "Log" and value name "dwMaxSize".
    int const dot = fullName.Find(L'.');
    if (dot < 0)
        return false;
    section = fullName.Left(dot);
    valueName = fullName.Mid(dot + 1);
    return true;
}

// Closes a key when it goes out of scope.
class CKeyCloser {
public:
    // Each closer is built only after its key opened, so every return after that point closes the
    // key once.
    explicit CKeyCloser(HKEY key)
        : m_key(key)
    {
    }
    ~CKeyCloser() { RegCloseKey(m_key); }
    CKeyCloser(CKeyCloser const&) = delete;
    CKeyCloser& operator=(CKeyCloser const&) = delete;

private:
    HKEY m_key;
};

// Creates or opens the section's key for writing and sets one value.
bool WriteValue(const wchar_t* section, const wchar_t* valueName, DWORD type, BYTE const* data, DWORD size)
{
    HKEY key = nullptr;
    // RegCreateKeyEx makes missing keys on the way, so a first save creates the section. Any
    // failure returns false.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionKey(section).Ptr(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    CKeyCloser closer(key);
    return RegSetValueEx(key, valueName, 0, type, data, size) == ERROR_SUCCESS;
}

std::unique_ptr<CSettings>& Instance()
{
    // Created by Settings() on first use and kept until ResetSettingsForTesting replaces it.
    static std::unique_ptr<CSettings> settings;
    return settings;
}

}

CSettings::CSettings()
{
    // Each registration stores a descriptor and sets the default. LoadAll then overwrites any
    // value present in the store, and a name missing from the store keeps its default.
    RegisterInt(L"General.dwFontSize", General.dwFontSize, 11);
    RegisterString(L"General.dwFontName", General.dwFontName, L"Tahoma");
    RegisterInt(L"General.bClearType", General.bClearType, 1);
    RegisterInt(L"General.dwSelectedTab", General.dwSelectedTab, 0);
    RegisterString(L"General.strLang", General.strLang, L"En");
    RegisterString(L"General.strAssc", General.strAssc, L"");
    RegisterString(L"Folder.str1Path", Folder.str1Path, L"\\");
    RegisterString(L"Folder.str2Path", Folder.str2Path, L"\\");
    RegisterInt(L"Folder.dw1Style", Folder.dw1Style, 3);
    RegisterInt(L"Folder.dw2Style", Folder.dw2Style, 3);
    RegisterString(L"Folder.strFolders", Folder.strFolders, L"");
    RegisterString(L"Folder.strWildcards", Folder.strWildcards, L"");
    RegisterInt(L"Folder.bFirstAsc", Folder.bFirstAsc, 1);
    RegisterInt(L"Folder.dwFirstID", Folder.dwFirstID, 4);
    RegisterInt(L"Folder.bSecondAsc", Folder.bSecondAsc, 1);
    RegisterInt(L"Folder.dwSecondID", Folder.dwSecondID, 4);
    RegisterString(L"Folder.strTemp", Folder.strTemp, L"\\");
    RegisterInt(L"Extract.Overwritemode", Extract.Overwritemode, 3);
    RegisterInt(L"Extract.PMode", Extract.PMode, 0);
    RegisterInt(L"Compress.Level", Compress.Level, 5);
    RegisterInt(L"Compress.bAES", Compress.bAES, 0);
    RegisterInt(L"Log.Debug", Log.Debug, 0);
    RegisterInt(L"Log.DebugLog", Log.DebugLog, 0);
    RegisterInt(L"Log.dwMaxSize", Log.dwMaxSize, 2097152);
    RegisterInt(L"Log.bShowTimeStamp", Log.bShowTimeStamp, 1);
    RegisterInt(L"Log.bShow", Log.bShow, 1);
    LoadAll();
}

void CSettings::RegisterInt(const wchar_t* fullName, Int32& variable, Int32 defaultValue)
{
    auto descriptor = std::make_unique<CSettingDescriptor>();
    descriptor->fullName = fullName;
    descriptor->integer = &variable;
    m_descriptors.push_back(std::move(descriptor));
    // Only the variable's address is kept; every load and save goes through it.
    variable = defaultValue;
}

void CSettings::RegisterString(const wchar_t* fullName, CWideString& variable, const wchar_t* defaultValue)
{
    auto descriptor = std::make_unique<CSettingDescriptor>();
    descriptor->fullName = fullName;
    descriptor->text = &variable;
    m_descriptors.push_back(std::move(descriptor));
    variable = defaultValue;
}

void CSettings::LoadAll()
{
    for (auto const& descriptor : m_descriptors) {
        CWideString section;
        CWideString valueName;
        if (!SplitFullName(descriptor->fullName, section, valueName))
            continue;
        // The current value is passed as the fallback, so a missing or wrongly typed stored value
        // leaves the variable unchanged. Calling LoadAll again simply reads the store again.
        if (descriptor->integer)
            *descriptor->integer = ReadDword(section.Ptr(), valueName.Ptr(), *descriptor->integer);
        else if (descriptor->text)
            *descriptor->text = ReadString(section.Ptr(), valueName.Ptr(), descriptor->text->Ptr());
    }
}

void CSettings::SaveAll() const
{
    for (auto const& descriptor : m_descriptors) {
        CWideString section;
        CWideString valueName;
        if (!SplitFullName(descriptor->fullName, section, valueName))
            continue;
        // Every registered setting is written on each save, changed or not. Write failures are not
        // reported.
        if (descriptor->integer)
            WriteDword(section.Ptr(), valueName.Ptr(), *descriptor->integer);
        else if (descriptor->text)
            WriteString(section.Ptr(), valueName.Ptr(), descriptor->text->Ptr());
    }
}

Int32 CSettings::ReadDword(const wchar_t* section, const wchar_t* valueName, Int32 defaultValue)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(section).Ptr(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return defaultValue;
    CKeyCloser closer(key);
    BYTE buffer[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof buffer;
    // Only a REG_DWORD of exactly four bytes is accepted. A missing key, another type or another
    // size gives the default.
    if (RegQueryValueEx(key, valueName, nullptr, &type, buffer, &size) != ERROR_SUCCESS || type != REG_DWORD
        || size != sizeof buffer)
        return defaultValue;
    Int32 value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

CWideString CSettings::ReadString(const wchar_t* section, const wchar_t* valueName, const wchar_t* defaultValue)
{
    CWideString result(defaultValue);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(section).Ptr(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return result;
    CKeyCloser closer(key);
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query only asks for the size in bytes. A size of 0 or 1 keeps the default.
    if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ
        || size <= 1)
        return result;
    // Sizes count two bytes per character, terminator included.
    int const room = static_cast<int>(size / 2);
    CWideString text;
    wchar_t* buffer = text.GetBuffer(room);
    DWORD got = static_cast<DWORD>(room) * 2;
    if (RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got) != ERROR_SUCCESS
        || type != REG_SZ || got < 2) {
        text.ReleaseBuffer(0);
        return result;
    }
    // The length drops the terminator and never exceeds room − 1. Example: "Tahoma" stored with
    // its terminator is 14 bytes, so room = 7, got = 14 and the length is min(6, 6) = 6.
    text.ReleaseBuffer(std::min(static_cast<int>(got / 2) - 1, room - 1));
    return text;
}

bool CSettings::WriteDword(const wchar_t* section, const wchar_t* valueName, Int32 value)
{
    BYTE bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    return WriteValue(section, valueName, REG_DWORD, bytes, sizeof bytes);
}

bool CSettings::WriteString(const wchar_t* section, const wchar_t* valueName, const wchar_t* text)
{
    auto const length = static_cast<DWORD>(std::wcslen(text));
    // The byte count includes the terminator at two bytes per character, so "Tahoma" writes 14
    // bytes.
    return WriteValue(section, valueName, REG_SZ, reinterpret_cast<BYTE const*>(text), (length + 1) * 2);
}

CSettings& Settings()
{
    auto& settings = Instance();
    // The first call builds the store, which registers the defaults and loads the stored values.
    if (!settings)
        settings = std::make_unique<CSettings>();
    return *settings;
}

void ResetSettingsForTesting()
{
    // The old object is destroyed first. The new one starts from the defaults and reads the store
    // again, so unsaved changes are lost.
    Instance().reset();
    Instance() = std::make_unique<CSettings>();
}

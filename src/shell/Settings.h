// CSettings: every user setting that survives a restart, in one process-wide
// object. Each setting is a member variable named as in the registry, grouped
// by the registry section it lives in (Settings().Log.bShow is the value "bShow"
// of the subkey "Log"). The object registers the 26 settings with their
// defaults and loads the stored values when it is built; the program reads and
// changes the members directly and SaveAll writes the whole set at exit.
//
// Store: HKEY_CURRENT_USER\Software\Vornhal\Kelbra\3.0\<section>, integers as
// REG_DWORD, texts as REG_SZ. Registry failures are silent: a value that cannot
// be read (missing, wrong type or size) keeps the current value, a failed
// write is ignored.
#pragma once

#include "core/StringBase.h"
#include "platform/base/Types.h"
#include "shell/SettingDescriptor.h"

#include <memory>
#include <span>
#include <vector>

class CSettings {
public:
    struct GeneralSection {
        Int32 dwFontSize = 0;
        CWideString dwFontName; // a text although the name says "dw"
        Int32 bClearType = 0;
        Int32 dwSelectedTab = 0;
        CWideString strLang;
        CWideString strAssc;
    };
    struct FolderSection {
        CWideString str1Path;
        CWideString str2Path;
        Int32 dw1Style = 0;
        Int32 dw2Style = 0;
        CWideString strFolders;
        CWideString strWildcards;
        Int32 bFirstAsc = 0;
        Int32 dwFirstID = 0;
        Int32 bSecondAsc = 0;
        Int32 dwSecondID = 0;
        CWideString strTemp;
    };
    struct ExtractSection {
        Int32 Overwritemode = 0;
        Int32 PMode = 0;
    };
    struct CompressSection {
        Int32 Level = 0;
        Int32 bAES = 0;
    };
    struct LogSection {
        Int32 Debug = 0;
        Int32 DebugLog = 0;
        Int32 dwMaxSize = 0; // unsigned in meaning: read it through MaxLogSize()
        Int32 bShowTimeStamp = 0;
        Int32 bShow = 0;

        UInt32 MaxLogSize() const { return static_cast<UInt32>(dwMaxSize); }
    };

    // Registers the 26 settings in their stored order (each gets its default)
    // and loads the stored values.
    CSettings();
    CSettings(CSettings const&) = delete;
    CSettings& operator=(CSettings const&) = delete;

    GeneralSection General;
    FolderSection Folder;
    ExtractSection Extract;
    CompressSection Compress;
    LogSection Log;
    // The master password the password manager holds while it is on is never
    // stored: it lives in passwords/MasterPassword.h, where it is wiped.

    void RegisterInt(const wchar_t* fullName, Int32& variable, Int32 defaultValue);
    void RegisterString(const wchar_t* fullName, CWideString& variable, const wchar_t* defaultValue);
    // Reads every setting in registration order; the current value is the default.
    void LoadAll();
    // Writes every setting in registration order.
    void SaveAll() const;
    std::span<const std::unique_ptr<CSettingDescriptor>> Descriptors() const { return m_descriptors; }

    // The registry operations under the settings root, by section and value name.
    static Int32 ReadDword(const wchar_t* section, const wchar_t* valueName, Int32 defaultValue);
    static CWideString ReadString(const wchar_t* section, const wchar_t* valueName, const wchar_t* defaultValue);
    static bool WriteDword(const wchar_t* section, const wchar_t* valueName, Int32 value);
    static bool WriteString(const wchar_t* section, const wchar_t* valueName, const wchar_t* text);

private:
    std::vector<std::unique_ptr<CSettingDescriptor>> m_descriptors;
};

// The registry path of the settings root under HKEY_CURRENT_USER.
inline constexpr const wchar_t* kSettingsRootKey = L"Software\\Vornhal\\Kelbra\\3.0";

// The program's settings, built (and loaded) on first use; the program uses it
// before anything else, so that it is loaded before the entry point proper.
CSettings& Settings();
// Replaces the program's settings with a freshly built object (defaults, then
// whatever the registry holds now), as a new process would see them.
void ResetSettingsForTesting();

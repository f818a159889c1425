// Registry keys of the file associations, and the desktop defaults that follow
// the association dialog.
#include "shell/FileAssociations.h"

#include "platform/base/Win32Errors.h"
#include "resources/StringTable.h"
#include "shell/DesktopAssociation.h"
#include "platform/gui/WinUser.h"
#include "platform/system/Module.h"
#include "platform/system/Registry.h"

#include <vector>

namespace {

constexpr CArchiveTypeRow kArchiveTypes[] = {
    { L".ARJ", L"ARJFile", L"ARJ FILE" }, { L".BZ2", L"BZFile", L"BZ FILE" },    { L".CHM", L"CHMFile", L"CHM FILE" },
    { L".CPIO", L"CPIOFile", L"CPIO FILE" }, { L".DEB", L"DEBFile", L"DEB FILE" }, { L".ISO", L"ISOFile", L"ISO FILE" },
    { L".LZH", L"LZHFile", L"LZH FILE" }, { L".GZ", L"GZFile", L"GZIP FILE" },   { L".RAR", L"RarFile", L"RAR FILE" },
    { L".RPM", L"RPMFile", L"RPM FILE" }, { L".TAR", L"TARFile", L"TAR FILE" },   { L".Z", L"ZFile", L"Z FILE" },
};

constexpr UINT kProgramIcon = 152;
constexpr UINT kArchiveIcon = 153;
constexpr UINT kZipQuestion = 50063;
// The longest default value read back, as the registry's path limit.
constexpr DWORD kMaxReadCharacters = 260;

// Keys opened for one registration and closed together at its end, so that the
// registry file is written once for all of them.
class CKeyBatch {
public:
    CKeyBatch() = default;
    ~CKeyBatch()
    {
        for (HKEY key : m_keys)
            RegCloseKey(key);
    }
    CKeyBatch(CKeyBatch const&) = delete;
    CKeyBatch& operator=(CKeyBatch const&) = delete;

    // Creates the key under the classes root; with a value, sets its default
    // value as REG_SZ. Failures are ignored.
    void Write(CWideString const& path, CWideString const* value = nullptr)
    {
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.Ptr(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            return;
        m_keys.push_back(key);
        if (value != nullptr)
            RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<BYTE const*>(value->Ptr()),
                          static_cast<DWORD>((value->Length() + 1) * kRegistryBytesPerCharacter));
    }
    void Write(CWideString const& path, CWideString const& value) { Write(path, &value); }

private:
    std::vector<HKEY> m_keys;
};

// The default value of a key under the classes root, at most
// kMaxReadCharacters long; false when the key or value cannot be read.
bool ReadDefaultValue(const wchar_t* path, CWideString& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    wchar_t buffer[kMaxReadCharacters + 1] = {};
    DWORD size = kMaxReadCharacters * kRegistryBytesPerCharacter;
    DWORD type = 0;
    LSTATUS const status = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return false;
    value = buffer;
    return true;
}

CWideString ProgramPath()
{
    std::wstring const path = GetProgramFilePath();
    return CWideString(path.c_str());
}

CWideString IconValue(UINT iconResource) { return ProgramPath() + L",-" + CWideString(std::to_wstring(iconResource).c_str()); }

// True when `extension` appears in the text as a whole entry (the entries are
// separated by ';', ',' or white space).
bool NamesExtension(CWideString const& upperText, const wchar_t* extension)
{
    std::wstring_view const text = upperText.View();
    std::wstring_view const wanted(extension);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t const end = text.find_first_of(L"; ,\t\r\n", at);
        std::wstring_view const entry = text.substr(at, end == std::wstring_view::npos ? end : end - at);
        if (entry == wanted)
            return true;
        if (end == std::wstring_view::npos)
            break;
        at = end + 1;
    }
    return false;
}

}

std::span<const CArchiveTypeRow> ArchiveTypeTable() { return kArchiveTypes; }

CWideString QuotedProgramPath() { return CWideString(L"\"") + ProgramPath() + L"\""; }

CWideString OpenCommandText() { return QuotedProgramPath() + L" \"%1\""; }

void RegisterArchiveType(CWideString const& extension, CWideString const& typeKey, CWideString const& description,
                         Association state)
{
    bool const enabled = state == Association::Associated;
    CKeyBatch keys;
    keys.Write(extension, typeKey);
    keys.Write(typeKey + L"\\DefaultIcon", enabled ? IconValue(kArchiveIcon) : CWideString());
    keys.Write(typeKey, description);
    keys.Write(typeKey + L"\\shell");
    keys.Write(typeKey + L"\\shell\\open");
    keys.Write(typeKey + L"\\shell\\open\\command", enabled ? OpenCommandText() : CWideString());
}

ZipOwner FindZipOwner()
{
    CWideString type;
    if (!ReadDefaultValue(L".zip", type) || type.IsEmpty())
        return ZipOwner::Nobody;
    if (!(type == L"zipfile"))
        return ZipOwner::Other;
    CWideString command;
    if (!ReadDefaultValue(L"zipfile\\shell\\Open\\command", command))
        return ZipOwner::Nobody;
    CWideString const quoted = QuotedProgramPath();
    return command.Left(quoted.Length()) == quoted ? ZipOwner::Kelbra : ZipOwner::Other;
}

void RegisterZipAssociation()
{
    CWideString const command = OpenCommandText();
    CKeyBatch keys;
    keys.Write(L".zip", L"zipfile");
    keys.Write(L"zipfile", L"ZIP File");
    keys.Write(L"zipfile\\shell");
    keys.Write(L"zipfile\\shell\\Open");
    keys.Write(L"zipfile\\shell\\OpenDoc");
    keys.Write(L"zipfile\\shell\\Open\\command", command);
    keys.Write(L"zipfile\\shell\\OpenDoc\\command", command);
    keys.Write(L"zipfile\\DefaultIcon", IconValue(kProgramIcon));
}

void CheckZipAssociation(HWND mainWindow)
{
    if (FindZipOwner() != ZipOwner::Other) {
        RegisterZipAssociation();
        return;
    }
    CWideString const question = LoadResString(kZipQuestion);
    if (MessageBox(mainWindow, question.Ptr(), L"Kelbra", MB_YESNO | MB_ICONQUESTION) == IDYES)
        RegisterZipAssociation();
}

void ApplyAssociationText(CWideString const& upperText)
{
    for (CArchiveTypeRow const& row : kArchiveTypes) {
        bool const contained = upperText.Find(row.extension) >= 0;
        RegisterArchiveType(row.extension, row.typeKey, row.description,
                            contained ? Association::Associated : Association::Released);
    }
    // The desktop follows whole extensions only: ".ZIP" must not hand .Z files
    // to Kelbra, and Zip, which the registry handles at start, is the
    // desktop's most common archive type.
    SetDesktopDefault(MimeTypesOfExtension(L".ZIP"),
                      NamesExtension(upperText, L".ZIP") ? DesktopDefault::Kelbra : DesktopDefault::Previous);
    for (CArchiveTypeRow const& row : kArchiveTypes)
        SetDesktopDefault(MimeTypesOfExtension(row.extension),
                          NamesExtension(upperText, row.extension) ? DesktopDefault::Kelbra : DesktopDefault::Previous);
}

// Reading the format handler libraries' properties.
#include "engine/FormatList.h"

#include "engine/FileFind.h"
#include "engine/FormatListCache.h"
#include "engine/HandlerModule.h"
#include "platform/system/FileReplace.h"
#include "platform/system/Module.h"

#include <fstream>

namespace {

constexpr const wchar_t* kCoresFolderName = L"Cores\\";
constexpr const wchar_t* kContentName = L"[Content]";

constexpr std::streamsize kMaxCacheSize = 1 << 20;

// The whole cache file, or empty when it is missing, unreadable or too big.
std::string ReadCacheFile(std::string const& hostPath)
{
    // Opened at the end (ios::ate) so tellg gives the size; a failed open (size -1), an empty file
    // or one over kMaxCacheSize (1 MiB) gives an empty text, which the cache parser then rejects.
    std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
    std::streamoff const size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size <= 0 || size > kMaxCacheSize || !in.seekg(0))
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), size))
        return {};
    return text;
}

bool IsBstr(CPropValue const& value) { return value.vt == VT_BSTR; }

// On a failed query or a non-boolean answer `out` keeps its value, so the CFormatInfo defaults of
// false stand.
bool ReadBool(CHandlerModule const& module, PROPID id, bool& out)
{
    CPropValue value;
    if (module.GetProperty(id, value) != S_OK || value.vt != VT_BOOL)
        return false;
    out = value.boolVal != VARIANT_FALSE;
    return true;
}

// Fills `format` from the library's answers; false when a required property
// is missing or of the wrong type.
bool ReadFormatInfo(CHandlerModule const& module, CFormatInfo& format)
{
    CPropValue value;
    // GetProperty clears `value` before each query, so this one variable serves every property in
    // turn.
    if (module.GetProperty(kHandlerName, value) != S_OK || !IsBstr(value))
        return false;
    format.m_name = value.bstrVal;

    if (module.GetProperty(kHandlerClassId, value) != S_OK || !IsBstr(value)
        || !GuidFromBstr(value.bstrVal, format.m_classId))
        return false;

    if (module.GetProperty(kHandlerExtensions, value) != S_OK || !IsBstr(value))
        return false;
    CWideStringList extensions;
    SplitAtSpaces(CWideString(value.bstrVal), extensions);

    // The unpacked list is optional: VT_EMPTY passes and leaves it empty, while any other type
    // that is not a string rejects the library.
    if (module.GetProperty(kHandlerUnpackedExtensions, value) != S_OK || (value.vt != VT_EMPTY && !IsBstr(value)))
        return false;
    CWideStringList unpacked;
    if (IsBstr(value))
        SplitAtSpaces(CWideString(value.bstrVal), unpacked);

    // The two lists pair up by position, and "*" or a missing partner leaves the unpacked
    // extension empty: "tgz tpz" with ".tar" gives tgz with .tar and tpz with none.
    for (int i = 0; i < extensions.Count(); ++i) {
        CFormatExtension& extension = format.m_extensions.AddNew();
        extension.m_extension = extensions[i];
        if (i < unpacked.Count() && unpacked[i] != L"*")
            extension.m_unpackedExtension = unpacked[i];
    }

    ReadBool(module, kHandlerCanUpdate, format.m_canUpdate);
    // The keeps-name flag is read only for a format that can update; otherwise it stays false.
    if (format.m_canUpdate)
        ReadBool(module, kHandlerKeepsName, format.m_keepsName);
    if (module.GetProperty(kHandlerStartSignature, value) == S_OK && IsBstr(value)) {
        // SysStringByteLen counts bytes, not characters, so the signature is the string's raw
        // bytes, odd lengths included.
        UINT const length = SysStringByteLen(value.bstrVal);
        auto const* bytes = reinterpret_cast<UInt8 const*>(value.bstrVal);
        for (UINT i = 0; i < length; ++i)
            format.m_startSignature.Add(bytes[i]);
    }
    ReadBool(module, kHandlerAssociate, format.m_associate);
    return true;
}

}

CWideString CFormatInfo::DefaultExtension() const
{
    return m_extensions.IsEmpty() ? CWideString() : m_extensions[0].m_extension;
}

CWideString CoresFolder()
{
    std::wstring const folder = GetProgramFolder();
    return CWideString(folder.data(), static_cast<int>(folder.size())) + kCoresFolderName;
}

void LoadFormatList(CObjectList<CFormatInfo>& formats) { LoadFormatListFrom(CoresFolder(), formats); }

void LoadFormatListFrom(CWideString const& coresFolder, CObjectList<CFormatInfo>& formats)
{
    formats.Clear();
    // The listing with sizes and times costs one folder read; only when it
    // differs from the cached one are the libraries loaded.
    std::vector<CLibraryStamp> stamps;
    {
        // Folders are skipped; each file gives one stamp in listing order, and that order is what
        // the cache is compared against.
        CFolderEnumerator enumerator(coresFolder + L'*');
        CFileFindInfo info;
        while (enumerator.Next(info)) {
            if (!info.IsFolder())
                stamps.push_back({ info.m_name, info.m_size, FileTimeToUInt64(info.m_lastWriteTime),
                                   FileTimeToUInt64(info.m_creationTime) });
        }
    }
    // With no files there is no cache to read or write, and the list stays empty.
    std::string const cachePath = stamps.empty() ? std::string() : FormatCacheHostPath();
    // FormatsFromCacheText clears `formats` and fills it only on full success, so a rejected cache
    // leaves it empty for the loading below.
    if (!cachePath.empty() && FormatsFromCacheText(ReadCacheFile(cachePath), coresFolder, stamps, formats))
        return;

    std::vector<CCachedLibrary> libraries;
    for (CLibraryStamp const& stamp : stamps) {
        // Every file gets an entry, including those that fail to load, so the cache also remembers
        // which files are not usable handlers.
        CCachedLibrary& library = libraries.emplace_back();
        library.m_stamp = stamp;
        CFormatInfo format;
        format.m_libraryPath = coresFolder + stamp.m_name;
        CHandlerModule module;
        // A failed ReadFormatInfo may have filled part of `format`; it is dropped and the entry
        // keeps m_isFormat false.
        if (!module.Load(format.m_libraryPath) || !ReadFormatInfo(module, format))
            continue;
        library.m_isFormat = true;
        library.m_format = format;
        formats.Add(std::move(format));
    }
    if (!cachePath.empty()) {
        // A cache that cannot be written only costs the next start-up time.
        if (std::string const text = FormatCacheText(coresFolder, libraries); !text.empty())
            ReplaceHostFileContents(cachePath, text, 0600);
    }
}

int FindFormatByName(CObjectList<CFormatInfo> const& formats, CWideString const& name)
{
    for (int i = 0; i < formats.Count(); ++i) {
        if (formats[i].m_name.CompareNoCase(name) == 0)
            return i;
    }
    return -1;
}

CWideString MakeDefaultItemName(CWideString const& archiveName, CFormatExtension const& extension)
{
    int const nameLength = archiveName.Length();
    int const extensionLength = extension.m_extension.Length();
    // The name must be longer than the extension plus its dot. For "data.tgz" with tgz: 8 > 4, dot
    // = 8 - 3 - 1 = 4, the dot is there and "tgz" matches, giving "data" + ".tar".
    if (nameLength > extensionLength + 1) {
        int const dot = nameLength - extensionLength - 1;
        if (archiveName[dot] == L'.' && archiveName.Mid(dot + 1).CompareNoCase(extension.m_extension) == 0)
            return archiveName.Left(dot) + extension.m_unpackedExtension;
    }
    // Otherwise the part from the last dot is replaced; a dot at position 0, as in ".tgz", leaves
    // no base name and gives kContentName.
    int const lastDot = archiveName.ReverseFind(L'.');
    if (lastDot > 0)
        return archiveName.Left(lastDot) + extension.m_unpackedExtension;
    return kContentName;
}

// The per-pane cache of the shell's type answers.
#include "panel/FileTypeCache.h"

#include "platform/system/FileAttributes.h"
#include "platform/system/FileTypes.h"

#include <algorithm>

namespace {

// Asked for names without any '.'.
constexpr const wchar_t* kNoExtensionProbe = L"__Arsip__";
// Folders marked like this are storage cards.
constexpr DWORD kStorageCardAttribute = 0x100;

}

// A failed shell call still yields an answer (icon 0, empty type name), which Lookup caches like
// any other. Every call counts as one question, whether it fails or not.
CFileTypeCache::CAnswer CFileTypeCache::Ask(CWideString const& probe, DWORD attributes)
{
    ++m_questions;
    SHFILEINFO info {};
    CAnswer answer;
    // SHGFI_USEFILEATTRIBUTES makes the shell go by the probe name and the given attributes
    // without opening any file.
    if (SHGetFileInfo(probe.Ptr(), attributes | FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                      SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME)) {
        answer.icon = info.iIcon;
        answer.typeName = info.szTypeName;
    }
    return answer;
}

CFileTypeCache::CAnswer const& CFileTypeCache::Lookup(CWideString const& name, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        std::optional<CAnswer>& slot = (attributes & kStorageCardAttribute) ? m_storageFolder : m_folder;
        if (!slot)
            slot = Ask(name, attributes);
        return *slot;
    }
    // The extension is the text after the last '.': archive.tar.gz gives gz, and a name ending in
    // '.' gives the empty extension, which is probed as ".".
    int const dot = name.ReverseFind(L'.');
    if (dot < 0) {
        if (!m_noExtension)
            m_noExtension = Ask(CWideString(kNoExtensionProbe), attributes);
        return *m_noExtension;
    }
    CWideString const extension = name.Mid(dot + 1);
    // Insertion at the lower_bound place keeps the vector sorted. Each extension's answer is
    // cached with the attributes of the first item asked about it.
    auto const place = std::lower_bound(m_extensions.begin(), m_extensions.end(), extension,
                                        [](auto const& entry, CWideString const& key) { return entry.first < key; });
    if (place != m_extensions.end() && place->first == extension)
        return place->second;
    CWideString probe(L".");
    probe += extension;
    // Inserting may move the vector's elements, so a reference returned earlier stays valid only
    // until a new extension is added.
    return m_extensions.insert(place, { extension, Ask(probe, attributes) })->second;
}

// Proposing a name for a new archive.
#include "engine/ArchiveName.h"

#include "engine/FileFind.h"
#include "platform/system/DevicePath.h"

namespace {

// Returned when neither lookup finds anything, for example for a missing source path.
constexpr const wchar_t* kFallbackName = L"Archive";

}

CWideString MakeArchiveName(CWideString const& sourcePath, ArchiveNameSource source, KeepExtension keepExtension)
{
    CFileFindInfo info;
    if (source == ArchiveNameSource::Parent) {
        // In Parent mode the folder part keeps its trailing separator, which is cut off before the
        // lookup. "C:\docs\report.txt" gives "C:\docs\", then "C:\docs", and the found name
        // "docs". If that lookup fails, the code falls through to the item's own name.
        CWideString folder = sourcePath.Left(static_cast<int>(DevicePathNameStart(sourcePath.View())));
        if (!folder.IsEmpty() && IsDevicePathSeparator(folder.Back())) {
            folder = folder.Left(folder.Length() - 1);
            if (!folder.IsEmpty() && FindFile(folder, info))
                return info.m_name;
        }
    }
    if (!FindFile(sourcePath, info))
        return kFallbackName;
    CWideString name = info.m_name;
    // Folders keep their whole name. A file loses its last extension only when the stem has no
    // other dot: "report.txt" becomes "report", while "a.tar.gz" stays as it is. With dot > 0, a
    // leading-dot name such as ".profile" also stays whole.
    if (!info.IsFolder() && keepExtension == KeepExtension::No) {
        int const dot = name.ReverseFind(L'.');
        if (dot > 0) {
            CWideString const stem = name.Left(dot);
            if (stem.Find(L'.') < 0)
                name = stem;
        }
    }
    return name;
}

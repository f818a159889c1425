// Archive path parsing and composition.
#include "engine/ArchivePathParts.h"

#include "engine/Wildcard.h"

namespace {

// With an empty extension nothing is added, so the path never ends in a bare dot.
void AppendExtension(CWideString& path, CWideString const& extension)
{
    if (!extension.IsEmpty()) {
        path += L'.';
        path += extension;
    }
}

}

CWideString CArchivePathParts::FinalPath() const
{
    CWideString path = m_prefix + m_name;
    AppendExtension(path, m_baseExtension);
    return path;
}

CWideString CArchivePathParts::TemporaryPath() const
{
    // For example, temporary prefix "C:\t\", name "a", extension "7z" and postfix "1" give
    // "C:\t\a.7z.tmp1".
    CWideString path = m_temporaryPrefix + m_name;
    AppendExtension(path, m_baseExtension);
    path += L".tmp";
    path += m_temporaryPostfix;
    return path;
}

void ParseArchivePath(CWideString const& path, CArchivePathParts& parts)
{
    SplitPathFolderAndName(path, parts.m_prefix, parts.m_name);
    CWideString const& name = parts.m_name;
    if (name.IsEmpty())
        return;
    int const dot = name.ReverseFind(L'.');
    // When there is no dot, or the only dot is the first character (".hidden"), the expected
    // extension already in parts is left as it is.
    if (dot <= 0)
        return;
    if (dot == name.Length() - 1) {
        // "a." becomes name "a" with no extension, so FinalPath returns "a".
        parts.m_name = name.Left(dot);
        parts.m_baseExtension.Empty();
        return;
    }
    CWideString const typed = name.Mid(dot + 1);
    // With "7z" expected, "Backup.7Z" becomes name "Backup" with extension "7Z". "Backup.zip"
    // keeps its whole name and gets an empty extension, so FinalPath gives "Backup.zip" back
    // unchanged.
    if (typed.CompareNoCase(parts.m_baseExtension) == 0) {
        parts.m_baseExtension = typed;
        parts.m_name = name.Left(dot);
    } else {
        parts.m_baseExtension.Empty();
    }
}

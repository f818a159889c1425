// The extension lists of the panes.
#include "panel/ItemExtensions.h"

namespace {

// Entries are all lower case because InList lower-cases the extension before comparing, so
// "Report.PDF" matches "pdf".
constexpr const wchar_t* kProgramExtensions[]
    = { L"exe", L"bat", L"com", L"msi", L"doc", L"odt", L"pdf", L"xls", L"rtf", L"pwi", L"txt" };

constexpr const wchar_t* kArchiveExtensions[]
    = { L"zip", L"z",     L"arj",  L"rar", L"iso", L"gzip", L"tgz", L"tpz", L"gz",
        L"bz2", L"bzip2", L"tbz2", L"tbz", L"rpm", L"lzh",  L"lha", L"deb", L"tar" };

// Linear scan of one list. A name with no '.' gets the empty extension, and that matches no entry
// because no entry is empty.
template<std::size_t Count>
bool InList(CWideString const& name, const wchar_t* const (&list)[Count])
{
    CWideString extension = NameExtension(name);
    extension.MakeLower();
    for (const wchar_t* entry : list) {
        if (extension == entry)
            return true;
    }
    return false;
}

}

CWideString NameExtension(CWideString const& name)
{
    // The last '.' wins, so "a.tar.gz" gives "gz". A name ending in '.' gives the empty text.
    int const dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Mid(dot + 1) : CWideString();
}

bool OpensWithProgram(CWideString const& name) { return InList(name, kProgramExtensions); }

bool HasArchiveExtension(CWideString const& name) { return InList(name, kArchiveExtensions); }

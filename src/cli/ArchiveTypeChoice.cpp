// Choosing the archive type from names users type.
#include "cli/ArchiveTypeChoice.h"

#include <array>
#include <cctype>

namespace {

// One known name ending; packedTarExtension is non-empty only for endings that mean a tar inside a
// compressor, and TypeFromSwitchValue translates only those.
struct CTypeName {
    std::string_view ending; // without the dot, lower case
    std::string_view type;
    std::string_view packedTarExtension;
};

// Longer endings before the shorter ones they end in.
constexpr std::array kNameEndings = {
    CTypeName { "tar.gz", "gzip", "tgz" },   CTypeName { "tgz", "gzip", "tgz" },
    CTypeName { "tar.bz2", "bzip2", "tbz2" }, CTypeName { "tbz2", "bzip2", "tbz2" },
    CTypeName { "tbz", "bzip2", "tbz2" },    CTypeName { "tar.xz", "xz", "txz" },
    CTypeName { "txz", "xz", "txz" },        CTypeName { "tar.zst", "zstd", "tzst" },
    CTypeName { "tzst", "zstd", "tzst" },    CTypeName { "zip", "zip", "" },
    CTypeName { "7z", "7z", "" },            CTypeName { "tar", "tar", "" },
    CTypeName { "gz", "gzip", "" },          CTypeName { "bz2", "bzip2", "" },
    CTypeName { "xz", "xz", "" },            CTypeName { "zst", "zstd", "" },
    // Read-only types: named so that writing one is refused rather than
    // making a zip under their name.
    CTypeName { "iso", "iso", "" },          CTypeName { "cpio", "cpio", "" },
    CTypeName { "ar", "ar", "" },            CTypeName { "deb", "ar", "" },
};

// Lowers byte by byte; the unsigned char cast keeps bytes above 127 from reaching tolower as
// negative values.
std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// At least one character must come before the dot: "x.zip" matches "zip", while ".zip" and "zip"
// do not.
bool EndsWithExtension(std::string const& lowerName, std::string_view ending)
{
    return lowerName.size() > ending.size() + 1 && lowerName.ends_with(ending)
        && lowerName[lowerName.size() - ending.size() - 1] == '.';
}

}

// Only the part after the last '/' is checked, and the first table entry that matches wins, which
// is why "tar.gz" must come before "gz".
std::optional<CArchiveTypeChoice> TypeFromArchiveName(std::string_view name)
{
    std::size_t const slash = name.rfind('/');
    std::string const lowerName = Lower(slash == std::string_view::npos ? name : name.substr(slash + 1));
    for (CTypeName const& item : kNameEndings) {
        if (EndsWithExtension(lowerName, item.ending))
            return CArchiveTypeChoice { std::string(item.type), std::string(item.packedTarExtension) };
    }
    return std::nullopt;
}

CArchiveTypeChoice TypeFromSwitchValue(std::string_view value)
{
    std::string const lower = Lower(value);
    for (CTypeName const& item : kNameEndings) {
        // Only packed-tar names are translated: "TGZ" gives gzip with tgz, while "gz" or "zip"
        // falls through and is passed on exactly as typed.
        if (!item.packedTarExtension.empty() && lower == item.ending)
            return { std::string(item.type), std::string(item.packedTarExtension) };
    }
    return { std::string(value), {} };
}

// E.g. "backup" with tgz becomes "backup.tgz", "backup.tar" with tgz becomes "backup.tar.gz"
// through the plain gzip entry, and "a.tar.gz" already matches tgz and stays.
std::string PackedTarArchiveName(std::string const& name, CArchiveTypeChoice const& type)
{
    if (type.packedTarExtension.empty())
        return name;
    if (auto const named = TypeFromArchiveName(name); named && named->packedTarExtension == type.packedTarExtension)
        return name;
    std::string const lower = Lower(name);
    // "backup.tar" becomes "backup.tar.gz", anything else gets the short ending.
    if (EndsWithExtension(lower, "tar")) {
        for (CTypeName const& item : kNameEndings) {
            if (item.type == type.type && item.packedTarExtension.empty())
                return name + "." + std::string(item.ending);
        }
    }
    return name + "." + type.packedTarExtension;
}

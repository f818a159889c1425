// Listing archives.
#include "cli/ArchiveListing.h"

#include "cli/ConsoleOpenUI.h"
#include "cli/TextFormat.h"
#include "core/PropValue.h"
#include "engine/ArchiveOpen.h"
#include "engine/contract/ItemProperty.h"

#include <cstdio>

namespace {

// One item's fields as the table row needs them; the Known flags tell an absent size, printed as
// an empty column, from a real zero.
struct CListedItem {
    CWideString path;
    bool isFolder { false };
    bool sizeKnown { false };
    UInt64 size { 0 };
    bool packedKnown { false };
    UInt64 packedSize { 0 };
    FILETIME writeTime {};
    DWORD attributes { 0 };
};

// Renders a property for -slt: strings as UTF-8, "+" or "-" for booleans, decimal for the integer
// types and TimeText for times; any other variant type gives an empty string, so its line prints
// with nothing after "=".
std::string PropertyText(CPropValue const& value)
{
    switch (value.vt) {
    case VT_BSTR: return Utf8(value.bstrVal);
    case VT_BOOL: return value.boolVal != VARIANT_FALSE ? "+" : "-";
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8: return std::to_string(value.ToUInt64());
    case VT_I4: return std::to_string(value.lVal);
    case VT_I8: return std::to_string(value.hVal);
    case VT_FILETIME: return TimeText(value.filetime);
    default: return {};
    }
}

struct CPropertyName {
    PROPID id;
    const char* name;
};

// The properties printed in -slt mode, in this order; a property the reader reports as VT_EMPTY is
// left out for that item only.
constexpr CPropertyName kTechnicalProperties[] = {
    { kpidPath, "Path" },
    { kpidIsFolder, "Folder" },
    { kpidSize, "Size" },
    { kpidPackedSize, "Packed Size" },
    { kpidWriteTime, "Modified" },
    { kpidCreationTime, "Created" },
    { kpidAccessTime, "Accessed" },
    { kpidAttributes, "Attributes" },
    { kpidEncrypted, "Encrypted" },
    { kpidCrc, "CRC" },
    { kpidMethod, "Method" },
    { kpidHostOS, "Host OS" },
    { kpidUser, "User" },
    { kpidGroup, "Group" },
    { kpidComment, "Comment" },
};

// Prints one reader's items, skipping those the censor tree rejects; with `technical` each item
// becomes a block of "Name = value" lines and no header, rows or totals are printed. The first
// failing property read stops the listing and returns that result.
HRESULT ListOne(IArchiveReader* reader, CWideString const& defaultItemName, CCensorNode const& root, bool technical)
{
    UInt32 count = 0;
    RINOK(reader->GetItemCount(&count));
    if (!technical) {
        std::printf("\n   Modified              Attr                    Size      Packed  Name\n");
        std::printf("------------------- ---------------- ------------ ------------  ------------------------\n");
    }
    UInt64 totalSize = 0;
    UInt64 totalPacked = 0;
    UInt64 files = 0;
    UInt64 folders = 0;
    for (UInt32 index = 0; index < count; ++index) {
        CListedItem item;
        CPropValue value;
        RINOK(reader->GetItemProperty(index, kpidPath, &value));
        // A missing or empty path falls back to defaultItemName, so an item without a stored name
        // still gets a row and a censor check.
        item.path = value.vt == VT_BSTR && value.bstrVal != nullptr ? CWideString(value.bstrVal) : CWideString();
        if (item.path.IsEmpty())
            item.path = defaultItemName;
        // Resetting before each read keeps the previous property's value from being taken for this
        // one.
        value.Clear();
        RINOK(reader->GetItemProperty(index, kpidIsFolder, &value));
        item.isFolder = value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
        // The item is checked as a folder or a file according to kpidIsFolder; a rejected item
        // prints nothing and adds to no total.
        if (!CheckPath(root, item.path, item.isFolder ? PathKind::Folder : PathKind::File))
            continue;
        if (technical) {
            std::printf("\n");
            for (CPropertyName const& property : kTechnicalProperties) {
                value.Clear();
                RINOK(reader->GetItemProperty(index, property.id, &value));
                if (value.vt == VT_EMPTY)
                    continue;
                std::string text = PropertyText(value);
                // Path and attributes get the same formatting as the table; a CRC prints as eight
                // upper-case hex digits, e.g. 0x1A2B prints as 00001A2B.
                if (property.id == kpidPath && value.vt == VT_BSTR)
                    text = ItemPathText(CWideString(value.bstrVal));
                if (property.id == kpidAttributes && value.vt == VT_UI4)
                    text = AttributeText(value.ulVal);
                if (property.id == kpidCrc && value.vt == VT_UI4) {
                    char hex[16];
                    std::snprintf(hex, sizeof(hex), "%08X", value.ulVal);
                    text = hex;
                }
                std::printf("%s = %s\n", property.name, text.c_str());
            }
            // In -slt mode the item ends here, so no size is read and no totals are gathered.
            continue;
        }
        value.Clear();
        RINOK(reader->GetItemProperty(index, kpidSize, &value));
        // Size counts as known only for VT_UI8 or VT_UI4, which decides whether the column is
        // filled; the value read through ToUInt64 is added to the totals either way.
        item.sizeKnown = value.vt == VT_UI8 || value.vt == VT_UI4;
        item.size = value.ToUInt64();
        value.Clear();
        RINOK(reader->GetItemProperty(index, kpidPackedSize, &value));
        item.packedKnown = value.vt == VT_UI8 || value.vt == VT_UI4;
        item.packedSize = value.ToUInt64();
        value.Clear();
        RINOK(reader->GetItemProperty(index, kpidWriteTime, &value));
        if (value.vt == VT_FILETIME)
            item.writeTime = value.filetime;
        value.Clear();
        RINOK(reader->GetItemProperty(index, kpidAttributes, &value));
        // Without stored attributes a folder gets 0x10 and a file 0; a folder's stored attributes
        // also get 0x10 ORed in, so AttributeText sees that bit on every folder.
        item.attributes = value.vt == VT_UI4 ? value.ulVal : (item.isFolder ? 0x10u : 0u);
        if (item.isFolder)
            item.attributes |= 0x10u;
        std::string const size = item.sizeKnown ? std::to_string(item.size) : "";
        std::string const packed = item.packedKnown ? std::to_string(item.packedSize) : "";
        std::printf("%-19s %-16s %12s %12s  %s\n", TimeText(item.writeTime).c_str(),
                    AttributeText(item.attributes).c_str(), size.c_str(), packed.c_str(), ItemPathText(item.path).c_str());
        // Totals add every printed row's size and packed size, and folders and files are counted
        // apart for the summary line.
        totalSize += item.size;
        totalPacked += item.packedSize;
        (item.isFolder ? folders : files) += 1;
    }
    if (!technical) {
        std::printf("------------------- ---------------- ------------ ------------  ------------------------\n");
        // Empty strings pad the time and attribute columns so the totals line up under Size and
        // Packed.
        std::printf("%-19s %-16s %12llu %12llu  %llu files, %llu folders\n", "", "",
                    static_cast<unsigned long long>(totalSize), static_cast<unsigned long long>(totalPacked),
                    static_cast<unsigned long long>(files), static_cast<unsigned long long>(folders));
    }
    return S_OK;
}

}

// Opens and lists each archive in full-path sorted order, going on past ones that fail; an abort
// while opening stops at once and counts as one more failure. Only the censor's first group
// decides which items show.
int ListArchives(CArchiveJobOptions const& job, CConsoleContext& context)
{
    int failures = 0;
    CConsoleOpenUI openUI(context);
    CCensorNode const& root = job.m_censor.Groups()[0].m_root;
    for (CWideString const& path : job.m_archivePathsFullSorted) {
        CArchiveLink link;
        HRESULT const opened = OpenArchiveFile(path, link, &openUI);
        if (opened == E_ABORT)
            return failures + 1;
        if (opened != S_OK) {
            // S_FALSE is reported as a file that could not be opened as an archive; other codes
            // are reported with their result text.
            context.Error(opened == S_FALSE ? "can not open the file as an archive: " + DisplayPath(path)
                                            : "can not open the archive: " + DisplayPath(path) + ": " + ResultText(opened));
            ++failures;
            continue;
        }
        std::printf("Archive: %s\nType: %s%s%s\n", DisplayPath(path).c_str(), Utf8(link.m_outerFormat.m_name).c_str(),
                    link.HasInner() ? " + " : "", link.HasInner() ? Utf8(link.m_innerFormat.m_name).c_str() : "");
        // Starting at 1 prints only further volume paths, so an archive with a single volume path
        // prints none.
        for (int i = 1; i < link.m_volumePaths.Count(); ++i)
            std::printf("Volume: %s\n", DisplayPath(link.m_volumePaths[i]).c_str());
        // The innermost reader is listed, so when an inner format is present its items are shown,
        // not the outer format's.
        HRESULT const listed = ListOne(link.InnermostReader(), link.InnermostDefaultItemName(), root,
                                       job.m_technicalListing);
        if (listed != S_OK) {
            context.Error(DisplayPath(path) + ": " + ResultText(listed));
            ++failures;
        }
        std::printf("\n");
    }
    return failures;
}

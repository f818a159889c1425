// CZipArchive: what the reader knows about an opened archive (its items in
// central directory order, the archive comment, where it starts) and the
// loading of it from the end record, the Zip64 end records and the central
// directory. Local headers are read only when an item's data is needed.
#pragma once

#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/zip/ZipInput.h"
#include "handlers/formats/zip/ZipItem.h"

#include <string>
#include <vector>

class CZipArchive {
public:
    // S_OK loaded, S_FALSE not a zip archive (or one too damaged to list),
    // E_ABORT when the progress callback asks to stop, else a read error.
    HRESULT Load(CZipInput& input, UInt64 maxStartOffset, IOpenProgress* progress);

    std::vector<CZipItem> const& Items() const { return m_items; }
    std::string const& Comment() const { return m_comment; }
    // The offset of the first item: anything before it is a prefix (a
    // self-extracting stub).
    UInt64 StartOffset() const { return m_startOffset; }
    // Where the central directory begins: the end of the item data.
    UInt64 CentralDirectoryOffset() const { return m_centralStart; }

private:
    struct CEndRecord;
    HRESULT FindEndRecord(CZipInput& input, CEndRecord& end);
    HRESULT ReadCentralDirectory(CZipInput& input, CEndRecord const& end, IOpenProgress* progress);
    void MarkOverlaps();

    std::vector<CZipItem> m_items;
    std::string m_comment;
    UInt64 m_startOffset { 0 };
    UInt64 m_centralStart { 0 };
};

// The stored form of an item in the open archive, as the writer copies it raw:
// where its data starts behind the local header, how long the data descriptor
// after it is, the copying itself, and the central directory entry it keeps.
#pragma once

#include "handlers/formats/zip/ZipEntryRecords.h"
#include "handlers/formats/zip/ZipInput.h"
#include "handlers/formats/zip/ZipItem.h"
#include "handlers/formats/zip/ZipOutput.h"

#include <functional>

struct CStoredRange {
    UInt64 dataStart { 0 };
    UInt64 descriptorSize { 0 };
    bool localZip64 { false };
};

// A damaged local header or data beyond the archive is ERROR_INVALID_DATA.
HRESULT LocateStored(CZipInput& input, CZipItem const& item, CStoredRange& range);
// Copies `size` bytes from `position`, telling `progress` each block's size.
HRESULT CopyStoredBytes(CZipInput& input, CZipOutput& output, UInt64 position, UInt64 size,
                        std::function<HRESULT(UInt64)> const& progress);
// The central directory entry of a copied item (its offset still to be set).
CZipWriteEntry EntryFromItem(CZipItem const& item);

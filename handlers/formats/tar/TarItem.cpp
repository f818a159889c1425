// Member helpers.
#include "handlers/formats/tar/TarItem.h"

#include "handlers/formats/tar/TarHeader.h"

bool CTarItem::IsFolder() const
{
    if (type == TarType::kFolder || type == TarType::kGnuDumpDir)
        return true;
    // Old writers marked folders only by a trailing slash on a regular entry.
    return (type == TarType::kFile || type == TarType::kOldFile) && !name.empty() && name.back() == '/';
}

bool CTarItem::HasFileData() const
{
    switch (type) {
    case TarType::kHardLink:
    case TarType::kSymbolicLink:
    case TarType::kCharacterDevice:
    case TarType::kBlockDevice:
    case TarType::kFifo:
        return false;
    default:
        return !IsFolder();
    }
}

UInt64 CTarItem::EndOffset() const
{
    return dataOffset + RoundUpToBlock(packedSize);
}

// What an item's raw fields say about it.
#include "handlers/formats/zip/ZipItem.h"

using namespace Zip;

namespace {

constexpr UInt32 kDosFolder = 0x10;
constexpr UInt32 kPosixTypeMask = 0170000;
constexpr UInt32 kPosixFolder = 0040000;

}

bool CZipItem::IsFolder() const
{
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        return true;
    // Some writers mark folders only by attributes; an item with data is a file
    // whatever its attributes say.
    if (unpackSize != 0)
        return false;
    if (UsesPosixMode())
        return ((externalAttributes >> 16) & kPosixTypeMask) == kPosixFolder;
    return (externalAttributes & kDosFolder) != 0;
}

bool CZipItem::UsesPosixMode() const
{
    UInt8 const host = Host();
    return (host == kHostUnix || host == kHostOsX || host == kHostBeOs) && (externalAttributes >> 16) != 0;
}

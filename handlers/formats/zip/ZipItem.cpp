// What an item's raw fields say about it.
#include "handlers/formats/zip/ZipItem.h"

#include "handlers/kit/PosixAttributes.h"

using namespace Zip;


bool CZipItem::IsFolder() const
{
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        return true;
    // Some writers mark folders only by attributes; an item with data is a file
    // whatever its attributes say.
    if (unpackSize != 0)
        return false;
    if (UsesPosixMode())
        return ((externalAttributes >> 16) & kPosixTypeMask) == kPosixTypeFolder;
    return (externalAttributes & kAttributeFolder) != 0;
}

bool CZipItem::UsesPosixMode() const
{
    UInt8 const host = Host();
    return (host == kHostUnix || host == kHostOsX || host == kHostBeOs) && (externalAttributes >> 16) != 0;
}

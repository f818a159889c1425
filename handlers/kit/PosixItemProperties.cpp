// Item properties of POSIX-style archives.
#include "handlers/kit/PosixItemProperties.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PosixItemNames.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/Utf8Text.h"

namespace {
// An empty text clears the property instead of setting an empty string, so an archive that stores
// no owner or group name shows nothing in that column.
HRESULT SetOptionalText(PROPVARIANT* value, std::string_view text)
{
    return text.empty() ? PropClear(value) : PropSetString(value, Utf8ToWide(text));
}
}

// Each answer comes from the facts alone, with no reading of the archive. Every property id not
// listed, and every absent fact, clears the value. A value that held an earlier answer therefore
// cannot leak into this one.
HRESULT PosixItemProperty(CPosixItemFacts const& item, PROPID id, PROPVARIANT* value)
{
    switch (id) {
    case kpidPath:
        return PropSetString(value, ItemPathFromPosixName(item.name));
    case kpidIsFolder:
        return PropSetBool(value, item.isFolder);
    case kpidSize:
        return PropSetUInt64(value, item.size);
    case kpidPackedSize:
        return PropSetUInt64(value, item.packedSize);
    case kpidAttributes:
        return PropSetUInt32(value, AttributesFromPosixMode(item.mode, item.isFolder));
    case kpidWriteTime:
        // A missing time ends up empty through PropSetUnixTime, and so does one that
        // FileTimeFromUnix rejects as outside FILETIME's range.
        return PropSetUnixTime(value, item.writeTime);
    case kpidAccessTime:
        return PropSetUnixTime(value, item.accessTime);
    case kpidUser:
        return SetOptionalText(value, item.user);
    case kpidGroup:
        return SetOptionalText(value, item.group);
    case kpidEncrypted:
        // Items of these formats are reported as not encrypted without looking at the item.
        return PropSetBool(value, false);
    case kpidComment:
        // Where a link points is worth showing; it is not extracted as a link.
        return item.linkName ? PropSetString(value, Utf8ToWide(*item.linkName)) : PropClear(value);
    default:
        return PropClear(value);
    }
}

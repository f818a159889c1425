// Item property identifiers: what a folder or an archive handler can say about an
// item. The handler libraries, the engine, the folders and the user interface all
// speak these numbers, so they live with the contract; the column titles that go
// with them belong to the folders (folders/ItemPropertyTitles.h).
#pragma once

#include "platform/base/Types.h"

enum ItemProperty : PROPID {
    kpidNoProperty = 0,
    kpidPath = 3,
    kpidName = 4,
    kpidIsFolder = 6,
    kpidSize = 7,
    kpidPackedSize = 8,
    kpidAttributes = 9,
    kpidCreationTime = 10,
    kpidAccessTime = 11,
    kpidWriteTime = 12,
    kpidSolid = 13,
    kpidCommented = 14,
    kpidEncrypted = 15,
    kpidSplitBefore = 16,
    kpidSplitAfter = 17,
    kpidDictionarySize = 18,
    kpidCrc = 19,
    kpidType = 20,
    kpidIsAnti = 21,
    kpidMethod = 22,
    kpidHostOS = 23,
    kpidFileSystem = 24,
    kpidUser = 25,
    kpidGroup = 26,
    kpidBlock = 27,
    kpidComment = 28,
    kpidPosition = 29,
    kpidPathPrefix = 30,

    kpidTotalSize = 0x1100,
    kpidFreeSpace = 0x1101,
    kpidClusterSize = 0x1102,
    kpidVolumeLabel = 0x1103,

    kpidLocalName = 0x1200,
    kpidProvider = 0x1201,
};

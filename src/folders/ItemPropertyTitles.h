// Column titles of the item properties: the string-table id of each titled
// property. The identifiers themselves are contract vocabulary
// (engine/contract/ItemProperty.h); the texts are the folders' business.
#pragma once

#include "engine/contract/ItemProperty.h"

// Column titles: the string-table id of each titled property, searched in this
// order. A property outside the table is titled with the folder's own name.
struct CItemPropertyTitle {
    PROPID m_property;
    UINT m_titleId;
};

inline constexpr CItemPropertyTitle kItemPropertyTitles[] = {
    { kpidPath, 20001 },
    { kpidName, 20002 },
    { kpidIsFolder, 20003 },
    { kpidSize, 20004 },
    { kpidPackedSize, 20005 },
    { kpidAttributes, 20006 },
    { kpidCreationTime, 20007 },
    { kpidAccessTime, 20008 },
    { kpidWriteTime, 20009 },
    { kpidSolid, 20010 },
    { kpidCommented, 20011 },
    { kpidEncrypted, 20012 },
    { kpidSplitBefore, 20013 },
    { kpidSplitAfter, 20014 },
    { kpidDictionarySize, 20015 },
    { kpidCrc, 20016 },
    { kpidType, 20017 },
    { kpidIsAnti, 20018 },
    { kpidMethod, 20019 },
    { kpidHostOS, 20020 },
    { kpidFileSystem, 20021 },
    { kpidUser, 20022 },
    { kpidGroup, 20023 },
    { kpidBlock, 20024 },
    { kpidComment, 20025 },
    { kpidPosition, 20026 },
    { kpidPathPrefix, 20027 },
    { kpidTotalSize, 20028 },
    { kpidFreeSpace, 20029 },
    { kpidClusterSize, 20030 },
    { kpidVolumeLabel, 20031 },
    { kpidLocalName, 20032 },
    { kpidProvider, 20033 },
};

// The title string id of `property`, or 0 when the table has none.
constexpr UINT ItemPropertyTitleId(PROPID property)
{
    for (auto const& title : kItemPropertyTitles) {
        if (title.m_property == property)
            return title.m_titleId;
    }
    return 0;
}

// CDirectoryEntry: one file or subfolder as a file-system folder lists it.
// In flat view a folder entry also holds the entries below it, and every entry
// knows the entry of the folder that contains it, which gives its path prefix.
#pragma once

#include "core/ObjectList.h"
#include "engine/FileFind.h"

struct CDirectoryEntry {
    DWORD m_attributes { 0 };
    FILETIME m_creationTime {};
    FILETIME m_accessTime {};
    FILETIME m_writeTime {};
    UInt64 m_size { 0 }; // 0 for folders
    DWORD m_objectId { 0 };
    CWideString m_name;
    // The platform keeps no packed size; the folder reports none.
    bool m_packedSizeKnown { false };
    UInt64 m_packedSize { 0 };
    CDirectoryEntry* m_parent { nullptr };
    CObjectList<CDirectoryEntry> m_children; // filled in flat view only

    bool IsFolder() const { return (m_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsLink() const { return (m_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    // A folder that may be walked into: never a link, so that no walk leaves
    // the tree or loops.
    bool IsWalkableFolder() const { return IsFolder() && !IsLink(); }

    void SetFrom(CFileFindInfo const& info)
    {
        m_attributes = info.m_attributes;
        m_creationTime = info.m_creationTime;
        m_accessTime = info.m_lastAccessTime;
        m_writeTime = info.m_lastWriteTime;
        m_size = info.IsFolder() ? 0 : info.m_size;
        m_objectId = info.m_objectId;
        m_name = info.m_name;
        m_packedSizeKnown = false;
        m_packedSize = 0;
    }
};

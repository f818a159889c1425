// Pairing the items on disk with the items of the existing archive by name,
// and deciding from the pair states and an action set what goes into the new
// archive.
//
// Names are compared without case, after folding '/' into '\' and dropping a
// final separator (archives store "dir/" for folders). Two items of one side
// whose names are equal that way raise "Duplicate filename:".
#pragma once

#include "core/ObjectList.h"
#include "engine/DirectoryScan.h"
#include "engine/UpdateActionSet.h"
#include "engine/contract/HandlerInterfaces.h"

#include <optional>

struct CArchiveItemInfo {
    bool m_isFolder { false };
    FILETIME m_writeTime {}; // the archive file's when the item has none
    bool m_sizeKnown { false };
    UInt64 m_size { 0 };
    CWideString m_name;      // the stored path
    bool m_selected { false }; // the censor's check of the name
    UInt32 m_indexInArchive { 0 };
};

struct CUpdatePair {
    PairState m_state { PairState::DiskOnly };
    int m_diskIndex { -1 };
    int m_archiveIndex { -1 };
};

struct CUpdateItem {
    bool m_newData { false };
    bool m_newProperties { false };
    bool m_existsInArchive { false };
    bool m_existsOnDisk { false };
    bool m_isDeletionMarker { false };
    int m_archiveIndex { -1 };
    int m_diskIndex { -1 };
    std::optional<CWideString> m_newName; // set when the item is stored under a new name
};

// The error number raised when a disk item meets an archive item of the same
// name that the censor did not select.
constexpr HRESULT kUnselectedPairError = 1082022;

// The name as compared: '/' folded into '\', no final separator.
CWideString NormaliseItemName(CWideString const& name);

// Compares the write times at a writer's precision: -1 disk older, 0 equal, 1 newer.
int CompareTimesAtPrecision(FILETIME const& disk, FILETIME const& archive, TimePrecision precision);

void BuildUpdatePairs(CObjectList<CDiskItem> const& diskItems, CObjectList<CArchiveItemInfo> const& archiveItems,
                      TimePrecision precision, CObjectList<CUpdatePair>& pairs);

// Raises "Internal collision in update action set" for an action the state
// cannot have (copying an item that is only on disk, compressing one that is
// not on disk).
void ProduceUpdateItems(CObjectList<CUpdatePair> const& pairs, CUpdateActionSet const& actionSet,
                        CObjectList<CUpdateItem>& updateItems);

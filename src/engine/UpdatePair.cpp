// Update pairs and update items.
#include "engine/UpdatePair.h"

#include "core/HeapSort.h"
#include "core/SystemError.h"
#include "core/TextError.h"
#include "engine/UpdateUI.h"
#include "platform/base/FileNameIdentity.h"
#include "platform/system/TimeApi.h"

#include <deque>
#include <string_view>
#include <vector>

namespace {

// The names of one side as compared. Most names are already in that form and
// are only viewed, so pairing a large scan does not copy every name; the
// others are kept normalised here.
class CComparedNames {
public:
    // Works for disk and archive items alike and reads only m_name. A name with no '/' and no
    // final '\' already equals what NormaliseItemName returns, so it is viewed in place. The views
    // point into the strings of `items`, so that list must outlive this object.
    template<typename Item>
    explicit CComparedNames(CObjectList<Item> const& items)
    {
        m_views.reserve(static_cast<std::size_t>(items.Count()));
        for (Item const& item : items) {
            CWideString const& name = item.m_name;
            // For example "docs\a.txt" is viewed as is, while "docs/" is stored as "docs" in
            // m_changed and viewed there; an empty name counts as normal.
            bool const normal = name.Find(L'/') < 0 && (name.IsEmpty() || name.Back() != L'\\');
            if (normal) {
                m_views.push_back(name.View());
            } else {
                // The view is taken from the element just appended. Growing a deque at the back
                // leaves earlier elements where they are, so views taken before stay valid.
                m_changed.push_back(NormaliseItemName(name));
                m_views.push_back(m_changed.back().View());
            }
        }
    }
    std::size_t Count() const { return m_views.size(); }
    // `index` is the item's index in the original list, not a sorted position.
    std::wstring_view operator[](int index) const { return m_views[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::wstring_view> m_views;
    std::deque<CWideString> m_changed; // never moves what it holds
};

// Item indices sorted by name in the host's order of names; equal names raise
// the duplicate error (names that differ only in case are two files here).
std::vector<int> SortedIndices(CComparedNames const& names)
{
    // Sorting indices instead of items leaves both input lists in their own order, so a pair can
    // name its items by their original index.
    std::vector<int> order(names.Count());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    HeapSort(order.data(), static_cast<int>(order.size()),
             [&](int a, int b) { return CompareFileNames(names[a], names[b]); });
    // After sorting, equal names are neighbours, so checking each adjacent pair is enough to find
    // a duplicate. The first one found is raised, each name on its own line after the message.
    for (std::size_t i = 1; i < order.size(); ++i) {
        std::wstring_view const first = names[order[i - 1]];
        std::wstring_view const second = names[order[i]];
        if (SameFileName(first, second)) {
            CWideString text(UpdateMessage::kDuplicateFileName);
            text += L'\n';
            text += CWideString(first.data(), static_cast<int>(first.size()));
            text += L'\n';
            text += CWideString(second.data(), static_cast<int>(second.size()));
            throw CTextError(text);
        }
    }
    return order;
}

// FILETIME counts 100-nanosecond ticks from 1601. A time before the Unix epoch gives 0, and the
// division drops the fraction, so 10.2 s and 10.9 s after the epoch both give 10.
UInt64 UnixSecondsOf(FILETIME const& time)
{
    UInt64 const ticks = FileTimeToUInt64(time);
    return ticks < kFileTimeUnixEpoch ? 0 : (ticks - kFileTimeUnixEpoch) / kFileTimeTicksPerSecond;
}

// Packed MS-DOS date and time (local time, 2-second steps); 0 when the time
// cannot be expressed.
UInt32 DosTimeOf(FILETIME const& time)
{
    // The time is converted to local time first, because DOS times hold local wall-clock fields. A
    // year outside 1980..2107 does not fit the 7-bit year field; such a time gives 0, which
    // compares as older than any time that fits.
    FILETIME local {};
    SYSTEMTIME fields {};
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &fields) || fields.wYear < 1980
        || fields.wYear > 2107)
        return 0;
    // Seconds are halved. For example 14:30:16 and 14:30:17 both give a seconds field of 8, so
    // they compare equal at this precision.
    return (UInt32(fields.wYear - 1980) << 25) | (UInt32(fields.wMonth) << 21) | (UInt32(fields.wDay) << 16)
        | (UInt32(fields.wHour) << 11) | (UInt32(fields.wMinute) << 5) | (UInt32(fields.wSecond) / 2);
}

// A three-way compare giving -1, 0 or 1, the values CompareTimesAtPrecision promises.
template<typename T>
int Order(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

}

// Every trailing separator is removed, so "a/b//" becomes "a\b", and a name made only of
// separators becomes empty.
CWideString NormaliseItemName(CWideString const& name)
{
    CWideString result = name;
    result.Replace(L'/', L'\\');
    while (!result.IsEmpty() && result.Back() == L'\\')
        result = result.Left(result.Length() - 1);
    return result;
}

// FileTime compares the full tick counts. The other two precisions compare the times after
// reducing both to the coarser unit.
int CompareTimesAtPrecision(FILETIME const& disk, FILETIME const& archive, TimePrecision precision)
{
    switch (precision) {
    case TimePrecision::UnixSeconds:
        return Order(UnixSecondsOf(disk), UnixSecondsOf(archive));
    case TimePrecision::DosTime:
        return Order(DosTimeOf(disk), DosTimeOf(archive));
    case TimePrecision::FileTime:
        break;
    }
    return Order(FileTimeToUInt64(disk), FileTimeToUInt64(archive));
}

// Merges the two name-sorted index lists one step at a time. The side whose current name sorts
// first gets a one-sided pair and advances, and equal names make one pair and advance both.
// Duplicates were already rejected, so each item lands in exactly one pair, and the pairs come out
// in name order.
void BuildUpdatePairs(CObjectList<CDiskItem> const& diskItems, CObjectList<CArchiveItemInfo> const& archiveItems,
                      TimePrecision precision, CObjectList<CUpdatePair>& pairs)
{
    pairs.Clear();
    CComparedNames const diskNames(diskItems);
    CComparedNames const archiveNames(archiveItems);
    std::vector<int> const diskOrder = SortedIndices(diskNames);
    std::vector<int> const archiveOrder = SortedIndices(archiveNames);

    auto const archiveOnly = [&](int archiveIndex) {
        CUpdatePair pair;
        // An unselected archive item gets its own state, apart from ArchiveOnly, so the action set
        // can treat the two differently.
        pair.m_state = archiveItems[archiveIndex].m_selected ? PairState::ArchiveOnly : PairState::ArchiveNotSelected;
        pair.m_archiveIndex = archiveIndex;
        pairs.Add(pair);
    };
    auto const diskOnly = [&](int diskIndex) {
        CUpdatePair pair;
        pair.m_state = PairState::DiskOnly;
        pair.m_diskIndex = diskIndex;
        pairs.Add(pair);
    };

    std::size_t d = 0;
    std::size_t a = 0;
    while (d < diskOrder.size() && a < archiveOrder.size()) {
        int const diskIndex = diskOrder[d];
        int const archiveIndex = archiveOrder[a];
        int const compare = CompareFileNames(diskNames[diskIndex], archiveNames[archiveIndex]);
        if (compare < 0) {
            diskOnly(diskIndex);
            ++d;
        } else if (compare > 0) {
            archiveOnly(archiveIndex);
            ++a;
        } else {
            CArchiveItemInfo const& archiveItem = archiveItems[archiveIndex];
            CDiskItem const& diskItem = diskItems[diskIndex];
            // A disk item whose name meets an unselected archive item is not paired; the whole
            // build stops with this error.
            if (!archiveItem.m_selected)
                throw CSystemError(kUnselectedPairError);
            CUpdatePair pair;
            pair.m_diskIndex = diskIndex;
            pair.m_archiveIndex = archiveIndex;
            // The time decides first, and size is looked at only when the times are equal. For
            // example, at DosTime precision disk 10:00:01 and archive 10:00:00 compare equal. Then
            // a known, equal size gives SameTimeSameSize, and an unknown size counts as different.
            int const time = CompareTimesAtPrecision(diskItem.m_lastWriteTime, archiveItem.m_writeTime, precision);
            if (time < 0)
                pair.m_state = PairState::ArchiveNewer;
            else if (time > 0)
                pair.m_state = PairState::DiskNewer;
            else if (archiveItem.m_sizeKnown && archiveItem.m_size == diskItem.m_size)
                pair.m_state = PairState::SameTimeSameSize;
            else
                pair.m_state = PairState::SameTimeOtherSize;
            pairs.Add(pair);
            ++d;
            ++a;
        }
    }
    // Whatever is left on one side after the other runs out has no partner.
    for (; d < diskOrder.size(); ++d)
        diskOnly(diskOrder[d]);
    for (; a < archiveOrder.size(); ++a)
        archiveOnly(archiveOrder[a]);
}

// Each pair becomes an update item by the action the set gives for its state. Ignore drops the
// pair, so updateItems can be shorter than pairs, and positions in the two lists do not match.
void ProduceUpdateItems(CObjectList<CUpdatePair> const& pairs, CUpdateActionSet const& actionSet,
                        CObjectList<CUpdateItem>& updateItems)
{
    updateItems.Clear();
    for (CUpdatePair const& pair : pairs) {
        // Only DiskOnly lacks an archive item, and only the two archive-only states lack a disk
        // item; every other state has both.
        bool const inArchive = pair.m_state != PairState::DiskOnly;
        bool const onDisk = pair.m_state != PairState::ArchiveOnly && pair.m_state != PairState::ArchiveNotSelected;
        CUpdateItem item;
        item.m_archiveIndex = pair.m_archiveIndex;
        item.m_diskIndex = pair.m_diskIndex;
        item.m_existsInArchive = inArchive;
        item.m_existsOnDisk = onDisk;
        switch (actionSet[pair.m_state]) {
        case UpdateAction::Ignore:
            continue;
        case UpdateAction::CopyFromArchive:
            if (!inArchive)
                throw CTextError(UpdateMessage::kInternalCollision);
            break;
        case UpdateAction::CompressFromDisk:
            if (!onDisk)
                throw CTextError(UpdateMessage::kInternalCollision);
            item.m_newData = true;
            item.m_newProperties = true;
            break;
        // A deletion marker needs neither side, because it carries new data and properties of its
        // own.
        case UpdateAction::WriteDeletionMarker:
            item.m_newData = true;
            item.m_newProperties = true;
            item.m_isDeletionMarker = true;
            break;
        default:
            throw CTextError(UpdateMessage::kInternalCollision);
        }
        updateItems.Add(item);
    }
}

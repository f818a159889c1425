// What the update engine does with each item, by the state of the pair of an
// archive item and a disk item of the same name.
//
// A CUpdateActionSet holds one UpdateAction per PairState. The U switch of a
// command string writes a set as letter-digit pairs (letters P Q R X Y Z W for
// the states, digits 0-3 for the actions).
#pragma once

#include "platform/base/Types.h"

#include <array>

enum class PairState : Int32 {
    ArchiveNotSelected = 0, // P: in the archive, not selected by the censor
    ArchiveOnly = 1,        // Q: in the archive and selected, not on disk
    DiskOnly = 2,           // R: on disk only
    ArchiveNewer = 3,       // X: in both, the archive copy is newer
    DiskNewer = 4,          // Y: in both, the disk copy is newer
    SameTimeSameSize = 5,   // Z: in both, equal time and size
    SameTimeOtherSize = 6,  // W: in both, equal time, size different or unknown
};
constexpr int kPairStateCount = 7;

enum class UpdateAction : Int32 {
    Ignore = 0,              // left out of the new archive
    CopyFromArchive = 1,
    CompressFromDisk = 2,
    WriteDeletionMarker = 3,
};

struct CUpdateActionSet {
    std::array<UpdateAction, kPairStateCount> m_actions {};

    UpdateAction& operator[](PairState state) { return m_actions[static_cast<std::size_t>(state)]; }
    UpdateAction operator[](PairState state) const { return m_actions[static_cast<std::size_t>(state)]; }
    friend bool operator==(CUpdateActionSet const&, CUpdateActionSet const&) = default;
};

// A set written as its seven action digits in state order P Q R X Y Z W.
constexpr CUpdateActionSet ActionSetFromDigits(const char (&digits)[kPairStateCount + 1])
{
    CUpdateActionSet set;
    for (int i = 0; i < kPairStateCount; ++i)
        set.m_actions[static_cast<std::size_t>(i)] = static_cast<UpdateAction>(digits[i] - '0');
    return set;
}

// The predefined sets.
inline constexpr CUpdateActionSet AddActionSet = ActionSetFromDigits("1122222");
inline constexpr CUpdateActionSet UpdateActionSet = ActionSetFromDigits("1121212");
inline constexpr CUpdateActionSet FreshenActionSet = ActionSetFromDigits("1101212"); // compress dialog choice
inline constexpr CUpdateActionSet SyncActionSet = ActionSetFromDigits("1021212");    // compress dialog choice
inline constexpr CUpdateActionSet DeleteActionSet = ActionSetFromDigits("1000000");

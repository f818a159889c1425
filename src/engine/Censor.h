// CCensor: which files (on disk, when adding) or which archive items (when
// extracting or testing) an operation touches, built from include and exclude
// names.
//
// A censor is a list of groups, one per folder prefix: a name given with an
// absolute path ("\My Documents\a.txt") lands in the group of its folder
// ("\My Documents\"), a relative name in the group with the empty prefix.
// Prefixes are compared without case. Each group's root node holds the
// group's items (see CensorNode.h).
#pragma once

#include "engine/CensorNode.h"

enum class Recurse {
    No,
    Yes,
};

struct CCensorGroup {
    CWideString m_prefix; // empty or ending in '\'
    CCensorNode m_root;   // its name is empty
};

class CCensor {
public:
    CObjectList<CCensorGroup>& Groups() { return m_groups; }
    CObjectList<CCensorGroup> const& Groups() const { return m_groups; }

    // Index of the group with that prefix (compared without case), or -1.
    int FindGroup(CWideString const& prefix) const;
    // The group with that prefix, created at the end when missing.
    CCensorGroup& FindOrAddGroup(CWideString const& prefix);

    // Exactly one group, and its prefix is empty: every name was relative.
    bool IsSingleRelativeGroup() const { return m_groups.Count() == 1 && m_groups[0].m_prefix.IsEmpty(); }

private:
    CObjectList<CCensorGroup> m_groups;
};

// Adds one name. A trailing separator makes the item select folders only (and
// with them everything inside). An absolute name (starting with a separator or
// a drive mark "X:", or holding a "." or ".." part) moves its leading literal
// folder names into the group prefix.
void AddName(CCensor& censor, CensorList list, CWideString const& path, Recurse recurse);

// Makes the excludes of the group with the empty prefix apply in every other
// group too.
void ExtendExcludes(CCensor& censor);

// Replaces the literal names of `node` and its children (single-part
// non-recursive items, child node names) by their spelling on disk under
// `prefix`; names that cannot be looked up stay as they are.
void NormaliseNames(CWideString const& prefix, CCensorNode& node);
// NormaliseNames for the root of every group with the group's prefix.
void NormaliseNames(CCensor& censor);

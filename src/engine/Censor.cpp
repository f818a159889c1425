// Building a censor from names.
#include "engine/Censor.h"

#include "engine/FileFind.h"
#include "engine/Wildcard.h"
#include "platform/base/FileNameIdentity.h"

namespace {

// A leading empty part (the name began with a separator), a first part of two characters ending in
// ':' (a drive mark), or a '.' or '..' part anywhere makes the name absolute; an empty list is
// relative.
bool IsAbsolute(CWideStringList const& parts)
{
    if (parts.IsEmpty())
        return false;
    CWideString const& first = parts[0];
    if (first.IsEmpty() || (first.Length() == 2 && first[1] == L':'))
        return true;
    for (CWideString const& part : parts) {
        if (part == L".." || part == L".")
            return true;
    }
    return false;
}

// The on-disk spelling of `name` under `prefix`, when it can be looked up.
void TakeDiskSpelling(CWideString const& prefix, CWideString& name)
{
    // Only a literal name stands for one entry that can be looked up; when the lookup fails, the
    // name keeps the spelling it was given.
    if (name.IsEmpty() || HasWildcard(name))
        return;
    CFileFindInfo info;
    if (FindFile(prefix + name, info))
        name = info.m_name;
}

}

int CCensor::FindGroup(CWideString const& prefix) const
{
    for (int i = 0; i < m_groups.Count(); ++i) {
        if (SameFileName(m_groups[i].m_prefix.View(), prefix.View()))
            return i;
    }
    return -1;
}

CCensorGroup& CCensor::FindOrAddGroup(CWideString const& prefix)
{
    int const index = FindGroup(prefix);
    if (index >= 0)
        return m_groups[index];
    CCensorGroup& group = m_groups.AddNew();
    group.m_prefix = prefix;
    return group;
}

void AddName(CCensor& censor, CensorList list, CWideString const& path, Recurse recurse)
{
    CCensorItem item;
    item.m_recursive = recurse == Recurse::Yes;
    SplitPathParts(path, item.m_pathParts);
    // A trailing separator leaves an empty last part; dropping it makes the item folder-only.
    if (item.m_pathParts.Back().IsEmpty()) {
        item.m_pathParts.Delete(item.m_pathParts.Count() - 1);
        item.m_forFiles = false;
    }

    CWideString prefix;
    if (IsAbsolute(item.m_pathParts)) {
        int const count = item.m_pathParts.Count();
        // At most all but the last part move, so a name of two or more parts keeps at least one
        // part in the item, and the first wildcard part stops the move. Example: "\a\*\b.txt"
        // splits into "", "a", "*", "b.txt"; "" and "a" move, giving the prefix "\a\" and the item
        // parts "*", "b.txt".
        int const prefixParts = count > 1 ? count - 1 : 1;
        int moved = 0;
        while (moved < prefixParts && !HasWildcard(item.m_pathParts[moved])) {
            prefix += item.m_pathParts[moved];
            prefix += L'\\';
            ++moved;
        }
        item.m_pathParts.Delete(0, moved);
    }
    // AddItem then pushes the item's leading literal parts further down into child nodes.
    censor.FindOrAddGroup(prefix).m_root.AddItem(list, std::move(item));
}

void ExtendExcludes(CCensor& censor)
{
    // Without a group of relative names there are no excludes to spread.
    int const relative = censor.FindGroup(CWideString());
    if (relative < 0)
        return;
    CObjectList<CCensorGroup>& groups = censor.Groups();
    for (int i = 0; i < groups.Count(); ++i) {
        if (i != relative)
            groups[i].m_root.MergeExcludes(groups[relative].m_root);
    }
}

void NormaliseNames(CWideString const& prefix, CCensorNode& node)
{
    for (CensorList const list : { CensorList::Include, CensorList::Exclude }) {
        for (CCensorItem& item : node.Items(list)) {
            // Only a one-part non-recursive item names a single entry directly in this folder.
            if (!item.m_recursive && item.m_pathParts.Count() == 1)
                TakeDiskSpelling(prefix, item.m_pathParts[0]);
        }
    }
    for (CCensorNode& child : node.Children()) {
        CWideString name = child.Name();
        // The child is renamed before the recursion, so the prefix passed down uses the disk
        // spelling.
        TakeDiskSpelling(prefix, name);
        child.SetName(name);
        NormaliseNames(prefix + name + L'\\', child);
    }
}

void NormaliseNames(CCensor& censor)
{
    for (CCensorGroup& group : censor.Groups())
        NormaliseNames(group.m_prefix, group.m_root);
}

// List view items and their state bookkeeping.
#include "platform/gui/controls/ListItems.h"

#include "platform/gui/controls/MergeSort.h"

#include <algorithm>

void CListItems::Account(UINT state, int sign)
{
    // Keeps the counts of selected and cut items in step with the states: +1 counts a state in, -1
    // takes it out.
    if (state & LVIS_SELECTED)
        m_selected += sign;
    if (state & LVIS_CUT)
        m_cut += sign;
}

int CListItems::Insert(int index, Item item)
{
    index = std::clamp(index, 0, Count());
    // The focus index shifts first. If the new item carries the focus, the old focused item loses
    // its flag, so one item at most is focused.
    m_focused = IndexAfterInsert(m_focused, index);
    if (item.m_state & LVIS_FOCUSED) {
        if (m_focused >= 0)
            m_items[static_cast<std::size_t>(m_focused)].m_state &= ~LVIS_FOCUSED;
        m_focused = index;
    }
    Account(item.m_state, +1);
    m_items.insert(m_items.begin() + index, std::move(item));
    return index;
}

void CListItems::Erase(int index)
{
    if (!Valid(index))
        return;
    // Counts drop before removal; erasing the focused item leaves no focus.
    Account(At(index).m_state, -1);
    m_items.erase(m_items.begin() + index);
    m_focused = IndexAfterErase(m_focused, index);
}

void CListItems::Clear()
{
    m_items.clear();
    m_selected = 0;
    m_cut = 0;
    m_focused = -1;
}

void CListItems::Reserve(int count)
{
    // Room is only a hint: a wild count must not take all memory up front.
    constexpr int kMostReserved = 1 << 20;
    if (count > 0)
        m_items.reserve(static_cast<std::size_t>(std::min(count, kMostReserved)));
}

UINT CListItems::SetState(int index, UINT state, UINT mask)
{
    if (!Valid(index))
        return 0;
    Item& item = At(index);
    UINT old = item.m_state;
    // Only bits in mask change. For example, old 0x3, state 0, mask 0x2 gives 0x1. An unchanged
    // state returns before any bookkeeping.
    UINT updated = (old & ~mask) | (state & mask);
    if (updated == old)
        return old;
    Account(old, -1);
    Account(updated, +1);
    item.m_state = updated;
    // Gaining the focus takes it from the item that held it; losing it leaves none. The old state
    // is returned.
    if ((updated & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        if (m_focused >= 0 && m_focused != index)
            m_items[static_cast<std::size_t>(m_focused)].m_state &= ~LVIS_FOCUSED;
        m_focused = index;
    } else if (!(updated & LVIS_FOCUSED) && (old & LVIS_FOCUSED)) {
        m_focused = -1;
    }
    return old;
}

const CListItems::Text& CListItems::TextOf(int index, int subItem) const
{
    // The static texts give a reference that stays valid for a missing or unset sub-item.
    static const Text empty;
    static const Text asked { {}, true };
    const Item& item = At(index);
    // Sub-item 0 or below is the item's own text.
    if (subItem <= 0)
        return item.m_text;
    auto slot = static_cast<std::size_t>(subItem - 1);
    if (slot < item.m_subItems.size() && item.m_subItems[slot].m_set)
        return item.m_subItems[slot];
    // An owner that answers for an item's text answers for its columns too.
    return item.m_text.m_callback ? asked : empty;
}

void CListItems::SetText(int index, int subItem, Text text)
{
    Item& item = At(index);
    if (subItem <= 0) {
        item.m_text = std::move(text);
        return;
    }
    auto slot = static_cast<std::size_t>(subItem - 1);
    // Grows the sub-item list as needed; slots skipped on the way stay unset, so TextOf reads them
    // as empty or owner-supplied.
    if (slot >= item.m_subItems.size())
        item.m_subItems.resize(slot + 1);
    item.m_subItems[slot] = std::move(text);
    item.m_subItems[slot].m_set = true;
}

bool CListItems::Sort(const std::function<bool(int, int)>& less, std::vector<int>& order)
{
    // Sorts a list of item indexes, not the items. order[i] ends up as the old index of the item
    // now at position i.
    order.resize(m_items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    MergeSort(order, less);
    // A sort that changed the count leaves the items untouched and returns false.
    if (order.size() != m_items.size())
        return false;
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (int from : order)
        sorted.push_back(std::move(m_items[static_cast<std::size_t>(from)]));
    m_items = std::move(sorted);
    // Positions changed, so the focused item is found again by its state flag.
    m_focused = -1;
    for (int i = 0; i < Count(); ++i) {
        if (At(i).m_state & LVIS_FOCUSED) {
            m_focused = i;
            break;
        }
    }
    return true;
}

// Indexes at or after the insert point move down one; -1 stays -1 for any position of 0 or more.
int IndexAfterInsert(int index, int position) { return index >= position ? index + 1 : index; }

int IndexAfterErase(int index, int position)
{
    // The erased index itself becomes -1; later indexes move up one.
    if (index == position)
        return -1;
    return index > position ? index - 1 : index;
}

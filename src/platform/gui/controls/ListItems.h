// CListItems: the items of a list view — texts (or the owner's promise to
// answer them), images, parameters and states — with the bookkeeping that
// keeps the common questions cheap on long lists: how many items are
// selected and which one has the focus are counted as states change, never
// found by walking the items.
#pragma once

#include "platform/gui/CommCtrl.h"

#include <functional>
#include <string>
#include <vector>

class CListItems {
public:
    // A text of an item or sub-item: its own, or asked from the owner.
    struct Text {
        std::wstring m_value;
        bool m_callback = false;
        // Sub-items only: whether the text was ever given.
        bool m_set = false;
    };

    struct Item {
        Text m_text;
        int m_image = 0;
        LPARAM m_param = 0;
        UINT m_state = 0;
        int m_indent = 0;
        // Texts of sub-items 1, 2, ...; shorter when the rest were never given.
        std::vector<Text> m_subItems;
    };

    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    const Item& At(int index) const { return m_items[static_cast<std::size_t>(index)]; }
    Item& At(int index) { return m_items[static_cast<std::size_t>(index)]; }

    // Inserts at index (cut to the end); returns where the item went. The
    // item's focus and selection are taken over as given.
    int Insert(int index, Item item);
    void Erase(int index);
    void Clear();
    void Reserve(int count);

    // Changes the bits of mask to those of state; returns the old state.
    // Giving one item the focus takes it from the item that had it.
    UINT SetState(int index, UINT state, UINT mask);

    const Text& TextOf(int index, int subItem) const;
    void SetText(int index, int subItem, Text text);

    int SelectedCount() const { return m_selected; }
    int CutCount() const { return m_cut; }
    int Focused() const { return m_focused; }

    // Reorders the items stably by less, which compares two items by their
    // positions before the sort; states go with their items. order receives
    // the old position of each item in its new place. False (and nothing
    // moved) when less changed the number of items.
    bool Sort(const std::function<bool(int, int)>& less, std::vector<int>& order);

private:
    void Account(UINT state, int sign);

    std::vector<Item> m_items;
    int m_selected = 0;
    int m_cut = 0;
    int m_focused = -1;
};

// Where an index (of a selection mark, a hot item, ...) goes when an item is
// inserted at or removed from position: it follows its item, and becomes -1
// when its item is the one removed.
int IndexAfterInsert(int index, int position);
int IndexAfterErase(int index, int position);

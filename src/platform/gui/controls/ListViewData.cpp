// The list view's items, their states and its columns, as the control's
// messages change them; every change the owner should know of is announced.
#include "platform/gui/controls/ListViewControl.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/controls/ControlText.h"

#include <algorithm>

namespace {

// Sub-item numbers beyond this are refused: an item keeps a slot for every
// sub-item below the highest one it has.
constexpr int kMaxSubItem = 1024;

// The callback flag comes from IsCallbackText; the value is whatever OwnerText makes of the
// pointer, even for a callback.
CListItems::Text TextFrom(LPCWSTR text)
{
    CListItems::Text result;
    result.m_callback = IsCallbackText(text);
    result.m_value = OwnerText(text);
    return result;
}

// Takes the text, image, parameter and indent an LVITEM carries.
void TakeFields(CListItems::Item& item, const LVITEM& source)
{
    // Only the fields the mask names change; state is left to callers because it needs its own
    // notices.
    if (source.mask & LVIF_TEXT)
        item.m_text = TextFrom(source.pszText);
    if (source.mask & LVIF_IMAGE)
        item.m_image = source.iImage;
    if (source.mask & LVIF_PARAM)
        item.m_param = source.lParam;
    if (source.mask & LVIF_INDENT)
        item.m_indent = source.iIndent;
}

}

int CListViewControl::InsertItem(const LVITEM& source)
{
    // Items are inserted as sub-item 0 only; sub-item texts go through SetItem.
    if (source.iSubItem != 0)
        return -1;
    CListItems::Item item;
    TakeFields(item, source);
    if (source.mask & LVIF_STATE)
        item.m_state = source.state & source.stateMask;
    // Under LVS_SINGLESEL a selected newcomer first clears the existing selection, with notices
    // that may end the control.
    if ((m_style & LVS_SINGLESEL) && (item.m_state & LVIS_SELECTED) && m_items.SelectedCount() > 0)
        DeselectAll();
    if (!Alive())
        return -1;

    int position = source.iItem;
    // Sorted styles place the item by name and ignore iItem, except for callback texts, which keep
    // the asked position.
    if ((m_style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !item.m_text.m_callback) {
        // Binary search for the first item that sorts after the new one.
        bool descending = (m_style & LVS_SORTDESCENDING) != 0;
        int low = 0;
        int high = m_items.Count();
        while (low < high) {
            int middle = low + (high - low) / 2;
            int order = CompareNames(m_items.TextOf(middle, 0).m_value, item.m_text.m_value);
            // Equal names count as before, so a new name lands after its equals: inserting B into
            // A, B, B, C ascending gives position 3.
            bool before = descending ? order >= 0 : order <= 0;
            if (before)
                low = middle + 1;
            else
                high = middle;
        }
        position = low;
    }
    // Insert cuts the position to the end and returns where the item went.
    int index = m_items.Insert(position, std::move(item));
    // Indices at or after the new item move up by one.
    m_selectionMark = IndexAfterInsert(m_selectionMark, index);
    m_hotItem = IndexAfterInsert(m_hotItem, index);
    m_editItem = IndexAfterInsert(m_editItem, index);
    Relayout();
    // Every item from the new one on has moved, so all of them repaint.
    InvalidateFrom(index);
    NMLISTVIEW notice {};
    notice.iItem = index;
    notice.lParam = m_items.At(index).m_param;
    Notify(LVN_INSERTITEM, notice.hdr);
    return index;
}

bool CListViewControl::SetItem(const LVITEM& source)
{
    int index = source.iItem;
    // The cap matters because setting a sub-item's text gives the item a slot for every sub-item
    // below it.
    if (!m_items.Valid(index) || source.iSubItem < 0 || source.iSubItem > kMaxSubItem)
        return false;
    if (source.iSubItem > 0) {
        // Sub-items hold only text; any other request for them is refused.
        if (!(source.mask & LVIF_TEXT))
            return false;
        // Sub-item texts change without LVN_ITEMCHANGING or LVN_ITEMCHANGED.
        m_items.SetText(index, source.iSubItem, TextFrom(source.pszText));
        InvalidateItem(index);
        return true;
    }
    // State is left out here; it goes through ChangeState below with notices of its own.
    UINT changed = source.mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
    if (changed) {
        UINT state = m_items.At(index).m_state;
        // The notice carries the unchanged state as both old and new, and uChanged names the
        // fields; a refusal also skips the state part.
        if (ItemChangeNotice(LVN_ITEMCHANGING, index, state, state, changed) || !Alive() || !m_items.Valid(index))
            return false;
        TakeFields(m_items.At(index), source);
        InvalidateItem(index);
        ItemChangeNotice(LVN_ITEMCHANGED, index, state, state, changed);
        if (!Alive())
            return false;
    }
    // State is applied after the fields, so a refused state change returns false with the fields
    // already changed.
    if (source.mask & LVIF_STATE)
        return ChangeState(index, source.state, source.stateMask);
    return true;
}

bool CListViewControl::GetItem(LVITEM& target)
{
    int index = target.iItem;
    if (!m_items.Valid(index) || target.iSubItem < 0)
        return false;
    if (target.mask & LVIF_TEXT)
        CopyOut(DisplayText(index, target.iSubItem), target.pszText, target.cchTextMax);
    // DisplayText may have asked the owner, who may have deleted items meanwhile.
    if (!m_items.Valid(index))
        return false;
    // For sub-items only the text is answered.
    if (target.iSubItem == 0) {
        if (target.mask & LVIF_IMAGE)
            target.iImage = DisplayImage(index);
        if (!m_items.Valid(index))
            return false;
        const CListItems::Item& item = m_items.At(index);
        if (target.mask & LVIF_PARAM)
            target.lParam = item.m_param;
        // Only the bits the caller's stateMask names come back.
        if (target.mask & LVIF_STATE)
            target.state = item.m_state & target.stateMask;
        if (target.mask & LVIF_INDENT)
            target.iIndent = item.m_indent;
    }
    return true;
}

int CListViewControl::GetItemText(int index, LVITEM& target)
{
    if (!m_items.Valid(index) || target.iSubItem < 0)
        return 0;
    return CopyOut(DisplayText(index, target.iSubItem), target.pszText, target.cchTextMax);
}

bool CListViewControl::DeleteItem(int index)
{
    if (!m_items.Valid(index))
        return false;
    // An edit on this item ends before the item goes.
    if (index == m_editItem)
        m_editor.End(false);
    NMLISTVIEW notice {};
    notice.iItem = index;
    notice.lParam = m_items.At(index).m_param;
    // The owner is told while the item still exists; its answer is not used.
    Notify(LVN_DELETEITEM, notice.hdr);
    if (!Alive() || !m_items.Valid(index))
        return false;
    // Indices after the item move down by one; those on it become -1.
    m_items.Erase(index);
    m_selectionMark = IndexAfterErase(m_selectionMark, index);
    m_hotItem = IndexAfterErase(m_hotItem, index);
    m_editItem = IndexAfterErase(m_editItem, index);
    Relayout();
    // The content shrank, so the origin is pulled back within the new maximum.
    ClampOrigin();
    InvalidateFrom(index);
    return true;
}

bool CListViewControl::DeleteAllItems()
{
    // Any edit ends, whichever item it was on.
    m_editor.End(false);
    if (m_items.Count() > 0) {
        NMLISTVIEW notice {};
        notice.iItem = -1;
        // An owner that answers TRUE needs no notice for each item.
        if (!Notify(LVN_DELETEALLITEMS, notice.hdr)) {
            // The count is reread each pass and the loop stops if the control goes away.
            for (int i = 0; i < m_items.Count() && Alive(); ++i) {
                NMLISTVIEW each {};
                each.iItem = i;
                each.lParam = m_items.At(i).m_param;
                Notify(LVN_DELETEITEM, each.hdr);
            }
        }
    }
    m_items.Clear();
    m_selectionMark = -1;
    m_hotItem = -1;
    m_editItem = -1;
    // An empty list shows from its top-left.
    m_origin = POINT {};
    Relayout();
    Invalidate();
    return true;
}

bool CListViewControl::ChangeState(int index, UINT state, UINT mask)
{
    // Index -1 changes each item in turn; a refusal makes the result false but the remaining items
    // are still changed.
    if (index == -1) {
        bool all = true;
        for (int i = 0; i < m_items.Count() && Alive(); ++i)
            all = ChangeState(i, state, mask) && all;
        return all && Alive();
    }
    if (!m_items.Valid(index))
        return false;
    UINT old = m_items.At(index).m_state;
    // With old 0x3 (focused and selected), mask LVIS_SELECTED and state 0, the new state is 0x1.
    UINT updated = (old & ~mask) | (state & mask);
    // No change means true with no notices.
    if (updated == old)
        return true;
    // Newly selecting under LVS_SINGLESEL first deselects every other item, each with its own
    // notices.
    if ((m_style & LVS_SINGLESEL) && (updated & LVIS_SELECTED) && !(old & LVIS_SELECTED)) {
        for (int i = 0; i < m_items.Count() && Alive(); ++i) {
            if (i != index && (m_items.At(i).m_state & LVIS_SELECTED))
                ChangeState(i, 0, LVIS_SELECTED);
        }
    }
    // Focus leaves the item that had it, with a notice of its own.
    int focused = m_items.Focused();
    // The item that had the focus loses it first, found through the kept focus index rather than a
    // scan.
    if ((updated & LVIS_FOCUSED) && !(old & LVIS_FOCUSED) && focused >= 0 && focused != index)
        ChangeState(focused, 0, LVIS_FOCUSED);
    if (!Alive() || !m_items.Valid(index))
        return false;
    // Those nested changes ran owner code that may have changed this item, so old and new state
    // are worked out again.
    old = m_items.At(index).m_state;
    updated = (old & ~mask) | (state & mask);
    if (updated == old)
        return true;
    // The notice carries the new and old state; a nonzero answer refuses the change.
    if (ItemChangeNotice(LVN_ITEMCHANGING, index, updated, old, LVIF_STATE) || !Alive() || !m_items.Valid(index))
        return false;
    // SetState keeps the selected count and the focus index in step with the new bits.
    m_items.SetState(index, state, mask);
    InvalidateItem(index);
    ItemChangeNotice(LVN_ITEMCHANGED, index, updated, old, LVIF_STATE);
    return Alive();
}

bool CListViewControl::SelectOnly(int index)
{
    if (!m_items.Valid(index))
        return false;
    // The scan is skipped when nothing else is selected: this item selected and a count of 1 gives
    // 1 > 1, false.
    if (m_items.SelectedCount() > (m_items.At(index).m_state & LVIS_SELECTED ? 1 : 0)) {
        for (int i = 0; i < m_items.Count() && Alive(); ++i) {
            if (i != index && (m_items.At(i).m_state & LVIS_SELECTED))
                ChangeState(i, 0, LVIS_SELECTED);
        }
    }
    if (!Alive() || !m_items.Valid(index))
        return false;
    // The mark moves before the change, so it is set even when the owner refuses.
    m_selectionMark = index;
    return ChangeState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

bool CListViewControl::SelectRange(int from, int to)
{
    if (!m_items.Valid(from) || !m_items.Valid(to))
        return false;
    // A range from 5 to 2 selects 2 to 5.
    if (from > to)
        std::swap(from, to);
    for (int i = 0; i < m_items.Count() && Alive(); ++i) {
        bool inside = i >= from && i <= to;
        // Only items whose selection differs from the wanted one are changed and announced.
        if (((m_items.At(i).m_state & LVIS_SELECTED) != 0) != inside)
            ChangeState(i, inside ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    return Alive();
}

bool CListViewControl::DeselectAll()
{
    // The walk stops once the selected count reaches zero, so a selection near the top ends it
    // early.
    for (int i = 0; i < m_items.Count() && m_items.SelectedCount() > 0 && Alive(); ++i) {
        if (m_items.At(i).m_state & LVIS_SELECTED)
            ChangeState(i, 0, LVIS_SELECTED);
    }
    return Alive();
}

bool CListViewControl::SetFocusItem(int index) { return ChangeState(index, LVIS_FOCUSED, LVIS_FOCUSED); }

int CListViewControl::NextItem(int start, UINT flags)
{
    // Every wanted bit must be set; with none wanted, any item matches.
    UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int index) { return (m_items.At(index).m_state & wanted) == wanted; };
    UINT geometry = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
    // A geometric search walks neighbours from start in one direction; start itself is never a
    // candidate.
    if (geometry) {
        if (!m_items.Valid(start))
            return -1;
        CListLayout::Direction direction = geometry & LVNI_ABOVE   ? CListLayout::Direction::Up
                                           : geometry & LVNI_BELOW ? CListLayout::Direction::Down
                                           : geometry & LVNI_TOLEFT ? CListLayout::Direction::Left
                                                                    : CListLayout::Direction::Right;
        std::shared_ptr<const CListLayout> layout = Layout();
        // The layout is held for the whole walk; Neighbour's -1 at an edge ends it.
        for (int index = layout->Neighbour(start, direction); index >= 0; index = layout->Neighbour(index, direction)) {
            if (matches(index))
                return index;
        }
        return -1;
    }
    // The kept focus index answers without a scan; it counts only when it lies after start, and
    // start -1 accepts any focused item.
    if (wanted == LVNI_FOCUSED)
        return m_items.Focused() > start ? m_items.Focused() : -1;
    // Without any selection the scan is skipped.
    if ((wanted & LVNI_SELECTED) && m_items.SelectedCount() == 0)
        return -1;
    // A start of -1 begins the scan at item 0.
    for (int index = std::max(0, start + 1); index < m_items.Count(); ++index) {
        if (matches(index))
            return index;
    }
    return -1;
}

int CListViewControl::FindItem(int start, const LVFINDINFO& find)
{
    int count = m_items.Count();
    // Without a parameter or string flag there is nothing to search for.
    if (count == 0 || !(find.flags & (LVFI_PARAM | LVFI_STRING | LVFI_PARTIAL)))
        return -1;
    std::wstring wanted = OwnerText(find.psz);
    int first = std::max(0, start + 1);
    // Without LVFI_WRAP the search runs from first to the end; with it, count steps wrap round: 5
    // items and start 3 visit 4, 0, 1, 2, 3.
    int steps = (find.flags & LVFI_WRAP) ? count : count - first;
    for (int step = 0; step < steps && Alive(); ++step) {
        int index = (first + step) % count;
        // Asking the owner for texts may delete items, so an index past the current count ends the
        // search.
        if (index >= m_items.Count())
            break;
        if (find.flags & LVFI_PARAM) {
            if (m_items.At(index).m_param == find.lParam)
                return index;
            continue;
        }
        std::wstring text = DisplayText(index, 0);
        // LVFI_PARTIAL matches a prefix; otherwise the whole name must compare equal.
        bool match = (find.flags & LVFI_PARTIAL) ? NameStartsWith(text, wanted)
                                                 : CompareNames(text, wanted) == 0;
        if (match)
            return index;
    }
    return -1;
}

bool CListViewControl::SortItems(PFNLVCOMPARE compare, LPARAM data, bool byIndex)
{
    if (!compare)
        return false;
    // The edit ends first because items are about to move.
    m_editor.End(true);
    if (!Alive())
        return false;
    // The parameters as they are now: a comparison that changes an item's
    // parameter does not change what it is sorted by.
    std::vector<LPARAM> params(static_cast<std::size_t>(m_items.Count()));
    for (int i = 0; i < m_items.Count(); ++i)
        params[static_cast<std::size_t>(i)] = byIndex ? i : m_items.At(i).m_param;
    std::vector<int> order;
    // Sort refuses, with nothing moved, when the comparisons changed the number of items.
    bool sorted = m_items.Sort(
        [&](int a, int b) {
            return compare(params[static_cast<std::size_t>(a)], params[static_cast<std::size_t>(b)], data) < 0;
        },
        order);
    if (!Alive() || !sorted)
        return false;
    // The selection mark and the hot item follow their items.
    std::vector<int> newPosition(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    // An index that was -1 stays -1.
    auto follow = [&](int index) { return m_items.Valid(index) ? newPosition[static_cast<std::size_t>(index)] : -1; };
    m_selectionMark = follow(m_selectionMark);
    m_hotItem = follow(m_hotItem);
    Invalidate();
    return true;
}

int CListViewControl::InsertColumn(int index, const LVCOLUMN& source)
{
    CListColumns::Column column;
    if (source.mask & LVCF_FMT)
        column.m_format = source.fmt & LVCFMT_JUSTIFYMASK;
    // A missing width defaults to 60 scaled by the theme; negative widths become 0.
    column.m_width = (source.mask & LVCF_WIDTH) ? std::max(0, source.cx) : CSystemTheme::Scale(60);
    if (source.mask & LVCF_TEXT)
        column.m_title = OwnerText(source.pszText);
    if (source.mask & LVCF_IMAGE)
        column.m_image = source.iImage;
    // The index is cut to 0..Count().
    index = std::clamp(index, 0, m_columns.Count());
    // Without LVCF_SUBITEM the column shows the sub-item of its own index.
    column.m_subItem = (source.mask & LVCF_SUBITEM) ? std::clamp(source.iSubItem, 0, kMaxSubItem) : index;
    int order = (source.mask & LVCF_ORDER) ? source.iOrder : -1;
    int inserted = m_columns.Insert(index, std::move(column), order);
    // The first column always reads from the left.
    if (m_columns.Count() > 0)
        m_columns.At(0).m_format = LVCFMT_LEFT;
    Relayout();
    Invalidate();
    return inserted;
}

bool CListViewControl::SetColumn(int index, const LVCOLUMN& source)
{
    if (!m_columns.Valid(index))
        return false;
    CListColumns::Column& column = m_columns.At(index);
    // Column 0's format never changes.
    if ((source.mask & LVCF_FMT) && index != 0)
        column.m_format = source.fmt & LVCFMT_JUSTIFYMASK;
    if (source.mask & LVCF_WIDTH)
        column.m_width = std::max(0, source.cx);
    if (source.mask & LVCF_TEXT)
        column.m_title = OwnerText(source.pszText);
    if (source.mask & LVCF_IMAGE)
        column.m_image = source.iImage;
    if (source.mask & LVCF_SUBITEM)
        column.m_subItem = std::clamp(source.iSubItem, 0, kMaxSubItem);
    if (source.mask & LVCF_ORDER) {
        std::vector<int> order = m_columns.Order();
        // The column is taken out of the display order and put back at iOrder, clamped: order {0,
        // 1, 2}, index 2, iOrder 0 give {2, 0, 1}.
        order.erase(std::find(order.begin(), order.end(), index));
        int position = std::clamp(source.iOrder, 0, static_cast<int>(order.size()));
        order.insert(order.begin() + position, index);
        m_columns.SetOrder(order);
    }
    Relayout();
    Invalidate();
    return true;
}

bool CListViewControl::GetColumn(int index, LVCOLUMN& target) const
{
    if (!m_columns.Valid(index))
        return false;
    const CListColumns::Column& column = m_columns.At(index);
    if (target.mask & LVCF_FMT)
        target.fmt = column.m_format;
    if (target.mask & LVCF_WIDTH)
        target.cx = column.m_width;
    if (target.mask & LVCF_TEXT)
        CopyOut(column.m_title, target.pszText, target.cchTextMax);
    if (target.mask & LVCF_SUBITEM)
        target.iSubItem = column.m_subItem;
    if (target.mask & LVCF_IMAGE)
        target.iImage = column.m_image;
    // iOrder reports the column's place in the display order.
    if (target.mask & LVCF_ORDER)
        target.iOrder = m_columns.DisplayPosition(index);
    return true;
}

bool CListViewControl::SetColumnWidth(int index, int width)
{
    if (ViewStyle() == LVS_LIST) {
        // List view has a single width for all columns, set through column 0 only and only with a
        // positive width.
        if (index != 0 || width <= 0)
            return false;
        m_listColumnWidth = width;
        Relayout();
        Invalidate();
        return true;
    }
    if (ViewStyle() != LVS_REPORT || !m_columns.Valid(index))
        return false;
    // Autosizing measures the column's sub-item text of every item, asking the owner for callback
    // texts, and for USEHEADER the title too.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // A copy, since asking the owner may replace the layout that owns the metrics.
        const CListMetrics metrics = Layout()->Metrics();
        bool useHeader = width == LVSCW_AUTOSIZE_USEHEADER;
        int subItem = m_columns.At(index).m_subItem;
        int widest = useHeader ? TextWidth(m_columns.At(index).m_title) : 0;
        for (int i = 0; i < m_items.Count() && Alive(); ++i)
            widest = std::max(widest, TextWidth(DisplayText(i, subItem)));
        if (!Alive() || !m_columns.Valid(index))
            return false;
        // Column 0 also holds the small icon and the gap after it.
        if (index == 0 && metrics.m_smallIcon.cx > 0)
            widest += metrics.m_smallIcon.cx + metrics.m_gap;
        // A widest text of 80 with a gap of 2 gives a width of 88.
        width = widest + 4 * metrics.m_gap;
        // The last column of the display takes what the client area has left.
        if (useHeader && m_columns.Order().back() == index) {
            RECT area = ItemsArea();
            width = std::max(width, static_cast<int>(area.right - area.left) - m_columns.Left(index));
        }
    }
    m_columns.At(index).m_width = std::max(0, width);
    Relayout();
    Invalidate();
    return true;
}

HIMAGELIST CListViewControl::SetImageList(int kind, HIMAGELIST list)
{
    // Any other kind is refused with null and nothing changes.
    HIMAGELIST* slot = kind == LVSIL_NORMAL ? &m_largeImages
                       : kind == LVSIL_SMALL ? &m_smallImages
                       : kind == LVSIL_STATE ? &m_stateImages
                                             : nullptr;
    if (!slot)
        return nullptr;
    // The old list goes back to the caller and is not destroyed here.
    HIMAGELIST old = *slot;
    *slot = list;
    Relayout();
    Invalidate();
    return old;
}

// The list view control: creation, the message dispatch, the owner's
// answers to display requests, and in-place label editing. The items, states
// and columns are in ListViewData.cpp, geometry and scrolling in
// ListViewGeometry.cpp.
#include "platform/gui/controls/ListViewControl.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WindowManager.h"
#include "platform/gui/controls/ControlText.h"
#include "platform/gui/controls/ListViewInput.h"
#include "platform/gui/controls/ListViewPainter.h"

#include <algorithm>

ATOM CListViewControl::RegisterWindowClass()
{
    // A function-local static registers the class on the first call only; every later call returns
    // the same atom.
    static ATOM const atom = RegisterControlClass(WC_LISTVIEW, ObjectWindowProc<CListViewControl>);
    return atom;
}

CListViewControl::CListViewControl(HWND, const CREATESTRUCT& create)
    : CItemViewControl(create)
{
    // The handler is kept in the base's m_input; ListInput's static_cast back to CListViewInput
    // holds because this is the object put there.
    m_input = std::make_unique<CListViewInput>(*this);
}

CListViewControl::~CListViewControl() { DestroyImageLists(); }

CListViewInput& CListViewControl::ListInput() { return static_cast<CListViewInput&>(*m_input); }

void CListViewControl::DestroyImageLists()
{
    // Shared lists belong to someone else and are left alone, pointers included.
    if (m_style & LVS_SHAREIMAGELISTS)
        return;
    // Each slot is destroyed only when set and then cleared, so a second call destroys nothing
    // twice.
    for (HIMAGELIST* list : { &m_smallImages, &m_largeImages, &m_stateImages }) {
        if (*list)
            ImageList_Destroy(*list);
        *list = nullptr;
    }
}

// --- Dispatch -------------------------------------------------------------------

void CListViewControl::Paint() { CListViewPainter(*this).Paint(Window()); }

void CListViewControl::OnResized() { OnSize(); }

// Deleting the items here sends the owner its LVN_DELETEALLITEMS or LVN_DELETEITEM notices before
// the window goes.
void CListViewControl::OnDestroyed() { DeleteAllItems(); }

std::optional<LRESULT> CListViewControl::OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The list view's own messages are the 0x100 codes from LVM_FIRST; nullopt reports any other
    // message as not handled here.
    if (message >= LVM_FIRST && message < LVM_FIRST + 0x100)
        return OnItemMessage(message, wParam, lParam);
    return std::nullopt;
}

void CListViewControl::OnFontChanged() { Relayout(); }

void CListViewControl::OnRedrawResumed()
{
    // Changes made while redraw was off may not have been laid out or drawn, so both are redone in
    // full.
    Relayout();
    Invalidate();
}

void CListViewControl::OnFocusChanged() { Invalidate(); }

// Unknown codes fall through to OnColumnMessage and then OnViewMessage, whose default answers 0.
LRESULT CListViewControl::OnItemMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* item = reinterpret_cast<LVITEM*>(lParam);
    int index = static_cast<int>(wParam);
    switch (message) {
    case LVM_GETITEMCOUNT:
        return m_items.Count();
    case LVM_SETITEMCOUNT:
        // Only storage is reserved; the item count stays as it is.
        m_items.Reserve(index);
        return TRUE;
    case LVM_INSERTITEM:
        return item ? InsertItem(*item) : -1;
    case LVM_SETITEM:
        return item && SetItem(*item) ? TRUE : FALSE;
    case LVM_GETITEM:
        return item && GetItem(*item) ? TRUE : FALSE;
    case LVM_GETITEMTEXT:
        return item ? GetItemText(index, *item) : 0;
    case LVM_SETITEMTEXT:
        // The index comes from wParam; the caller's iItem and mask are overwritten so SetItem
        // changes only the text of item->iSubItem.
        if (!item || !m_items.Valid(index))
            return FALSE;
        item->iItem = index;
        item->mask = LVIF_TEXT;
        return SetItem(*item) ? TRUE : FALSE;
    case LVM_DELETEITEM:
        return DeleteItem(index) ? TRUE : FALSE;
    case LVM_DELETEALLITEMS:
        return DeleteAllItems() ? TRUE : FALSE;
    case LVM_SETITEMSTATE:
        if (!item)
            return FALSE;
        // ChangeState reads index -1 as every item.
        return ChangeState(index, item->state, item->stateMask) ? TRUE : FALSE;
    case LVM_GETITEMSTATE:
        // lParam is the mask of state bits wanted; an invalid index answers 0.
        return m_items.Valid(index) ? static_cast<LRESULT>(m_items.At(index).m_state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM:
        // Only the low word of lParam holds LVNI flags.
        return NextItem(index, static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETSELECTEDCOUNT:
        return m_items.SelectedCount();
    case LVM_FINDITEM:
        return lParam ? FindItem(index, *reinterpret_cast<const LVFINDINFO*>(lParam)) : -1;
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
        // wParam is the caller's data handed to every comparison; LVM_SORTITEMSEX compares item
        // positions instead of parameters.
        return SortItems(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam),
                         message == LVM_SORTITEMSEX)
                   ? TRUE
                   : FALSE;
    case LVM_GETSELECTIONMARK:
        return m_selectionMark;
    case LVM_SETSELECTIONMARK: {
        int old = m_selectionMark;
        // SetSelectionMark turns an invalid index into -1; the old mark is the answer.
        SetSelectionMark(static_cast<int>(lParam));
        return old;
    }
    case LVM_EDITLABEL:
        return reinterpret_cast<LRESULT>(EditLabel(index));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(m_editor.Edit());
    default:
        return OnColumnMessage(message, wParam, lParam);
    }
}

LRESULT CListViewControl::OnColumnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    int index = static_cast<int>(wParam);
    auto* column = reinterpret_cast<LVCOLUMN*>(lParam);
    switch (message) {
    case LVM_INSERTCOLUMN:
        return column ? InsertColumn(index, *column) : -1;
    case LVM_SETCOLUMN:
        return column && SetColumn(index, *column) ? TRUE : FALSE;
    case LVM_GETCOLUMN:
        return column && GetColumn(index, *column) ? TRUE : FALSE;
    case LVM_DELETECOLUMN:
        if (!m_columns.Erase(index))
            return FALSE;
        Relayout();
        Invalidate();
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        // The list view has one width for all its columns, whatever wParam says.
        if (ViewStyle() == LVS_LIST)
            return Layout()->Metrics().m_columnWidth;
        // Views other than report and list answer 0.
        return ViewStyle() == LVS_REPORT && m_columns.Valid(index) ? m_columns.At(index).m_width : 0;
    case LVM_SETCOLUMNWIDTH:
        // The low word is read as a signed short so the negative LVSCW_AUTOSIZE values (-1 and -2)
        // survive the conversion.
        return SetColumnWidth(index, static_cast<short>(LOWORD(lParam))) ? TRUE : FALSE;
    case LVM_SETCOLUMNORDERARRAY: {
        auto* order = reinterpret_cast<const int*>(lParam);
        // wParam must be exactly the column count: with 3 columns the array must hold 3 entries.
        if (!order || index != m_columns.Count())
            return FALSE;
        if (!m_columns.SetOrder(std::vector<int>(order, order + index)))
            return FALSE;
        Relayout();
        Invalidate();
        return TRUE;
    }
    case LVM_GETCOLUMNORDERARRAY: {
        auto* order = reinterpret_cast<int*>(lParam);
        if (!order || index != m_columns.Count())
            return FALSE;
        // Exactly Count() entries are written, matching the check above.
        std::copy(m_columns.Order().begin(), m_columns.Order().end(), order);
        return TRUE;
    }
    case LVM_GETHEADER:
        // The header is drawn by the control itself, not a window of its own.
        return 0;
    default:
        return OnViewMessage(message, wParam, lParam);
    }
}

LRESULT CListViewControl::OnViewMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    int index = static_cast<int>(wParam);
    switch (message) {
    case LVM_SETIMAGELIST:
        // The old list is handed back and not destroyed here.
        return reinterpret_cast<LRESULT>(SetImageList(index, reinterpret_cast<HIMAGELIST>(lParam)));
    case LVM_GETIMAGELIST:
        switch (index) {
        case LVSIL_NORMAL:
            return reinterpret_cast<LRESULT>(m_largeImages);
        case LVSIL_SMALL:
            return reinterpret_cast<LRESULT>(m_smallImages);
        case LVSIL_STATE:
            return reinterpret_cast<LRESULT>(m_stateImages);
        default:
            return 0;
        }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = m_extendedStyle;
        // A zero wParam lets every bit change; with old 0x21, wParam 0x01 and lParam 0 the style
        // becomes 0x20.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        m_extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        Invalidate();
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(m_extendedStyle);
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !m_items.Valid(index))
            return FALSE;
        // On input rect->left carries the LVIR_ part and, for a sub-item, rect->top the column.
        int part = rect->left;
        // A top of 0 falls through to the item's own rectangle, so sub-item 0 gets the item part.
        if (message == LVM_GETSUBITEMRECT && rect->top > 0) {
            // A sub-item's cell: the column's span within the row.
            int column = rect->top;
            if (ViewStyle() != LVS_REPORT || !m_columns.Valid(column))
                return FALSE;
            RECT row = ItemRect(index, LVIR_BOUNDS);
            // The row is already scrolled into client coordinates; Left(column) is the column's
            // offset within it.
            int left = row.left + m_columns.Left(column);
            *rect = RECT { left, row.top, left + m_columns.At(column).m_width, row.bottom };
            return TRUE;
        }
        // Parts outside LVIR_BOUNDS..LVIR_SELECTBOUNDS are refused.
        if (part < LVIR_BOUNDS || part > LVIR_SELECTBOUNDS)
            return FALSE;
        *rect = ItemRect(index, part);
        return TRUE;
    }
    case LVM_GETITEMPOSITION: {
        auto* point = reinterpret_cast<POINT*>(lParam);
        if (!point || !m_items.Valid(index))
            return FALSE;
        RECT bounds = ItemRect(index, LVIR_BOUNDS);
        *point = POINT { bounds.left, bounds.top };
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
        return lParam ? HitTest(*reinterpret_cast<LVHITTESTINFO*>(lParam), message == LVM_SUBITEMHITTEST) : -1;
    case LVM_ENSUREVISIBLE:
        if (!m_items.Valid(index))
            return FALSE;
        // A nonzero lParam lets a partly shown item stay where it is.
        EnsureVisible(index, lParam != 0);
        return TRUE;
    case LVM_SCROLL: {
        int dx = static_cast<int>(wParam);
        // In list view wParam counts columns: 2 columns of 100 pixels scroll 200 pixels; other
        // views take pixels.
        if (ViewStyle() == LVS_LIST)
            dx *= Layout()->Metrics().m_columnWidth;
        ScrollBy(dx, static_cast<int>(lParam));
        return TRUE;
    }
    case LVM_REDRAWITEMS:
        RedrawItems(index, static_cast<int>(lParam));
        return TRUE;
    case LVM_UPDATE:
        InvalidateItem(index);
        return TRUE;
    case LVM_ARRANGE:
        Relayout();
        Invalidate();
        return TRUE;
    case LVM_GETTOPINDEX: {
        // A top index exists only for the row and column views; the others answer 0.
        if (ViewStyle() != LVS_REPORT && ViewStyle() != LVS_LIST)
            return 0;
        int first = 0;
        int last = -1;
        RECT view = ItemsArea();
        POINT topLeft = ToContent(POINT { view.left, view.top });
        // A 1x1 probe at the content point under the items area's top-left finds the first item
        // there; none (first > last) answers 0.
        Layout()->ItemsIn(RECT { topLeft.x, topLeft.y, topLeft.x + 1, topLeft.y + 1 }, first, last);
        return first <= last ? first : 0;
    }
    case LVM_GETCOUNTPERPAGE:
        return PageItemCount();
    case LVM_GETORIGIN: {
        auto* point = reinterpret_cast<POINT*>(lParam);
        if (!point)
            return FALSE;
        *point = m_origin;
        return TRUE;
    }
    case LVM_GETVIEWRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect)
            return FALSE;
        // The content rectangle placed in client coordinates: an items area top of 20 with an
        // origin y of 50 gives a top of -30.
        SIZE content = Layout()->ContentSize();
        RECT area = ItemsArea();
        *rect = RECT { area.left - m_origin.x, area.top - m_origin.y, area.left - m_origin.x + content.cx,
                       area.top - m_origin.y + content.cy };
        return TRUE;
    }
    case LVM_GETITEMSPACING: {
        const CListMetrics& metrics = Layout()->Metrics();
        // A nonzero wParam asks for small-icon spacing (column width, row height); otherwise the
        // icon cell, width in the low word.
        if (wParam)
            return static_cast<LRESULT>(MAKELONG(metrics.m_columnWidth, metrics.m_rowHeight));
        return static_cast<LRESULT>(MAKELONG(metrics.m_iconCell.cx, metrics.m_iconCell.cy));
    }
    case LVM_GETSTRINGWIDTH:
        return lParam ? TextWidth(OwnerText(reinterpret_cast<LPCWSTR>(lParam))) : 0;
    case LVM_SETBKCOLOR:
        // Colours are kept as given; background and text colour answers go through BackgroundColor
        // and TextColor, the text background as stored.
        m_background = static_cast<COLORREF>(lParam);
        Invalidate();
        return TRUE;
    case LVM_GETBKCOLOR:
        return static_cast<LRESULT>(BackgroundColor());
    case LVM_SETTEXTCOLOR:
        m_text = static_cast<COLORREF>(lParam);
        Invalidate();
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(TextColor());
    case LVM_SETTEXTBKCOLOR:
        m_textBackground = static_cast<COLORREF>(lParam);
        Invalidate();
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return static_cast<LRESULT>(m_textBackground);
    case LVM_SETHOTITEM: {
        // The previous hot item is the answer.
        int old = m_hotItem;
        SetHotItem(index);
        return old;
    }
    case LVM_GETHOTITEM:
        return m_hotItem;
    case LVM_SETHOVERTIME:
        return static_cast<LRESULT>(ListInput().SetHoverTime(static_cast<DWORD>(lParam)));
    case LVM_GETHOVERTIME:
        return static_cast<LRESULT>(ListInput().HoverTime());
    default:
        return 0;
    }
}

// --- Notifications ---------------------------------------------------------------

LRESULT CListViewControl::ItemChangeNotice(UINT code, int index, UINT newState, UINT oldState, UINT changed)
{
    // Notices for an invalid index such as -1 carry a zero parameter; callers treat a nonzero
    // answer to LVN_ITEMCHANGING as a refusal.
    NMLISTVIEW notice {};
    notice.iItem = index;
    notice.uNewState = newState;
    notice.uOldState = oldState;
    notice.uChanged = changed;
    if (m_items.Valid(index))
        notice.lParam = m_items.At(index).m_param;
    return Notify(code, notice.hdr);
}

void CListViewControl::AskOwner(int index, int subItem, UINT mask, std::wstring* text, int* image)
{
    // One more than the editor's longest text, so an answer of full length still fits its
    // terminator.
    wchar_t buffer[CLabelEditor::kMaxLength + 1] = {};
    NMLVDISPINFO info {};
    info.item.mask = mask;
    info.item.iItem = index;
    info.item.iSubItem = subItem;
    // The item's current state, parameter and image go with the request so the owner can answer
    // from them.
    info.item.state = m_items.At(index).m_state;
    info.item.lParam = m_items.At(index).m_param;
    info.item.pszText = buffer;
    info.item.cchTextMax = static_cast<int>(std::size(buffer));
    info.item.iImage = m_items.At(index).m_image;
    Notify(LVN_GETDISPINFO, info.hdr);
    // Forces a terminator in case the owner filled the whole buffer.
    buffer[std::size(buffer) - 1] = 0;
    if (text)
        *text = OwnerAnswer(info.item.pszText, buffer, std::size(buffer));
    if (image)
        *image = info.item.iImage;
    // The owner asked the control to keep the answer from now on.
    if ((info.item.mask & LVIF_DI_SETITEM) && Alive() && m_items.Valid(index)) {
        // Only what was asked for is stored, stored text no longer counts as a callback, and an
        // image is kept only for sub-item 0.
        if (text && (mask & LVIF_TEXT))
            m_items.SetText(index, subItem, CListItems::Text { *text, false });
        if (image && (mask & LVIF_IMAGE) && subItem == 0)
            m_items.At(index).m_image = *image;
    }
}

std::wstring CListViewControl::DisplayText(int index, int subItem)
{
    if (!m_items.Valid(index))
        return {};
    const CListItems::Text& text = m_items.TextOf(index, subItem);
    // Callback texts are asked for on every call and not kept unless the owner sets
    // LVIF_DI_SETITEM.
    if (!text.m_callback)
        return text.m_value;
    std::wstring answer;
    AskOwner(index, subItem, LVIF_TEXT, &answer, nullptr);
    return answer;
}

int CListViewControl::DisplayImage(int index)
{
    // An invalid index gives I_IMAGENONE rather than an image.
    if (!m_items.Valid(index))
        return I_IMAGENONE;
    int image = m_items.At(index).m_image;
    if (image != I_IMAGECALLBACK)
        return image;
    AskOwner(index, 0, LVIF_IMAGE, nullptr, &image);
    return image;
}

// --- Label editing --------------------------------------------------------------------

HWND CListViewControl::EditLabel(int index)
{
    // Any edit already running is ended before a new one can start.
    m_editor.End(true);
    if (!Alive() || !m_items.Valid(index) || !(m_style & LVS_EDITLABELS))
        return nullptr;
    // Scrolling may notify the owner, so the item is checked again afterwards.
    EnsureVisible(index, false);
    if (!Alive() || !m_items.Valid(index))
        return nullptr;
    RECT label = ItemRect(index, LVIR_LABEL);
    // In icon view the box is one text line plus gaps high: a text height of 16 and gap of 2 give
    // 20.
    if (ViewStyle() == LVS_ICON)
        label.bottom = label.top + Layout()->Metrics().m_textHeight + 2 * Layout()->Metrics().m_gap;
    std::wstring text = DisplayText(index, 0);
    if (!Alive() || !m_items.Valid(index))
        return nullptr;
    HWND edit = m_editor.Create(Window(), label, text, Font());
    if (!edit)
        return nullptr;
    // Set before the notice so inserts and deletes during it shift or clear the index, which the
    // check below then sees.
    m_editItem = index;
    // The owner may refuse, and may already change the box's text.
    NMLVDISPINFO notice {};
    notice.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    notice.item.iItem = index;
    notice.item.lParam = m_items.At(index).m_param;
    notice.item.state = m_items.At(index).m_state;
    // The owner sees a copy of the current text; the box was already created from it.
    notice.item.pszText = text.data();
    notice.item.cchTextMax = static_cast<int>(text.size() + 1);
    // A nonzero answer refuses the edit.
    bool refused = Notify(LVN_BEGINLABELEDIT, notice.hdr) != 0;
    if (!Alive())
        return nullptr;
    // A deleted item leaves m_editItem at -1, which fails the check and discards the box.
    if (refused || !m_items.Valid(m_editItem)) {
        m_editor.Discard();
        m_editItem = -1;
        return nullptr;
    }
    // The editor calls back when editing ends, with the typed text or null.
    m_editor.Start([this](const std::wstring* typed) { FinishLabelEdit(typed); });
    InvalidateItem(m_editItem);
    return m_editor.Edit();
}

void CListViewControl::FinishLabelEdit(const std::wstring* typed)
{
    int index = m_editItem;
    // Cleared first so anything run during the notice sees no edit in progress.
    m_editItem = -1;
    if (!m_items.Valid(index))
        return;
    // A writable copy for the notice to point at.
    std::wstring text = typed ? *typed : std::wstring();
    NMLVDISPINFO notice {};
    notice.item.mask = LVIF_TEXT | LVIF_PARAM;
    notice.item.iItem = index;
    notice.item.lParam = m_items.At(index).m_param;
    // A null text tells the owner the edit was cancelled.
    notice.item.pszText = typed ? text.data() : nullptr;
    notice.item.cchTextMax = typed ? static_cast<int>(text.size() + 1) : 0;
    // A nonzero answer accepts the new name.
    bool accepted = Notify(LVN_ENDLABELEDIT, notice.hdr) != 0;
    if (!Alive() || !m_items.Valid(index))
        return;
    // An accepted name becomes the item's text, unless the owner keeps the text.
    if (typed && accepted && !m_items.At(index).m_text.m_callback)
        m_items.SetText(index, 0, CListItems::Text { text, false });
    // Repaints the item in either case, since the edit box covered it.
    InvalidateItem(index);
}

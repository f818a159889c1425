// Laying out and drawing one level of a popup menu.
#include "platform/gui/MenuLevel.h"

#include "platform/gui/Menu.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

namespace {

// Layout and Paint both use these scaled sizes, so the item rectangles used for hit testing match
// what is drawn.
int ItemHeight() { return CSystemTheme::Scale(24); }
int SeparatorHeight() { return CSystemTheme::Scale(7); }
int MarkColumn() { return CSystemTheme::Scale(20); }
int ArrowColumn() { return CSystemTheme::Scale(18); }

// The text of an item before and after its tab (the accelerator shown right).
std::pair<std::wstring, std::wstring> SplitAtTab(const std::wstring& text)
{
    // Only the first tab splits the text: "Open\tCtrl+O" gives ("Open", "Ctrl+O"). Text with no
    // tab gives an empty second part.
    std::size_t tab = text.find(L'\t');
    if (tab == std::wstring::npos)
        return { text, L"" };
    return { text.substr(0, tab), text.substr(tab + 1) };
}

}

wchar_t CMenuLevel::Mnemonic(const std::wstring& text)
{
    // "&&" is a literal ampersand, skipped along with its partner, and a trailing '&' has no
    // letter to mark. "Save &&Exit &As" gives 'A'; "&file" gives 'F'.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == L'&') {
            if (text[i + 1] == L'&') {
                ++i;
                continue;
            }
            return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(text[i + 1])));
        }
    }
    return 0;
}

void CMenuLevel::Layout()
{
    {
        // The items are copied under MenuMutex and measured after the lock is released. Painting
        // and hit testing use this copy, so later changes to the menu are not seen until Layout
        // runs again.
        std::lock_guard lock(MenuMutex());
        auto menu = FindMenu(m_menu);
        m_items.clear();
        if (menu) {
            for (const CMenuItem& source : menu->m_items) {
                Item item;
                item.m_separator = source.m_separator;
                item.m_grayed = source.m_grayed;
                item.m_checked = source.m_checked;
                item.m_radio = source.m_radio;
                item.m_default = source.m_default;
                item.m_id = source.m_id;
                item.m_submenu = source.m_submenu;
                item.m_text = source.m_text;
                m_items.push_back(std::move(item));
            }
        }
    }
    // Measure the widest text with the fonts the items use.
    HDC hdc = CreateCompatibleDC(nullptr);
    int widest = 0;
    int accelerator = 0;
    for (const Item& item : m_items) {
        if (item.m_separator)
            continue;
        // Default items are measured in the bold font they are painted in. The label is measured
        // with prefix handling, so '&' adds no width; the accelerator uses DT_NOPREFIX, as when it
        // is drawn.
        SelectObject(hdc, CSystemTheme::Font(item.m_default ? CSystemTheme::FontRole::Bold : CSystemTheme::FontRole::Normal));
        auto [label, keys] = SplitAtTab(item.m_text);
        RECT measure {};
        DrawText(hdc, label.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        widest = std::max<int>(widest, measure.right);
        if (!keys.empty()) {
            RECT keyMeasure {};
            DrawText(hdc, keys.c_str(), -1, &keyMeasure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            // Adds 12 scaled pixels as a gap between the label and the widest accelerator.
            accelerator = std::max<int>(accelerator, keyMeasure.right + CSystemTheme::Scale(12));
        }
    }
    DeleteDC(hdc);
    // If Scale returns its argument, a 100-pixel label with no accelerator gives max(80,
    // 20+100+0+18) + 2 = 140. The 2 covers the one-pixel frame on each side.
    int width = std::max(CSystemTheme::Scale(80), MarkColumn() + widest + accelerator + ArrowColumn()) + 2;
    int y = 1;
    for (Item& item : m_items) {
        int height = item.m_separator ? SeparatorHeight() : ItemHeight();
        // Items stack from y = 1, inside the frame, and are inset one pixel from each side.
        item.m_rect = RECT { 1, y, width - 1, y + height };
        y += height;
    }
    int height = y + 1;
    // The height is at least half an item plus the frame, so an empty menu still gets a visible
    // window. The rectangle sits at the origin until OpenLevel places it.
    m_screen = RECT { 0, 0, width, std::max(height, 2 + ItemHeight() / 2) };
}

void CMenuLevel::Paint(HDC hdc, const RECT& client) const
{
    FillRect(hdc, &client, GetSysColorBrush(COLOR_MENU));
    FrameRect(hdc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    SetBkMode(hdc, TRANSPARENT);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        RECT r = item.m_rect;
        // Separators are drawn as a one-pixel line across the middle and are never highlighted.
        if (item.m_separator) {
            int middle = (r.top + r.bottom) / 2;
            RECT line { r.left + CSystemTheme::Scale(4), middle, r.right - CSystemTheme::Scale(4), middle + 1 };
            FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        bool highlighted = static_cast<int>(i) == m_highlight;
        if (highlighted)
            FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        COLORREF ink = GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : (item.m_grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        SetTextColor(hdc, ink);
        // One brush per item in the text colour, shared by the radio dot and the submenu arrow,
        // and deleted before the text is drawn.
        HBRUSH inkBrush = CreateSolidBrush(ink);
        int markCentreX = r.left + MarkColumn() / 2;
        int markCentreY = (r.top + r.bottom) / 2;
        // An item that is both checked and radio gets a filled dot; an item that is only checked
        // gets a tick.
        if (item.m_checked && item.m_radio) {
            int radius = CSystemTheme::Scale(3);
            HGDIOBJ oldBrush = SelectObject(hdc, inkBrush);
            HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
            Ellipse(hdc, markCentreX - radius, markCentreY - radius, markCentreX + radius + 1, markCentreY + radius + 1);
            SelectObject(hdc, oldBrush);
            SelectObject(hdc, oldPen);
        } else if (item.m_checked) {
            int unit = CSystemTheme::Scale(2);
            HPEN pen = CreatePen(PS_SOLID, std::max(1, unit), ink);
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            // With unit 2 the tick runs from (cx-6, cy) down to (cx-2, cy+4), then up to (cx+6,
            // cy-4).
            MoveToEx(hdc, markCentreX - 3 * unit, markCentreY, nullptr);
            LineTo(hdc, markCentreX - unit, markCentreY + 2 * unit);
            LineTo(hdc, markCentreX + 3 * unit, markCentreY - 2 * unit);
            SelectObject(hdc, oldPen);
            DeleteObject(pen);
        }
        if (item.m_submenu) {
            // A small triangle pointing right.
            int size = CSystemTheme::Scale(4);
            int tipX = r.right - CSystemTheme::Scale(7);
            // Each row is size-|row|+1 pixels wide, so with size 4 the rows measure
            // 1,2,3,4,5,4,3,2,1, widest at the centre.
            for (int row = -size; row <= size; ++row) {
                int length = size - std::abs(row);
                RECT bar { tipX - size, markCentreY + row, tipX - size + length + 1, markCentreY + row + 1 };
                FillRect(hdc, &bar, inkBrush);
            }
        }
        DeleteObject(inkBrush);
        auto [label, keys] = SplitAtTab(item.m_text);
        SelectObject(hdc, CSystemTheme::Font(item.m_default ? CSystemTheme::FontRole::Bold : CSystemTheme::FontRole::Normal));
        // The label and accelerator share one rectangle between the mark and arrow columns, one
        // left-aligned and one right-aligned.
        RECT text { r.left + MarkColumn(), r.top, r.right - ArrowColumn(), r.bottom };
        DrawText(hdc, label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!keys.empty())
            DrawText(hdc, keys.c_str(), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

int CMenuLevel::ItemAt(POINT local) const
{
    // Returns the first item whose rectangle holds the point. Separators can be returned, so
    // callers filter them.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (PtInRect(&m_items[i].m_rect, local))
            return static_cast<int>(i);
    }
    return -1;
}

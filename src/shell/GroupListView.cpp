// CGroupListView: the empty panel it shows until its rows arrive.
#include "shell/GroupListView.h"

#include "shell/EmptyPanel.h"

bool CGroupListView::OnPaint(WPARAM, LPARAM)
{
    PaintEmptyPanel(m_hWnd, CWideString());
    return true;
}

bool CGroupListView::OnEraseBackground(HDC)
{
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool CGroupListView::OnKeyDown(UINT virtualKey, LPARAM lParam) { return ForwardViewSwitchKey(virtualKey, lParam); }

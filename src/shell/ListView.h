// CListView: a thin wrapper around a system list-view control ("SysListView32"):
// creation, and the few requests the program's lists make again and again,
// each one message to the control.
#pragma once

#include "platform/gui/CommCtrl.h"
#include "platform/gui/WinUser.h"

class CListView {
public:
    // Creates the control with an empty title; true on success.
    bool Create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent, UINT_PTR id,
                HINSTANCE instance, void* parameter);
    void Attach(HWND hwnd) { m_hWnd = hwnd; }
    HWND Handle() const { return m_hWnd; }

    // The item's application value (its parameter); false when the control refuses.
    bool GetItemData(int index, LPARAM& data) const;
    int ItemCount() const;
    int SelectedCount() const;
    // The next item after `start` (-1: from the start) with the LVNI_ flags, or -1.
    int NextItem(int start, UINT flags) const;
    UINT ItemState(int index, UINT mask) const;
    // index -1: every item.
    void SetItemState(int index, UINT state, UINT mask) const;
    void EnsureVisible(int index) const;
    // The item under a client point, or -1.
    int HitTest(POINT client) const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width) const;
    void SetRedraw(bool on) const;

private:
    HWND m_hWnd = nullptr;
};

// CItemViewInput: what the list view's and the tree view's input handlers
// share — the routing of stylus, key, timer and scroll messages to the
// handlers each view answers in its own way, and dropping a press whose
// capture went elsewhere.
#pragma once

#include "platform/gui/WinUser.h"

class CItemViewControl;

class CItemViewInput {
public:
    virtual ~CItemViewInput() = default;
    CItemViewInput(const CItemViewInput&) = delete;
    CItemViewInput& operator=(const CItemViewInput&) = delete;

    // True when the message was handled.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A scroll bar's request (WM_VSCROLL: SB_VERT, WM_HSCROLL: SB_HORZ).
    virtual void OnScroll(int bar, UINT code) = 0;

protected:
    explicit CItemViewInput(CItemViewControl& view)
        : m_view(view)
    {
    }

    virtual void OnPointerDown(POINT point, WPARAM keys) = 0;
    virtual void OnPointerMove(POINT point, WPARAM keys) = 0;
    virtual void OnPointerUp(POINT point) = 0;
    virtual void OnKeyDown(UINT key, LPARAM lParam) = 0;
    virtual void OnCharacter(wchar_t character) = 0;
    // True when the timer is one of the view's own.
    virtual bool OnTimer(UINT_PTR id) = 0;
    // Whether a press is under way, and forgetting it.
    virtual bool Pressing() const = 0;
    virtual void DropPress() = 0;

private:
    CItemViewControl& m_view;
};

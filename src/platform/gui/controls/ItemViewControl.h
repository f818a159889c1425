// CItemViewControl: what the list view and the tree view share — the parent
// they report to, their font and its text height, the keyboard focus, redraw
// suspension (WM_SETREDRAW), the in-place label editor, and the messages that
// mean the same to both. Each view answers the rest in its own WindowProc,
// after offering the message to OnCommonMessage.
#pragma once

#include "platform/gui/WindowObject.h"
#include "platform/gui/controls/LabelEditor.h"

#include <string>

class CItemViewControl : public CWindowObject {
public:
    HFONT Font() const;
    DWORD Style() const { return m_style; }
    bool HasFocus() const { return m_hasFocus; }
    // Height of a line and width of a text in the control's font.
    int TextHeight();
    int TextWidth(const std::wstring& text);

    // Sends a notification to the parent and returns its answer. Alive()
    // tells afterwards whether the control survived what the parent did.
    LRESULT Notify(UINT code, NMHDR& header);
    bool Alive() const { return Window() != nullptr; }

protected:
    explicit CItemViewControl(const CREATESTRUCT& create);
    // Registers a view's class as one of the window system's own.
    static ATOM RegisterControlClass(LPCWSTR name, WNDPROC procedure);

    // Erasing, the font, redraw suspension, style changes, the focus, the
    // dialog code, and stylus, key and timer input (given to OnInput).
    // True when the message was handled; result is then the answer.
    bool OnCommonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    virtual void OnFontChanged() = 0;
    virtual void OnRedrawResumed() = 0;
    virtual void OnStyleChanged(DWORD old) = 0;
    virtual void OnFocusChanged() = 0;
    virtual bool OnInput(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    HWND m_notify = nullptr;
    DWORD m_style = 0;
    HFONT m_font = nullptr;
    int m_textHeight = 0;
    bool m_hasFocus = false;
    bool m_redraw = true;
    CLabelEditor m_editor;
};

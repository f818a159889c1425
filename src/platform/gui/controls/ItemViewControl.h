// CItemViewControl: what the list view and the tree view share — the parent
// they report to, their font and its text height, the keyboard focus, redraw
// suspension (WM_SETREDRAW), the in-place label editor, and the messages that
// mean the same to both, input routed to the view's own handler, painting,
// sizing and destruction. Each view answers its own messages in
// OnOwnMessage.
#pragma once

#include "platform/gui/WindowObject.h"
#include "platform/gui/controls/ItemViewInput.h"
#include "platform/gui/controls/LabelEditor.h"

#include <memory>
#include <optional>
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

    // The messages of both views; the rest goes to OnOwnMessage.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) final;

protected:
    explicit CItemViewControl(const CREATESTRUCT& create);
    // Registers a view's class as one of the window system's own.
    static ATOM RegisterControlClass(LPCWSTR name, WNDPROC procedure);

    virtual void Paint() = 0;
    virtual void OnResized() = 0;
    // After the label editor closed, as the window goes.
    virtual void OnDestroyed() = 0;
    // The view's own messages (LVM_*, TVM_*); nothing for the others.
    virtual std::optional<LRESULT> OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnFontChanged() = 0;
    virtual void OnRedrawResumed() = 0;
    virtual void OnStyleChanged(DWORD old) = 0;
    virtual void OnFocusChanged() = 0;

    HWND m_notify = nullptr;
    DWORD m_style = 0;
    HFONT m_font = nullptr;
    int m_textHeight = 0;
    bool m_hasFocus = false;
    bool m_redraw = true;
    CLabelEditor m_editor;
    // Made by the view's constructor.
    std::unique_ptr<CItemViewInput> m_input;

private:
    // Erasing, the font, redraw suspension, style changes, the focus, the
    // dialog code, and stylus, key, timer and scroll input (given to the
    // view's input handler, m_input).
    // True when the message was handled; result is then the answer.
    bool OnCommonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

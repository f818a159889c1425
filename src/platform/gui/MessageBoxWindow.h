// CMessageBoxWindow: MessageBox. A box across the application area with the
// icon, the text (wrapped) and a row of buttons; the caption shows in the
// title strip while the box is the foreground window. It is modal: the owner
// is disabled and the calling thread runs a modal loop until a button is
// pressed. Works from any thread, also one whose owner window belongs to
// another thread (a worker asking while the user-interface thread is busy in
// its own modal loop).
//
// Keys: Left/Right/Tab move between buttons, Enter or Space press the focused
// one, Escape answers IDCANCEL when there is a Cancel button (IDOK for a lone
// OK button). The buttons are child windows whose ids are the answers, so
// GetDlgItem finds them.
#pragma once

#include "platform/gui/WindowObject.h"

#include <string>
#include <vector>

class CMessageBoxWindow final : public CWindowObject {
public:
    static constexpr wchar_t kClassName[] = L"KelbraMessageBox";
    static constexpr wchar_t kButtonClassName[] = L"KelbraMessageBoxButton";

    // What CreateWindowEx passes to a new box: its text, type and layout.
    struct CreateParams {
        std::wstring m_text;
        UINT m_type = 0;
        RECT m_textRect {};
        RECT m_iconRect {};
    };

    CMessageBoxWindow(HWND hwnd, const CREATESTRUCT& create);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Shows a box and runs its modal loop; answers the button chosen.
    static int Run(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);
    // The text a box shows (its window text is the caption); empty for any
    // other window.
    static std::wstring TextOf(HWND box);

private:
    static void RegisterClasses();
    void CreateButtons();
    void Paint();
    void DrawIcon(HDC hdc, const RECT& rect);
    void Finish(int answer);
    void MoveFocus(int direction);
    bool HandleKey(UINT key);
    int Answer() const;

    std::wstring m_text;
    UINT m_type;
    std::vector<int> m_buttons;
    int m_default = 0;
    RECT m_textRect {};
    RECT m_iconRect {};
    int m_answer = 0;
};

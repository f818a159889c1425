// CLabelEditor: the in-place edit box with which list and tree views rename
// an item. It lays an edit control over the item's label, holding the label's
// text all selected; Enter or a tap elsewhere (the edit loses the focus) ends
// the edit with the typed text, Esc ends it without text. The owner hears of
// the end exactly once, through the callback given at the start.
#pragma once

#include "platform/gui/WinDefs.h"

#include <functional>
#include <string>

class CLabelEditor {
public:
    // Called once when editing ends: the typed text, or null when cancelled.
    using Finish = std::function<void(const std::wstring* text)>;

    // The longest name the edit box takes, as the system's list views allow.
    static constexpr int kMaxLength = 260;

    CLabelEditor() = default;
    ~CLabelEditor();
    CLabelEditor(const CLabelEditor&) = delete;
    CLabelEditor& operator=(const CLabelEditor&) = delete;

    // Creates the (still hidden) edit box as a child of owner over rect. Null
    // when another edit is under way or the box cannot be made.
    HWND Create(HWND owner, const RECT& rect, const std::wstring& text, HFONT font);
    // Shows the box, selects its text and gives it the focus; finish is called
    // when the edit ends.
    void Start(Finish finish);
    // Ends the edit (accept: with the text typed so far) and removes the box.
    // Does nothing when no edit is under way.
    void End(bool accept);
    // Removes a box that was made but never started, without telling anyone.
    void Discard();

    bool Active() const { return m_edit != nullptr; }
    HWND Edit() const { return m_edit; }

private:
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_owner = nullptr;
    HWND m_edit = nullptr;
    WNDPROC m_previous = nullptr;
    Finish m_finish;
    bool m_ending = false;
};

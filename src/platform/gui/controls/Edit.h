// CEdit: the "Edit" control. One line (scrolled sideways to keep the caret in
// view) or many (ES_MULTILINE: wrapped at words, CR LF between lines,
// scrolled up and down, with a scroll bar under WS_VSCROLL). Typed text comes
// as WM_CHAR, from keys or an input method alike; the caret and the selection
// follow taps, drags, the arrow keys (with Shift), Home and End; Ctrl+A, C, X,
// V and Z select all, copy, cut, paste and undo through the clipboard.
// ES_PASSWORD (or EM_SETPASSWORDCHAR) shows every character as the mask
// character and refuses to copy, while WM_GETTEXT still returns the text.
// ES_READONLY and EM_SETREADONLY keep the text as it is; EM_LIMITTEXT caps its
// length (EN_MAXTEXT when typing hits it). The parent hears EN_CHANGE after
// every change of the text, EN_SETFOCUS and EN_KILLFOCUS.
#pragma once

#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/EditBuffer.h"

#include <vector>

class CEdit final : public CControl {
public:
    CEdit(HWND hwnd, const CREATESTRUCT& create);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Line {
        std::size_t m_start = 0;
        std::size_t m_length = 0; // without the line break
    };

    bool IsMultiline() const;
    bool IsReadOnly() const;
    // The text as shown: every character masked in a password edit.
    std::wstring Shown() const;
    void Layout();
    std::size_t LineOf(std::size_t position) const;
    int LineHeight() const;
    int XOf(std::size_t position) const;
    std::size_t PositionAt(POINT client) const;
    RECT TextArea() const;
    void ScrollToCaret();
    void UpdateScrollBar();
    void Changed();
    void Replace(const std::wstring& text, bool byUser);
    void SetCaret(std::size_t position, bool extend);
    void OnChar(wchar_t character);
    void OnKeyDown(UINT key);
    void Copy();
    void Paste();
    void Paint(HDC hdc, const RECT& client);
    void OnVScroll(WORD code);

    CEditBuffer m_buffer;
    wchar_t m_passwordChar = 0;
    bool m_modified = false;
    bool m_selecting = false;
    // Layout: the lines, the widths of each shown character's prefix.
    std::vector<Line> m_lines;
    std::vector<int> m_prefix;
    int m_lineHeight = 1;
    int m_scrollX = 0;
    std::size_t m_firstLine = 0;
    // The column kept while moving up and down.
    int m_goalX = -1;
};

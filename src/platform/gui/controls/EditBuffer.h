// CEditBuffer: the text of an edit control with its selection (an anchor and
// the caret), its length limit and one step of undo. It knows nothing of
// drawing; the control lays the text out and turns input into calls here.
#pragma once

#include <cstddef>
#include <string>

class CEditBuffer {
public:
    const std::wstring& Text() const { return m_text; }
    std::size_t Length() const { return m_text.size(); }
    // Replaces everything; the caret goes to the start and undo is cleared.
    void SetText(std::wstring text);

    std::size_t Anchor() const { return m_anchor; }
    std::size_t Caret() const { return m_caret; }
    std::size_t SelectionStart() const { return std::min(m_anchor, m_caret); }
    std::size_t SelectionEnd() const { return std::max(m_anchor, m_caret); }
    bool HasSelection() const { return m_anchor != m_caret; }
    std::wstring SelectedText() const;
    // Both ends are clamped to the text.
    void Select(std::size_t anchor, std::size_t caret);
    // Moves the caret; with extend the anchor stays, else it follows.
    void MoveCaret(std::size_t caret, bool extend);

    std::size_t Limit() const { return m_limit; }
    void SetLimit(std::size_t limit) { m_limit = limit; }

    enum class Fit { Whole, Truncated };
    // Replaces the selection with text, cut to what the limit leaves room
    // for; answers whether it fitted. Undo can bring back what was there.
    Fit ReplaceSelection(const std::wstring& text);
    bool CanUndo() const { return m_canUndo; }
    void Undo();

    // Word boundaries for Ctrl+arrows and double taps.
    std::size_t PreviousWord(std::size_t from) const;
    std::size_t NextWord(std::size_t from) const;

private:
    std::wstring m_text;
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
    std::size_t m_limit = 32767;
    bool m_canUndo = false;
    std::wstring m_undoText;
    std::size_t m_undoAnchor = 0;
    std::size_t m_undoCaret = 0;
};

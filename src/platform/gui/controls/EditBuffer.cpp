// Text, selection, limit and undo of an edit control.
#include "platform/gui/controls/EditBuffer.h"

#include <algorithm>
#include <cwctype>

// Takes the text by value and moves it in. Undo is cleared so that a later Undo cannot put back
// text from before the replacement.
void CEditBuffer::SetText(std::wstring text)
{
    m_text = std::move(text);
    m_anchor = m_caret = 0;
    m_canUndo = false;
}

std::wstring CEditBuffer::SelectedText() const { return m_text.substr(SelectionStart(), SelectionEnd() - SelectionStart()); }

void CEditBuffer::Select(std::size_t anchor, std::size_t caret)
{
    m_anchor = std::min(anchor, m_text.size());
    m_caret = std::min(caret, m_text.size());
}

void CEditBuffer::MoveCaret(std::size_t caret, bool extend)
{
    m_caret = std::min(caret, m_text.size());
    if (!extend)
        m_anchor = m_caret;
}

CEditBuffer::Fit CEditBuffer::ReplaceSelection(const std::wstring& text)
{
    std::size_t start = SelectionStart();
    std::size_t removed = SelectionEnd() - start;
    // Room is what the limit leaves once the selection is gone. For example, with limit 10, 8
    // characters and 3 selected, 5 remain, so room is 5. When the remaining text already meets or
    // passes the limit, room is 0: the selection is still removed, but nothing is inserted.
    std::size_t room = m_limit > m_text.size() - removed ? m_limit - (m_text.size() - removed) : 0;
    std::wstring inserted = text.substr(0, std::min(room, text.size()));
    // A CR LF pair is never split by the limit.
    if (!inserted.empty() && inserted.size() < text.size() && inserted.back() == L'\r' && text[inserted.size()] == L'\n')
        inserted.pop_back();
    // The snapshot is taken on every call, even when nothing gets inserted, so only the latest
    // replacement can be undone.
    m_undoText = m_text;
    m_undoAnchor = m_anchor;
    m_undoCaret = m_caret;
    m_canUndo = true;
    m_text.replace(start, removed, inserted);
    // The selection collapses to a caret just after what was inserted.
    m_anchor = m_caret = start + inserted.size();
    // Truncated also covers nothing fitting, and a trailing CR dropped to keep its LF.
    return inserted.size() == text.size() ? Fit::Whole : Fit::Truncated;
}

void CEditBuffer::Undo()
{
    if (!m_canUndo)
        return;
    // Undo of an undo redoes, as in the edit controls of Windows.
    std::swap(m_text, m_undoText);
    std::swap(m_anchor, m_undoAnchor);
    std::swap(m_caret, m_undoCaret);
    // Swapping a second time restores the state that was undone. Select clamps both ends to the
    // length of the restored text.
    Select(m_anchor, m_caret);
}

namespace {

// Word characters are letters and digits as iswalnum judges them, the underscore, and every code
// unit from U+3000 upward, surrogate halves included.
bool IsWordCharacter(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) || c == L'_' || c >= 0x3000; }

}

std::size_t CEditBuffer::PreviousWord(std::size_t from) const
{
    from = std::min(from, m_text.size());
    // This skips separators backwards, then the word before them. In "foo  bar", going back from 5
    // skips two spaces to 3 and then "foo" to 0. Going back from 8 lands on 5.
    while (from > 0 && !IsWordCharacter(m_text[from - 1]))
        --from;
    while (from > 0 && IsWordCharacter(m_text[from - 1]))
        --from;
    return from;
}

std::size_t CEditBuffer::NextWord(std::size_t from) const
{
    // This skips the rest of the current word, then the separators after it, and lands at the
    // start of the next word. In "foo  bar", going forward from 0 reaches 3 and then 5.
    while (from < m_text.size() && IsWordCharacter(m_text[from]))
        ++from;
    while (from < m_text.size() && !IsWordCharacter(m_text[from]))
        ++from;
    return from;
}

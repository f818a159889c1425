// CLogView: the log view (view 4, window class "LogViewWnd"). It keeps the
// latest 1024 messages in memory and paints them from the bottom up, newest
// last, each in its level's colour, broken into rows at spaces to fit the
// width; the vertical scroll bar moves back through older rows.
//
// Threads: messages are added from any thread (archive operations log from
// their worker); the line list is guarded by the view's own lock, taken by
// every add and every paint.
#pragma once

#include "shell/Window.h"

#include <mutex>
#include <string>
#include <vector>

class CLogView : public CWindow {
public:
    static constexpr wchar_t kClassName[] = L"LogViewWnd";
    // The view holds at most this many lines; 64 of the oldest go when it is full.
    static constexpr std::size_t kMaxLines = 1024;
    static constexpr std::size_t kLinesDroppedWhenFull = 64;

    struct CLine {
        std::wstring text;
        int level = 0;
        // Where each display row starts; empty until the line is first painted.
        std::vector<int> rowStarts;
    };

    // The start banner (string 3): one line per non-empty line of it, "*"
    // lines as information.
    void Initialise();
    // Offers a logged message: kept when the level's view rule allows it,
    // with the time stamp in front when time stamps are on.
    void Offer(int level, std::wstring const& text);
    // Appends a line as it stands (no rules), keeping the line limit.
    void AddLine(int level, std::wstring text);

    // Read-outs for the log settings and tests.
    std::vector<CLine> Lines() const;
    int FirstVisibleRow() const;
    int TotalRows() const;

    // The row starts of `text` for a row limit of `limit` characters: a row
    // ends at the last space before the limit is passed; a row with no space
    // is not broken.
    static std::vector<int> BreakIntoRows(std::wstring const& text, int limit);
    static COLORREF LevelColour(int level);

    bool OnCreate(LPARAM lParam, WPARAM wParam) override;
    bool OnPaint(WPARAM wParam, LPARAM lParam) override;
    bool OnSize(UINT sizeType, int width, int height) override;
    bool OnEraseBackground(HDC hdc) override;
    bool OnVScroll(int code, int position, HWND scrollBar) override;
    bool OnKeyDown(UINT virtualKey, LPARAM lParam) override;

private:
    void SetScrollBar(int page);
    int PageRows() const;

    mutable std::mutex m_lock;
    std::vector<CLine> m_lines;
    int m_firstVisibleRow = 0;
    int m_totalRows = 0;
    int m_cellWidth = 1;
    int m_cellHeight = 1;
    bool m_relayout = true;
};

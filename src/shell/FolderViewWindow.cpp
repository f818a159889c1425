// CFolderViewWindow: the empty pane it is until the panel model arrives.
#include "shell/FolderViewWindow.h"

#include "shell/EmptyPanel.h"
#include "shell/Settings.h"

const wchar_t* CFolderViewWindow::ClassNameFor(int paneNumber)
{
    return paneNumber == 2 ? L"2FolderViewWnd" : L"1FolderViewWnd";
}

void CFolderViewWindow::Initialise()
{
    CSettings const& settings = Settings();
    m_listStyle = m_paneNumber == 2 ? settings.Folder.dw2Style : settings.Folder.dw1Style;
    m_path = m_paneNumber == 2 ? settings.Folder.str2Path : settings.Folder.str1Path;
    // Until the list control exists the pane window takes its place (focus,
    // the frame's "the pane has its list" checks).
    m_listControl = m_hWnd;
}

bool CFolderViewWindow::IsAtRoot() const { return true; }

bool CFolderViewWindow::IsInArchive() const { return false; }

CWideString CFolderViewWindow::PathText() const { return m_path; }

void CFolderViewWindow::GoUp() {}

void CFolderViewWindow::GoToPath(CWideString const& path)
{
    m_path = path;
    CSettings& settings = Settings();
    (m_paneNumber == 2 ? settings.Folder.str2Path : settings.Folder.str1Path) = path;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CFolderViewWindow::LeaveAllArchives() {}

void CFolderViewWindow::SetListStyle(int style)
{
    if (style < 0 || style > 3)
        return;
    m_listStyle = style;
    CSettings& settings = Settings();
    (m_paneNumber == 2 ? settings.Folder.dw2Style : settings.Folder.dw1Style) = style;
}

CPaneFacts CFolderViewWindow::Facts() const
{
    CPaneFacts facts;
    facts.atRoot = IsAtRoot();
    return facts;
}

void CFolderViewWindow::ExtractSelectionTo(CWideString const&) {}

void CFolderViewWindow::CompressSelectionTo(CWideString const&) {}

void CFolderViewWindow::CopySelectionTo(CFolderViewWindow&, bool, bool) {}

void CFolderViewWindow::ShowContextMenu(POINT) {}

void CFolderViewWindow::ShowPathMenu() {}

void CFolderViewWindow::ShowSortMenu() {}

bool CFolderViewWindow::OnCommand(WORD, WORD, HWND) { return false; }

bool CFolderViewWindow::OnPaint(WPARAM, LPARAM)
{
    PaintEmptyPanel(m_hWnd, m_path);
    return true;
}

bool CFolderViewWindow::OnEraseBackground(HDC)
{
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool CFolderViewWindow::OnKeyDown(UINT virtualKey, LPARAM lParam) { return ForwardViewSwitchKey(virtualKey, lParam); }

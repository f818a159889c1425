// CFolderViewWindow: the pane window, its children, layout, messages,
// commands, timer and what the panel model asks of it. The list control's
// input is in FolderViewInput.cpp.
#include "shell/FolderViewWindow.h"

#include "engine/ArchiveName.h"
#include "folders/FolderInterfaces.h"
#include "operations/FolderOperations.h"
#include "panel/ArchiveCommands.h"
#include "panel/DateTimeText.h"
#include "panel/FolderQuery.h"
#include "panel/ItemExtensions.h"
#include "panel/MessageText.h"
#include "panel/PanelMessages.h"
#include "platform/gui/AygShell.h"
#include "platform/system/FileTypes.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"
#include "shell/LogService.h"
#include "shell/MainFrame.h"
#include "shell/MenuBuilder.h"
#include "shell/PaneOperations.h"
#include "shell/Program.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

namespace {

constexpr const wchar_t* kMessageTitle = L"Kelbra";
constexpr UINT kTooManyItemsId = 40001;
constexpr UINT_PTR kListControlId = 1;

// Every list has these besides its view style; the column header is never
// shown (sorting is chosen in the header bar).
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | LVS_NOCOLUMNHEADER
                             | LVS_EDITLABELS | LVS_SHAREIMAGELISTS;
// Track select, full-row select, one-click activation and 0x10000.
constexpr DWORD kListExtendedStyle = 65640;

// Maps the stored list style 0 to 2 to its view style; any other value gives the details view.
DWORD ViewStyleOf(int listStyle)
{
    switch (listStyle) {
    case 0: return LVS_ICON;
    case 1: return LVS_SMALLICON;
    case 2: return LVS_LIST;
    default: return LVS_REPORT;
    }
}

int ColumnFormat(ColumnAlignment alignment)
{
    switch (alignment) {
    case ColumnAlignment::Left: return LVCFMT_LEFT;
    case ColumnAlignment::Right: return LVCFMT_RIGHT;
    default: return LVCFMT_CENTER;
    }
}

// LVM_SORTITEMS passes each item's lParam, which ShowListing sets to the model index, together
// with the panel pointer given as the sort parameter.
int CALLBACK CompareEntries(LPARAM a, LPARAM b, LPARAM panel)
{
    return reinterpret_cast<CPanel*>(panel)->ComparePanelItems(static_cast<Int32>(a), static_cast<Int32>(b));
}

}

// The panel gets this window as its host and starts as pane 1; SetPaneNumber changes both
// together.
CFolderViewWindow::CFolderViewWindow()
    : m_panel(*this, 1)
{
}

CFolderViewWindow::~CFolderViewWindow() = default;

// Any number other than 2 gets pane 1's class.
const wchar_t* CFolderViewWindow::ClassNameFor(int paneNumber)
{
    return paneNumber == 2 ? L"2FolderViewWnd" : L"1FolderViewWnd";
}

// Call before Initialise, because Initialise reads the pane's style setting by this number.
void CFolderViewWindow::SetPaneNumber(int paneNumber)
{
    m_paneNumber = paneNumber;
    m_panel.SetPaneNumber(paneNumber);
}

// Returns a reference, so the panel reads and writes the setting in place. As with the two
// accessors below, any pane number but 2 uses pane 1's setting.
CWideString& CFolderViewWindow::PathSetting()
{
    return m_paneNumber == 2 ? Settings().Folder.str2Path : Settings().Folder.str1Path;
}

Int32& CFolderViewWindow::SortSetting()
{
    return m_paneNumber == 2 ? Settings().Folder.dwSecondID : Settings().Folder.dwFirstID;
}

Int32& CFolderViewWindow::AscendingSetting()
{
    return m_paneNumber == 2 ? Settings().Folder.bSecondAsc : Settings().Folder.bFirstAsc;
}

// The list style comes first because the list is created with it; values outside 0 to 3 fall back
// to details. The pane pointer goes into the list's user data before its window procedure is
// swapped for ListProc, and the old procedure is kept in m_listProc. The change timer starts even
// when the list could not be created, but the first fill runs only when it exists.
void CFolderViewWindow::Initialise()
{
    m_listStyle = m_paneNumber == 2 ? Settings().Folder.dw2Style : Settings().Folder.dw1Style;
    if (m_listStyle < 0 || m_listStyle > 3)
        m_listStyle = 3;
    HINSTANCE const instance = ProgramInstance();
    // The model gets its start folder from the empty path before the bar and the list exist.
    m_panel.GoToPath(CWideString());

    // The bar learns its pane and owner before it is created.
    m_bar.SetPane(m_hWnd, m_paneNumber);
    m_bar.Create(0, CPathSortBar::kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_hWnd,
                 nullptr, instance);

    if (m_list.Create(0, kListStyle | ViewStyleOf(m_listStyle), 0, 0, 0, 0, m_hWnd, kListControlId, instance,
                      nullptr)) {
        HWND const list = m_list.Handle();
        SetWindowLongPtr(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CFolderViewWindow::ListProc)));
        SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, kListExtendedStyle);
        SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().NormalFont()), FALSE);
        ShowSystemImageLists();
    }
    SetTimer(m_hWnd, kChangeTimer, kChangeTimerMilliseconds, nullptr);
    m_panel.RebuildPathText();
    if (m_list.Handle())
        m_panel.ReloadList(CWideString(), 0, false, CWideStringList());
}

// Both names use SHGFI_USEFILEATTRIBUTES, so neither file needs to exist. With SHGFI_SYSICONINDEX
// the return value is the system image list handle. The list's LVS_SHAREIMAGELISTS style keeps it
// from destroying these shared lists.
void CFolderViewWindow::ShowSystemImageLists()
{
    // The shell's lists, found by asking for the icons of two probe names.
    SHFILEINFO info {};
    std::uintptr_t const small = SHGetFileInfo(L"\\MyText.txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                               SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    std::uintptr_t const large = SHGetFileInfo(L"\\My.txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                               SHGFI_SYSICONINDEX | SHGFI_LARGEICON | SHGFI_USEFILEATTRIBUTES);
    SendMessage(m_list.Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, static_cast<LPARAM>(small));
    SendMessage(m_list.Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, static_cast<LPARAM>(large));
}

// The timer stops first so that no change check runs against watchers that are already stopped.
void CFolderViewWindow::OnDestroy()
{
    KillTimer(m_hWnd, kChangeTimer);
    m_panel.StopWatchers();
}

// A zero width or height is ignored. Example at scale 1, 240 by 300: the bar takes rows 0 to 21,
// and the list starts at row 23 and is 276 high.
bool CFolderViewWindow::OnSize(UINT, int width, int height)
{
    if (width == 0 || height == 0)
        return false;
    int const barHeight = ScaleY(22);
    if (HWND bar = m_bar.Handle()) {
        MoveWindow(bar, 0, 0, width, barHeight, TRUE);
        ShowWindow(bar, SW_SHOW);
    }
    if (HWND list = m_list.Handle()) {
        MoveWindow(list, 0, barHeight + ScaleY(1), width, height - barHeight - ScaleY(2), TRUE);
        ShowWindow(list, SW_SHOW);
        // The name takes what the other two columns leave, less room for the scroll bar.
        m_list.SetRedraw(false);
        // With columns 1 and 2 at 60 and 70 and a width of 240, the name column gets 240 − 14 − 60
        // − 70 = 96.
        m_list.SetColumnWidth(0, width - ScaleX(14) - m_list.ColumnWidth(1) - m_list.ColumnWidth(2));
        m_list.SetRedraw(true);
    }
    return true;
}

void CFolderViewWindow::FitTimeColumn()
{
    // The time column keeps its share of the width unless a date is wider
    // (large fonts at a high resolution): then it grows to the widest date,
    // two-digit month and day, and the name column gives up the difference.
    CObjectList<CPanelColumn> const& columns = m_panel.Columns().Shown();
    int time = -1;
    for (int index = 0; index < columns.Count(); ++index) {
        if (columns[index].type == VT_FILETIME)
            time = index;
    }
    // Stops when there is no time column, and also when it is column 0, because the name column is
    // the one that gives up width.
    if (time <= 0)
        return;
    FILETIME const widest { 0xF6D5A000, 0x01DD96C2 }; // 2026-12-28 12:00 UTC
    std::wstring const sample = DateTimeText(widest, WithTime::No).Ptr();
    HWND const list = m_list.Handle();
    // The list's own font is selected so the measurement matches what the list draws, and the old
    // object is restored before the DC is released.
    HDC const hdc = GetDC(list);
    HGDIOBJ const old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
    SIZE extent {};
    GetTextExtentPoint32(hdc, sample.c_str(), static_cast<int>(sample.size()), &extent);
    SelectObject(hdc, old);
    ReleaseDC(list, hdc);
    // The list view keeps twice its two-pixel gap clear on each side of a cell's text.
    int const needed = extent.cx + 4 * ScaleX(2) + ScaleX(2);
    int const shortfall = needed - m_list.ColumnWidth(time);
    if (shortfall <= 0)
        return;
    m_list.SetColumnWidth(time, needed);
    m_list.SetColumnWidth(0, std::max(0, m_list.ColumnWidth(0) - shortfall));
}

// Reads the live window style, so this holds even if the style was changed elsewhere.
bool CFolderViewWindow::IsReportView() const
{
    return (GetWindowLongPtr(m_list.Handle(), GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT;
}

// Out-of-range styles change neither the list nor the setting; a valid one is applied first, then
// stored for the pane.
void CFolderViewWindow::SetListStyle(int style)
{
    if (style < 0 || style > 3)
        return;
    m_listStyle = style;
    ApplyListStyle();
    (m_paneNumber == 2 ? Settings().Folder.dw2Style : Settings().Folder.dw1Style) = style;
}

void CFolderViewWindow::ApplyListStyle()
{
    HWND const list = m_list.Handle();
    if (!list)
        return;
    // Only the view bits are replaced, and the style is written only when they differ. The
    // extended style is sent again each time.
    LONG_PTR const style = GetWindowLongPtr(list, GWL_STYLE);
    LONG_PTR const wanted = (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | ViewStyleOf(m_listStyle);
    if (wanted != style)
        SetWindowLongPtr(list, GWL_STYLE, wanted);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, kListExtendedStyle);
}

void CFolderViewWindow::GoUp() { m_panel.GoUp(); }

// Unlike the panel's own GoToPath, this also refills the list.
void CFolderViewWindow::GoToPath(CWideString const& path)
{
    m_panel.GoToPath(path);
    m_panel.ReloadList(CWideString(), 0, false, CWideStringList());
}

void CFolderViewWindow::LeaveAllArchives() { m_panel.LeaveAllArchives(); }

LRESULT CFolderViewWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kPaneReloadSavedState: m_panel.ReloadWithSavedState(); return 0;
    case kPaneWriteBack:
        // Returns 1 only for a non-null record that the panel wrote back. The writeBack callback
        // treats exactly 1 as success.
        return lParam && m_panel.WriteBackWatchedFile(*reinterpret_cast<CWatchRecord const*>(lParam)) ? 1 : 0;
    case kPaneSortOrPath:
        // wParam 1 asks for a sort. Otherwise a non-null lParam is a path string, which is copied
        // before the pane navigates.
        if (wParam == 1)
            m_panel.SortList();
        else if (lParam)
            GoToPath(CWideString(reinterpret_cast<const wchar_t*>(lParam)));
        return 0;
    case kPaneShellChange: m_panel.OnShellChange(); return 0;
    default: return CWindow::WindowProc(message, wParam, lParam);
    }
}

bool CFolderViewWindow::OnEraseBackground(HDC)
{
    // An empty list is filled from the folder; a folder that is empty itself
    // is not read again each time, for every reload repaints the header bar
    // and so erases the pane once more.
    if (m_list.Handle() && m_list.ItemCount() == 0 && (!m_listShown || m_panel.ItemCount() > 0))
        m_panel.ReloadList(CWideString(), -1, true, CWideStringList());
    // Returning false leaves the erase to CWindow's default handling.
    return false;
}

bool CFolderViewWindow::OnTimer(UINT_PTR timerId, LPARAM)
{
    if (timerId != kChangeTimer)
        return false;
    // Its own timer is reported handled even while there is no main frame to ask.
    if (!MainFrameExists())
        return true;
    int const view = MainFrame().CurrentView();
    // The check runs while either pane's view is current, not only this pane's, and only when the
    // panel allows checks and reports a change.
    if ((view == kViewPane1 || view == kViewPane2) && m_panel.ChangeChecksAllowed() && m_panel.FolderChanged())
        m_panel.RefreshKeepingState();
    return true;
}

bool CFolderViewWindow::OnKeyDown(UINT virtualKey, LPARAM lParam)
{
    // Up and down pressed on the pane move the focus to the list and repeat the key there, so the
    // list moves its own focus.
    if ((virtualKey == VK_UP || virtualKey == VK_DOWN) && m_list.Handle()) {
        SetFocus(m_list.Handle());
        SendMessage(m_list.Handle(), WM_KEYDOWN, virtualKey, lParam);
        return true;
    }
    return false;
}

// --- What the panel model asks of its window -----------------------------------------

void CFolderViewWindow::ShowListing(CPanelListing const& listing)
{
    HWND const list = m_list.Handle();
    if (!list)
        return;
    // m_writingStates stays set for the whole fill so that the selection states the fill writes
    // can be told apart as the pane's own.
    m_listShown = true;
    m_writingStates = true;
    m_list.SetRedraw(false);
    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    // Column 0 is deleted until the list refuses, which removes every column whatever their
    // number.
    while (SendMessage(list, LVM_DELETECOLUMN, 0, 0))
        ;
    CObjectList<CPanelColumn> const& columns = m_panel.Columns().Shown();
    for (int index = 0; index < columns.Count(); ++index) {
        CPanelColumn const& column = columns[index];
        LVCOLUMN info {};
        info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_ORDER;
        info.fmt = ColumnFormat(column.Alignment());
        info.cx = column.width;
        info.pszText = const_cast<LPWSTR>(column.title.Ptr());
        info.iOrder = column.displayPosition;
        SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    }
    FitTimeColumn();
    SendMessage(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(listing.order.Count()), 0);
    m_itemAt.clear();
    // Items not listed keep −1. Example: order {4, 0, 2} of five items gives m_itemAt {4, 0, 2}
    // and m_positionOf {1, −1, 2, −1, 0}.
    m_positionOf.assign(m_panel.ItemCount(), -1);
    for (int position = 0; position < listing.order.Count(); ++position) {
        Int32 const item = static_cast<Int32>(listing.order[position]);
        LVITEM entry {};
        entry.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
        entry.iItem = position;
        entry.pszText = LPSTR_TEXTCALLBACK;
        entry.iImage = I_IMAGECALLBACK;
        entry.lParam = item;
        entry.stateMask = LVIS_SELECTED;
        entry.state = m_panel.IsSelected(item) ? LVIS_SELECTED : 0;
        // On a failed insert the fill stops, and both maps cover only the positions inserted.
        if (SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&entry)) < 0)
            break;
        m_itemAt.push_back(item);
        m_positionOf[static_cast<std::size_t>(item)] = position;
    }
    // The focus is checked against the list's actual count, which can be short of the order when
    // inserts failed.
    if (listing.focus >= 0 && listing.focus < m_list.ItemCount()) {
        UINT const state = LVIS_FOCUSED | (listing.selectFocus ? LVIS_SELECTED : 0);
        m_list.SetItemState(listing.focus, state, state);
        m_list.EnsureVisible(listing.focus);
    }
    m_list.SetRedraw(true);
    m_writingStates = false;
    InvalidateRect(list, nullptr, TRUE);
}

void CFolderViewWindow::ShowSortedOrder()
{
    HWND const list = m_list.Handle();
    if (!list)
        return;
    // The list reorders its own items through CompareEntries, so the position maps are stale until
    // ReadOrder rebuilds them.
    SendMessage(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&m_panel), reinterpret_cast<LPARAM>(&CompareEntries));
    ReadOrder();
    int const focused = m_list.NextItem(-1, LVNI_FOCUSED);
    if (focused >= 0)
        m_list.EnsureVisible(focused);
}

void CFolderViewWindow::ReadOrder()
{
    int const count = m_list.ItemCount();
    m_itemAt.assign(static_cast<std::size_t>(count), -1);
    m_positionOf.assign(m_panel.ItemCount(), -1);
    for (int position = 0; position < count; ++position) {
        LPARAM item = -1;
        // A position whose data cannot be read, or whose index is outside the model, keeps −1 in
        // m_itemAt and sets no m_positionOf entry.
        if (!m_list.GetItemData(position, item) || item < 0 || static_cast<UInt32>(item) >= m_panel.ItemCount())
            continue;
        m_itemAt[static_cast<std::size_t>(position)] = static_cast<Int32>(item);
        m_positionOf[static_cast<std::size_t>(item)] = position;
    }
}

// With no list, or no focused item, the entry keeps its default values.
CFocusedEntry CFolderViewWindow::FocusedEntry() const
{
    CFocusedEntry entry;
    if (!m_list.Handle())
        return entry;
    entry.position = m_list.NextItem(-1, LVNI_FOCUSED);
    if (entry.position >= 0) {
        entry.item = ItemAt(entry.position);
        entry.selected = (m_list.ItemState(entry.position, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    }
    return entry;
}

void CFolderViewWindow::PathTextChanged(CWideString const& text)
{
    // At the root the bar shows resource string 10003 instead of the given text.
    m_bar.SetPathText(m_panel.IsAtRoot() ? LoadResString(10003) : text);
}

void CFolderViewWindow::SetWaitCursor(bool on)
{
    // Calls nest. Only the outermost "on" saves the previous cursor, and only the matching last
    // "off" restores it. For example, on, on, off, off restores at the second off, and an "off" at
    // depth 0 does nothing.
    if (on) {
        HCURSOR const previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        if (m_waitCursorDepth++ == 0)
            m_savedCursor = previous;
    } else if (m_waitCursorDepth > 0 && --m_waitCursorDepth == 0) {
        SetCursor(m_savedCursor);
    }
}

int CFolderViewWindow::ShowMessage(CWideString const& text, CWideString const& title, UINT type)
{
    // Message boxes are owned by the main window rather than by the pane.
    return MessageBox(MainWindowHandle(), text.Ptr(), title.Ptr(), type);
}

// The text goes in as an argument to "%s", so a % in a file name is not read as a format.
void CFolderViewWindow::Log(int level, CWideString const& text) { LogService().Log(level, L"%s", text.Ptr()); }

HWND CFolderViewWindow::ParentWindow() const { return m_hWnd ? GetParent(m_hWnd) : nullptr; }

CWideString CFolderViewWindow::OtherPanePathText() const
{
    if (!MainFrameExists())
        return CWideString();
    // The other pane is 1 for pane 2 and 2 for any other number.
    return MainFrame().Pane(m_paneNumber == 2 ? 1 : 2).PathText();
}

int CFolderViewWindow::ViewAreaWidth() const
{
    if (!MainFrameExists())
        return 0;
    // The width is taken from the frame's tab content area once it has been laid out.
    RECT const& content = MainFrame().Tabs().Content();
    if (content.right > content.left)
        return content.right - content.left;
    // Before the frame's first layout (the panes list their start folders
    // while the frame is built) the views will span the main window.
    RECT client {};
    if (GetClientRect(MainWindowHandle(), &client) && client.right > 0)
        return client.right;
    return GetSystemMetrics(SM_CXSCREEN);
}

CTempFileWatcher::Callbacks CFolderViewWindow::WatcherCallbacks()
{
    // Only window handles are captured: the watcher may outlive this object.
    HWND const owner = MainWindowHandle();
    CTempFileWatcher::Callbacks callbacks;
    callbacks.askWriteBack = [owner](CWatchRecord const& record) {
        CWideString const question = FormatResString(20036, record.itemName);
        return MessageBox(owner, question.Ptr(), kMessageTitle, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    };
    callbacks.writeBack = [](CWatchRecord const& record) {
        // SendMessage waits until the pane has handled the message, so the record's address stays
        // valid for the whole write-back.
        return SendMessage(record.pane, kPaneWriteBack, 0, reinterpret_cast<LPARAM>(&record)) == 1;
    };
    callbacks.reportFailure = [owner](CWatchRecord const& record) {
        CWideString const text = FormatResString(20037, record.filePath);
        MessageBox(owner, text.Ptr(), kMessageTitle, MB_OK | MB_ICONERROR);
        LogService().Log(2, L"%s", text.Ptr());
    };
    return callbacks;
}

HRESULT CFolderViewWindow::CopyOrMoveItems(CRecordList<UInt32> const& indices, CWideString const& destination,
                                           bool move, bool showErrors, CWideStringList* messages)
{
    // The copy runs on a worker under the progress dialog; the list stays
    // quiet until it has ended.
    CPanel::CQuiet quiet(m_panel);
    // The quiet guard lives until this function returns, so it covers the whole copy or move.
    return ::CopyOrMoveItems(m_panel.Folder(), indices, destination, move, showErrors, messages, ParentWindow());
}

// --- Facts, menus and commands --------------------------------------------------------------

CPaneFacts CFolderViewWindow::Facts()
{
    CPaneFacts facts;
    // The folder facts are filled even without a list; the selection facts below are then left at
    // their defaults.
    facts.isFileSystem = m_panel.IsFileSystem();
    facts.atRoot = m_panel.IsAtRoot();
    facts.inArchive = m_panel.IsInArchive();
    if (!m_list.Handle())
        return facts;
    CRecordList<UInt32> const selected = m_panel.SelectedIndices();
    facts.selectedCount = selected.Count();
    facts.listSelectedCount = m_list.SelectedCount();
    if (!selected.IsEmpty()) {
        Int32 const first = static_cast<Int32>(selected[0]);
        facts.firstIsFolder = m_panel.IsFolder(first);
        facts.firstName = m_panel.RelativeName(first);
        // One selected item names the archive after itself; several name it after the folder they
        // are in.
        facts.addName = MakeArchiveName(m_panel.PathText() + facts.firstName,
                                        selected.Count() > 1 ? ArchiveNameSource::Parent : ArchiveNameSource::Item,
                                        KeepExtension::No);
    }
    for (UInt32 index : selected) {
        Int32 const item = static_cast<Int32>(index);
        // Only files count: a selected folder whose name has an archive extension does not set
        // this.
        if (!m_panel.IsFolder(item) && HasArchiveExtension(m_panel.ItemName(item)))
            facts.anySelectedIsArchive = true;
    }
    return facts;
}

void CFolderViewWindow::ShowContextMenu(POINT screenPoint)
{
    CMenuFacts facts;
    facts.pane = Facts();
    // The other pane's facts join only when the main frame exists.
    if (MainFrameExists())
        facts.other = MainFrame().Pane(m_paneNumber == 2 ? 1 : 2).Facts();
    HMENU menu = BuildPaneContextMenu(facts);
    if (!menu)
        return;
    // Without TPM_RETURNCMD, the chosen item arrives at this pane as a WM_COMMAND and is handled
    // by OnCommand. The menu is destroyed once tracking returns.
    TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, screenPoint.x, screenPoint.y, m_hWnd, nullptr);
    DestroyMenu(menu);
}

void CFolderViewWindow::ShowPathMenu()
{
    // Simulates a press near the bar's left edge.
    if (HWND bar = m_bar.Handle())
        SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ScaleX(5), ScaleY(5)));
}

void CFolderViewWindow::ShowSortMenu()
{
    HWND const bar = m_bar.Handle();
    if (!bar)
        return;
    RECT client {};
    GetClientRect(bar, &client);
    // Simulates a press near the right edge of the bar's client area.
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - ScaleX(5), ScaleY(5)));
}

void CFolderViewWindow::ExtractSelectionTo(CWideString const& folder) { ExtractSelection(*this, folder, false); }

void CFolderViewWindow::CompressSelectionTo(CWideString const& folder)
{
    CompressSelection(*this, true, false, folder, false, CWideString());
}

// The other pane is not used here; only the move flag, whether this is pane 2 and the password
// flag are passed on.
void CFolderViewWindow::CopySelectionTo(CFolderViewWindow&, bool move, bool askPassword)
{
    CopyBetweenPanes(move, m_paneNumber == 2, false, askPassword);
}

void CFolderViewWindow::OpenSelectedItems()
{
    CRecordList<UInt32> const items = m_panel.SelectedIndices();
    // More than kMaxOpenedItems selected opens nothing and shows and logs string 40001 instead.
    if (items.Count() > kMaxOpenedItems) {
        CWideString const text = LoadResString(kTooManyItemsId);
        ShowMessage(text, kMessageTitle, MB_OK | MB_ICONERROR);
        Log(1, text);
        return;
    }
    // The first folder met is entered and the loop ends, so files before it are already opened and
    // later items are skipped. For example, {file, folder, file} opens the first file and enters
    // the folder.
    bool const single = items.Count() == 1;
    for (UInt32 index : items) {
        Int32 const item = static_cast<Int32>(index);
        if (m_panel.IsFolder(item)) {
            m_panel.EnterItem(item);
            return;
        }
        m_panel.OpenItem(item, single, true);
    }
}

bool CFolderViewWindow::OnCommand(WORD, WORD id, HWND)
{
    // The folder is read before any command runs, and the extract commands use it as their target.
    CWideString const folder = m_panel.PathText();
    switch (id) {
    case Command::CompressAndMail: CompressSelection(*this, false, true, CWideString(), false, CWideString()); return true;
    case Command::CompressAndMailNoDialog:
        CompressSelection(*this, true, true, CWideString(), false, CWideString());
        return true;
    case Command::Extract: ExtractSelection(*this, folder, true); return true;
    case Command::ExtractHere: ExtractSelection(*this, folder, false); return true;
    case Command::ExtractToFolder: {
        CRecordList<UInt32> const selected = m_panel.SelectedIndices();
        // With nothing selected the name is empty; otherwise it is the first selected item's
        // relative name.
        CWideString const name
            = selected.IsEmpty() ? CWideString() : m_panel.RelativeName(static_cast<Int32>(selected[0]));
        ExtractSelection(*this, folder + ExtractFolderName(name), false);
        return true;
    }
    case Command::Compress: CompressSelection(*this, false, false, CWideString(), false, CWideString()); return true;
    case Command::CompressNoDialog: CompressSelection(*this, true, false, CWideString(), false, CWideString()); return true;
    case Command::Delete: DeleteSelection(*this, true); return true;
    case Command::Rename: {
        // Rename acts on the focused item, not the selection, and does nothing when no item has
        // focus.
        int const focused = m_list.NextItem(-1, LVNI_FOCUSED);
        if (focused < 0)
            return true;
        // The input panel is raised before the label edit starts. An end of 1000 selects the whole
        // label text of any shorter name.
        SHSipPreference(m_hWnd, SIP_UP);
        if (HWND edit = reinterpret_cast<HWND>(SendMessage(m_list.Handle(), LVM_EDITLABEL, focused, 0)))
            SendMessage(edit, EM_SETSEL, 0, 1000);
        return true;
    }
    case Command::NewFolder: NewFolder(*this); return true;
    // Each of the three selection commands changes only the model's flags, so the list is redrawn
    // from them afterwards.
    case Command::SelectAll: m_panel.SelectAll(); RefreshSelectionDisplay(); return true;
    case Command::DeselectAll: m_panel.DeselectAll(); RefreshSelectionDisplay(); return true;
    case Command::InvertSelection: m_panel.InvertSelection(); RefreshSelectionDisplay(); return true;
    case Command::SelectByPattern: SelectByPattern(*this); return true;
    case Command::CopyToFolder: CopyBetweenPanes(false, m_paneNumber == 2, true, false); return true;
    case Command::MoveToFolder: CopyBetweenPanes(true, m_paneNumber == 2, true, false); return true;
    case Command::Open: OpenSelectedItems(); return true;
    case Command::OpenWithProgram: {
        // Opens the focused item with its program, whatever the selection.
        int const focused = m_list.Handle() ? m_list.NextItem(-1, LVNI_FOCUSED) : -1;
        if (focused >= 0)
            m_panel.OpenItem(ItemAt(focused), false, true);
        return true;
    }
    case Command::Test: TestSelection(*this); return true;
    case Command::SendByMail: SendFirstSelectedByMail(*this); return true;
    // Commands this pane does not know return false.
    default: return false;
    }
}

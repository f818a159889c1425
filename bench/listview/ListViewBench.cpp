// How fast a folder pane's list repaints and scrolls: a report-view list view
// of 10 000 items whose texts and icons the owner answers on request (as the
// panes do), on the default 480 × 640 screen at 192 dpi, headless.
//
// Measured: a full repaint of the list (every row in view asked for its
// texts and icon and drawn), and a page scroll (SB_PAGEDOWN and the repaint
// that follows). Side by side: the same rows drawn directly with the same GDI
// calls and no list view in between, which is the floor the control's own work
// adds to; and the 16 ms of one frame at 60 Hz.
//
// Usage: listview_bench [rounds]
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Screen.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace {

// Number of rows in the list. The scroll step also uses it to tell when another full page would
// run past the last row.
constexpr int kItems = 10000;
// Budget of one frame at 60 Hz. The last printed column divides each median by this.
constexpr double kFrameMs = 16.0;

// One row's three cell texts and the index of its icon in the image list. main fills the icon
// index as i % 12, so it stays within 0-11.
struct Row {
    std::wstring m_name;
    std::wstring m_size;
    std::wstring m_date;
    int m_icon = 0;
};

// Global so that OwnerProc, a plain window procedure, can reach it. Each list item's lParam is its
// index here, because main sets lParam to the item number.
std::vector<Row> g_rows;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only LVN_GETDISPINFO is answered here. Every other message, and every other notification,
    // falls through to DefWindowProc.
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_GETDISPINFO) {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
            // The lParam stored at insertion is the row index, so any item the list asks about
            // maps straight to its row.
            const Row& row = g_rows[static_cast<std::size_t>(info->item.lParam)];
            if (info->item.mask & LVIF_TEXT) {
                // Subitem 0 is the name, 1 the date and any other the size. The size column is the
                // one main right-aligns, and the direct drawing below uses the same order.
                const std::wstring& text = info->item.iSubItem == 0   ? row.m_name
                                           : info->item.iSubItem == 1 ? row.m_date
                                                                      : row.m_size;
                std::wcsncpy(info->item.pszText, text.c_str(), static_cast<std::size_t>(info->item.cchTextMax - 1));
            }
            if (info->item.mask & LVIF_IMAGE)
                info->item.iImage = row.m_icon;
            // Returning here without DefWindowProc marks the request as answered.
            return 0;
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Builds count square icons from one bitmap strip count × size pixels wide. Each icon is a
// coloured square inside a 3-pixel white border; for size 32, pixels 0-2 and 29-31 of each row and
// column are border.
HIMAGELIST MakeIcons(int size, int count)
{
    HIMAGELIST icons = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 0);
    // One DWORD per pixel of the strip. For 32-pixel icons and 12 images, each pixel row is 384
    // wide and the buffer holds 32 × 384 values.
    std::vector<DWORD> pixels(static_cast<std::size_t>(size * size * count));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size * count; ++x) {
            int image = x / size;
            int local = x % size;
            bool inside = local > 2 && local < size - 3 && y > 2 && y < size - 3;
            // Rows are laid out top to bottom, each the full strip width, so pixel (x, y) sits at
            // y × size × count + x.
            pixels[static_cast<std::size_t>(y * size * count + x)] =
                inside ? 0xFF000000 | static_cast<DWORD>(0x203040 * (image + 1)) : 0xFFFFFFFF;
        }
    }
    HBITMAP bitmap = CreateBitmap(size * count, size, 1, 32, pixels.data());
    // White is the mask colour, so the border turns transparent. The image list keeps its own
    // copy, which lets the bitmap be deleted right after.
    ImageList_AddMasked(icons, bitmap, RGB(255, 255, 255));
    DeleteObject(bitmap);
    return icons;
}

// Dispatches every queued message without waiting for new ones, so paints and notifications left
// over from setup are handled before timing begins.
void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Milliseconds of each run of action, sorted.
std::vector<double> Time(int rounds, const std::function<void()>& action)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        action();
        auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // Sorted so that Median and Percentile95 can simply index into the vector.
    std::sort(times.begin(), times.end());
    return times;
}

// For an even count this takes the upper middle: with 200 rounds it returns element 100.
double Median(const std::vector<double>& times) { return times[times.size() / 2]; }
// With 200 rounds this is element 190. With the minimum of 10 rounds it is element 9, the slowest
// run.
double Percentile95(const std::vector<double>& times) { return times[times.size() * 95 / 100]; }

}

int main(int argc, char** argv)
{
    // A rounds argument below 10, including a non-number that atoi reads as 0, is raised to 10.
    int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    CDisplayOptions options;
    options.m_backend = DisplayBackendKind::Headless;
    options.m_width = 480;
    options.m_height = 640;
    options.m_dpi = 192;
    std::string error;
    if (!OpenDisplay(options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Registers the common controls before the WC_LISTVIEW window is created.
    InitCommonControls();
    for (int i = 0; i < kItems; ++i) {
        // The size text is i × 37 mod 9000, so row 100 shows "3700 K". The icon index i % 12
        // matches the 12 icons MakeIcons makes below.
        g_rows.push_back(Row { L"文件 " + std::to_wstring(i) + L" - report.txt", std::to_wstring(i * 37 % 9000) + L" K",
                               L"2024-05-" + std::to_wstring(1 + i % 28), i % 12 });
    }
    WNDCLASS ownerClass {};
    ownerClass.lpfnWndProc = OwnerProc;
    ownerClass.lpszClassName = L"BenchOwner";
    RegisterClass(&ownerClass);
    // The owner takes the default size. The list is then sized to the owner's client area rather
    // than to the fixed 480 × 640.
    HWND owner = CreateWindowEx(0, L"BenchOwner", L"Bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    RECT client {};
    GetClientRect(owner, &client);
    int width = client.right;
    int height = client.bottom;
    // The pane's list: report view, no header, the pane's extended styles.
    HWND list = CreateWindowEx(0, WC_LISTVIEW, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER
                                   | LVS_EDITLABELS | LVS_SHAREIMAGELISTS,
                               0, 0, width, height, owner, nullptr, nullptr, nullptr);
    // The same extended style value that PanelBench sets on its list.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, 65640);
    HIMAGELIST icons = MakeIcons(CSystemTheme::Scale(16), 12);
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
    // Columns take 47, 25 and 22 percent of the client width; a 480-wide client gives 225, 120 and
    // 105 pixels. The direct drawing reuses these widths.
    const int widths[] = { width * 47 / 100, width * 25 / 100, width * 22 / 100 };
    for (int i = 0; i < 3; ++i) {
        LVCOLUMN column {};
        column.mask = LVCF_WIDTH | LVCF_FMT;
        column.cx = widths[i];
        column.fmt = i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    // Redraw stays off for the 10 000 inserts so the list does not repaint after each one; it is
    // switched back on once they are all in.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LVM_SETITEMCOUNT, kItems, 0);
    for (int i = 0; i < kItems; ++i) {
        LVITEM item {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        // The callback markers make the list ask the owner for text and icon each time it paints,
        // through OwnerProc.
        item.pszText = LPSTR_TEXTCALLBACK;
        item.iImage = I_IMAGECALLBACK;
        item.lParam = i;
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    SetFocus(list);
    LVITEM selected {};
    selected.state = selected.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Item 3 is selected and focused, so every timed repaint also draws a highlight and a focus
    // mark.
    SendMessage(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&selected));
    // Handles the paint left pending from setup, so that paint is not counted in the first timed
    // round.
    Pump();
    int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));

    // The rectangle is invalidated without erasing, and UpdateWindow then paints it at once, so
    // each round's time covers one complete paint.
    std::vector<double> repaint = Time(rounds, [&] {
        InvalidateRect(list, nullptr, FALSE);
        UpdateWindow(list);
    });
    std::vector<double> scroll = Time(rounds, [&] {
        // Jumps back to the top once less than a full page would remain below the next page. With
        // 20 rows per page and 9960 at the top, 9960 + 40 ≥ 10000, so the list returns to the top;
        // every other step scrolls a whole page.
        if (SendMessage(list, LVM_GETTOPINDEX, 0, 0) + 2 * perPage >= kItems)
            SendMessage(list, WM_VSCROLL, SB_TOP, 0);
        else
            SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
        // Paints the area the scroll invalidated inside the timed round.
        UpdateWindow(list);
    });

    // The floor: the same rows drawn straight into the window with the same
    // calls (background, icon, three texts per row), without the control.
    RECT row {};
    // LVM_GETITEMRECT reads which rectangle to return from left on input.
    row.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    // The height of item 0 sets the spacing of the directly drawn rows.
    int rowHeight = row.bottom - row.top;
    HBRUSH background = GetSysColorBrush(COLOR_WINDOW);
    std::vector<double> floor = Time(rounds, [&] {
        HDC hdc = GetDC(list);
        SelectObject(hdc, CSystemTheme::Font(CSystemTheme::FontRole::Normal));
        SetBkMode(hdc, TRANSPARENT);
        RECT all { 0, 0, width, height };
        FillRect(hdc, &all, background);
        // Always draws from g_rows[0], whatever the list's scroll position. The last row may be
        // cut off at the bottom.
        for (int r = 0; r * rowHeight < height; ++r) {
            const Row& data = g_rows[static_cast<std::size_t>(r)];
            int top = r * rowHeight;
            ImageList_Draw(icons, data.m_icon, hdc, 4, top + 2, ILD_TRANSPARENT);
            int left = 0;
            const std::wstring* texts[] = { &data.m_name, &data.m_date, &data.m_size };
            for (int c = 0; c < 3; ++c) {
                // Each cell is inset 6 pixels on both sides. The name cell also moves right by 20
                // scaled pixels to clear the icon.
                RECT cell { left + 6, top, left + widths[c] - 6, top + rowHeight };
                if (c == 0)
                    cell.left += CSystemTheme::Scale(20);
                DrawText(hdc, texts[c]->c_str(), static_cast<int>(texts[c]->size()), &cell,
                         DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | (c == 2 ? DT_RIGHT : DT_LEFT));
                left += widths[c];
            }
        }
        ReleaseDC(list, hdc);
    });

    // Prints the fixed 480 and 640, not the measured client size.
    std::printf("List view of %d callback items, report view, %d x %d screen at 192 dpi, %d rows in view, %d rounds\n",
                kItems, 480, 640, perPage, rounds);
    std::printf("%-26s %9s %9s %12s %12s\n", "", "median ms", "p95 ms", "x direct", "% of 16 ms");
    auto line = [&](const char* name, const std::vector<double>& times) {
        // "x direct" is a median divided by the floor's median.
        std::printf("%-26s %9.3f %9.3f %12.2f %11.1f%%\n", name, Median(times), Percentile95(times),
                    Median(times) / Median(floor), 100.0 * Median(times) / kFrameMs);
    };
    line("full repaint", repaint);
    line("page scroll + repaint", scroll);
    line("direct drawing (floor)", floor);
    // Destroying the owner also destroys its child list. The image list is destroyed on its own
    // because LVS_SHAREIMAGELISTS leaves it to the caller.
    DestroyWindow(owner);
    ImageList_Destroy(icons);
    CloseDisplay();
    return 0;
}

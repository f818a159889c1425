// The demo's window, painting and commands.
#include "platform/gui/demo/DemoApp.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SavedDc.h"
#include "platform/gui/WinGdi.h"

#include <cwchar>
#include <string>

// Generated at build time from DemoIcons.png (kelbra_embed_images).
void RegisterDemoImages();

namespace {

// Window class name, the resource id of the icon strip, and the id of the once-a-second status
// timer.
constexpr wchar_t kClassName[] = L"KelbraDemo";
constexpr UINT kIconStrip = 132;
constexpr UINT_PTR kTickTimer = 1;

enum : UINT {
    kTitle = 1,
    kAskKey = 2,
    kMenuKey = 3,
    kQuestion = 4,
    kAbout = 5,
};

// Loaded by Text through the ids above, once Create has registered them.
const CStringResource kStrings[] = {
    { kTitle, L"Kelbra 演示" },
    { kAskKey, L"消息" },
    { kMenuKey, L"菜单" },
    { kQuestion, L"文件已经存在。是否覆盖？\nThe file already exists. Overwrite it?" },
    { kAbout, L"Kelbra window system demo\n窗口系统演示" },
};

// Ctrl+A sends kCommandAbout. The table is registered under kAcceleratorTable and loaded back in
// Create.
const ACCEL kAccelerators[] = {
    { FVIRTKEY | FCONTROL, 'A', static_cast<WORD>(CDemoApp::kCommandAbout) },
};

std::wstring Text(UINT id)
{
    // LoadString fits the text into 256 characters, so longer strings are cut to 255 plus the
    // terminator.
    wchar_t buffer[256];
    LoadString(nullptr, id, buffer, 256);
    return buffer;
}

HFONT MakeFont(int pixels, LONG weight)
{
    LOGFONT font {};
    // A negative height asks for the character height in pixels rather than the cell height.
    font.lfHeight = -pixels;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    // Copies at most LF_FACESIZE - 1 characters, so the zeroed last one stays a terminator.
    std::wcsncpy(font.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

}

// Destroys the window if it still exists, then frees the accelerators, the image list and each
// font that was made.
CDemoApp::~CDemoApp()
{
    if (IsWindow(Window()))
        DestroyWindow(Window());
    if (m_accelerators)
        DestroyAcceleratorTable(m_accelerators);
    if (m_icons)
        ImageList_Destroy(m_icons);
    for (HFONT font : { m_heading, m_normal, m_chinese }) {
        if (font)
            DeleteObject(font);
    }
}

// Rounds to the nearest pixel. At 96 dpi n stays n; at 120 dpi, 10 becomes (1200 + 48) / 96 = 13.
int CDemoApp::Scale(int n) const { return (n * m_dpi + 48) / 96; }

bool CDemoApp::Create()
{
    // Resources are registered before anything below loads them by id.
    RegisterStringTable(kStrings);
    RegisterAcceleratorTable(kAcceleratorTable, kAccelerators);
    RegisterDemoImages();

    HDC screen = GetDC(nullptr);
    // Read before the fonts, because Scale depends on m_dpi.
    m_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    m_heading = MakeFont(Scale(16), FW_BOLD);
    m_normal = MakeFont(Scale(12), FW_NORMAL);
    m_chinese = MakeFont(Scale(13), FW_NORMAL);
    // Images are 32 pixels wide, the list grows by 4, and white pixels become transparent.
    m_icons = ImageList_LoadBitmap(nullptr, MAKEINTRESOURCE(kIconStrip), 32, 4, RGB(255, 255, 255));
    m_accelerators = LoadAccelerators(nullptr, MAKEINTRESOURCE(kAcceleratorTable));

    WNDCLASS windowClass {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ObjectWindowProc<CDemoApp>;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kClassName;
    RegisterClass(&windowClass);
    std::wstring title = Text(kTitle);
    // Passes this as the creation parameter, which the static Create below takes from
    // lpCreateParams. Returns false if the window cannot be made.
    if (!CreateWindowEx(0, kClassName, title.c_str(), WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, nullptr, nullptr, nullptr, this))
        return false;

    m_popup = CreatePopupMenu();
    m_viewMenu = CreatePopupMenu();
    // The four view commands are consecutive ids from kCommandFirstStyle. OnCommand and
    // OnInitMenuPopup rely on this range.
    AppendMenu(m_viewMenu, MF_STRING, kCommandFirstStyle + 0, L"大图标");
    AppendMenu(m_viewMenu, MF_STRING, kCommandFirstStyle + 1, L"小图标");
    AppendMenu(m_viewMenu, MF_STRING, kCommandFirstStyle + 2, L"列表");
    AppendMenu(m_viewMenu, MF_STRING, kCommandFirstStyle + 3, L"详细信息");
    AppendMenu(m_popup, MF_STRING, kCommandAbout, L"关于 Kelbra\tCtrl+A");
    AppendMenu(m_popup, MF_POPUP, reinterpret_cast<UINT_PTR>(m_viewMenu), L"视图");
    AppendMenu(m_popup, MF_STRING, kCommandShowIcons, L"显示图标 (icons)");
    AppendMenu(m_popup, MF_STRING, kCommandGallery, L"控件 (controls)");
    // Shown greyed, and its command has no handler here.
    AppendMenu(m_popup, MF_STRING | MF_GRAYED, 32817, L"重命名");
    AppendMenu(m_popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m_popup, MF_STRING, kCommandExit, L"退出 Exit");
    std::wstring ask = Text(kAskKey);
    std::wstring menu = Text(kMenuKey);
    // The left key sends kCommandAsk. The right key has no command and opens m_popup.
    SOFTKEYINFO left { ask.c_str(), kCommandAsk, nullptr };
    SOFTKEYINFO right { menu.c_str(), 0, m_popup };
    m_softKeys = CreateSoftKeyBar(Window(), &left, &right);
    // Keep clear of the soft-key strip, as Pocket PC programs do.
    RECT window;
    RECT keys;
    GetWindowRect(Window(), &window);
    GetWindowRect(m_softKeys, &keys);
    // The height is cut so the window's bottom meets the top of the soft-key bar.
    MoveWindow(Window(), window.left, window.top, window.right - window.left, keys.top - window.top, TRUE);
    SetTimer(Window(), kTickTimer, 1000, nullptr);
    UpdateWindow(Window());
    return true;
}

int CDemoApp::Run()
{
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // Messages turned into commands skip TranslateMessage and DispatchMessage.
        if (TranslateAccelerator(Window(), m_accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // This is the WM_QUIT code, 0 from PostQuitMessage in WM_DESTROY.
    return static_cast<int>(msg.wParam);
}

RECT CDemoApp::ToScreen(RECT client) const
{
    // The RECT is mapped as two points, top-left and bottom-right. It is a copy, so the stored
    // rects stay in client coordinates.
    MapWindowPoints(Window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

// The rects are set by the last paint and have no meaningful value before the first one.
RECT CDemoApp::ChineseTextRect() const { return ToScreen(m_chineseRect); }

RECT CDemoApp::EnglishTextRect() const { return ToScreen(m_englishRect); }

std::shared_ptr<CDemoApp> CDemoApp::Create(HWND, const CREATESTRUCT& create)
{
    return BorrowWindowObject(static_cast<CDemoApp*>(create.lpCreateParams));
}

LRESULT CDemoApp::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kTickTimer) {
            ++m_ticks;
            RECT client;
            GetClientRect(Window(), &client);
            // Repaints only the bottom Scale(18) pixels, the same strip PaintContent uses for the
            // status line.
            RECT status { 0, client.bottom - Scale(18), client.right, client.bottom };
            InvalidateRect(Window(), &status, TRUE);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        // A tap on the tab strip selects a tab.
        int x = GET_X_LPARAM(lParam);
        RECT client;
        GetClientRect(Window(), &client);
        // Uses the same tab width as PaintTabs. For example, a 240-pixel client at 96 dpi gives
        // width 39, and x = 100 hits tab (100 - 1) / 39 = 2.
        int width = (client.right - Scale(2)) / 6;
        int tab = (x - Scale(1)) / std::max(1, width);
        // Only taps below Scale(180) count, the lowest point at which PaintContent can place the
        // strip.
        if (tab >= 0 && tab < 6 && GET_Y_LPARAM(lParam) > Scale(180)) {
            m_currentTab = tab;
            InvalidateRect(Window(), nullptr, FALSE);
        }
        return 0;
    }
    case WM_DESTROY:
        KillTimer(Window(), kTickTimer);
        // Ends the loop in Run.
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Falls through to DefWindowProc after forgetting the soft-key bar.
        m_softKeys = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProc(Window(), message, wParam, lParam);
}

void CDemoApp::OnInitMenuPopup(HMENU menu)
{
    // Check marks are set just before each menu opens, so they follow the current state.
    if (menu == m_popup)
        CheckMenuItem(m_popup, kCommandShowIcons, MF_BYCOMMAND | (m_showIcons ? MF_CHECKED : MF_UNCHECKED));
    if (menu == m_viewMenu)
        CheckMenuRadioItem(m_viewMenu, kCommandFirstStyle, kCommandFirstStyle + 3,
                           kCommandFirstStyle + static_cast<UINT>(m_style), MF_BYCOMMAND);
}

void CDemoApp::OnCommand(UINT id)
{
    // Recorded for every command, including unknown ones.
    m_lastCommand = id;
    switch (id) {
    case kCommandAsk: {
        std::wstring question = Text(kQuestion);
        m_lastAnswer = MessageBox(Window(), question.c_str(), L"Kelbra", MB_YESNOCANCEL | MB_ICONQUESTION);
        break;
    }
    case kCommandAbout: {
        std::wstring about = Text(kAbout);
        m_lastAnswer = MessageBox(Window(), about.c_str(), L"Kelbra", MB_OK | MB_ICONINFORMATION);
        break;
    }
    case kCommandShowIcons:
        m_showIcons = !m_showIcons;
        break;
    case kCommandGallery:
        m_lastAnswer = static_cast<int>(m_gallery.Run(Window()));
        break;
    case kCommandExit:
        DestroyWindow(Window());
        // Returns before the invalidate, since the window is being destroyed.
        return;
    default:
        // Only the four view ids change the style.
        if (id >= kCommandFirstStyle && id < kCommandFirstStyle + 4)
            m_style = static_cast<int>(id - kCommandFirstStyle);
        break;
    }
    // Each remaining command repaints the whole window, so the status line shows m_lastAnswer and
    // m_style.
    if (Window())
        InvalidateRect(Window(), nullptr, TRUE);
}

void CDemoApp::PaintTabs(HDC hdc, int panelTop, int top)
{
    // The tab strip of the main frame: six rounded tabs, the current one
    // opening into a white panel, drawn with region unions and frames.
    RECT client;
    GetClientRect(Window(), &client);
    // The strip is Scale(22) high, plus one pixel of face colour below.
    int bottom = top + Scale(22);
    int width = (client.right - Scale(2)) / 6;
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    HBRUSH grey = GetSysColorBrush(COLOR_GRAYTEXT);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT strip { 0, top, client.right, bottom + Scale(1) };
    FillRect(hdc, &strip, face);
    // The current tab opens into a white panel around the icon rows, which
    // are drawn after the strip.
    for (int i = 0; i < 6; ++i) {
        int left = Scale(1) + i * width;
        HRGN tab = CreateRoundRectRgn(left, top, left + width, bottom, Scale(5), Scale(5));
        if (i == m_currentTab) {
            // The panel reaches Scale(4) into the strip, so its union with the current tab is one
            // connected shape.
            HRGN panel = CreateRoundRectRgn(Scale(1), panelTop, client.right - Scale(1), top + Scale(4), Scale(5), Scale(5));
            CombineRgn(tab, tab, panel, RGN_OR);
            FillRgn(hdc, tab, white);
            FrameRgn(hdc, tab, black, 1, 1);
            DeleteObject(panel);
        } else {
            FrameRgn(hdc, tab, grey, 1, 1);
        }
        // Each region is deleted in the same pass that makes it.
        DeleteObject(tab);
        if (m_icons && m_showIcons) {
            int size = 32;
            // Centres the 32-pixel icon in the tab. Tabs other than the current one are drawn
            // half-blended.
            ImageList_Draw(m_icons, i, hdc, left + (width - size) / 2, top + (bottom - top - size) / 2,
                           i == m_currentTab ? ILD_TRANSPARENT : ILD_BLEND50);
        }
    }
}

void CDemoApp::Paint()
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(Window(), &paint);
    PaintContent(hdc);
    EndPaint(Window(), &paint);
}

// Lays out top to bottom: heading, English text, Chinese text, the tab strip with its panel, two
// icon rows, then the status line.
void CDemoApp::PaintContent(HDC hdc)
{
    CSavedDc saved(hdc);
    RECT client;
    GetClientRect(Window(), &client);
    SetBkMode(hdc, TRANSPARENT);
    int margin = Scale(8);

    SelectObject(hdc, m_heading);
    SetTextColor(hdc, RGB(16, 60, 140));
    RECT heading { margin, Scale(4), client.right - margin, Scale(24) };
    DrawText(hdc, L"Kelbra window system", -1, &heading, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);

    SelectObject(hdc, m_normal);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    // Starts with zero height so DT_CALCRECT grows it to the wrapped text. The same rect is then
    // drawn and reported by EnglishTextRect.
    m_englishRect = RECT { margin, Scale(26), client.right - margin, Scale(26) };
    const wchar_t* english = L"Windows, messages, painting and text of an emulated Pocket PC screen, drawn by "
                             L"our own GDI with FreeType.";
    DrawText(hdc, english, -1, &m_englishRect, DT_CALCRECT | DT_WORDBREAK);
    DrawText(hdc, english, -1, &m_englishRect, DT_WORDBREAK);

    SelectObject(hdc, m_chinese);
    int y = m_englishRect.bottom + Scale(6);
    // Starts Scale(6) below the English text, also at zero height.
    m_chineseRect = RECT { margin, y, client.right - margin, y };
    const wchar_t* chinese = L"解压缩到这里　添加到压缩文件…\n密码管理状态：打开。压缩文件、文件夹和密码都在这里管理。";
    DrawText(hdc, chinese, -1, &m_chineseRect, DT_CALCRECT | DT_WORDBREAK);
    DrawText(hdc, chinese, -1, &m_chineseRect, DT_WORDBREAK);

    int iconTop = m_chineseRect.bottom + Scale(8);
    // The strip sits below two 32-pixel icon rows and a gap, but never above Scale(180). At 96 dpi
    // an iconTop of 100 gives 178, so the strip goes at 180.
    int tabsTop = std::max<int>(iconTop + 2 * 32 + Scale(14), Scale(180));
    PaintTabs(hdc, iconTop - Scale(4), tabsTop);
    // Drawn after the tabs, so the white panel does not cover them. The second row shows each icon
    // in its selected look.
    if (m_icons && m_showIcons) {
        for (int i = 0; i < 6; ++i) {
            int x = margin + Scale(4) + i * (32 + Scale(6));
            ImageList_Draw(m_icons, i, hdc, x, iconTop, ILD_TRANSPARENT);
            ImageList_DrawEx(m_icons, i, hdc, x, iconTop + 32 + Scale(4), 0, 0, CLR_NONE, CLR_DEFAULT, ILD_SELECTED);
        }
    }

    SelectObject(hdc, m_normal);
    RECT status { margin, client.bottom - Scale(18), client.right - margin, client.bottom };
    // The answer is added only when nonzero, so it appears once a message box or the gallery has
    // returned.
    std::wstring line = L"Timer " + std::to_wstring(m_ticks) + L"   Style " + std::to_wstring(m_style);
    if (m_lastAnswer)
        line += L"   Answer " + std::to_wstring(m_lastAnswer);
    SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(hdc, line.c_str(), -1, &status, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

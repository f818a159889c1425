// The window framework: scaling, colours, regions, the window base class's
// message rules, the theme's fonts, the shared icons and texts from the
// string table.
#include "platform/gui/GuiTestSupport.h"

#include "platform/gui/CommCtrl.h"
#include "resources/ProgramResources.h"
#include "shell/DialogLayout.h"
#include "shell/Regions.h"
#include "shell/ResourceText.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"
#include "shell/SharedImages.h"
#include "shell/Theme.h"
#include "shell/Window.h"

#include <gtest/gtest.h>

#include <vector>

// Worked cases of the formula: 2 at 131 gives (262 + 48) / 96 = 3; 7 at 192 gives 1392 / 96 = 14,
// the fraction dropped.
TEST(Scaling, LengthsFollowTheResolution)
{
    struct {
        int n;
        int dpi;
        int expected;
    } const cases[] = {
        { 7, 96, 7 },   { 1, 96, 1 },   { 40, 96, 40 }, // 96 dpi: the constants themselves
        { 7, 192, 14 }, { 1, 192, 2 },
        { 1, 131, 1 },  { 2, 131, 3 }, // rounding: (n × dpi + 48) / 96
        { 0, 192, 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ScaleForDpi(c.n, c.dpi), c.expected) << c.n << " at " << c.dpi;
}

// Weight 0 gives the first colour, 255 the second, and 178 moves black that far towards white.
TEST(BlendColor, WeighsEachChannelWithTruncation)
{
    EXPECT_EQ(BlendColor(RGB(0, 0, 0), RGB(255, 255, 255), 178), RGB(178, 178, 178));
    EXPECT_EQ(BlendColor(RGB(12, 34, 56), RGB(200, 100, 0), 0), RGB(12, 34, 56));
    EXPECT_EQ(BlendColor(RGB(12, 34, 56), RGB(200, 100, 0), 255), RGB(200, 100, 0));
    // Both quotients are truncated on their own: 10·155/255 = 6 and
    // 100·250/255 = 98 give 104, where one rounded division would give 105.
    EXPECT_EQ(BlendColor(RGB(10, 200, 255), RGB(250, 0, 100), 100), RGB(104, 121, 194));
}

// The remembered screen resolution is forgotten before and after each test, so one test's
// resolution never reaches the next; shared image lists are destroyed before the base teardown.
class FrameworkTest : public CGuiTest {
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        ForgetScreenResolution();
    }
    void TearDown() override
    {
        DestroySharedImageLists();
        CGuiTest::TearDown();
        ForgetScreenResolution();
    }
};

TEST_F(FrameworkTest, PolygonRegionsFollowTheFillMode)
{
    // An axis-aligned rectangle as a polygon covers the same pixels as the rectangle.
    POINT const square[] = { { 10, 10 }, { 50, 10 }, { 50, 30 }, { 10, 30 } };
    HRGN polygon = PolygonRegion(square, 4, kPolygonAlternate);
    HRGN rect = CreateRectRgn(10, 10, 50, 30);
    ASSERT_TRUE(polygon);
    EXPECT_TRUE(EqualRgn(polygon, rect));
    DeleteObject(polygon);
    DeleteObject(rect);

    // A five-pointed star drawn in one stroke: its centre is crossed twice, so
    // it is outside under the alternate rule and inside under winding.
    POINT const star[] = { { 50, 0 }, { 79, 90 }, { 2, 35 }, { 98, 35 }, { 21, 90 } };
    HRGN alternate = PolygonRegion(star, 5, kPolygonAlternate);
    HRGN winding = PolygonRegion(star, 5, kPolygonWinding);
    ASSERT_TRUE(alternate);
    ASSERT_TRUE(winding);
    EXPECT_FALSE(PtInRegion(alternate, 50, 50));
    EXPECT_TRUE(PtInRegion(winding, 50, 50));
    // A tip belongs to both.
    EXPECT_TRUE(PtInRegion(alternate, 50, 10));
    EXPECT_TRUE(PtInRegion(winding, 50, 10));
    // A point beyond the star's outline is outside under either rule.
    EXPECT_FALSE(PtInRegion(winding, 5, 80));
    DeleteObject(alternate);
    DeleteObject(winding);

    // Two points make no area and 7 names no fill mode; both give no region.
    EXPECT_EQ(PolygonRegion(star, 2, kPolygonAlternate), nullptr);
    EXPECT_EQ(PolygonRegion(star, 5, 7), nullptr);
}

namespace {

// A window that records what reaches it and answers as told.
class CProbeWindow : public CWindow {
public:
    // Each message in the order it reached WindowProc, before the base class handled it.
    std::vector<UINT> messages;
    bool createResult = true;
    bool handleErase = false;

    // Records the message, then hands it to the base class, so dispatch is unchanged.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(message);
        return CWindow::WindowProc(message, wParam, lParam);
    }
    // The answer decides whether creation succeeds, as the refused-creation test shows.
    bool OnCreate(LPARAM, WPARAM) override { return createResult; }
    bool OnEraseBackground(HDC) override { return handleErase; }
    // Only command id 77 is handled, with the answer 4242; any other id returns false and goes on
    // to the base class.
    bool OnCommandRaw(WPARAM wParam, LPARAM, LRESULT& result) override
    {
        if (LOWORD(wParam) != 77)
            return false;
        result = 4242;
        return true;
    }
    // Every notification is handled and answers -301.
    bool OnNotify(WPARAM, LPARAM, LRESULT& result) override
    {
        result = -301;
        return true;
    }
};

// A child style is chosen only when a parent is given, so the same helper makes top-level and
// child probes.
bool Create(CProbeWindow& window, LPCWSTR className, HWND parent = nullptr)
{
    DWORD const style = parent ? WS_CHILD | WS_VISIBLE : WS_VISIBLE;
    return window.Create(0, className, L"probe", style, 0, 0, 100, 100, parent, nullptr, nullptr);
}

}

TEST_F(FrameworkTest, WindowsGetTheirMessagesFromCreationOnAndLoseTheirHandleWhenDestroyed)
{
    CProbeWindow window;
    ASSERT_TRUE(Create(window, L"ProbeWindow"));
    ASSERT_TRUE(window.Handle());
    ASSERT_FALSE(window.messages.empty());
    // WM_NCCREATE and anything before WM_CREATE got default processing.
    EXPECT_EQ(window.messages.front(), static_cast<UINT>(WM_CREATE));
    // FromHandle maps the handle back to the C++ object that created it.
    EXPECT_EQ(CWindow::FromHandle(window.Handle()), &window);

    EXPECT_EQ(SendMessage(window.Handle(), WM_COMMAND, MAKEWPARAM(77, 0), 0), 4242);
    NMHDR header { window.Handle(), 5, 0 };
    EXPECT_EQ(SendMessage(window.Handle(), WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&header)), -301);
    HDC hdc = GetDC(window.Handle());
    // Set before the send so OnEraseBackground reports the erase as done, which the window answers
    // with 1.
    window.handleErase = true;
    EXPECT_EQ(SendMessage(window.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0), 1);
    ReleaseDC(window.Handle(), hdc);

    // Closing destroys the window; the default OnDestroy ends the loop.
    HWND const hwnd = window.Handle();
    // WM_CLOSE answers 0; afterwards the handle is invalid, the object no longer holds it, and a
    // WM_QUIT waits in the queue.
    EXPECT_EQ(SendMessage(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(window.Handle(), nullptr);
    MSG quit {};
    EXPECT_TRUE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FrameworkTest, ARefusedCreationLeavesNoWindow)
{
    CProbeWindow window;
    // OnCreate will refuse, so Create must fail and leave no handle behind.
    window.createResult = false;
    EXPECT_FALSE(Create(window, L"ProbeWindow"));
    EXPECT_EQ(window.Handle(), nullptr);
    // A destroyed child's object is detached at once, so later calls do not
    // reach a window that is gone.
    CProbeWindow parent;
    CProbeWindow child;
    ASSERT_TRUE(Create(parent, L"ProbeWindow"));
    ASSERT_TRUE(Create(child, L"ProbeChild", parent.Handle()));
    // Destroying the parent destroys the child too, and both objects lose their handles.
    DestroyWindow(parent.Handle());
    EXPECT_EQ(child.Handle(), nullptr);
    EXPECT_EQ(parent.Handle(), nullptr);
}

TEST_F(FrameworkTest, ThemeFontsFollowTheSettingsAndTheScreen)
{
    // Settings are reset first so ClearType has its default, and the first font set below gets
    // ClearType quality.
    ResetSettingsForTesting();
    CTheme& theme = CTheme::Instance();
    // Size 11 at 96 dpi gives a height of -11, a character height rather than a cell height.
    theme.BuildFonts(L"Tahoma", 11);
    LOGFONT normal {};
    LOGFONT bold {};
    LOGFONT underlined {};
    ASSERT_TRUE(GetObject(theme.NormalFont(), sizeof normal, &normal));
    ASSERT_TRUE(GetObject(theme.BoldFont(), sizeof bold, &bold));
    ASSERT_TRUE(GetObject(theme.UnderlinedFont(), sizeof underlined, &underlined));
    EXPECT_EQ(normal.lfHeight, -11); // the fixture's screen has 96 dpi
    EXPECT_EQ(normal.lfWeight, FW_NORMAL);
    EXPECT_EQ(bold.lfWeight, FW_BOLD);
    EXPECT_EQ(bold.lfHeight, normal.lfHeight);
    EXPECT_TRUE(underlined.lfUnderline);
    EXPECT_EQ(normal.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_EQ(std::wstring(normal.lfFaceName), L"Tahoma");

    // With ClearType off the same build chooses the default quality.
    Settings().General.bClearType = 0;
    theme.BuildFonts(L"WenQuanYi Micro Hei", 20);
    ASSERT_TRUE(GetObject(theme.NormalFont(), sizeof normal, &normal));
    EXPECT_EQ(normal.lfHeight, -20);
    EXPECT_EQ(normal.lfQuality, DEFAULT_QUALITY);
    // Settings are reset and the fonts rebuilt because the theme instance is shared and would keep
    // the test's fonts.
    ResetSettingsForTesting();
    theme.BuildFonts();

    theme.BuildColours();
    // The selection colour is the highlight colour moved 178/255 of the way towards the window
    // colour.
    EXPECT_EQ(theme.SelectionColour(), BlendColor(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW), 178));
}

TEST_F(FrameworkTest, SharedIconsComeInFourSizesAndKeepTheirRectangleFromLaterFills)
{
    RegisterProgramResources();
    BuildSharedImageLists();
    for (int size : { 16, 22, 32, 48 }) {
        HIMAGELIST list = SharedImageList(size);
        ASSERT_TRUE(list) << size;
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(list, &width, &height);
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        EXPECT_EQ(ImageList_GetImageCount(list), kSharedIconCount) << size;
    }
    // Size 17, which has no list of its own, gives the same list as 16.
    EXPECT_EQ(SharedImageList(17), SharedImageList(16));

    // Recorder windows have a client area the size of the given rectangle.
    HWND window = m_recorder.Create(WS_VISIBLE, RECT { 0, 100, 200, 200 }); // clear of the title strip
    HDC hdc = GetDC(window);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    RECT all { 0, 0, 200, 100 };
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The first icon is drawn plain with no background; the second gets a white background and the
    // selected look.
    DrawSharedIcon(hdc, kIconLog, 48, 10, 10, CLR_NONE, false);
    DrawSharedIcon(hdc, kIconLog, 48, 100, 10, RGB(255, 255, 255), true);
    // Pixels of the page's blue line in the plain and the selected look.
    COLORREF const plain = GetPixel(hdc, 10 + 24, 10 + 12);
    COLORREF const selected = GetPixel(hdc, 100 + 24, 10 + 12);
    EXPECT_NE(plain, RGB(255, 255, 255));
    EXPECT_NE(plain, selected) << "the selected look blends towards the selection colour";
    // The second icon was drawn with a background: a fill leaves it alone.
    FillRect(hdc, &all, black);
    EXPECT_EQ(GetPixel(hdc, 100 + 24, 10 + 12), selected);
    EXPECT_EQ(GetPixel(hdc, 10 + 24, 10 + 12), RGB(0, 0, 0));
    // A point between the icons turned black, so the fill did paint wherever no icon was kept.
    EXPECT_EQ(GetPixel(hdc, 99, 70), RGB(0, 0, 0));

    // Smooth edges: the icons' partial alpha survives the white mask, so an
    // edge pixel takes something of the background it is drawn on.
    auto drawOn = [&](HBRUSH background) {
        std::vector<COLORREF> pixels;
        // Drops the clipping that the earlier drawing with a background left on the DC, which
        // would otherwise keep these fills off that icon's rectangle.
        SelectClipRgn(hdc, nullptr);
        FillRect(hdc, &all, background);
        DrawSharedIcon(hdc, kIconCommand, 32, 0, 0, CLR_NONE, false);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels.push_back(GetPixel(hdc, x, y));
        return pixels;
    };
    auto const onBlack = drawOn(black);
    auto const onWhite = drawOn(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A pixel counts as blended when it differs between the two backgrounds and neither copy
    // equals its own plain background colour.
    int blended = 0;
    for (std::size_t i = 0; i < onBlack.size(); ++i)
        blended += onBlack[i] != onWhite[i] && onWhite[i] != RGB(255, 255, 255) && onBlack[i] != RGB(0, 0, 0);
    EXPECT_GT(blended, 20);
    DeleteObject(black);
    ReleaseDC(window, hdc);
}

TEST_F(FrameworkTest, TextsComeFromTheStringTable)
{
    HWND parent = m_recorder.Create(WS_VISIBLE, RECT { 0, 0, 200, 200 });
    HWND first = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 0, 0, 50, 20 }, parent, 0, L"", 1068);
    HWND second = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 0, 20, 50, 40 }, parent, 0, L"", 1069);
    // Pairs of control id and string id; control 4444 does not exist and is passed over without a
    // failure.
    CControlText const texts[] = { { 1068, 30045 }, { 1069, 20062 }, { 4444, 1 } };
    SetControlTextsFromResource(parent, texts);
    wchar_t buffer[64] = {};
    GetWindowText(first, buffer, 64);
    EXPECT_EQ(std::wstring(buffer), L"显示");
    GetWindowText(second, buffer, 64);
    EXPECT_EQ(std::wstring(buffer), L"排序");
    // Returns true because the string table has an entry for this id.
    EXPECT_TRUE(SetWindowTextFromResource(parent, 30068));
    GetWindowText(parent, buffer, 64);
    EXPECT_EQ(std::wstring(buffer), L"日志设定");
    // An id without entry gives an empty text, never a number.
    SetWindowTextFromResource(parent, 4);
    EXPECT_EQ(GetWindowTextLength(parent), 0);
}

namespace {

bool SameRect(RECT const& a, RECT const& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Gives "left,top-right,bottom" for failure messages.
std::string Describe(RECT const& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + ","
           + std::to_string(r.bottom);
}

}

// Docking fills an edge of the client area with no margin and keeps the control's other dimension:
// dock right keeps width 40, so it starts at 300 - 40 = 260. Align moves only the second control
// so the named edge matches the first, keeping its size: for right, 60 - 30 = 30. Stretching uses
// the margin, giving left 7 and right 300 - 7 = 293.
TEST_F(FrameworkTest, DialogLayoutFitsControlsToTheClientArea)
{
    // A 300 × 200 client area at 96 dpi: the margin is 7.
    HWND dialog = m_recorder.Create(WS_VISIBLE, RECT { 0, 100, 300, 300 });
    // The expected rectangles below rely on exactly 300 × 200.
    RECT client {};
    GetClientRect(dialog, &client);
    ASSERT_EQ(client.right, 300);
    ASSERT_EQ(client.bottom, 200);
    // Each case makes fresh children so earlier layouts cannot shift later ones.
    auto child = [&](RECT rect) { return m_recorder.Create(WS_CHILD | WS_VISIBLE, rect, dialog); };
    EXPECT_EQ(DialogMargin(), 7);

    struct {
        const char* name;
        std::function<void(HWND, HWND)> layout;
        RECT first;
        RECT second;
        RECT firstAfter;
        RECT secondAfter;
    } const cases[] = {
        { "dock fill", [](HWND a, HWND) { DockControl(a, Dock::Fill); }, { 10, 10, 50, 30 }, {}, { 0, 0, 300, 200 }, {} },
        { "dock left", [](HWND a, HWND) { DockControl(a, Dock::Left); }, { 10, 10, 50, 30 }, {}, { 0, 0, 40, 200 }, {} },
        { "dock right", [](HWND a, HWND) { DockControl(a, Dock::Right); }, { 10, 10, 50, 30 }, {}, { 260, 0, 300, 200 }, {} },
        { "dock top", [](HWND a, HWND) { DockControl(a, Dock::Top); }, { 10, 10, 50, 30 }, {}, { 0, 0, 300, 20 }, {} },
        { "dock bottom", [](HWND a, HWND) { DockControl(a, Dock::Bottom); }, { 10, 10, 50, 30 }, {}, { 0, 180, 300, 200 }, {} },
        { "align left", [](HWND a, HWND b) { AlignControls(AlignEdge::Left, a, { b }); }, { 20, 10, 60, 30 },
          { 100, 50, 130, 70 }, { 20, 10, 60, 30 }, { 20, 50, 50, 70 } },
        { "align right", [](HWND a, HWND b) { AlignControls(AlignEdge::Right, a, { b }); }, { 20, 10, 60, 30 },
          { 100, 50, 130, 70 }, { 20, 10, 60, 30 }, { 30, 50, 60, 70 } },
        { "align top", [](HWND a, HWND b) { AlignControls(AlignEdge::Top, a, { b }); }, { 20, 10, 60, 30 },
          { 100, 50, 130, 70 }, { 20, 10, 60, 30 }, { 100, 10, 130, 30 } },
        { "align bottom", [](HWND a, HWND b) { AlignControls(AlignEdge::Bottom, a, { b }); }, { 20, 10, 60, 30 },
          { 100, 50, 130, 60 }, { 20, 10, 60, 30 }, { 100, 20, 130, 30 } },
        { "stretch across", [](HWND a, HWND b) { StretchAcross({ a, b }); }, { 20, 10, 60, 30 }, { 100, 50, 130, 60 },
          { 7, 10, 293, 30 }, { 7, 50, 293, 60 } },
        { "stretch down", [](HWND a, HWND) { StretchDown(a); }, { 20, 40, 60, 60 }, {}, { 7, 40, 47, 193 }, {} },
        { "field with button", [](HWND a, HWND b) { FieldWithButton(a, b, ReachBottom::No); }, { 20, 40, 60, 60 },
          { 0, 0, 30, 25 }, { 7, 40, 256, 60 }, { 263, 40, 293, 65 } },
        { "field with button down", [](HWND a, HWND b) { FieldWithButton(a, b, ReachBottom::Yes); },
          { 20, 40, 60, 60 }, { 0, 0, 30, 25 }, { 7, 40, 256, 193 }, { 263, 40, 293, 65 } },
        { "label and field", [](HWND a, HWND b) { LabelAndField(a, b, ReachBottom::No); }, { 0, 0, 50, 15 },
          { 100, 80, 120, 100 }, { 7, 80, 57, 95 }, { 64, 80, 293, 100 } },
        { "label and field down", [](HWND a, HWND b) { LabelAndField(a, b, ReachBottom::Yes); }, { 0, 0, 50, 15 },
          { 100, 80, 120, 100 }, { 7, 80, 57, 95 }, { 64, 80, 293, 193 } },
    };
    for (auto const& c : cases) {
        HWND first = child(c.first);
        // An empty second rectangle, whose right is 0, means the case has one control.
        HWND second = c.second.right > 0 ? child(c.second) : nullptr;
        c.layout(first, second);
        // The actual rectangle is printed with the case name so a failure shows what the layout
        // produced.
        EXPECT_TRUE(SameRect(ControlRect(first), c.firstAfter)) << c.name << ": " << Describe(ControlRect(first));
        if (second) {
            EXPECT_TRUE(SameRect(ControlRect(second), c.secondAfter)) << c.name << ": " << Describe(ControlRect(second));
            DestroyWindow(second);
        }
        // Children are destroyed after each case so the dialog is empty for the next.
        DestroyWindow(first);
    }
}

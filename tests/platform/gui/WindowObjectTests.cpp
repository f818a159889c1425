// The window object helper: an object attached at creation sees every message
// from WM_NCCREATE to WM_NCDESTROY and is released right after, also when its
// window destroys itself in a handler or vanishes with its thread; the
// program's user data and subclassing stay its own.
#include "GuiTestSupport.h"

#include "platform/gui/WindowObject.h"

#include <thread>

namespace {

struct CProbeLog {
    std::vector<UINT> m_messages;
    int m_destroyed = 0;
    bool m_windowAliveAtDestruction = true;
    HWND m_handle = nullptr;
};

class CProbe final : public CWindowObject {
public:
    static constexpr wchar_t kClassName[] = L"TestProbe";

    static std::shared_ptr<CProbe> Create(HWND, const CREATESTRUCT& create)
    {
        auto* log = static_cast<CProbeLog*>(create.lpCreateParams);
        if (!log)
            return nullptr; // no log: creation is refused
        return std::make_shared<CProbe>(*log);
    }

    explicit CProbe(CProbeLog& log)
        : m_log(log)
    {
    }
    ~CProbe() override
    {
        ++m_log.m_destroyed;
        m_log.m_windowAliveAtDestruction = IsWindow(m_log.m_handle) != FALSE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_log.m_messages.push_back(message);
        m_log.m_handle = Window();
        if (message == WM_USER) {
            DestroyWindow(Window());
            // Still a live object after its window went.
            m_log.m_messages.push_back(Window() ? WM_NULL : WM_APP);
            return 7;
        }
        return DefWindowProc(Window(), message, wParam, lParam);
    }

private:
    CProbeLog& m_log;
};

WNDPROC g_previous = nullptr;
int g_subclassCalls = 0;

LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_subclassCalls;
    return CallWindowProc(g_previous, hwnd, message, wParam, lParam);
}

HWND CreateProbe(CProbeLog* log)
{
    WNDCLASS windowClass {};
    windowClass.lpfnWndProc = ObjectWindowProc<CProbe>;
    windowClass.lpszClassName = CProbe::kClassName;
    RegisterClass(&windowClass);
    return CreateWindowEx(0, CProbe::kClassName, L"", WS_POPUP, 0, 30, 100, 100, nullptr, nullptr, nullptr, log);
}

}

class WindowObjectTest : public CGuiTest { };

TEST_F(WindowObjectTest, ObjectSeesEveryMessageAndGoesRightAfterNcDestroy)
{
    CProbeLog log;
    HWND hwnd = CreateProbe(&log);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_FALSE(log.m_messages.empty());
    EXPECT_EQ(log.m_messages.front(), WM_NCCREATE);
    // User data and the procedure slot belong to the program.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 1234);
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    g_subclassCalls = 0;
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"probe"));
    EXPECT_EQ(g_subclassCalls, 1);
    EXPECT_EQ(log.m_messages.back(), WM_SETTEXT);
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 1234);
    EXPECT_NE(WindowObjectAs<CProbe>(hwnd), nullptr);
    class COther final : public CWindowObject { };
    EXPECT_EQ(WindowObjectAs<COther>(hwnd), nullptr);

    DestroyWindow(hwnd);
    EXPECT_EQ(log.m_messages.back(), WM_NCDESTROY);
    EXPECT_EQ(log.m_destroyed, 1);
    EXPECT_FALSE(log.m_windowAliveAtDestruction);
    EXPECT_EQ(WindowObjectOf(hwnd), nullptr);
}

TEST_F(WindowObjectTest, HandlerThatDestroysItsOwnWindowRunsToTheEnd)
{
    CProbeLog log;
    HWND hwnd = CreateProbe(&log);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 7);
    EXPECT_FALSE(IsWindow(hwnd));
    // The object saw its window cleared, then was released when the handler returned.
    EXPECT_EQ(log.m_messages.back(), static_cast<UINT>(WM_APP));
    EXPECT_EQ(log.m_destroyed, 1);
}

TEST_F(WindowObjectTest, RefusedObjectFailsCreationAndWindowsOfAnEndedThreadReleaseTheirs)
{
    EXPECT_EQ(CreateProbe(nullptr), nullptr);

    CProbeLog log;
    HWND left = nullptr;
    std::thread([&] { left = CreateProbe(&log); }).join();
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(IsWindow(left));
    EXPECT_EQ(log.m_destroyed, 1);
}

TEST_F(WindowObjectTest, BorrowedObjectOutlivesItsWindow)
{
    class COwned final : public CWindowObject { };
    COwned owned;
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 50, 50 });
    ASSERT_TRUE(AttachWindowObject(hwnd, BorrowWindowObject(&owned)));
    EXPECT_EQ(owned.Window(), hwnd);
    // One object per window.
    EXPECT_FALSE(AttachWindowObject(hwnd, std::make_shared<COwned>()));
    DestroyWindow(hwnd);
    EXPECT_EQ(owned.Window(), nullptr);
}

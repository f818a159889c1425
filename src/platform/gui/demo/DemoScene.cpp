// Scene driving through the display's injection functions.
#include "platform/gui/demo/DemoScene.h"

#include "platform/gui/Screen.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/demo/DemoApp.h"

#include <chrono>
#include <functional>

namespace {

// A scene is ready within this time or the run fails (a screenshot of a
// half-built scene would be worse than none).
constexpr unsigned kSettleMs = 20000;

bool WaitFor(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool ForegroundIsMessageBox()
{
    HWND foreground = GetForegroundWindow();
    wchar_t name[64] = {};
    return foreground && GetClassName(foreground, name, 64) && std::wstring(name) == L"KelbraMessageBox";
}

}

bool ParseDemoScene(const std::string& name, DemoScene& scene)
{
    if (name == "main" || name == "text")
        scene = DemoScene::Main;
    else if (name == "menu")
        scene = DemoScene::Menu;
    else if (name == "messagebox")
        scene = DemoScene::MessageBox;
    else
        return false;
    return true;
}

CDemoScene::CDemoScene(const CDemoApp& app, DemoScene scene, std::string screenshot)
    : m_app(app)
    , m_scene(scene)
    , m_screenshot(std::move(screenshot))
{
}

CDemoScene::~CDemoScene() { Join(); }

void CDemoScene::Start()
{
    m_uiThread = GetGuiThreadId();
    m_thread = std::thread([this] { Run(); });
}

void CDemoScene::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CDemoScene::Fail(const std::string& error)
{
    m_error = error;
    // Leave nothing open: the demo's loop must end either way.
    InjectKey(VK_ESCAPE);
    PostMessage(m_app.Window(), WM_CLOSE, 0, 0);
    return false;
}

void CDemoScene::Run()
{
    if (!WaitForThreadIdle(m_uiThread, kSettleMs)) {
        Fail("the demo did not settle");
        return;
    }
    switch (m_scene) {
    case DemoScene::Main:
        break;
    case DemoScene::Menu: {
        InjectSoftKey(1);
        RECT item {};
        if (!WaitFor([&] { return GetMenuItemRect(nullptr, m_app.Popup(), 0, &item) != FALSE; })) {
            Fail("the menu did not open");
            return;
        }
        // Highlight the first item, as a finger on it would.
        InjectKey(VK_DOWN);
        break;
    }
    case DemoScene::MessageBox:
        InjectSoftKey(0);
        if (!WaitFor(ForegroundIsMessageBox)) {
            Fail("the message box did not open");
            return;
        }
        break;
    }
    if (!WaitForThreadIdle(m_uiThread, kSettleMs)) {
        Fail("the scene did not settle");
        return;
    }
    if (!m_screenshot.empty() && !SaveScreenshot(m_screenshot)) {
        Fail("cannot write " + m_screenshot);
        return;
    }
    if (m_scene == DemoScene::Menu)
        InjectKey(VK_ESCAPE);
    else if (m_scene == DemoScene::MessageBox)
        InjectKey(VK_RETURN);
    WaitForThreadIdle(m_uiThread, kSettleMs);
    PostMessage(m_app.Window(), WM_CLOSE, 0, 0);
    m_succeeded = true;
}

// Scene driving through the display's injection functions.
#include "platform/gui/demo/DemoScene.h"

#include "platform/gui/Screen.h"
#include "platform/gui/Utf8.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/demo/DemoApp.h"
#include "platform/gui/demo/ListGallery.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

// A scene is ready within this time or the run fails (a screenshot of a
// half-built scene would be worse than none).
constexpr unsigned kSettleMs = 20000;

// Polls the condition every 2 ms on the calling thread. It returns true as soon as the condition
// holds, and false once more than kSettleMs (20 000 ms) have passed since the call, so a scene
// that never forms ends the run instead of hanging it.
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

// True only when there is a foreground window, its class name can be read into the 64-character
// buffer, and that name equals className exactly.
bool ForegroundIs(const std::wstring& className)
{
    HWND foreground = GetForegroundWindow();
    wchar_t name[64] = {};
    return foreground && GetClassName(foreground, name, 64) && std::wstring(name) == className;
}

// A named predicate, so that WaitFor can take it directly for the message box scene.
bool ForegroundIsMessageBox() { return ForegroundIs(L"KelbraMessageBox"); }

// The screen point in the middle of the window's rectangle, where a tap is aimed. For example, a
// rectangle (10,20)-(110,60) gives (60,40).
POINT CentreOf(HWND hwnd)
{
    RECT rect {};
    GetWindowRect(hwnd, &rect);
    return POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
}

}

// Maps a command-line scene name to its value, and "main" and "text" both give Main. An unknown
// name leaves scene untouched and returns false.
bool ParseDemoScene(const std::string& name, DemoScene& scene)
{
    if (name == "main" || name == "text")
        scene = DemoScene::Main;
    else if (name == "menu")
        scene = DemoScene::Menu;
    else if (name == "messagebox")
        scene = DemoScene::MessageBox;
    else if (name == "gallery")
        scene = DemoScene::Gallery;
    else if (name == "gallery-dropdown")
        scene = DemoScene::GalleryDropDown;
    else if (name == "gallery-menu")
        scene = DemoScene::GalleryMenu;
    else if (name == "gallery-live")
        scene = DemoScene::GalleryLive;
    else if (name == "lists-icon")
        scene = DemoScene::ListsIcon;
    else if (name == "lists-smallicon")
        scene = DemoScene::ListsSmallIcon;
    else if (name == "lists-list")
        scene = DemoScene::ListsList;
    else if (name == "lists-report")
        scene = DemoScene::ListsReport;
    else
        return false;
    return true;
}

CDemoScene::CDemoScene(const CDemoApp& app, DemoScene scene, std::string screenshot, std::string report)
    : m_app(app)
    , m_scene(scene)
    , m_screenshot(std::move(screenshot))
    , m_report(std::move(report))
{
}

bool CDemoScene::OpenGallery()
{
    // The command is posted rather than sent, so the demo's own thread opens the gallery and this
    // thread is free to watch for it.
    PostMessage(m_app.Window(), WM_COMMAND, MAKEWPARAM(CDemoApp::kCommandGallery, 0), 0);
    // A window of the dialog class coming to the front is taken as the gallery having opened.
    if (!WaitFor([] { return ForegroundIs(L"#32770"); }))
        return Fail("the gallery did not open");
    // When the wait times out, the || makes Fail's false the result.
    return WaitForThreadIdle(m_uiThread, kSettleMs) || Fail("the gallery did not settle");
}

bool CDemoScene::OpenListPage()
{
    if (!OpenGallery())
        return false;
    // Both the gallery and the list page are dialogs of the same class, so the gallery's handle is
    // kept to tell the new page apart from it.
    HWND gallery = GetForegroundWindow();
    PostMessage(gallery, WM_COMMAND, MAKEWPARAM(CControlGallery::kLists, 0), 0);
    if (!WaitFor([gallery] { return GetForegroundWindow() != gallery && ForegroundIs(L"#32770"); }))
        return Fail("the page of the list and tree views did not open");
    // Each list scene picks the menu command for its view style, and ListsReport falls through to
    // the details view.
    int command = m_scene == DemoScene::ListsIcon      ? CListGallery::kLargeIcons
                  : m_scene == DemoScene::ListsSmallIcon ? CListGallery::kSmallIcons
                  : m_scene == DemoScene::ListsList      ? CListGallery::kListStyle
                                                         : CListGallery::kDetails;
    // Goes to the list page now in front, whose OnCommand switches the list's style.
    PostMessage(GetForegroundWindow(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return WaitForThreadIdle(m_uiThread, kSettleMs) || Fail("the page did not settle");
}

bool CDemoScene::RunLiveGallery()
{
    // The gallery that OpenGallery brought to the front, watched until it is destroyed.
    HWND dialog = GetForegroundWindow();
    {
        // Where the controls lie on the screen, for whoever drives the window.
        std::ofstream layout(m_report + ".layout");
        // Each line holds the control id, then left, top, right and bottom in screen pixels. The
        // inner block closes the file before the loop starts.
        for (int id : { CControlGallery::kName, CControlGallery::kMask, CControlGallery::kType, CControlGallery::kList }) {
            RECT rect {};
            GetWindowRect(GetDlgItem(dialog, id), &rect);
            layout << id << ' ' << rect.left << ' ' << rect.top << ' ' << rect.right << ' ' << rect.bottom << '\n';
        }
    }
    // While it is open, what its fields hold whenever the interface idles,
    // so that a script can wait for each step to take effect.
    std::string shown;
    // Runs until the user or a script closes the gallery, pausing 20 ms between rounds plus up to
    // 200 ms of waiting for idle.
    while (IsWindow(dialog)) {
        // The fields are read only while the UI thread idles, so a step is not caught halfway
        // through.
        if (WaitForThreadIdle(m_uiThread, 200)) {
            wchar_t name[256] = {};
            GetDlgItemText(dialog, CControlGallery::kName, name, 256);
            std::string state = "name=" + Utf8FromWide(name) + "\nmasked="
                + std::to_string(IsDlgButtonChecked(dialog, CControlGallery::kMask) == BST_CHECKED ? 1 : 0)
                + "\ntype=" + std::to_string(SendDlgItemMessage(dialog, CControlGallery::kType, CB_GETCURSEL, 0, 0))
                + "\ndropped=" + std::to_string(SendDlgItemMessage(dialog, CControlGallery::kType, CB_GETDROPPEDSTATE, 0, 0))
                + "\nfocus=" + std::to_string(SendMessage(dialog, CControlGallery::kMsgFocusId, 0, 0)) + "\n";
            // The dialog may have closed during the reads, so a state read from a vanishing window
            // is dropped, and an unchanged state is not rewritten.
            if (IsWindow(dialog) && state != shown) {
                shown = state;
                // The text is written to a side file first and then renamed to ".state", instead
                // of writing ".state" in place while a reader may be polling it.
                std::ofstream(m_report + ".state.new") << state;
                std::rename((m_report + ".state.new").c_str(), (m_report + ".state").c_str());
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The demo takes in the gallery's answer before it idles again.
    WaitForThreadIdle(m_uiThread, kSettleMs);
    // Read only after the UI thread has idled once the dialog is gone, so the demo has taken in
    // the gallery's answer.
    const CControlGallery::Final& final = m_app.Gallery().FinalState();
    std::ofstream report(m_report);
    report << "name=" << Utf8FromWide(final.m_name) << "\nmasked=" << (final.m_masked ? 1 : 0) << "\ntype=" << final.m_type
           << "\nanswer=" << m_app.LastAnswer() << '\n';
    // Reached only once the gallery has closed; the caller then closes the demo.
    return true;
}

// Joining here keeps the scene thread from outliving the members it uses. A std::thread destroyed
// while still joinable would end the program.
CDemoScene::~CDemoScene() { Join(); }

void CDemoScene::Start()
{
    // The UI thread's id is taken before the scene thread exists, so Run can wait on it from its
    // first line.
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
    // Returns false so that callers can end with return Fail(...).
    return false;
}

void CDemoScene::Run()
{
    // The demo must have finished building its windows before any input is injected.
    if (!WaitForThreadIdle(m_uiThread, kSettleMs)) {
        Fail("the demo did not settle");
        return;
    }
    switch (m_scene) {
    case DemoScene::Main:
        break;
    case DemoScene::Menu: {
        // Soft key 1 is the right key, which opens the demo's popup menu.
        InjectSoftKey(1);
        RECT item {};
        // Item 0 getting a rectangle is taken as the sign that the menu is on screen.
        if (!WaitFor([&] { return GetMenuItemRect(nullptr, m_app.Popup(), 0, &item) != FALSE; })) {
            Fail("the menu did not open");
            return;
        }
        // Highlight the first item, as a finger on it would.
        InjectKey(VK_DOWN);
        break;
    }
    case DemoScene::MessageBox:
        // Soft key 0 is the left key, which opens the message box.
        InjectSoftKey(0);
        if (!WaitFor(ForegroundIsMessageBox)) {
            Fail("the message box did not open");
            return;
        }
        break;
    case DemoScene::Gallery:
    case DemoScene::GalleryDropDown:
    case DemoScene::GalleryMenu:
    case DemoScene::GalleryLive:
        if (!OpenGallery())
            return;
        if (m_scene == DemoScene::GalleryDropDown) {
            // Taps the centre of the type combo box to drop its list.
            POINT combo = CentreOf(GetDlgItem(GetForegroundWindow(), CControlGallery::kType));
            InjectTap(combo.x, combo.y);
        } else if (m_scene == DemoScene::GalleryMenu) {
            InjectSoftKey(1);
        } else if (m_scene == DemoScene::GalleryLive) {
            // GalleryLive skips the screenshot and the closing steps below. On success it closes
            // the demo itself.
            if (RunLiveGallery()) {
                PostMessage(m_app.Window(), WM_CLOSE, 0, 0);
                m_succeeded = true;
            }
            return;
        }
        break;
    case DemoScene::ListsIcon:
    case DemoScene::ListsSmallIcon:
    case DemoScene::ListsList:
    case DemoScene::ListsReport:
        if (!OpenListPage())
            return;
        break;
    }
    // Every scene that gets this far waits for idle again, so the screenshot shows the finished
    // frame.
    if (!WaitForThreadIdle(m_uiThread, kSettleMs)) {
        Fail("the scene did not settle");
        return;
    }
    // An empty screenshot path skips the capture but still closes the scene normally.
    if (!m_screenshot.empty() && !SaveScreenshot(m_screenshot)) {
        Fail("cannot write " + m_screenshot);
        return;
    }
    // Escape closes an open menu, and Return answers the message box with its default button.
    if (m_scene == DemoScene::Menu || m_scene == DemoScene::GalleryMenu)
        InjectKey(VK_ESCAPE);
    else if (m_scene == DemoScene::MessageBox)
        InjectKey(VK_RETURN);
    bool listPage = m_scene == DemoScene::ListsIcon || m_scene == DemoScene::ListsSmallIcon
                    || m_scene == DemoScene::ListsList || m_scene == DemoScene::ListsReport;
    if (listPage) {
        // The left soft key leaves the page, then the gallery.
        InjectSoftKey(0);
        // The wait lets the first press close the list page, so the second one reaches the gallery
        // beneath it.
        WaitForThreadIdle(m_uiThread, kSettleMs);
        InjectSoftKey(0);
    }
    if (m_scene == DemoScene::Gallery || m_scene == DemoScene::GalleryDropDown || m_scene == DemoScene::GalleryMenu) {
        // Back closes an open list; the left soft key leaves the gallery.
        if (m_scene == DemoScene::GalleryDropDown)
            InjectKey(VK_ESCAPE);
        WaitForThreadIdle(m_uiThread, kSettleMs);
        InjectSoftKey(0);
    }
    // m_succeeded is set only after the close has been posted, so every failure path above leaves
    // it false.
    WaitForThreadIdle(m_uiThread, kSettleMs);
    PostMessage(m_app.Window(), WM_CLOSE, 0, 0);
    m_succeeded = true;
}

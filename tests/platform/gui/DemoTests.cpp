// The demo driven as a user would drive it: its screen with English and
// Chinese text, its menu and its message box, checked on the screen's pixels
// and written as screenshots into the build tree (build/.../screenshots); and
// the demo program itself, headless and without a display.
#include "GuiTestSupport.h"

#include "platform/gui/Png.h"
#include "platform/gui/demo/DemoApp.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// The parent's environment, copied for the child with some variables left out.
extern char** environ;

namespace {

int InkIn(const RECT& rect)
{
    CSurface screen = CopyScreen();
    int ink = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            ink += (screen.At(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return ink;
}

std::shared_ptr<CSurface> ReadPng(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return DecodePng(bytes);
}

// Runs a program with arguments and an environment change; answers its exit
// code and what it wrote to standard error.
int RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& unset, std::string& errors)
{
    // The process id keeps separate test processes from writing to the same log.
    std::filesystem::path log = std::filesystem::temp_directory_path()
        / ("kelbra-gui-demo-" + std::to_string(::getpid()) + ".log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error goes to the truncated log, which is read back after the child
    // exits. Its standard output is discarded.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable = *entry;
        bool drop = false;
        for (const std::string& name : unset)
            drop = drop || variable.rfind(name + "=", 0) == 0;
        if (!drop)
            environment.push_back(variable);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The strings in environment must outlive the spawn, because envp points into them.
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    // posix_spawn does not search PATH, so argv[0] must be a full path. If the spawn fails, no
    // wait takes place.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream stream(log);
    errors.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    std::filesystem::remove(log);
    // A child killed by a signal is reported as -1 rather than as an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// KELBRA_BIN_DIR is given at build time and points to where the demo binary is built.
const std::string kDemo = std::string(KELBRA_BIN_DIR) + "/kelbra-gui-demo";

}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo's own screen: the default Pocket PC size and resolution.
        CDisplayOptions options;
        options.m_backend = DisplayBackendKind::Headless;
        // The headless backend with a manual clock needs no real display.
        options.m_manualClock = true;
        std::string error;
        ASSERT_TRUE(OpenDisplay(options, error)) << error;
        ASSERT_TRUE(m_app.Create());
        // Pumping lets the first paint finish before any test reads pixels.
        CGuiTest::Pump();
        // The interface thread's id, so the observer thread can wait until that thread idles.
        m_ui = GetGuiThreadId();
    }
    void TearDown() override
    {
        // The window may already be gone. It is destroyed before the display is closed.
        if (IsWindow(m_app.Window()))
            DestroyWindow(m_app.Window());
        CloseDisplay();
    }
    // Waits on another thread until the condition holds and the interface
    // thread idles, then checks and leaves the modal scene with a key.
    std::thread Observe(std::function<bool()> ready, std::function<void()> check, UINT leaveKey)
    {
        // Observe must be started before the action that opens the modal scene, because the test's
        // thread stays inside that scene's loop until the leave key arrives.
        return std::thread([=, this] {
            // Waits at most about 5 seconds in 1 ms steps, then goes on even if the condition
            // never held.
            for (int i = 0; i < 5000 && !ready(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            WaitForThreadIdle(m_ui, 5000);
            check();
            InjectKey(leaveKey);
        });
    }

    CDemoApp m_app;
    DWORD m_ui = 0;
};

TEST_F(DemoTest, MainScreenShowsEnglishAndChineseText)
{
    RECT chinese = m_app.ChineseTextRect();
    RECT english = m_app.EnglishTextRect();
    EXPECT_GT(chinese.bottom - chinese.top, 40); // two lines or more at 192 dpi
    EXPECT_GT(InkIn(chinese), 2000);
    EXPECT_GT(InkIn(english), 2000);
    // The title strip shows the window's title in white on the caption colour.
    EXPECT_EQ(ScreenPixel(470, 2), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_TRUE(SaveScreenshot(ScreenshotPath("gui-demo-text.png")));
}

TEST_F(DemoTest, MenuOpensFromTheRightSoftKey)
{
    HMENU popup = m_app.Popup();
    std::atomic<int> inkInFirstItem { 0 };
    std::atomic<COLORREF> highlight { 0 };
    // Ready once the popup's first item has a rectangle, that is, once the menu is on the screen.
    auto observer = Observe([&] {
        RECT item;
        return GetMenuItemRect(nullptr, popup, 0, &item) != FALSE;
    },
                            [&] {
                                RECT item;
                                GetMenuItemRect(nullptr, popup, 0, &item);
                                inkInFirstItem = InkIn(item);
                                // Down highlights the first item. Its colour is read just inside
                                // the item's top-left corner after the repaint.
                                InjectKey(VK_DOWN);
                                WaitForThreadIdle(m_ui, 5000);
                                highlight = ScreenPixel(item.left + 2, item.top + 2);
                                SaveScreenshot(ScreenshotPath("gui-demo-menu.png"));
                            },
                            VK_ESCAPE);
    // Soft key 1 is the right soft key, which opens the menu.
    InjectSoftKey(1);
    CGuiTest::PumpUntil([&] { return !observer.joinable() || inkInFirstItem.load() > 0; }, 100);
    CGuiTest::Pump();
    // The observer has left the menu with Escape by now. The pump afterwards handles whatever is
    // still queued.
    observer.join();
    CGuiTest::Pump();
    EXPECT_GT(inkInFirstItem.load(), 200); // "关于 Kelbra" was drawn
    EXPECT_EQ(highlight.load(), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(m_app.LastCommand(), 0u); // dismissed with Escape
}

TEST_F(DemoTest, MessageBoxFromTheLeftSoftKeyAnswersWhatWasChosen)
{
    std::atomic<int> inkInBox { 0 };
    auto observer = Observe([] {
        HWND foreground = GetForegroundWindow();
        wchar_t name[64] = {};
        // The message box is recognised by its window class once it comes to the foreground.
        return foreground && GetClassName(foreground, name, 64) && std::wstring(name) == L"KelbraMessageBox";
    },
                            [&] {
                                RECT box;
                                GetWindowRect(GetForegroundWindow(), &box);
                                inkInBox = InkIn(box);
                                SaveScreenshot(ScreenshotPath("gui-demo-messagebox.png"));
                                // Right moves to the next button, and the Enter from Observe then
                                // answers IDNO.
                                InjectKey(VK_RIGHT);
                            },
                            VK_RETURN);
    InjectSoftKey(0);
    CGuiTest::Pump(); // runs the message box's modal loop until it is answered
    observer.join();
    EXPECT_GT(inkInBox.load(), 5000);
    EXPECT_EQ(m_app.LastAnswer(), IDNO);
    // Ctrl+A goes through the accelerator table to the about box.
    auto about = Observe([] { return GetForegroundWindow() != nullptr && !IsWindowEnabled(GetAncestor(GetForegroundWindow(), GA_ROOTOWNER)); },
                         [] {}, VK_RETURN);
    InjectKeyDown(VK_CONTROL);
    InjectKey('A');
    InjectKeyUp(VK_CONTROL);
    MSG msg;
    HACCEL accelerators = LoadAccelerators(nullptr, MAKEINTRESOURCE(CDemoApp::kAcceleratorTable));
    // The loop is run by hand so that TranslateAccelerator can turn Ctrl+A into the about command.
    // The about box runs inside the dispatch until the observer's Enter.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (TranslateAccelerator(m_app.Window(), accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    about.join();
    DestroyAcceleratorTable(accelerators);
    EXPECT_EQ(m_app.LastCommand(), CDemoApp::kCommandAbout);
    EXPECT_EQ(m_app.LastAnswer(), IDOK);
}

TEST(DemoProgram, WritesAScreenshotOfEachSceneHeadless)
{
    for (const char* scene : { "main", "menu", "messagebox", "gallery", "gallery-dropdown", "gallery-menu" }) {
        std::string path = ScreenshotPath(std::string("gui-demo-program-") + scene + ".png");
        // The old screenshot is removed first, so a file left from an earlier run cannot pass.
        std::filesystem::remove(path);
        std::string errors;
        int code = RunProgram({ kDemo, "--backend", "headless", "--scene", scene, "--screenshot", path }, {}, errors);
        EXPECT_EQ(code, 0) << scene << ": " << errors;
        auto image = ReadPng(path);
        ASSERT_NE(image, nullptr) << scene;
        EXPECT_EQ(image->Width(), 480);
        EXPECT_EQ(image->Height(), 640);
    }
}

TEST(DemoProgram, WithoutADisplayItNamesTheHeadlessOptions)
{
    std::string errors;
    // Without DISPLAY and WAYLAND_DISPLAY, the sdl backend finds no display. The demo exits with 2
    // and names the headless option.
    int code = RunProgram({ kDemo, "--backend", "sdl" }, { "DISPLAY", "WAYLAND_DISPLAY" }, errors);
    EXPECT_EQ(code, 2);
    EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
    EXPECT_NE(errors.find("--backend headless"), std::string::npos) << errors;
    // A bad option is refused with the usage.
    code = RunProgram({ kDemo, "--screen", "tiny" }, {}, errors);
    // An unknown option is refused with the same exit code 2, and the error output names the
    // option.
    EXPECT_EQ(code, 2);
    EXPECT_NE(errors.find("--screen"), std::string::npos) << errors;
}

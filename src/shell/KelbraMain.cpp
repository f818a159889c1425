// kelbra: the two-pane file and archive manager on its emulated Pocket PC
// screen. The command line holds the display options and, optionally, a path
// to open in pane 1; the rest is the program's own start-up (Program.h).
#include "platform/gui/Screen.h"
#include "platform/system/DevicePath.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// A headless screenshot waits at most this long for the program to settle.
constexpr unsigned kSettleMs = 30000;

// Writes to stderr. The display-option help text is inserted after the first usage line.
void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: kelbra [--backend sdl|headless] [--screen WxH@DPI] [--view N] [--screenshot FILE] [PATH]\n%s"
                 "  --view N                show view N at start (0 home, 1 folder 1, 2 folder 2,\n"
                 "                          3 passwords, 4 log, 5 options)\n"
                 "  --screenshot FILE       once the program is idle, write the screen to a PNG file\n"
                 "                          and exit (as the exit command does)\n"
                 "  PATH                    a file, folder or archive to open in pane 1 (a running\n"
                 "                          Kelbra takes it over)\n",
                 DisplayOptionsHelp().c_str());
}

// The path as the device sees it, quoted as the association command passes it.
std::wstring CommandLineFor(std::string const& path)
{
    // An empty path gives an empty command line, so nothing is opened.
    if (path.empty())
        return {};
    std::error_code error;
    // The error_code overload does not throw; if it fails, the path is passed on as typed.
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    std::wstring device = HostPathToDevicePath(error ? path : absolute.lexically_normal().string());
    // Quoting keeps a path that contains spaces as one argument.
    return L"\"" + device + L"\"";
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CDisplayOptions options;
    std::vector<std::string> rest;
    std::string error;
    // Display options are consumed and everything else is left in rest. Usage errors exit with 2
    // throughout.
    if (!ParseDisplayOptions(arguments, options, rest, error)) {
        std::fprintf(stderr, "kelbra: %s\n", error.c_str());
        PrintUsage();
        return 2;
    }
    std::string screenshot;
    std::string path;
    int view = -1;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A trailing --screenshot or --view without a value falls through to the unknown-argument
        // branch, because it starts with "--".
        if (rest[i] == "--screenshot" && i + 1 < rest.size()) {
            screenshot = rest[++i];
        } else if (rest[i] == "--view" && i + 1 < rest.size()) {
            std::string const& value = rest[++i];
            // Only a single digit from 0 to 5 is accepted, so "05" is rejected.
            if (value.size() != 1 || value[0] < '0' || value[0] > '5') {
                std::fprintf(stderr, "kelbra: --view takes 0 to 5\n");
                return 2;
            }
            view = value[0] - '0';
        } else if (rest[i] == "--help" || rest[i] == "-h") {
            PrintUsage();
            return 0;
        } else if (rest[i].rfind("--", 0) == 0 || !path.empty()) {
            std::fprintf(stderr, "kelbra: unknown argument '%s'\n", rest[i].c_str());
            PrintUsage();
            return 2;
        } else {
            path = rest[i];
        }
    }
    // This is checked before any hand-over or display is attempted.
    if (!screenshot.empty() && options.m_backend != DisplayBackendKind::Headless) {
        std::fprintf(stderr, "kelbra: --screenshot needs --backend headless\n");
        return 2;
    }
    std::wstring const commandLine = CommandLineFor(path);
    // A running Kelbra takes the path over; this start needs no display then.
    if (HandToRunningInstance(commandLine))
        return 0;
    if (!OpenDisplay(options, error)) {
        std::fprintf(stderr,
                     "kelbra: %s\n"
                     "kelbra: for a picture of the screen without a display, for example:\n"
                     "        kelbra --backend headless --view 4 --screenshot screen.png\n",
                     error.c_str());
        return 2;
    }
    int code = 0;
    // The quoted device path, or an empty string, goes to start-up as the command line.
    StartResult const start = InitialiseProgram(nullptr, commandLine, SW_SHOW);
    if (start == StartResult::Running) {
        // Applied after start-up, replacing whichever view start-up showed.
        if (view >= 0) {
            MainFrame().SetCurrentView(view);
            MainFrame().ShowCurrentView();
        }
        std::atomic<bool> shotFailed { false };
        std::thread driver;
        if (!screenshot.empty()) {
            DWORD const uiThread = GetGuiThreadId();
            HWND const mainWindow = MainWindowHandle();
            // The thread captures screenshot and shotFailed by reference. Both outlive it, because
            // main joins the thread before they go out of scope.
            driver = std::thread([&, uiThread, mainWindow] {
                if (!WaitForThreadIdle(uiThread, kSettleMs) || !SaveScreenshot(screenshot))
                    shotFailed = true;
                // Exit is posted even after a failure, so the message loop always ends and the
                // join returns.
                PostMessage(mainWindow, WM_COMMAND, Command::Exit, 0);
            });
        }
        // The loop's exit code is returned unless the screenshot failed, in which case it becomes
        // 1.
        code = RunMessageLoop();
        if (driver.joinable())
            driver.join();
        if (shotFailed) {
            std::fprintf(stderr, "kelbra: cannot write %s\n", screenshot.c_str());
            code = 1;
        } else if (!screenshot.empty()) {
            std::printf("kelbra: wrote %s\n", screenshot.c_str());
        }
    }
    // Runs after every successful OpenDisplay, whether or not start-up reported Running.
    EndProgram();
    CloseDisplay();
    return code;
}

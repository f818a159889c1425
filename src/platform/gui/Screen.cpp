// Display options, opening and closing, injection and screenshots.
#include "platform/gui/Screen.h"

#include "platform/gui/Chrome.h"
#include "platform/gui/Display.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/HeadlessBackend.h"
#include "platform/gui/InputRouter.h"
#include "platform/gui/Png.h"
#include "platform/gui/SdlBackend.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/WindowManager.h"
#include "platform/gui/controls/ControlClasses.h"

#include <cstdlib>
#include <cstring>

namespace {

// Screens from a small phone to a large desktop window; resolutions that
// Pocket PCs and desktops use.
constexpr int kMinScreenSide = 120;
// ParseScreen checks the sides and the DPI against these limits; ResizeScreen checks only the
// sides.
constexpr int kMaxScreenSide = 4096;
constexpr int kMinDpi = 48;
constexpr int kMaxDpi = 600;

// Only the exact lower-case names are accepted; on failure backend is left unchanged.
bool ParseBackend(const std::string& value, DisplayBackendKind& backend)
{
    if (value == "sdl")
        backend = DisplayBackendKind::Sdl;
    else if (value == "headless")
        backend = DisplayBackendKind::Headless;
    else
        return false;
    return true;
}

bool ParseNumber(const std::string& text, int& value)
{
    // Digits only, so signs, spaces and exponents fail ("-1", "1e3"); at most six of them keeps
    // atoi within int.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return true;
}

// "480x640@192" splits at 'x' and then '@' into "480", "640" and "192"; without '@' the dpi keeps
// options.m_dpi. The options are written only after every part has parsed and lies within range.
bool ParseScreen(const std::string& value, CDisplayOptions& options)
{
    std::size_t x = value.find('x');
    if (x == std::string::npos)
        return false;
    std::size_t at = value.find('@', x);
    int width = 0;
    int height = 0;
    int dpi = options.m_dpi;
    if (!ParseNumber(value.substr(0, x), width)
        || !ParseNumber(value.substr(x + 1, at == std::string::npos ? std::string::npos : at - x - 1), height)
        || (at != std::string::npos && !ParseNumber(value.substr(at + 1), dpi)))
        return false;
    if (width < kMinScreenSide || height < kMinScreenSide || width > kMaxScreenSide || height > kMaxScreenSide
        || dpi < kMinDpi || dpi > kMaxDpi)
        return false;
    options.m_width = width;
    options.m_height = height;
    options.m_dpi = dpi;
    return true;
}

bool g_open = false;

}

bool ParseDisplayOptions(const std::vector<std::string>& arguments, CDisplayOptions& options,
                         std::vector<std::string>& rest, std::string& error)
{
    bool backendGiven = false;
    // Later options override earlier ones, and arguments that are not display options pass through
    // to rest in their order.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](const std::string& name, std::string& out) {
            // rfind with position 0 is a prefix test for the "--name=value" form.
            if (argument.rfind(name + "=", 0) == 0) {
                out = argument.substr(name.size() + 1);
                return true;
            }
            // The "--name value" form consumes the next argument by advancing i, so that value is
            // not looked at as an argument of its own.
            if (argument == name && i + 1 < arguments.size()) {
                out = arguments[++i];
                return true;
            }
            return false;
        };
        std::string text;
        if (value("--backend", text)) {
            if (!ParseBackend(text, options.m_backend)) {
                error = "unknown backend '" + text + "' (use sdl or headless)";
                return false;
            }
            backendGiven = true;
        } else if (value("--screen", text)) {
            if (!ParseScreen(text, options)) {
                error = "bad screen '" + text + "' (use WxH@DPI, for example 480x640@192)";
                return false;
            }
        } else if (argument == "--backend" || argument == "--screen") {
            error = argument + " needs a value";
            return false;
        } else {
            rest.push_back(argument);
        }
    }
    // The environment variable is consulted only when no --backend option was given; an empty
    // value is ignored.
    if (!backendGiven) {
        if (const char* environment = std::getenv("KELBRA_BACKEND"); environment && *environment) {
            if (!ParseBackend(environment, options.m_backend)) {
                error = std::string("KELBRA_BACKEND is '") + environment + "' (use sdl or headless)";
                return false;
            }
        }
    }
    return true;
}

std::string DisplayOptionsHelp()
{
    return "  --backend sdl|headless  show the screen in a desktop window (sdl, the default) or keep it\n"
           "                          in memory (headless); KELBRA_BACKEND sets the default\n"
           "  --screen WxH@DPI        screen size and resolution (default 480x640@192)\n";
}

bool OpenDisplay(const CDisplayOptions& options, std::string& error)
{
    // Opening an already open display closes it first, which resets the window manager, input and
    // system colours.
    if (g_open)
        CloseDisplay();
    // The manual clock starts at 0 in place of the real one.
    if (options.m_manualClock)
        CGuiClock::UseManualClock(0);
    else
        CGuiClock::UseRealClock();
    CDisplay& display = CDisplay::Instance();
    display.Configure(options.m_width, options.m_height, options.m_dpi);
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        // The foreground callback is installed while the manager's lock is held, and receives that
        // held lock when it runs.
        manager.m_onForegroundChanged = [](const WindowLock& held) { CChrome::Instance().Update(held); };
        manager.InvalidateEverything(lock);
    }
    if (options.m_backend == DisplayBackendKind::Sdl) {
        std::string reason;
        auto backend = CSdlBackend::Start(options.m_width, options.m_height, reason);
        // On failure the error text is filled in and the display stays marked closed.
        if (!backend) {
            error = "no display available (" + reason
                + "). Run with --backend headless (or KELBRA_BACKEND=headless) to use the in-memory screen; "
                  "--screen WxH@DPI sets its size.";
            return false;
        }
        display.SetBackend(backend);
    } else {
        display.SetBackend(std::make_shared<CHeadlessBackend>());
    }
    // The standard control classes are registered only after a backend has been set.
    RegisterStandardControlClasses();
    g_open = true;
    return true;
}

// CloseDisplay does not check whether a display is open; it detaches the backend, resets window
// and input state, restores the default colours and the real clock.
void CloseDisplay()
{
    CDisplay& display = CDisplay::Instance();
    display.SetBackend(nullptr);
    CWindowManager::Instance().Reset();
    CInputRouter::Instance().Reset();
    CSystemColors::RestoreDefaults();
    CGuiClock::UseRealClock();
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        manager.InvalidateEverything(lock);
    }
    g_open = false;
}

bool ResizeScreen(int width, int height)
{
    // Same side limits as --screen; the current DPI is kept.
    if (width < kMinScreenSide || height < kMinScreenSide || width > kMaxScreenSide || height > kMaxScreenSide)
        return false;
    CDisplay& display = CDisplay::Instance();
    display.Configure(width, height, display.Dpi());
    return true;
}

const char* DisplayBackendName()
{
    auto backend = CDisplay::Instance().Backend();
    // Reports "none" when no backend is set, e.g. after CloseDisplay.
    return backend ? backend->Name() : "none";
}

void InjectPointerDown(int x, int y) { CInputRouter::Instance().PointerDown(POINT { x, y }, CInputRouter::Press::Tap); }

void InjectPointerMove(int x, int y) { CInputRouter::Instance().PointerMove(POINT { x, y }); }

void InjectPointerUp(int x, int y) { CInputRouter::Instance().PointerUp(POINT { x, y }); }

// A tap is a press followed at once by a release at the same point.
void InjectTap(int x, int y)
{
    InjectPointerDown(x, y);
    InjectPointerUp(x, y);
}

void InjectHold(int x, int y)
{
    // A hold is marked by the press kind rather than by waiting between press and release.
    CInputRouter::Instance().PointerDown(POINT { x, y }, CInputRouter::Press::Hold);
    InjectPointerUp(x, y);
}

void InjectKeyDown(UINT virtualKey) { CInputRouter::Instance().KeyDown(virtualKey, CInputRouter::KeyText::Translate); }

void InjectKeyUp(UINT virtualKey) { CInputRouter::Instance().KeyUp(virtualKey); }

void InjectKey(UINT virtualKey)
{
    InjectKeyDown(virtualKey);
    InjectKeyUp(virtualKey);
}

void InjectChar(wchar_t character) { CInputRouter::Instance().Character(character); }

void InjectText(const wchar_t* text)
{
    // A null text injects nothing; each character up to the terminator is sent on its own.
    for (; text && *text; ++text)
        InjectChar(*text);
}

void InjectSoftKey(int index) { CInputRouter::Instance().SoftKey(index); }

bool WaitForThreadIdle(DWORD threadId, unsigned timeoutMs)
{
    return CWindowManager::Instance().WaitForIdle(threadId, timeoutMs);
}

bool WaitForAllThreadsIdle(unsigned timeoutMs) { return CWindowManager::Instance().WaitForAllIdle(timeoutMs); }

CSurface CopyScreen()
{
    CDisplay& display = CDisplay::Instance();
    // The screen is read under its mutex.
    std::lock_guard lock(display.ScreenMutex());
    return display.Screen();
}

COLORREF ScreenPixel(int x, int y)
{
    CDisplay& display = CDisplay::Instance();
    std::lock_guard lock(display.ScreenMutex());
    // Coordinates off the screen give CLR_INVALID.
    if (!display.Screen().Contains(x, y))
        return CLR_INVALID;
    return ColorFromPixel(display.Screen().At(x, y));
}

bool SaveScreenshot(const std::string& path) { return WritePng(CopyScreen(), path); }

// Two libraries under the display lose memory we cannot give back: fontconfig
// (2.14) a few hundred bytes while parsing its configuration in FcInit, and
// D-Bus, loaded by SDL, a kilobyte that dbus_shutdown does not free. The leak
// checker of the sanitizer build asks this hook which leaks to ignore; only
// those two libraries are named.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    // The sanitizer reads one "leak:" pattern per line and ignores leaks whose stacks pass through
    // a matching module.
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

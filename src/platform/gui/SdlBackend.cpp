// The SDL display thread.
#include "platform/gui/SdlBackend.h"

#include "platform/base/Utf8.h"
#include "platform/gui/Display.h"
#include "platform/gui/InputRouter.h"
#include "platform/gui/Screen.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/X11WindowWatch.h"

#include <SDL.h>

#include <chrono>
#include <dlfcn.h>
#include <cstdlib>

namespace {

// Letters map to their upper-case codes and digits to '0'–'9'. Keypad 1–9 map to VK_NUMPAD0 + 1
// onwards. A key that is not listed gives 0, and the event loop then drops both its down and its
// up.
UINT VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + static_cast<UINT>(key - SDLK_KP_1);
    switch (key) {
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_LSHIFT:
        return VK_LSHIFT;
    case SDLK_RSHIFT:
        return VK_RSHIFT;
    case SDLK_LCTRL:
        return VK_LCONTROL;
    case SDLK_RCTRL:
        return VK_RCONTROL;
    case SDLK_LALT:
        return VK_LMENU;
    case SDLK_RALT:
        return VK_RMENU;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_EQUALS:
        return VK_OEM_PLUS;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_QUOTE:
        return VK_OEM_7;
    default:
        return 0;
    }
}

// Keys whose characters SDL delivers as text input (so TranslateMessage must
// not make them again): printable keys without Ctrl or Alt.
bool TextComesSeparately(SDL_Keycode key, Uint16 modifiers)
{
    // Ctrl and Alt combinations bring no SDL text, so the router has to translate them itself.
    if (modifiers & (KMOD_CTRL | KMOD_ALT))
        return false;
    // SDL key codes of printable ASCII keys equal their characters: from the space up to, but not
    // including, DEL.
    return key >= SDLK_SPACE && key < 0x7F;
}

// SDL talks to D-Bus (screen saver, input methods) through a library it
// loads itself, and leaves the library's global state to the program: after
// SDL_Quit closed its connections, the program is to call dbus_shutdown once
// nobody in the process needs D-Bus. The display thread holds the library
// open around SDL (so SDL's unloading does not pull it away first) and calls
// it when SDL is done.
class CDbusGuard {
public:
    // The handle is null when the library is absent; the destructor then does nothing.
    CDbusGuard()
        : m_library(dlopen("libdbus-1.so.3", RTLD_NOW))
    {
    }
    ~CDbusGuard()
    {
        if (!m_library)
            return;
        // dbus_shutdown is called only when the symbol resolves; the handle is released either
        // way.
        if (auto shutdown = reinterpret_cast<void (*)()>(dlsym(m_library, "dbus_shutdown")))
            shutdown();
        dlclose(m_library);
    }
    CDbusGuard(const CDbusGuard&) = delete;
    CDbusGuard& operator=(const CDbusGuard&) = delete;

private:
    void* m_library;
};

// Typed text: SDL hands UTF-8; a stray byte is dropped rather than typed.
void DecodeUtf8(const char* text, CInputRouter& router)
{
    // Characters that IsEscapedByte reports are skipped, so only decoded characters reach the
    // router.
    for (wchar_t c : DecodeUtf8Lossless(text)) {
        if (!IsEscapedByte(c))
            router.Character(c);
    }
}

}

std::shared_ptr<CSdlBackend> CSdlBackend::Start(int width, int height, std::string& error)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // The check runs before the thread is started, so its error is returned at once. A variable
    // set to an empty string counts as unset.
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    std::shared_ptr<CSdlBackend> backend(new CSdlBackend);
    // The thread captures a raw pointer. The destructor calls Stop, which joins, so the pointer
    // stays valid while Run runs.
    backend->m_thread = std::thread([raw = backend.get(), width, height] { raw->Run(width, height); });
    // This polls every 5 ms until Run stores 1 or −1. Every path through Run's start-up must store
    // one of them, or Start never returns.
    while (backend->m_startState.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (backend->m_startState.load() < 0) {
        // After a failure, Run has already returned, so the join is immediate and m_error is
        // complete when it is read.
        backend->m_thread.join();
        error = backend->m_error;
        return nullptr;
    }
    return backend;
}

CSdlBackend::~CSdlBackend() { Stop(); }

void CSdlBackend::Stop()
{
    // The flag ends the event loop at its next wake-up, at most about 16 ms later.
    m_stop.store(true);
    if (!m_thread.joinable())
        return;
    // Xlib ends the process from the display thread when the display goes
    // away; the backend is then torn down on that very thread.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void CSdlBackend::SetClipboardText(const std::string& text)
{
    // The desktop copy is set at once, so ClipboardText returns the new text before the display
    // thread has handed it to SDL.
    std::lock_guard lock(m_clipboardMutex);
    m_pendingClipboard = text;
    m_desktopClipboard = text;
}

std::optional<std::string> CSdlBackend::ClipboardText()
{
    std::lock_guard lock(m_clipboardMutex);
    return m_desktopClipboard;
}

void CSdlBackend::OnCursorChanged(HCURSOR cursor)
{
    // The cursor is stored before the flag, so the display thread, when it takes the flag, reads
    // the new cursor.
    m_cursor.store(cursor);
    m_cursorChanged.store(true);
}

void CSdlBackend::Run(int width, int height)
{
    // As locals, the D-Bus guard outlives SDL_Quit on every path out of Run, the early returns
    // included, and the watch goes before it.
    CDbusGuard dbus;
    CX11WindowWatch watch;
    // The screen is a framebuffer copied out whole: SDL's software renderer
    // does that without loading a GL driver.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Each failure stores −1 after m_error, which lets Start return with the message.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        m_error = std::string("SDL could not start: ") + SDL_GetError();
        m_startState.store(-1);
        return;
    }
    SDL_Window* window = SDL_CreateWindow("Kelbra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE);
    // The default renderer is tried first, then the software one explicitly.
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (window && !renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!window || !renderer) {
        m_error = std::string("SDL could not open a window: ") + SDL_GetError();
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        m_startState.store(-1);
        return;
    }
    SDL_SetWindowMinimumSize(window, 120, 120);
    // ARGB8888 has 4 bytes per pixel, matching the pitch used when the screen is copied. A null
    // texture only suppresses presentation.
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    SDL_StartTextInput();
    // Start returns only now, with the window and renderer ready.
    m_startState.store(1);

    CDisplay& display = CDisplay::Instance();
    CInputRouter& router = CInputRouter::Instance();
    // All-ones never equals a change count, so the first frame is drawn. It is reset to force a
    // redraw after a resize or an exposure.
    std::uint64_t presented = ~std::uint64_t(0);
    SDL_Cursor* waitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    SDL_Cursor* arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    bool pressed = false;
    // A pending program text is left alone: m_desktopClipboard already holds it, and the desktop's
    // older text must not replace it.
    auto readDesktopClipboard = [this] {
        std::optional<std::string> text;
        if (SDL_HasClipboardText()) {
            if (char* raw = SDL_GetClipboardText()) {
                text = raw;
                SDL_free(raw);
            }
        }
        std::lock_guard lock(m_clipboardMutex);
        if (!m_pendingClipboard)
            m_desktopClipboard = text;
    };
    readDesktopClipboard();
    watch.Watch(window);
    // Closing the desktop window closes the program's main window (false
    // while the program has none yet).
    auto closeProgram = [] {
        HWND foreground = GetForegroundWindow();
        HWND main = foreground ? GetAncestor(foreground, GA_ROOTOWNER) : nullptr;
        // This is true only when WM_CLOSE was posted to the root owner of the foreground window.
        return main && PostMessage(main, WM_CLOSE, 0, 0);
    };
    // After the desktop window is destroyed, closing is retried on every pass until a post
    // succeeds, then never again.
    bool closedAfterDestruction = false;
    while (!m_stop.load()) {
        SDL_Event event;
        // Waiting at most 16 ms keeps the stop flag, clipboard, cursor and redraw checked about 60
        // times a second without events. Queued events are then drained with SDL_PollEvent.
        bool any = SDL_WaitEventTimeout(&event, 16) != 0;
        while (any) {
            watch.Notice(event);
            switch (event.type) {
            case SDL_QUIT:
                closeProgram();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && event.window.data1 > 0 && event.window.data2 > 0) {
                    // When the screen refuses the size, the old size and texture stay, and
                    // SDL_RenderCopy stretches the texture over the window.
                    if (!ResizeScreen(event.window.data1, event.window.data2))
                        break;
                    width = event.window.data1;
                    height = event.window.data2;
                    if (texture)
                        SDL_DestroyTexture(texture);
                    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                                height);
                    presented = ~std::uint64_t(0);
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    presented = ~std::uint64_t(0);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Right press starts a hold, left a tap. pressed filters out motion without a
                // press and releases without one.
                if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT) {
                    pressed = true;
                    router.PointerDown(POINT { event.button.x, event.button.y },
                                       event.button.button == SDL_BUTTON_RIGHT ? CInputRouter::Press::Hold
                                                                               : CInputRouter::Press::Tap);
                }
                break;
            case SDL_MOUSEMOTION:
                if (pressed)
                    router.PointerMove(POINT { event.motion.x, event.motion.y });
                break;
            case SDL_MOUSEBUTTONUP:
                if (pressed && (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)) {
                    pressed = false;
                    router.PointerUp(POINT { event.button.x, event.button.y });
                }
                break;
            case SDL_KEYDOWN:
                if (UINT key = VirtualKeyOf(event.key.keysym.sym))
                    router.KeyDown(key, TextComesSeparately(event.key.keysym.sym, event.key.keysym.mod)
                                            ? CInputRouter::KeyText::DeliveredSeparately
                                            : CInputRouter::KeyText::Translate);
                break;
            case SDL_KEYUP:
                if (UINT key = VirtualKeyOf(event.key.keysym.sym))
                    router.KeyUp(key);
                break;
            case SDL_TEXTINPUT:
                DecodeUtf8(event.text.text, router);
                break;
            // A change on the desktop clipboard is read again, unless a program text is pending.
            case SDL_CLIPBOARDUPDATE:
                readDesktopClipboard();
                break;
            default:
                break;
            }
            any = SDL_PollEvent(&event) != 0;
        }
        // A desktop window destroyed from outside ends the program as closing
        // it does, once the program has its main window.
        if (watch.Gone() && !closedAfterDestruction)
            closedAfterDestruction = closeProgram();
        std::optional<std::string> pending;
        {
            std::lock_guard lock(m_clipboardMutex);
            // The text is taken under the lock, and SDL is called outside it.
            pending.swap(m_pendingClipboard);
        }
        if (pending)
            SDL_SetClipboardText(pending->c_str());
        if (m_cursorChanged.exchange(false))
            SDL_SetCursor(m_cursor.load() == LoadCursor(nullptr, IDC_WAIT) ? waitCursor : arrowCursor);
        std::uint64_t changes = display.ChangeCount();
        // Nothing is presented once the desktop window has been destroyed from outside.
        if (changes != presented && texture && !watch.Gone()) {
            presented = changes;
            {
                std::lock_guard lock(display.ScreenMutex());
                CSurface& screen = display.Screen();
                // While the sizes differ, the texture is not updated and what it last held is
                // shown.
                if (screen.Width() == width && screen.Height() == height)
                    SDL_UpdateTexture(texture, nullptr, screen.Bits(), screen.Width() * 4);
            }
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
    }
    // Teardown runs in reverse order of creation. SDL_Quit comes last, before the D-Bus guard's
    // destructor.
    SDL_StopTextInput();
    SDL_FreeCursor(waitCursor);
    SDL_FreeCursor(arrowCursor);
    if (texture)
        SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

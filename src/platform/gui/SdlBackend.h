// CSdlBackend: the emulated screen in an SDL2 desktop window. A thread of its
// own owns the SDL window: it turns SDL events into display input (left
// button = stylus, right button or a long press = tap-and-hold, keys and text
// input, F1/F2 = soft keys, Esc = back), presents the screen whenever it
// changed, and lets the screen follow the window's size.
#pragma once

#include "platform/gui/DisplayBackend.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CSdlBackend final : public IDisplayBackend {
public:
    // Starts the display thread; null with the reason when there is no
    // display to show a window on.
    static std::shared_ptr<CSdlBackend> Start(int width, int height, std::string& error);
    ~CSdlBackend() override;

    const char* Name() const override { return "sdl"; }
    void OnCursorChanged(HCURSOR cursor) override;
    void Stop() override;
    void SetClipboardText(const std::string& text) override;
    std::optional<std::string> ClipboardText() override;

private:
    CSdlBackend() = default;
    void Run(int width, int height);

    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_startState { 0 }; // 0 starting, 1 running, -1 failed
    std::string m_error;
    std::atomic<HCURSOR> m_cursor { nullptr };
    std::atomic<bool> m_cursorChanged { false };
    // The desktop's clipboard: SDL is spoken to on the display thread only,
    // so a new text waits there and the desktop's text is kept here.
    std::mutex m_clipboardMutex;
    std::optional<std::string> m_pendingClipboard;
    std::optional<std::string> m_desktopClipboard;
};

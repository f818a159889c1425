// IDisplayBackend: what shows the emulated screen. The SDL backend shows it in
// a desktop window and feeds its input to the input router; the headless
// backend shows nothing (tests and machines without a display inject input and
// read the screen through the injection functions).
#pragma once

#include "platform/gui/WinDefs.h"

#include <optional>
#include <string>

class IDisplayBackend {
public:
    virtual ~IDisplayBackend() = default;
    virtual const char* Name() const = 0;
    // The cursor changed (SetCursor): the backend shows it if it can.
    virtual void OnCursorChanged(HCURSOR) { }
    // Stops the backend's own thread, if any.
    virtual void Stop() { }
    // The desktop's clipboard, as UTF-8 text: set, and read (none when the
    // backend has no desktop or the desktop's clipboard holds no text).
    virtual void SetClipboardText(const std::string&) { }
    virtual std::optional<std::string> ClipboardText() { return std::nullopt; }
};

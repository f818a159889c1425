// The clipboard and its exchange with the desktop's.
#include "platform/gui/Clipboard.h"

#include "platform/gui/Display.h"
#include "platform/gui/DisplayBackend.h"
#include "platform/gui/Utf8.h"

#include <mutex>

namespace {

// Guards g_text, the process copy of the clipboard text, which SetText writes and Text falls back
// on.
std::mutex g_mutex;
std::wstring g_text;

}

// The process copy is stored first, then pushed to the desktop outside the lock, so the backend
// call never runs with g_mutex held.
void CClipboard::SetText(const std::wstring& text)
{
    {
        std::lock_guard lock(g_mutex);
        g_text = text;
    }
    if (auto backend = CDisplay::Instance().Backend())
        backend->SetClipboardText(Utf8FromWide(text));
}

// Desktop text wins whenever a backend exists and answers some; the process copy answers only when
// there is no backend or it yields nothing.
std::wstring CClipboard::Text()
{
    if (auto backend = CDisplay::Instance().Backend()) {
        if (auto desktop = backend->ClipboardText())
            return WideFromUtf8(*desktop);
    }
    std::lock_guard lock(g_mutex);
    return g_text;
}

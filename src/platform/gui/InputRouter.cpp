// Routing of display input to thread queues.
#include "platform/gui/InputRouter.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/Chrome.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/MenuTracker.h"
#include "platform/gui/SoftKeyBar.h"
#include "platform/gui/SystemMessages.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

CInputRouter& CInputRouter::Instance()
{
    // One router per process, created on first use, because one screen serves every thread.
    static CInputRouter router;
    return router;
}

void CInputRouter::Reset()
{
    // Takes the same window-manager lock as every routing entry point, so a press being routed on
    // another thread never sees the flags half-cleared.
    auto lock = CWindowManager::Instance().Lock();
    m_pointerDown = false;
    m_pressOnChrome = false;
}

WPARAM CInputRouter::PointerKeyFlags(const WindowLock&) const
{
    auto& keys = CWindowManager::Instance().m_asyncKeys;
    // The button flag comes from the router's own press state. Shift and control come from the
    // high bit of the asynchronous key array.
    WPARAM flags = m_pointerDown ? MK_LBUTTON : 0;
    if (keys[VK_SHIFT] & 0x80)
        flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80)
        flags |= MK_CONTROL;
    return flags;
}

void CInputRouter::PostInput(CWindowNode& target, UINT message, WPARAM wParam, LPARAM lParam, LPARAM extraInfo,
                             const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    auto& queue = *target.m_queue;
    // Pointer moves are coalesced: only the latest position matters.
    if (message == WM_MOUSEMOVE && !queue.m_input.empty() && queue.m_input.back().m_msg.message == WM_MOUSEMOVE
        && queue.m_input.back().m_msg.hwnd == target.m_handle) {
        queue.m_input.back().m_msg.lParam = lParam;
        // Key flags are refreshed along with the position, so the surviving move reflects the
        // latest state.
        queue.m_input.back().m_msg.wParam = wParam;
        queue.m_input.back().m_msg.pt = manager.m_pointer;
        return;
    }
    CQueuedMessage entry;
    entry.m_msg = MSG { target.m_handle, message, wParam, lParam, static_cast<DWORD>(CGuiClock::NowMs()),
                        manager.m_pointer };
    entry.m_extraInfo = extraInfo;
    entry.m_isInput = true;
    // Snapshot of the asynchronous key state when the input was posted, kept with the message.
    entry.m_keyState = manager.m_asyncKeys;
    queue.m_input.push_back(entry);
    manager.Wake(queue, lock);
}

void CInputRouter::PostPointer(CWindowNode& target, UINT message, POINT screen, LPARAM extraInfo,
                               const WindowLock& lock)
{
    POINT origin = CWindowManager::Instance().ClientOrigin(target);
    // Converts screen to client coordinates. MAKELPARAM packs x into the low and y into the high
    // 16 bits. Example: screen (120,80) with client origin (20,30) gives (100,50).
    PostInput(target, message, PointerKeyFlags(lock), MAKELPARAM(screen.x - origin.x, screen.y - origin.y), extraInfo,
              lock);
}

CWindowNode* CInputRouter::PointerTarget(POINT point, const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    CWindowNode* target = nullptr;
    // A live capture receives the pointer even outside its own area. Otherwise the window under
    // the point is hit-tested.
    if (auto capture = manager.FindLive(manager.m_capture, lock))
        target = capture.get();
    else
        target = manager.WindowFromPoint(point, true);
    // A disabled window (the owner of a modal dialog, say) takes no input.
    if (!target || !manager.IsEnabled(*manager.Root(*target)) || !manager.IsEnabled(*target))
        return nullptr;
    return target;
}

void CInputRouter::PointerDown(POINT point, Press press)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    manager.m_pointer = point;
    m_pointerDown = true;
    // Bit 7 marks the button as held for GetAsyncKeyState-style queries.
    manager.m_asyncKeys[VK_LBUTTON] = 0x80;
    m_pressOnChrome = false;
    // A press that starts on the chrome is kept from the windows until release, where the chrome
    // gets the tap.
    if (CChrome::Instance().Contains(point)) {
        m_pressOnChrome = true;
        return;
    }
    CWindowNode* target = PointerTarget(point, lock);
    if (!target)
        return;
    // A press on a window's scroll bar is the window system's to track.
    if (!manager.FindLive(manager.m_capture, lock) && (target->m_style & (WS_VSCROLL | WS_HSCROLL))) {
        POINT origin = manager.WindowOrigin(*target);
        for (int bar : { SB_VERT, SB_HORZ }) {
            RECT rect = WindowScrollBarRect(*target, bar);
            OffsetRect(&rect, origin.x, origin.y);
            if (PtInRect(&rect, point)) {
                PostInput(*target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(bar == SB_VERT ? HTVSCROLL : HTHSCROLL),
                          MAKELPARAM(static_cast<unsigned>(point.x), static_cast<unsigned>(point.y)), 0, lock);
                return;
            }
        }
    }
    // A hold press is tagged through the extra info so receivers can tell it apart from a tap.
    PostPointer(*target, WM_LBUTTONDOWN, point, press == Press::Hold ? kExtraInfoHold : 0, lock);
}

void CInputRouter::PointerMove(POINT point)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    manager.m_pointer = point;
    // While a chrome press is in progress, moves update the position but reach no window.
    if (m_pressOnChrome)
        return;
    if (CWindowNode* target = PointerTarget(point, lock))
        PostPointer(*target, WM_MOUSEMOVE, point, 0, lock);
}

void CInputRouter::PointerUp(POINT point)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    manager.m_pointer = point;
    m_pointerDown = false;
    manager.m_asyncKeys[VK_LBUTTON] = 0;
    if (m_pressOnChrome) {
        m_pressOnChrome = false;
        // The chrome receives the release point as its tap; no window sees the up.
        CChrome::Instance().Tap(point, lock);
        return;
    }
    if (CWindowNode* target = PointerTarget(point, lock))
        PostPointer(*target, WM_LBUTTONUP, point, 0, lock);
}

CWindowNode* CInputRouter::KeyboardTarget(const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    auto foreground = manager.FindLive(manager.m_foreground, lock);
    if (!foreground)
        return nullptr;
    auto focus = manager.FindLive(foreground->m_queue->m_focus, lock);
    // The focus window is used only if it belongs to the foreground window's thread. Otherwise the
    // foreground window itself gets the key.
    if (focus && focus->m_queue == foreground->m_queue)
        return focus.get();
    return foreground.get();
}

namespace {

// The generic key a left or right modifier key also sets.
UINT GenericKey(UINT key)
{
    switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return key;
    }
}

}

void CInputRouter::KeyDown(UINT virtualKey, KeyText text)
{
    // Only the low byte of the key code is used, so it always indexes within the key array.
    virtualKey &= 0xFF;
    // The soft keys bypass key state and go to the foreground window's soft key bar.
    if (virtualKey == VK_TSOFT1 || virtualKey == VK_TSOFT2) {
        SoftKey(virtualKey == VK_TSOFT1 ? 0 : 1);
        return;
    }
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto& keys = manager.m_asyncKeys;
    // Read before pressing, so a repeat of a held key is detected.
    bool wasDown = (keys[virtualKey] & 0x80) != 0;
    UINT generic = GenericKey(virtualKey);
    auto press = [&](UINT key) {
        // Bit 7 marks the key as down. Bit 0 flips only on a fresh press, not on repeat, which
        // gives keys such as Caps Lock their toggle. A left or right modifier sets the generic
        // modifier too.
        keys[key] = static_cast<BYTE>((keys[key] & 0x01) | 0x80);
        if (!wasDown)
            keys[key] ^= 0x01;
    };
    press(virtualKey);
    if (generic != virtualKey)
        press(generic);
    // Key state is updated before the override check, so the key reads as held even when Back is
    // swallowed.
    if (virtualKey == VK_TBACK && BackKeyOverridden(false, lock))
        return;
    CWindowNode* target = KeyboardTarget(lock);
    if (!target)
        return;
    // Alt held turns the message into WM_SYSKEYDOWN, except for Alt itself. wParam is the generic
    // key, so a left Shift posts VK_SHIFT.
    bool alt = (keys[VK_MENU] & 0x80) != 0 && generic != VK_MENU;
    // Repeat count 1. Bit 30 marks a repeat. kKeyTextDelivered tells TranslateMessage that the
    // text comes separately.
    LPARAM lParam = 1 | (wasDown ? (LPARAM(1) << 30) : 0) | (text == KeyText::DeliveredSeparately ? kKeyTextDelivered : 0);
    PostInput(*target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, generic, lParam, 0, lock);
}

void CInputRouter::KeyUp(UINT virtualKey)
{
    virtualKey &= 0xFF;
    if (virtualKey == VK_TSOFT1 || virtualKey == VK_TSOFT2)
        return;
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto& keys = manager.m_asyncKeys;
    UINT generic = GenericKey(virtualKey);
    // Clears bit 7 of the key and its generic key while keeping the toggle bit.
    keys[virtualKey] &= 0x01;
    keys[generic] &= 0x01;
    if (virtualKey == VK_TBACK && BackKeyOverridden(true, lock))
        return;
    CWindowNode* target = KeyboardTarget(lock);
    if (!target)
        return;
    // Alt is read after the release, so releasing Alt itself posts WM_KEYUP.
    bool alt = (keys[VK_MENU] & 0x80) != 0;
    // Repeat count 1, with bits 30 and 31 set for previously down and now released.
    PostInput(*target, alt ? WM_SYSKEYUP : WM_KEYUP, generic, 1 | (LPARAM(1) << 30) | (LPARAM(1) << 31), 0, lock);
}

bool CInputRouter::BackKeyOverridden(bool release, const WindowLock& lock)
{
    // An open popup menu takes Back itself, to close.
    auto bar = CMenuTracker::IsTracking() ? nullptr : CSoftKeyBar::BackKeyBarOfForeground(lock);
    // Without such a bar, or while a menu is tracked, Back is routed like any other key.
    if (!bar)
        return false;
    auto& manager = CWindowManager::Instance();
    if (bar->m_backNotify) {
        if (auto owner = manager.FindLive(bar->m_owner, lock)) {
            CQueuedMessage entry;
            // The high word is VK_TBACK and the low word carries MOD_KEYUP on release. It is
            // posted rather than queued as input, so it is not coalesced or snapshotted.
            entry.m_msg = MSG { owner->m_handle, WM_HOTKEY, 0,
                                MAKELPARAM(release ? MOD_KEYUP : 0u, VK_TBACK),
                                static_cast<DWORD>(CGuiClock::NowMs()), manager.m_pointer };
            owner->m_queue->m_posted.push_back(entry);
            manager.Wake(*owner->m_queue, lock);
        }
    }
    // Whether the key goes on to the focus window is decided by the bar's m_backNoDefault flag,
    // independently of the notification.
    return bar->m_backNoDefault.load();
}

void CInputRouter::Character(wchar_t character)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    CWindowNode* target = KeyboardTarget(lock);
    if (target)
        PostInput(*target, WM_CHAR, static_cast<WPARAM>(character), 1, 0, lock);
}

void CInputRouter::SoftKey(int index)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    HWND bar = CSoftKeyBar::BarOfForeground(lock);
    if (!bar)
        return;
    if (auto node = manager.FindLive(bar, lock)) {
        CQueuedMessage entry;
        // The bar receives the index in wParam as a posted message on its own thread's queue.
        entry.m_msg = MSG { bar, kMsgSoftKey, static_cast<WPARAM>(index), 0, static_cast<DWORD>(CGuiClock::NowMs()),
                            manager.m_pointer };
        node->m_queue->m_posted.push_back(entry);
        manager.Wake(*node->m_queue, lock);
    }
}

// Per-window state: text, class name, the window's data slots (style, id,
// user data, the window-procedure slot used for subclassing, extra bytes),
// enabling and properties.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>

int GetWindowText(HWND hwnd, LPWSTR buffer, int bufferLength)
{
    if (!buffer || bufferLength <= 0)
        return 0;
    // The buffer is terminated first so it reads as empty on failure. The text itself comes from
    // the window procedure through WM_GETTEXT.
    buffer[0] = 0;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferLength),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetClassName(HWND hwnd, LPWSTR buffer, int bufferLength)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    // The error is set to ERROR_INVALID_WINDOW_HANDLE even when only the buffer is bad.
    if (!node || !buffer || bufferLength <= 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::wstring& name = node->m_class->m_name;
    // At most bufferLength - 1 characters are copied, plus a terminator. Example: "Button" with
    // bufferLength 4 yields "But" and returns 3.
    std::size_t count = std::min(name.size(), static_cast<std::size_t>(bufferLength - 1));
    std::wmemcpy(buffer, name.data(), count);
    buffer[count] = 0;
    return static_cast<int>(count);
}

namespace {

// The 32-bit GetWindowLong and SetWindowLong refuse these slots, since they hold pointer-sized
// values.
bool IsPointerSlot(int index)
{
    return index == GWLP_WNDPROC || index == GWLP_USERDATA || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT;
}

template<typename Value>
bool ReadExtra(const CWindowNode& node, int index, Value& value)
{
    // The whole value must lie inside the extra bytes. Example: with 8 extra bytes, a LONG at
    // index 4 passes and one at index 5 fails. memcpy avoids unaligned access.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(Value) > node.m_extra.size())
        return false;
    std::memcpy(&value, node.m_extra.data() + index, sizeof(Value));
    return true;
}

template<typename Value>
bool WriteExtra(CWindowNode& node, int index, Value value)
{
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(Value) > node.m_extra.size())
        return false;
    std::memcpy(node.m_extra.data() + index, &value, sizeof(Value));
    return true;
}

// Reads (and, given a value, replaces) a 32-bit value in the extra bytes.
LONG ExchangeExtraLong(HWND hwnd, int index, std::optional<LONG> value)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    LONG old = 0;
    if (!node)
        return 0;
    // Reading first yields the old value. The write uses the same size and index, so it passes
    // whenever the read did.
    if (!ReadExtra(*node, index, old) || (value && !WriteExtra(*node, index, *value))) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    return old;
}

// Style changes are announced with WM_STYLECHANGING/WM_STYLECHANGED, whose
// lParam points at the old and new values.
struct StyleStruct {
    DWORD styleOld;
    DWORD styleNew;
};

LONG_PTR SetStyle(HWND hwnd, int index, DWORD value)
{
    auto& manager = CWindowManager::Instance();
    DWORD old;
    {
        auto lock = manager.Lock();
        auto node = manager.FindLive(hwnd, lock);
        if (!node)
            return 0;
        // Any index other than GWL_STYLE is treated as the extended style.
        old = index == GWL_STYLE ? node->m_style : node->m_exStyle;
    }
    StyleStruct change { old, value };
    SendMessage(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    {
        auto lock = manager.Lock();
        // The window may be destroyed while WM_STYLECHANGING runs, so it is looked up again.
        auto node = manager.FindLive(hwnd, lock);
        if (!node)
            return 0;
        if (index == GWL_STYLE) {
            node->m_style = change.styleNew;
        } else {
            node->m_exStyle = change.styleNew;
            // An extended-style change on the foreground window, such as WS_EX_TOPMOST, triggers
            // the foreground callback while the lock is held.
            if (manager.m_foreground == hwnd && manager.m_onForegroundChanged)
                manager.m_onForegroundChanged(lock);
        }
    }
    SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    // Returns the style from before the change, whatever the handler wrote into styleNew.
    return static_cast<LONG_PTR>(old);
}

}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(node->m_procedure);
    case GWLP_USERDATA:
        return node->m_userData;
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(node->m_instance);
    case GWLP_HWNDPARENT:
        // Child windows report their parent. Top-level windows report their owner.
        return reinterpret_cast<LONG_PTR>(node->m_parent ? node->m_parent->m_handle : node->m_owner);
    case GWLP_ID:
        return node->m_id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(node->m_style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(node->m_exStyle);
    // Any other index reads a pointer-sized value from the extra bytes. A bad index returns 0 with
    // kErrorInvalidIndex set.
    default: {
        LONG_PTR value = 0;
        if (!ReadExtra(*node, index, value))
            SetLastError(kErrorInvalidIndex);
        return value;
    }
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return SetStyle(hwnd, index, static_cast<DWORD>(value));
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is rejected. The old procedure is returned so a subclass can chain to
        // it through CallWindowProc.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(node->m_procedure);
        node->m_procedure = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_USERDATA:
        old = node->m_userData;
        node->m_userData = value;
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(node->m_instance);
        node->m_instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // Changes the owner of a top-level window.
        if (node->m_parent) {
            SetLastError(kErrorInvalidIndex);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(node->m_owner);
        node->m_owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        old = node->m_id;
        node->m_id = value;
        return old;
    default:
        // Pointer-sized counterpart of ExchangeExtraLong. Nothing is written if the index is out
        // of range.
        if (!ReadExtra(*node, index, old) || !WriteExtra(*node, index, value)) {
            SetLastError(kErrorInvalidIndex);
            return 0;
        }
        return old;
    }
}

LONG GetWindowLong(HWND hwnd, int index)
{
    if (IsPointerSlot(index)) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    // Non-negative indexes address the extra bytes as 32-bit values. Negative system slots go
    // through GetWindowLongPtr and are truncated to LONG.
    if (index >= 0)
        return ExchangeExtraLong(hwnd, index, std::nullopt);
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    if (IsPointerSlot(index)) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    if (index >= 0)
        return ExchangeExtraLong(hwnd, index, value);
    // Style writes go straight to SetStyle, so they send WM_STYLECHANGING and WM_STYLECHANGED.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(SetStyle(hwnd, index, static_cast<DWORD>(value)));
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure yields 0 without a call.
    if (!procedure)
        return 0;
    return procedure(hwnd, message, wParam, lParam);
}

// Returns TRUE if the window was disabled before the call. When disabling, WM_CANCELMODE is sent
// first. If keyboard focus is on the window or one of its descendants, focus is then cleared, and
// WM_ENABLE is sent last.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto& manager = CWindowManager::Instance();
    bool wasDisabled;
    bool focusInside = false;
    bool sameThread = false;
    {
        auto lock = manager.Lock();
        auto node = manager.FindOrFail(hwnd, lock);
        if (!node)
            return FALSE;
        wasDisabled = (node->m_style & WS_DISABLED) != 0;
        // Nothing to do when the window is already in the requested state. Example: enable TRUE
        // with wasDisabled false makes both sides false.
        if (wasDisabled == !enable)
            return wasDisabled ? TRUE : FALSE;
        sameThread = node->m_queue == manager.CurrentQueue(lock);
        if (!enable) {
            auto focus = manager.FindLive(node->m_queue->m_focus, lock);
            focusInside = focus && (focus == node || manager.IsDescendant(*focus, *node));
        }
    }
    if (!enable)
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    {
        auto lock = manager.Lock();
        auto node = manager.FindLive(hwnd, lock);
        // The window may have been destroyed while WM_CANCELMODE was handled.
        if (!node)
            return wasDisabled ? TRUE : FALSE;
        if (enable)
            node->m_style &= ~WS_DISABLED;
        else
            node->m_style |= WS_DISABLED;
        // Another thread's focus field is cleared directly, without focus messages. On the same
        // thread, SetFocus(nullptr) runs after the lock is released so its messages can be
        // delivered.
        if (focusInside && !sameThread)
            node->m_queue->m_focus = nullptr;
    }
    if (focusInside && sameThread)
        SetFocus(nullptr);
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    return node && !(node->m_style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    // Visibility is decided by the manager's IsVisible, not by reading WS_VISIBLE directly.
    return node && manager.IsVisible(*node) ? TRUE : FALSE;
}

namespace {

std::wstring PropertyKey(LPCWSTR name)
{
    // Integer names become '#' followed by the decimal value, so MAKEINTRESOURCE(42) keys "#42",
    // the same entry as the string name "#42".
    if (IS_INTRESOURCE(name))
        return L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(name));
    return name;
}

}

BOOL SetProp(HWND hwnd, LPCWSTR name, HANDLE data)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    if (!node || !name)
        return FALSE;
    // An existing property with the same key is overwritten.
    node->m_properties[PropertyKey(name)] = data;
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCWSTR name)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    if (!node || !name)
        return nullptr;
    auto it = node->m_properties.find(PropertyKey(name));
    return it == node->m_properties.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCWSTR name)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    if (!node || !name)
        return nullptr;
    // A missing property returns null, which is the same result as a stored null handle.
    auto it = node->m_properties.find(PropertyKey(name));
    if (it == node->m_properties.end())
        return nullptr;
    HANDLE data = it->second;
    node->m_properties.erase(it);
    return data;
}

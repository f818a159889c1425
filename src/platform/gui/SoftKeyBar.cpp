// The soft-key bar window and its functions.
#include "platform/gui/SoftKeyBar.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/Display.h"
#include "platform/gui/SystemMessages.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <algorithm>

ATOM CSoftKeyBar::RegisterWindowClass()
{
    // The first registration's atom is cached, whatever its value, and every later call returns
    // it.
    static ATOM const atom = [] {
        WNDCLASS windowClass {};
        windowClass.lpfnWndProc = ObjectWindowProc<CSoftKeyBar>;
        windowClass.lpszClassName = kClassName;
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        return manager.RegisterClass(windowClass, true, lock);
    }();
    return atom;
}

CSoftKeyBar::CSoftKeyBar(HWND, const CREATESTRUCT& create)
{
    // lpCreateParams must point at a CreateParams, as CreateSoftKeyBar passes. Key 0 is the left
    // key and key 1 the right. Both keys start with no popup, so AssignKey destroys nothing here.
    const auto& params = *static_cast<const CreateParams*>(create.lpCreateParams);
    m_owner = params.m_owner;
    AssignKey(m_keys[0], params.m_left);
    AssignKey(m_keys[1], params.m_right);
}

CSoftKeyBar::~CSoftKeyBar()
{
    // The bar owns the popup menus given to its keys and destroys them with itself.
    for (auto& key : m_keys) {
        if (key.m_popup)
            DestroyMenu(key.m_popup);
    }
}

std::shared_ptr<CSoftKeyBar> CSoftKeyBar::FromWindow(HWND bar) { return WindowObjectAs<CSoftKeyBar>(bar); }

HWND CSoftKeyBar::BarOfForeground(const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    // A dead or missing foreground window has no bar. Otherwise the first live bar it owns wins.
    if (!manager.FindLive(manager.m_foreground, lock))
        return nullptr;
    for (auto& top : manager.TopLevel()) {
        if (top->m_state == CWindowNode::State::Alive && top->m_owner == manager.m_foreground
            && top->m_class->m_name == kClassName)
            return top->m_handle;
    }
    return nullptr;
}

void CSoftKeyBar::UpdateVisibility(const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    HWND shown = BarOfForeground(lock);
    for (auto& top : manager.TopLevel()) {
        if (top->m_class->m_name != kClassName || top->m_state != CWindowNode::State::Alive)
            continue;
        // A new bar is created without WS_VISIBLE, so this comparison is what first shows it. The
        // rectangle is the same before and after the style change; exposing it repaints the strip.
        bool visible = (top->m_style & WS_VISIBLE) != 0;
        bool wanted = top->m_handle == shown;
        if (visible == wanted)
            continue;
        // The bar is a window of the system: its visibility changes without
        // messages, straight from whichever thread changed the foreground.
        CRegion area(manager.ScreenWindowRect(*top));
        if (wanted)
            top->m_style |= WS_VISIBLE;
        else
            top->m_style &= ~WS_VISIBLE;
        manager.ExposeScreenRegion(area, lock);
    }
}

void CSoftKeyBar::Paint()
{
    HWND hwnd = Window();
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_MENUBAR));
    FillRect(hdc, &client, background);
    DeleteObject(background);
    HBRUSH line = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    RECT top { client.left, client.top, client.right, client.top + 1 };
    FillRect(hdc, &top, line);
    // Paint splits the client rectangle at its middle. For a width of 240, the divider is column
    // 120, key 0 paints 0..120 and key 1 paints 121..240. The top line's row is skipped by both
    // halves.
    int middle = (client.left + client.right) / 2;
    int inset = CSystemTheme::Scale(5);
    RECT divider { middle, client.top + inset, middle + 1, client.bottom - inset };
    FillRect(hdc, &divider, line);
    DeleteObject(line);
    SelectObject(hdc, CSystemTheme::Font(CSystemTheme::FontRole::Bold));
    SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < 2; ++i) {
        RECT half { i == 0 ? client.left : middle + 1, client.top + 1, i == 0 ? middle : client.right, client.bottom };
        const Key& key = m_keys[static_cast<std::size_t>(i)];
        if (m_pressed == i) {
            HBRUSH pressed = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(hdc, &half, pressed);
            DeleteObject(pressed);
        }
        // A pressed key uses highlight text. Otherwise a disabled key is grey.
        SetTextColor(hdc, GetSysColor(m_pressed == i ? COLOR_HIGHLIGHTTEXT : (key.m_enabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT)));
        DrawText(hdc, key.m_text.c_str(), -1, &half, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    EndPaint(hwnd, &paint);
}

void CSoftKeyBar::Press(int index)
{
    HWND hwnd = Window();
    if (index < 0 || index > 1)
        return;
    Key& key = m_keys[static_cast<std::size_t>(index)];
    // Nothing happens for a disabled key or a missing or disabled owner, so a modal owner ignores
    // soft keys.
    if (!key.m_enabled || !IsWindow(m_owner) || !IsWindowEnabled(m_owner))
        return;
    // A popup takes precedence over the command. TrackPopupMenuEx returns only when the menu
    // closes, so the key stays drawn as pressed for the whole menu.
    if (key.m_popup) {
        RECT bar;
        GetWindowRect(hwnd, &bar);
        int x = index == 0 ? bar.left : bar.right;
        UINT align = TPM_BOTTOMALIGN | (index == 0 ? TPM_LEFTALIGN : TPM_RIGHTALIGN);
        m_pressed = index;
        InvalidateRect(hwnd, nullptr, FALSE);
        TrackPopupMenuEx(key.m_popup, align, x, bar.top, m_owner, nullptr);
        m_pressed = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    // A key with command 0 and no popup does nothing. Commands reach the owner as WM_COMMAND with
    // the bar as lParam.
    if (key.m_command)
        SendMessage(m_owner, WM_COMMAND, MAKEWPARAM(key.m_command, 0), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT CSoftKeyBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(hwnd, &client);
        // The half is chosen as in Paint. For width 240, x 119 is key 0 and x 120 is key 1.
        // Capture makes the button-up arrive here even off the bar.
        m_pressed = GET_X_LPARAM(lParam) < (client.right / 2) ? 0 : 1;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONUP:
        if (m_pressed >= 0) {
            ReleaseCapture();
            RECT client;
            GetClientRect(hwnd, &client);
            POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            int index = point.x < (client.right / 2) ? 0 : 1;
            int pressed = m_pressed;
            m_pressed = -1;
            InvalidateRect(hwnd, nullptr, FALSE);
            // Releasing outside the bar, or over the other half, cancels the press. m_pressed is
            // cleared first, so the repaint shows the key released.
            if (index == pressed && PtInRect(&client, point))
                Press(index);
        }
        return 0;
    case kMsgSoftKey:
        Press(static_cast<int>(wParam));
        return 0;
    case TB_SETBUTTONINFO:
        return SetButtonInfo(wParam, reinterpret_cast<const TBBUTTONINFO*>(lParam));
    case TB_GETBUTTONINFO:
        return GetButtonInfo(wParam, reinterpret_cast<TBBUTTONINFO*>(lParam));
    case TB_ENABLEBUTTON:
        // TB_ENABLEBUTTON finds the key by command id, never by index.
        if (Key* key = KeyOf(static_cast<UINT>(wParam), false)) {
            key->m_enabled = LOWORD(lParam) != 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            return TRUE;
        }
        return FALSE;
    case SHCMBM_GETSUBMENU: {
        Key* key = KeyOf(static_cast<UINT>(lParam), false);
        return key ? reinterpret_cast<LRESULT>(key->m_popup) : 0;
    }
    case SHCMBM_GETMENU:
        // The right key's popup comes first; the left key's popup is used only when the right key
        // has none.
        return reinterpret_cast<LRESULT>(m_keys[1].m_popup ? m_keys[1].m_popup : m_keys[0].m_popup);
    case SHCMBM_OVERRIDEKEY: {
        // Only the Back key can be overridden. The low word says which flags change and the high
        // word gives their values. For example, mask SHMBOF_NOTIFY with value 0 clears
        // m_backNotify and leaves m_backNoDefault as it was.
        if (wParam != VK_TBACK)
            return FALSE;
        UINT mask = LOWORD(lParam);
        UINT value = HIWORD(lParam);
        if (mask & SHMBOF_NOTIFY)
            m_backNotify = (value & SHMBOF_NOTIFY) != 0;
        if (mask & SHMBOF_NODEFAULT)
            m_backNoDefault = (value & SHMBOF_NODEFAULT) != 0;
        return TRUE;
    }
    case kMsgScreenChanged: {
        // The bar moves onto the new soft-key strip on its own thread.
        RECT strip = CDisplay::Instance().SoftKeyBarRect();
        SetWindowPos(hwnd, nullptr, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

CSoftKeyBar::Key* CSoftKeyBar::KeyOf(UINT idOrIndex, bool byIndex)
{
    // By index only 0 and 1 exist. By id the first matching key wins, so id 0 matches a key
    // without a command.
    if (byIndex)
        return idOrIndex < 2 ? &m_keys[idOrIndex] : nullptr;
    for (Key& key : m_keys) {
        if (key.m_command == idOrIndex)
            return &key;
    }
    return nullptr;
}

LRESULT CSoftKeyBar::SetButtonInfo(WPARAM wParam, const TBBUTTONINFO* info)
{
    if (!info)
        return FALSE;
    // TBIF_BYINDEX decides whether wParam is an index or a command id. Fields missing from the
    // mask keep their values, and the bar repaints either way.
    Key* key = KeyOf(static_cast<UINT>(wParam), (info->dwMask & TBIF_BYINDEX) != 0);
    if (!key)
        return FALSE;
    if (info->dwMask & TBIF_TEXT)
        key->m_text = info->pszText ? info->pszText : L"";
    if (info->dwMask & TBIF_COMMAND)
        key->m_command = static_cast<UINT>(info->idCommand);
    if (info->dwMask & TBIF_STATE)
        key->m_enabled = (info->fsState & TBSTATE_ENABLED) != 0;
    InvalidateRect(Window(), nullptr, FALSE);
    return TRUE;
}

LRESULT CSoftKeyBar::GetButtonInfo(WPARAM wParam, TBBUTTONINFO* info)
{
    if (!info)
        return -1;
    bool byIndex = (info->dwMask & TBIF_BYINDEX) != 0;
    Key* key = KeyOf(static_cast<UINT>(wParam), byIndex);
    if (!key)
        return -1;
    // Text is cut to fit cchText with its terminator. A key text "Menu" with cchText 3 gives "Me".
    // A zero size or a null buffer copies nothing.
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
        std::size_t count = std::min(key->m_text.size(), static_cast<std::size_t>(info->cchText - 1));
        std::copy_n(key->m_text.data(), count, info->pszText);
        info->pszText[count] = 0;
    }
    if (info->dwMask & TBIF_COMMAND)
        info->idCommand = static_cast<int>(key->m_command);
    if (info->dwMask & TBIF_STATE)
        info->fsState = key->m_enabled ? TBSTATE_ENABLED : 0;
    // Success returns the key's index, failure returns -1.
    return key == &m_keys[0] ? 0 : 1;
}

std::shared_ptr<CSoftKeyBar> CSoftKeyBar::BackKeyBarOfForeground(const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    // There is a result only when the foreground owner has a bar and asked for either Back
    // override.
    auto node = manager.FindLive(BarOfForeground(lock), lock);
    auto bar = node ? std::dynamic_pointer_cast<CSoftKeyBar>(node->m_object) : nullptr;
    return bar && (bar->m_backNotify || bar->m_backNoDefault) ? bar : nullptr;
}

void CSoftKeyBar::AssignKey(Key& key, const SOFTKEYINFO* info)
{
    // The old popup is destroyed unless the same menu is being assigned again, which would
    // otherwise destroy the menu about to be kept.
    if (key.m_popup && (!info || info->popup != key.m_popup))
        DestroyMenu(key.m_popup);
    // The reset restores an enabled key with empty text. Null info leaves the key cleared.
    key = CSoftKeyBar::Key {};
    if (info) {
        key.m_text = info->text ? info->text : L"";
        key.m_command = info->command;
        key.m_popup = info->popup;
    }
}

HWND CreateSoftKeyBar(HWND owner, const SOFTKEYINFO* left, const SOFTKEYINFO* right)
{
    // Only a top-level window, its own root, may own a bar.
    if (!IsWindow(owner) || GetAncestor(owner, GA_ROOT) != owner)
        return nullptr;
    CSoftKeyBar::RegisterWindowClass();
    CSoftKeyBar::CreateParams params { owner, left, right };
    RECT strip = CDisplay::Instance().SoftKeyBarRect();
    // The bar is a topmost, non-activating popup owned by the caller, so tapping it never takes
    // activation from the owner.
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, CSoftKeyBar::kClassName, L"", WS_POPUP, strip.left,
                               strip.top, strip.right - strip.left, strip.bottom - strip.top, owner, nullptr, nullptr,
                               &params);
    if (!hwnd)
        return nullptr;
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    // Visibility is settled at once, so only the foreground window's bar shows.
    CSoftKeyBar::UpdateVisibility(lock);
    return hwnd;
}

HWND GetSoftKeyBar(HWND owner)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    // The first live bar owned by owner is returned, under the window lock.
    for (auto& top : manager.TopLevel()) {
        if (top->m_owner == owner && top->m_state == CWindowNode::State::Alive
            && top->m_class->m_name == CSoftKeyBar::kClassName)
            return top->m_handle;
    }
    return nullptr;
}

namespace {

// Runs a change on key 0 or 1 of a bar and repaints the bar.
template<typename Change>
BOOL ChangeKey(HWND hwnd, int index, Change change)
{
    auto bar = CSoftKeyBar::FromWindow(hwnd);
    if (!bar || index < 0 || index > 1)
        return FALSE;
    change(bar->m_keys[static_cast<std::size_t>(index)]);
    InvalidateRect(hwnd, nullptr, FALSE);
    return TRUE;
}

}

BOOL SetSoftKey(HWND hwnd, int index, const SOFTKEYINFO* key)
{
    // A null key is refused here, although AssignKey alone would clear the key.
    if (!key)
        return FALSE;
    return ChangeKey(hwnd, index, [&](CSoftKeyBar::Key& target) { CSoftKeyBar::AssignKey(target, key); });
}

BOOL SetSoftKeyText(HWND hwnd, int index, LPCWSTR text)
{
    // Null text clears the label.
    return ChangeKey(hwnd, index, [&](CSoftKeyBar::Key& target) { target.m_text = text ? text : L""; });
}

BOOL EnableSoftKey(HWND hwnd, int index, BOOL enable)
{
    return ChangeKey(hwnd, index, [&](CSoftKeyBar::Key& target) { target.m_enabled = enable != FALSE; });
}

HMENU GetSoftKeyMenu(HWND hwnd, int index)
{
    auto bar = CSoftKeyBar::FromWindow(hwnd);
    if (!bar || index < 0 || index > 1)
        return nullptr;
    // The bar still owns the returned menu and destroys it with itself.
    return bar->m_keys[static_cast<std::size_t>(index)].m_popup;
}

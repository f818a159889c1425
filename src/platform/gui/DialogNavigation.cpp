// Keyboard navigation in dialogs: IsDialogMessage and the Tab and group
// orders it walks. Controls say which keys they want with WM_GETDLGCODE.
#include "platform/gui/DialogWindow.h"
#include "platform/gui/WinUser.h"

#include <vector>

namespace {

// The dialog's direct children in z-order (template order).
std::vector<HWND> Controls(HWND dialog)
{
    // Walks GW_CHILD and then GW_HWNDNEXT, so the list starts at the top of the z-order.
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
    return controls;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// Shown and enabled in itself: while the dialog is being made it is still
// hidden, and its first control gets the focus all the same.
bool CanTakeFocus(HWND control) { return (StyleOf(control) & WS_VISIBLE) && IsWindowEnabled(control); }

// The direct child of the dialog that holds a window (the combo box of its edit).
HWND DirectChild(HWND dialog, HWND hwnd)
{
    // Climbs parents until the next one up is the dialog; a window outside the dialog climbs to
    // null.
    while (hwnd && GetParent(hwnd) != dialog)
        hwnd = GetParent(hwnd);
    return hwnd;
}

std::size_t IndexOf(const std::vector<HWND>& controls, HWND control)
{
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == control)
            return i;
    }
    // size() means not found, which the callers treat as having no starting control.
    return controls.size();
}

}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls = Controls(dialog);
    std::size_t count = controls.size();
    if (count == 0)
        return nullptr;
    // A null control, or one outside the dialog, gives start == count.
    std::size_t start = IndexOf(controls, DirectChild(dialog, control));
    for (std::size_t step = 1; step <= count; ++step) {
        std::size_t index;
        // With no start, the search runs from the first control forward or from the last one
        // backward.
        if (start == count)
            index = previous ? count - step : step - 1;
        else
            index = previous ? (start + count - step) % count : (start + step) % count;
        HWND candidate = controls[index];
        // A candidate needs WS_TABSTOP, WS_VISIBLE and to be enabled.
        if ((StyleOf(candidate) & WS_TABSTOP) && CanTakeFocus(candidate))
            return candidate;
    }
    // When nothing qualifies, the result is null without a start, and otherwise the control the
    // search began at.
    return start == count ? nullptr : controls[start];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls = Controls(dialog);
    std::size_t count = controls.size();
    std::size_t at = IndexOf(controls, DirectChild(dialog, control));
    if (at == count)
        return nullptr;
    // The group runs from the control with WS_GROUP at or before this one to
    // the next control with WS_GROUP.
    std::size_t first = at;
    // Stops at index 0 even when the first control lacks WS_GROUP, so the leading controls form a
    // group of their own.
    while (first > 0 && !(StyleOf(controls[first]) & WS_GROUP))
        --first;
    std::size_t end = at + 1;
    // end is exclusive: it is the next control that starts a group.
    while (end < count && !(StyleOf(controls[end]) & WS_GROUP))
        ++end;
    std::size_t size = end - first;
    // step stays below size so the current control is not its own next; with styles [G,-,-,G] and
    // at 2, first is 0, end is 3, and a forward move tries index 0 and then 1.
    for (std::size_t step = 1; step < size; ++step) {
        std::size_t offset = at - first;
        std::size_t index = first + (previous ? (offset + size - step) % size : (offset + step) % size);
        // Unlike the Tab order, this does not require WS_TABSTOP.
        if (CanTakeFocus(controls[index]))
            return controls[index];
    }
    // When no other control in the group can take the focus, the current one is returned.
    return controls[at];
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    // Messages for windows outside the dialog are left to the caller; every other message is
    // consumed, either by the keys below or by the dispatch at the end.
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        HWND focus = msg->hwnd;
        // lParam hands the control the message itself, so it can claim one particular key.
        LRESULT code = SendMessage(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        bool wantsAll = (code & DLGC_WANTMESSAGE) != 0;
        switch (msg->wParam) {
        case VK_TAB:
            if (wantsAll || (code & DLGC_WANTTAB))
                break;
            // wParam 1 asks WM_NEXTDLGCTL for the previous control; a negative key state means
            // Shift is down.
            SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (wantsAll || (code & DLGC_WANTARROWS))
                break;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, back ? TRUE : FALSE);
            // The group helper returns the current control when there is nowhere to go, and then
            // nothing moves.
            if (next && next != DirectChild(dialog, focus)) {
                SetFocus(next);
                // Moving onto a radio button chooses it.
                if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                    SendMessage(next, BM_CLICK, 0, 0);
            }
            // Arrow keys are consumed even when the focus does not move.
            return TRUE;
        }
        case VK_RETURN: {
            if (wantsAll)
                break;
            int id = IDOK;
            HWND button = nullptr;
            // A focused push button answers Enter itself; otherwise the dialog's default id is
            // used, or IDOK when it has none.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                button = focus;
                id = GetDlgCtrlID(focus);
            } else {
                LRESULT defaultId = SendMessage(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(defaultId) == DC_HASDEFID)
                    id = LOWORD(defaultId);
                button = GetDlgItem(dialog, id);
            }
            // A disabled target swallows the key, while a missing one still gets WM_COMMAND with a
            // null control handle.
            if (button && !IsWindowEnabled(button))
                return TRUE;
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                        reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE: {
            if (wantsAll)
                break;
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            // Escape follows the same rule, always with IDCANCEL.
            if (cancel && !IsWindowEnabled(cancel))
                return TRUE;
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default:
            break;
        }
    }
    // Keys that no case consumed, and all other messages, go to their window in the usual way.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

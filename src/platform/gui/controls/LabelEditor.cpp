// The in-place label editor of list and tree views.
#include "platform/gui/controls/LabelEditor.h"

#include "platform/gui/WinUser.h"
#include "platform/gui/WindowObject.h"

#include <vector>

namespace {

// The editor of an edit box; a window property, since the program may use
// the box's user data (it gets the box from LVM_GETEDITCONTROL).
constexpr wchar_t kEditorProperty[] = L"KelbraLabelEditor";

CLabelEditor* EditorOf(HWND edit) { return static_cast<CLabelEditor*>(GetProp(edit, kEditorProperty)); }

std::wstring TextOf(HWND hwnd)
{
    int length = GetWindowTextLength(hwnd);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    int copied = GetWindowText(hwnd, buffer.data(), length + 1);
    return std::wstring(buffer.data(), static_cast<std::size_t>(std::max(0, copied)));
}

}

CLabelEditor::~CLabelEditor() { Discard(); }

HWND CLabelEditor::Create(HWND owner, const RECT& rect, const std::wstring& text, HFONT font)
{
    if (m_edit)
        return nullptr;
    HWND edit = CreateWindowEx(0, L"EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, rect.left,
                               rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, nullptr,
                               nullptr);
    if (!edit)
        return nullptr;
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessage(edit, EM_LIMITTEXT, kMaxLength, 0);
    SetProp(edit, kEditorProperty, this);
    m_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CLabelEditor::EditProc)));
    m_owner = owner;
    m_edit = edit;
    m_ending = false;
    return edit;
}

void CLabelEditor::Start(Finish finish)
{
    if (!m_edit)
        return;
    m_finish = std::move(finish);
    ShowWindow(m_edit, SW_SHOW);
    SendMessage(m_edit, EM_SETSEL, 0, -1);
    SetFocus(m_edit);
}

void CLabelEditor::Discard()
{
    if (!m_edit)
        return;
    HWND edit = m_edit;
    m_edit = nullptr;
    m_finish = nullptr;
    RemoveProp(edit, kEditorProperty);
    DestroyWindow(edit);
}

void CLabelEditor::End(bool accept)
{
    if (!m_edit || m_ending)
        return;
    m_ending = true;
    HWND edit = m_edit;
    std::wstring text = TextOf(edit);
    // The focus goes back to the owner while the box still answers as itself;
    // its loss of the focus finds the edit already ending.
    if (GetFocus() == edit && IsWindow(m_owner))
        SetFocus(m_owner);
    // The box goes before the owner hears the result, so that whatever the
    // owner does then (even start another edit) finds no edit under way.
    Finish finish = std::move(m_finish);
    m_finish = nullptr;
    m_edit = nullptr;
    RemoveProp(edit, kEditorProperty);
    DestroyWindow(edit);
    m_ending = false;
    if (finish)
        finish(accept ? &text : nullptr);
}

LRESULT CALLBACK CLabelEditor::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CLabelEditor* editor = EditorOf(hwnd);
    if (!editor)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // The editor belongs to the control that owns the box; whatever the
    // control's parent does when it hears of the end (destroy the control,
    // say), the control lives until this message is done.
    std::shared_ptr<CWindowObject> keep = WindowObjectOf(editor->m_owner);
    WNDPROC previous = editor->m_previous;
    switch (message) {
    case WM_GETDLGCODE:
        // Enter and Esc belong to the edit, not to a dialog around the control.
        return CallWindowProc(previous, hwnd, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            editor->End(wParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters of Enter and Esc would only beep.
        if (wParam == L'\r' || wParam == 0x1B)
            return 0;
        break;
    case WM_KILLFOCUS: {
        LRESULT result = CallWindowProc(previous, hwnd, message, wParam, lParam);
        editor->End(true);
        return result;
    }
    default:
        break;
    }
    return CallWindowProc(previous, hwnd, message, wParam, lParam);
}

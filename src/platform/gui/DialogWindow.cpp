// Dialog creation from templates, the default dialog processing and the
// modal run.
#include "platform/gui/DialogWindow.h"

#include "platform/gui/Display.h"
#include "platform/gui/ModalLoop.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WindowManager.h"

#include <cwchar>

namespace {

int MulDivide(int value, int numerator, int denominator)
{
    // Rounds half up for non-negative values using a 64-bit product: MulDivide(9, 96, 72) = (864 +
    // 36) / 72 = 12.
    return static_cast<int>((static_cast<long long>(value) * numerator + denominator / 2) / denominator);
}

// Messages whose dialog-procedure answer is the result itself, not a flag.
bool AnswersDirectly(UINT message)
{
    // For these messages the procedure's return value is the message result; for all others a
    // nonzero return only marks the message handled, and the result is read from DWLP_MSGRESULT.
    return message == WM_INITDIALOG || message == WM_COMPAREITEM || message == WM_VKEYTOITEM
        || message == WM_CHARTOITEM || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// Id 0 means there is no default button, so no lookup is made.
HWND ControlWithId(HWND dialog, int id) { return id ? GetDlgItem(dialog, id) : nullptr; }

bool IsPushButton(HWND control)
{
    // A control counts as a push button when its WM_GETDLGCODE answer names either a default or a
    // non-default push button.
    return control && (SendMessage(control, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

}

CDialogWindow::CDialogWindow(HWND, const CREATESTRUCT& create)
{
    // This points at Create's local CreateParams, so it is read only here.
    const auto& params = *static_cast<const CreateParams*>(create.lpCreateParams);
    m_font = params.m_font;
    // The theme's normal font is shared; any other font was made by Create and is deleted with the
    // dialog.
    m_ownsFont = params.m_font != CSystemTheme::Font(CSystemTheme::FontRole::Normal);
    m_baseUnits = params.m_baseUnits;
}

CDialogWindow::~CDialogWindow()
{
    if (m_ownsFont && m_font)
        DeleteObject(m_font);
}

ATOM CDialogWindow::RegisterWindowClass()
{
    static ATOM const atom = [] {
        WNDCLASS windowClass {};
        windowClass.lpfnWndProc = ObjectWindowProc<CDialogWindow>;
        // The extra bytes hold the DWLP_ slots that WindowProc reads and dialog procedures write.
        windowClass.cbWndExtra = DLGWINDOWEXTRA;
        windowClass.lpszClassName = WC_DIALOG;
        // A system colour index plus one stands for that colour's brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_STATIC + 1));
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        return manager.RegisterClass(windowClass, true, lock);
    }();
    return atom;
}

SIZE CDialogWindow::BaseUnitsOf(HFONT font)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font);
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent {};
    // The width of all 52 letters halves to a rounded average character width: 364 pixels gives
    // (364 / 26 + 1) / 2 = 7.
    GetTextExtentPoint32(hdc, kLetters, 52, &extent);
    TEXTMETRIC metrics {};
    GetTextMetrics(hdc, &metrics);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    return SIZE { std::max<LONG>(1, (extent.cx / 26 + 1) / 2), std::max<LONG>(1, metrics.tmHeight) };
}

SIZE CDialogWindow::SystemBaseUnits()
{
    CDisplay& display = CDisplay::Instance();
    // Without a template font, the units are 5 by 13 scaled for the display.
    return SIZE { display.Scale(5), display.Scale(13) };
}

HWND CDialogWindow::Create(const CDialogTemplate& dialog, HWND parent, DLGPROC procedure, LPARAM param)
{
    RegisterWindowClass();
    HFONT font = CSystemTheme::Font(CSystemTheme::FontRole::Normal);
    // A font of its own needs DS_SETFONT, a face and a nonzero size; otherwise the theme's normal
    // font is used.
    bool ownFont = (dialog.m_style & DS_SETFONT) && dialog.m_fontFace && dialog.m_fontPoints;
    if (ownFont) {
        LOGFONT logFont {};
        // A negative height asks for the character height in pixels: 9 points at 96 dpi gives -12.
        logFont.lfHeight = -MulDivide(dialog.m_fontPoints, CDisplay::Instance().Dpi(), 72);
        logFont.lfWeight = FW_NORMAL;
        logFont.lfCharSet = DEFAULT_CHARSET;
        // The zeroed LOGFONT keeps the face name terminated when the face is truncated.
        std::wcsncpy(logFont.lfFaceName, dialog.m_fontFace, LF_FACESIZE - 1);
        font = CreateFontIndirect(&logFont);
    }
    CreateParams params { &dialog, procedure, font, ownFont ? BaseUnitsOf(font) : SystemBaseUnits() };
    auto toPixels = [&](const RECT& units) {
        // Dialog units become pixels with x scaled by a quarter of the width unit and y by an
        // eighth of the height unit.
        return RECT { MulDivide(units.left, params.m_baseUnits.cx, 4), MulDivide(units.top, params.m_baseUnits.cy, 8),
                      MulDivide(units.right, params.m_baseUnits.cx, 4),
                      MulDivide(units.bottom, params.m_baseUnits.cy, 8) };
    };
    RECT rect = toPixels(RECT { dialog.m_x, dialog.m_y, dialog.m_x + dialog.m_width, dialog.m_y + dialog.m_height });
    // The dialog stays hidden while its controls are made and WM_INITDIALOG runs; the template's
    // WS_VISIBLE is applied at the end.
    DWORD style = dialog.m_style & ~(WS_VISIBLE | DS_SETFONT);
    bool child = (style & WS_CHILD) != 0;
    HWND owner = parent;
    if (!child) {
        // A top-level dialog lies in the application area (below the title
        // strip), by its template offset or centred.
        owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
        RECT work = CDisplay::Instance().WorkArea();
        int width = rect.right - rect.left;
        int height = rect.bottom - rect.top;
        int x = work.left + rect.left;
        int y = work.top + rect.top;
        if (dialog.m_style & DS_CENTER) {
            // DS_CENTER ignores the template offset and centres the dialog in the work area: 200
            // wide in a 1000-wide area starting at 0 gives x = 400.
            x = work.left + (static_cast<int>(work.right - work.left) - width) / 2;
            y = work.top + (static_cast<int>(work.bottom - work.top) - height) / 2;
        }
        rect = RECT { x, y, x + width, y + height };
        style |= WS_POPUP;
    }
    HWND hwnd = CreateWindowEx(dialog.m_exStyle, WC_DIALOG, dialog.m_title ? dialog.m_title : L"", style, rect.left,
                               rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, nullptr,
                               &params);
    // The window was not made, so a font made above is deleted here.
    if (!hwnd) {
        if (font != CSystemTheme::Font(CSystemTheme::FontRole::Normal))
            DeleteObject(font);
        return nullptr;
    }
    // WindowProc looks up the procedure in this slot on every message.
    SetWindowLongPtr(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    auto self = WindowObjectAs<CDialogWindow>(hwnd);

    for (const CDialogItem& item : dialog.m_items) {
        RECT at = toPixels(RECT { item.m_x, item.m_y, item.m_x + item.m_width, item.m_y + item.m_height });
        HWND control = CreateWindowEx(item.m_exStyle, item.m_className, item.m_text ? item.m_text : L"",
                                      item.m_style | WS_CHILD, at.left, at.top, at.right - at.left,
                                      at.bottom - at.top, hwnd,
                                      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.m_id)), nullptr, nullptr);
        if (!control) {
            // With DS_NOFAILCREATE a failed control is left out; otherwise the whole dialog fails.
            if (dialog.m_style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(hwnd);
            return nullptr;
        }
        // Template order is z-order from the top, and so the Tab order.
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // FALSE means no redraw yet, since the dialog is still hidden.
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The last BS_DEFPUSHBUTTON item that really is a push button becomes the default id.
        if ((item.m_style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && IsPushButton(control))
            self->m_defaultId = item.m_id;
    }
    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    // A nonzero answer lets the dialog set the focus; the procedure may have destroyed the window,
    // hence the IsWindow check.
    if (SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(hwnd)) {
        // Looked up again because WM_INITDIALOG may have hidden, disabled or added controls.
        HWND focus = GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (focus) {
            SetFocus(focus);
            if (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                SendMessage(focus, EM_SETSEL, 0, -1);
        }
    }
    if (IsWindow(hwnd) && (dialog.m_style & WS_VISIBLE))
        ShowWindow(hwnd, child ? SW_SHOWNA : SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

INT_PTR CDialogWindow::RunModal(const CDialogTemplate& dialog, HWND owner, DLGPROC procedure, LPARAM param)
{
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    // Only an owner that was enabled is disabled, so only that owner is enabled again afterwards.
    bool disabledOwner = root && IsWindowEnabled(root);
    if (disabledOwner)
        EnableWindow(root, FALSE);
    HWND hwnd = Create(dialog, root, procedure, param);
    // Held past the window's end, for the result.
    auto self = WindowObjectAs<CDialogWindow>(hwnd);
    if (!self) {
        if (disabledOwner)
            EnableWindow(root, TRUE);
        return -1;
    }
    // EndDialog during WM_INITDIALOG ends the dialog before it is ever shown.
    if (!self->m_ended) {
        ShowWindow(hwnd, SW_SHOW);
        if (!GetFocus() || !IsChild(hwnd, GetFocus()))
            self->RestoreFocus();
        // The loop stops once End has run or the window is gone, and the second callback passes
        // each message to IsDialogMessage.
        RunModalLoop([&] { return self->m_ended || !IsWindow(hwnd); },
                      [&](MSG& msg) { return IsDialogMessage(hwnd, &msg) != FALSE; });
    }
    // The owner comes back before the dialog goes, so it takes the activation.
    if (disabledOwner)
        EnableWindow(root, TRUE);
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    return self->m_result;
}

void CDialogWindow::End(INT_PTR result)
{
    // RunModal reads both fields after its loop ends.
    m_ended = true;
    m_result = result;
    // Wake the modal loop, which checks after every message.
    PostMessage(Window(), WM_NULL, 0, 0);
}

void CDialogWindow::SetDefaultId(int id)
{
    HWND dialog = Window();
    HWND old = ControlWithId(dialog, m_defaultId);
    // Only push buttons change style; the id is stored even when no control has it.
    if (IsPushButton(old))
        SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    m_defaultId = id;
    HWND now = ControlWithId(dialog, id);
    if (IsPushButton(now))
        SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void CDialogWindow::RememberFocus(HWND control)
{
    // A focus outside the dialog is not recorded.
    if (control && IsChild(Window(), control))
        m_lastFocus = control;
}

void CDialogWindow::RestoreFocus()
{
    // A remembered control that has been destroyed falls back to the first Tab stop.
    HWND target = m_lastFocus && IsWindow(m_lastFocus) ? m_lastFocus : GetNextDlgTabItem(Window(), nullptr, FALSE);
    if (target)
        SetFocus(target);
}

void CDialogWindow::NextControl(WPARAM wParam, LPARAM lParam)
{
    HWND target = nullptr;
    // A nonzero low word of lParam means wParam is the control itself; otherwise a nonzero wParam
    // asks for the previous Tab stop.
    if (LOWORD(lParam))
        target = reinterpret_cast<HWND>(wParam);
    else
        target = GetNextDlgTabItem(Window(), GetFocus(), wParam != 0);
    if (!target || !IsChild(Window(), target))
        return;
    SetFocus(target);
    // A control that answers DLGC_HASSETSEL gets all of its text selected.
    if (SendMessage(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(target, EM_SETSEL, 0, -1);
}

LRESULT CDialogWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWLP_DLGPROC));
    if (procedure) {
        INT_PTR handled = procedure(hwnd, message, wParam, lParam);
        if (handled) {
            if (AnswersDirectly(message))
                return handled;
            // The window may be gone once the procedure has run, and 0 is returned in that case.
            return IsWindow(hwnd) ? GetWindowLongPtr(hwnd, DWLP_MSGRESULT) : 0;
        }
    }
    // Once the window is destroyed, only WM_DESTROY and WM_NCDESTROY still reach default
    // processing.
    if (!IsWindow(hwnd) && message != WM_NCDESTROY && message != WM_DESTROY)
        return 0;
    return DefaultProcessing(message, wParam, lParam);
}

LRESULT CDialogWindow::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_INITDIALOG:
        // When the procedure leaves WM_INITDIALOG unhandled, TRUE makes Create focus the first Tab
        // stop.
        return TRUE;
    case DM_GETDEFID:
        // Returns the default id in the low word and DC_HASDEFID in the high word, or 0 when no
        // default is set.
        return m_defaultId ? MAKELRESULT(static_cast<unsigned>(m_defaultId), DC_HASDEFID) : 0;
    case DM_SETDEFID:
        SetDefaultId(static_cast<int>(wParam));
        return TRUE;
    case WM_NEXTDLGCTL:
        NextControl(wParam, lParam);
        return 0;
    case WM_CLOSE:
        // Closing a dialog is its Cancel.
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_SETFOCUS:
        RestoreFocus();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            RememberFocus(GetFocus());
        else
            RestoreFocus();
        return 0;
    case WM_ERASEBKGND: {
        // The brush comes from WM_CTLCOLORDLG, so the procedure can choose the background; a null
        // brush leaves it to the window default.
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush)
            return DefWindowProc(hwnd, message, wParam, lParam);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font);
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        // A font set this way belongs to the sender and is not deleted with the dialog.
        m_ownsFont = false;
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

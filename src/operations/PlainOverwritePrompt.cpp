// The built-in overwrite question.
#include "operations/PlainOverwritePrompt.h"

#include "panel/DateTimeText.h"
#include "platform/gui/AygShell.h"
#include "resources/DialogTemplates.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/ResourceText.h"
#include "shell/Theme.h"

#include <cwchar>
#include <string>

namespace {

constexpr int kQuestionLine = 1028;
constexpr int kExistingFile = 1024;
constexpr int kReplaceLine = 1027;
constexpr int kNewFile = 1025;
constexpr WORD kOptionsKey = 40006;
// The number of characters in each piece of a name; see OverwriteFileText.
constexpr int kNamePiece = 88;
// The lines from top to bottom.
constexpr int kStacked[] = { kQuestionLine, kExistingFile, kReplaceLine, kNewFile };

// `command` is both the popup item's command id and the value the dialog ends with. `textId` is
// that item's string resource.
struct CAnswer {
    INT_PTR command;
    UINT textId;
};

// The popup's order: no, yes, no to all, yes to all, rename.
const CAnswer kAnswers[] = {
    { OverwritePromptResult::No, 30012 },       { OverwritePromptResult::Yes, 30011 },
    { OverwritePromptResult::NoToAll, 30014 },  { OverwritePromptResult::YesToAll, 30013 },
    { OverwritePromptResult::AutoRename, 30015 },
};

}

CWideString OverwriteFileText(CWideString const& name, std::optional<UInt64> size, std::optional<FILETIME> time)
{
    CWideString text;
    // A 200-character name gives pieces of 88, 88 and 24, each followed by a space, so the
    // wrapping control can break it even without blanks. An empty name leaves the text starting
    // with the newline.
    for (int start = 0; start < name.Length(); start += kNamePiece) {
        text += name.Mid(start, kNamePiece);
        text += L' ';
    }
    text += L'\n';
    if (size) {
        wchar_t buffer[40];
        // The 40-character buffer holds the largest 20-digit value plus " bytes\n" and the
        // terminator.
        std::swprintf(buffer, std::size(buffer), L"%llu bytes\n", static_cast<unsigned long long>(*size));
        text += buffer;
    }
    // The time as the panes show times: the user's date and time pictures.
    if (time)
        text += LoadResString(20009) + L" " + DateTimeText(*time, WithTime::Yes);
    return text;
}

namespace {

// The height the text of a wrapping static control takes at that width.
int TextHeight(HWND control, int width)
{
    int const length = GetWindowTextLength(control);
    // Sized for the terminator, then cut to the count GetWindowText copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowText(control, text.data(), length + 1)));
    HDC const hdc = GetDC(control);
    // The control's own font is selected so the measured height matches the drawn text. The old
    // object is put back before the DC is released.
    HGDIOBJ const old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)));
    RECT rect { 0, 0, width, 0 };
    // With DT_CALCRECT only the rectangle's bottom is computed at the fixed width, and nothing is
    // drawn.
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &rect,
             DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(hdc, old);
    ReleaseDC(control, hdc);
    return rect.bottom - rect.top;
}

}

INT_PTR CPlainOverwritePrompt::Ask(HWND owner) { return DoModal(kOverwritePromptDialogId, owner); }

bool CPlainOverwritePrompt::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, 30010);
    SetDlgItemText(m_hWnd, kExistingFile,
                   OverwriteFileText(m_question.existingPath, m_question.existingSize, m_question.existingTime).Ptr());
    SetDlgItemText(m_hWnd, kNewFile,
                   OverwriteFileText(m_question.newPath, m_question.newSize, m_question.newTime).Ptr());
    static_assert(std::size(kStacked) == std::size(decltype(m_templateRects) {}));
    // The template rectangles are read before SHInitDialog sizes the dialog. OnSize therefore
    // always lays out from the template positions, never from a previous layout.
    for (std::size_t i = 0; i < std::size(kStacked); ++i)
        m_templateRects[i] = ControlRect(GetDlgItem(m_hWnd, kStacked[i]));
    // Until this flag is set, OnSize does nothing.
    m_laidOut = true;
    SHINITDLGINFO fullScreen { SHIDIM_FLAGS, m_hWnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG };
    SHInitDialog(&fullScreen);
    SHMENUBARINFO menuBar {};
    menuBar.cbSize = sizeof menuBar;
    menuBar.hwndParent = m_hWnd;
    menuBar.nToolBarId = kMenuBarOverwrite;
    // Without the soft-key menu bar, initialization reports false.
    if (!SHCreateMenuBar(&menuBar))
        return false;
    m_softKeyBar = menuBar.hwndMB;
    HFONT const bold = CTheme::Instance().BoldFont();
    for (int id : { kQuestionLine, kReplaceLine })
        SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
    return true;
}

bool CPlainOverwritePrompt::OnInitMenuPopup(HMENU menu, WORD, WORD)
{
    if (!ClearSoftKeyPopup(m_softKeyBar, menu, kOptionsKey))
        return false;
    // The answers are added in kAnswers order, each under the result value it ends the dialog
    // with.
    for (auto const& answer : kAnswers)
        AppendMenu(menu, MF_STRING, static_cast<UINT_PTR>(answer.command), LoadResString(answer.textId).Ptr());
    return true;
}

bool CPlainOverwritePrompt::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    // Commands from Yes through AutoRename end the dialog with their own id. Any other command
    // goes to the base dialog.
    if (id >= OverwritePromptResult::Yes && id <= OverwritePromptResult::AutoRename) {
        EndDialog(m_hWnd, id);
        return true;
    }
    return CDialog::OnCommand(notifyCode, id, control);
}

bool CPlainOverwritePrompt::OnSize(WPARAM, LPARAM)
{
    if (!m_hWnd || !m_laidOut)
        return true;
    // The lines keep their places from the template; a file text that needs
    // more lines than its room (a long name, wrapped) grows and pushes what
    // follows down, so no line of it is cut off.
    int shift = 0;
    for (std::size_t i = 0; i < std::size(kStacked); ++i) {
        HWND const control = GetDlgItem(m_hWnd, kStacked[i]);
        RECT const room = m_templateRects[i];
        // Each line first returns to its template rectangle, moved down by the growth of the lines
        // above it, then is stretched across.
        MoveWindow(control, room.left, room.top + shift, room.right - room.left, room.bottom - room.top, FALSE);
        StretchAcross({ control });
        if (kStacked[i] == kExistingFile || kStacked[i] == kNewFile) {
            RECT const placed = ControlRect(control);
            int const needed = TextHeight(control, placed.right - placed.left);
            // Only growth is applied. A room of 40 pixels whose text needs 56 becomes 56 high, and
            // shift grows by 16, so the lines below move down 16.
            if (needed > placed.bottom - placed.top) {
                MoveWindow(control, placed.left, placed.top, placed.right - placed.left, needed, TRUE);
                shift += needed - (placed.bottom - placed.top);
            }
        }
    }
    return true;
}

bool CPlainOverwritePrompt::OnOK()
{
    // The title bar's OK ends the dialog with YesToAll.
    EndDialog(m_hWnd, OverwritePromptResult::YesToAll);
    return true;
}

// Full-screen dialogs and their soft keys.
#include "shell/DialogSoftKeys.h"

#include "platform/gui/AygShell.h"
#include "resources/StringTable.h"
#include "shell/Program.h"

HWND InitDialogSoftKeys(HWND dialog, UINT menuBarId, UINT rightTextId)
{
    // The bar first, so that the layout of the full-screen size keeps clear of it.
    SHMENUBARINFO bar { sizeof(SHMENUBARINFO), dialog, 0, menuBarId, ProgramInstance(), 0, 0, nullptr, 0 };
    // When the bar cannot be made, the dialog is not made full screen, and null is returned.
    if (!SHCreateMenuBar(&bar))
        return nullptr;
    // SHIDIF_DONEBUTTON puts the OK button in the title strip; SHIDIF_SIZEDLGFULLSCREEN sizes the
    // dialog to the screen.
    SHINITDLGINFO fullScreen { SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN };
    SHInitDialog(&fullScreen);
    SetSoftKeyText(bar.hwndMB, 0, L"");
    SetSoftKeyText(bar.hwndMB, 1, LoadResString(rightTextId).Ptr());
    return bar.hwndMB;
}

bool ClearSoftKeyPopup(HWND bar, HMENU menu, UINT popupCommand)
{
    // SHCMBM_GETSUBMENU asks the bar for the popup of the key with that command; the popup of any
    // other key is left untouched.
    if (bar == nullptr || menu != reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETSUBMENU, 0, popupCommand)))
        return false;
    // Deleting position 0 until nothing remains empties the popup whatever its size.
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    return true;
}

bool FillSoftKeyPopup(HWND bar, HMENU menu, UINT popupCommand, std::initializer_list<CPopupEntry> entries)
{
    if (!ClearSoftKeyPopup(bar, menu, popupCommand))
        return false;
    for (CPopupEntry const& entry : entries)
        AppendMenu(menu, MF_STRING, entry.command, LoadResString(entry.textId).Ptr());
    return true;
}

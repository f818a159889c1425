// Registration of the standard control classes.
#include "platform/gui/controls/ControlClasses.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/WindowManager.h"
#include "platform/gui/controls/Button.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/controls/Edit.h"
#include "platform/gui/controls/ListBox.h"
#include "platform/gui/controls/ListViewControl.h"
#include "platform/gui/controls/ProgressBar.h"
#include "platform/gui/controls/Static.h"
#include "platform/gui/controls/TreeViewControl.h"

#include <mutex>

namespace {

// Only the style, procedure, name and cursor are set; every other field of the class stays zero.
// The manager's lock is held for the registration.
void RegisterSystemClass(LPCWSTR name, WNDPROC procedure, UINT style = 0, HCURSOR cursor = nullptr)
{
    WNDCLASS windowClass {};
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = name;
    windowClass.hCursor = cursor;
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    manager.RegisterClass(windowClass, true, lock);
}

}

void RegisterStandardControlClasses()
{
    // std::call_once runs the lambda only on the first call, even when several threads call at
    // once; later calls return without registering anything.
    static std::once_flag once;
    std::call_once(once, [] {
        CDialogWindow::RegisterWindowClass();
        RegisterSystemClass(WC_STATIC, ObjectWindowProc<CStatic>);
        RegisterSystemClass(WC_BUTTON, ObjectWindowProc<CButton>);
        // Among the classes registered here through RegisterSystemClass, only the edit gets a
        // cursor, the I-beam.
        RegisterSystemClass(WC_EDIT, ObjectWindowProc<CEdit>, 0, LoadCursor(nullptr, IDC_IBEAM));
        RegisterSystemClass(PROGRESS_CLASS, ObjectWindowProc<CProgressBar>);
        RegisterSystemClass(WC_LISTBOX, ObjectWindowProc<CListBox>);
        // The drop-down class registers under its own name but with the same CListBox procedure as
        // the plain list box.
        RegisterSystemClass(CListBox::kDropDownClassName, ObjectWindowProc<CListBox>);
        RegisterSystemClass(WC_COMBOBOX, ObjectWindowProc<CComboBox>);
        CListViewControl::RegisterWindowClass();
        CTreeViewControl::RegisterWindowClass();
        SHInitExtraControls();
    });
}

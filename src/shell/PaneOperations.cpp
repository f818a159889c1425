// The entry points of the pane operations, waiting for the operations.
#include "shell/PaneOperations.h"

#include "shell/LogService.h"

namespace {

void NotYet(const wchar_t* operation) { LogService().Log(3, L"%s: not available yet", operation); }

}

void TestSelection(CFolderViewWindow&) { NotYet(L"TestSelection"); }

void ExtractSelection(CFolderViewWindow&, CWideString const&, bool) { NotYet(L"ExtractSelection"); }

void CompressSelection(CFolderViewWindow&, bool, bool, CWideString const&, bool, CWideString const&)
{
    NotYet(L"CompressSelection");
}

void DeleteSelection(CFolderViewWindow&, bool) { NotYet(L"DeleteSelection"); }

bool RenameFocused(CFolderViewWindow&, Int32, const wchar_t*)
{
    NotYet(L"RenameFocused");
    return false;
}

void NewFolder(CFolderViewWindow&) { NotYet(L"NewFolder"); }

void SelectByPattern(CFolderViewWindow&) { NotYet(L"SelectByPattern"); }

void SendFirstSelectedByMail(CFolderViewWindow&) { NotYet(L"SendFirstSelectedByMail"); }

void CopyBetweenPanes(bool, bool, bool, bool) { NotYet(L"CopyBetweenPanes"); }

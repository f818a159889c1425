// Folder operations on a worker under the progress dialog.
#include "operations/FolderOperations.h"

#include "core/PropValue.h"
#include "folders/FolderResults.h"
#include "operations/ExtractJobCallback.h"
#include "operations/FolderUpdateCallback.h"
#include "operations/OperationThread.h"
#include "panel/FolderQuery.h"
#include "panel/MessageText.h"
#include "platform/gui/WinUser.h"
#include "resources/StringTable.h"
#include "shell/LogService.h"

#include <vector>

namespace {

constexpr UINT kCaptionId = 1;
constexpr UINT kNotSupportedId = 20038;
constexpr UINT kMovingId = 20039;
constexpr UINT kCopyingId = 20040;
constexpr UINT kDeletingId = 50031;
constexpr UINT kDeleteErrorId = 50032;
constexpr PROPID kEncryptHeadersProperty = 22;

// The message box blocks until it is dismissed. The log entry follows with the caller's level.
void ShowAndLog(HWND owner, CWideString const& text, CWideString const& title, UINT icon, int level)
{
    MessageBox(owner, text.Ptr(), title.Ptr(), MB_OK | icon);
    LogService().Log(level, L"%s", text.Ptr());
}

// The refusal of a folder that has no folder operations.
void Refuse(bool showErrors, CWideStringList* messages, HWND owner)
{
    CWideString const text = LoadResString(kNotSupportedId);
    if (showErrors)
        ShowAndLog(owner, text, LoadResString(kCaptionId), MB_ICONERROR, 1);
    else if (messages)
        messages->Add(text);
}

// The dialog shows "Kelbra" with the operation line in the owner's title.
void PrepareDialog(CProgressDialog& dialog, HWND owner, UINT operationTextId)
{
    CWideString const operation = LoadResString(operationTextId);
    dialog.SetOperationTitle(operation);
    dialog.SetTitleWindow(owner, LoadResString(kCaptionId), operation + L" ");
}

}

// Each call builds a new callback starting in Ask mode, so an all-answer chosen in one copy does
// not carry into the next call. If the worker never ran, `result` stays E_FAIL, and `messages` is
// still replaced with whatever the callback holds.
HRESULT CopyOrMoveItems(IVirtualFolder* folder, CRecordList<UInt32> const& indices, CWideString const& destination,
                        bool move, bool showErrors, CWideStringList* messages, HWND owner)
{
    CComPtr<IFolderActions> const actions = QueryFolder<IFolderActions>(folder);
    if (!actions) {
        Refuse(showErrors, messages, owner);
        return E_FAIL;
    }
    CComPtr<CExtractJobCallback> const callback(new CExtractJobCallback);
    callback->SetParentWindow(owner);
    callback->SetCopyOverwriteMode(FolderCopyOverwriteMode::Ask);
    PrepareDialog(callback->Progress(), owner, move ? kMovingId : kCopyingId);

    HRESULT result = E_FAIL;
    // The lambda runs on the worker and captures locals by reference. RunWithProgress returns only
    // after the worker has ended.
    bool const ran = RunWithProgress(callback->Progress(), owner, [&] {
        UInt32 const count = static_cast<UInt32>(indices.Count());
        result = move ? actions->MoveItemsTo(indices.begin(), count, destination.Ptr(), callback)
                      : actions->CopyItemsTo(indices.begin(), count, destination.Ptr(), callback);
    });
    // The shown error is the last system error, or E_FAIL when none is recorded.
    if (!ran)
        ShowAndLog(owner, ResultText(LastErrorResultOr(E_FAIL)), LoadResString(kCaptionId), MB_ICONERROR, 2);
    if (messages) {
        messages->Clear();
        for (CWideString const& message : callback->Messages())
            messages->Add(message);
    }
    return result;
}

// A folder without folder operations returns false with no message, unlike the copy functions.
// True means the worker ran, whatever DeleteItems returned.
bool DeleteItemsOfFolder(IVirtualFolder* folder, CRecordList<UInt32> const& indices, HWND owner, HRESULT& result)
{
    result = E_FAIL;
    CComPtr<IFolderActions> const actions = QueryFolder<IFolderActions>(folder);
    if (!actions)
        return false;
    // No password is given, since a delete adds no data.
    CComPtr<CFolderUpdateCallback> const callback(new CFolderUpdateCallback(false, CWideString(), owner));
    PrepareDialog(callback->Progress(), owner, kDeletingId);
    bool const ran = RunWithProgress(callback->Progress(), owner, [&] {
        result = actions->DeleteItems(indices.begin(), static_cast<UInt32>(indices.Count()),
                                      static_cast<IFolderUpdateProgress*>(callback));
    });
    if (!ran) {
        ShowAndLog(owner, LoadResString(kDeleteErrorId), LoadResString(kCaptionId), MB_ICONERROR, 2);
        return false;
    }
    // E_ABORT is the user's cancel and is not shown.
    if (result != S_OK && result != E_ABORT)
        ShowAndLog(owner, ResultText(result), LoadResString(kDeleteErrorId), MB_ICONERROR, 1);
    // The callback's messages are logged only, never shown.
    for (CWideString const& message : callback->Messages())
        LogService().Log(1, L"%s", message.Ptr());
    return true;
}

// `messages` is appended to, not cleared. The name pointers point into `names`, which outlives the
// worker.
HRESULT CopyItemsIntoFolder(IVirtualFolder* folder, CWideString const& sourceFolder, CWideStringList const& names,
                            bool showErrors, CWideStringList* messages, CWideString const& password,
                            bool encryptHeaders, HWND owner)
{
    CComPtr<IFolderActions> const actions = QueryFolder<IFolderActions>(folder);
    if (!actions) {
        Refuse(showErrors, messages, owner);
        return E_FAIL;
    }
    // A non-empty password turns encryption on. An empty one gives a callback without a password.
    CComPtr<CFolderUpdateCallback> const callback(
        new CFolderUpdateCallback(!password.IsEmpty(), password, owner));
    PrepareDialog(callback->Progress(), owner, kCopyingId);
    std::vector<const wchar_t*> nameTexts;
    for (CWideString const& name : names)
        nameTexts.push_back(name.Ptr());

    HRESULT result = E_FAIL;
    bool const ran = RunWithProgress(callback->Progress(), owner, [&] {
        // The property goes to item index 0, and its result is ignored, so a refusal does not stop
        // the copy.
        CPropValue const headers(encryptHeaders);
        // Only an archive folder knows the choice; others may refuse it.
        actions->SetItemProperty(0, kEncryptHeadersProperty, &headers, nullptr);
        result = actions->CopyItemsFrom(sourceFolder.Ptr(), nameTexts.data(), static_cast<UInt32>(nameTexts.size()),
                                        static_cast<IFolderUpdateProgress*>(callback));
    });
    if (!ran)
        ShowAndLog(owner, ResultText(LastErrorResultOr(E_FAIL)), LoadResString(kCaptionId), MB_ICONERROR, 2);
    if (messages) {
        for (CWideString const& message : callback->Messages())
            messages->Add(message);
    }
    return result;
}

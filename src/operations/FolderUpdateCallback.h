// CFolderUpdateCallback: the progress sink the panes hand an archive folder's
// DeleteItems and CopyItemsFrom. It feeds its progress dialog (the update's
// total, completed bytes and current item; cancel and pause act at every
// SetCompleted), collects the folder's messages, and gives the password new
// items are encrypted with (IPasswordSource2). When the archive's items are
// encrypted and no password is known, the folder asks for one
// (IPasswordSource): the password question is put to the user from the
// worker, and its answer is kept for the rest of the change.
//
// The worker calls it while the user-interface thread runs the dialog; the
// caller reads the messages after the worker has finished.
#pragma once

#include "core/RefCountedObject.h"
#include "core/WideStringList.h"
#include "folders/FolderInterfaces.h"
#include "operations/ProgressDialog.h"

class CFolderUpdateCallback final : public CRefCountedObject,
                                    public IFolderUpdateProgress,
                                    public IPasswordSource2,
                                    public IPasswordSource {
    KELBRA_UNKNOWN_IMPL(IFolderUpdateProgress, IProgressSink, IPasswordSource2, IPasswordSource)
public:
    CFolderUpdateCallback(bool passwordDefined, CWideString const& password, HWND parentWindow)
        : m_passwordDefined(passwordDefined), m_password(password), m_parentWindow(parentWindow)
    {
    }

    CProgressDialog& Progress() { return m_progress; }
    HWND ParentWindow() const { return m_parentWindow; }
    CWideStringList const& Messages() const { return m_messages; }

    // IProgressSink
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    // IFolderUpdateProgress
    HRESULT BeginUpdateItem(const wchar_t* name) override;
    HRESULT SetItemCounts(UInt64, UInt64) override { return S_OK; }
    HRESULT UpdateItemDone(const wchar_t*, Int32) override { return S_OK; }
    HRESULT AddUpdateMessage(const wchar_t* message) override;
    // IPasswordSource2
    HRESULT GetPassword2(Int32* defined, BSTR* password) override;
    // IPasswordSource: asks the user; E_ABORT when the question is cancelled.
    HRESULT GetPassword(BSTR* password) override;

private:
    HRESULT CopyPassword(BSTR* password) const;

    bool m_passwordDefined;
    CWideString m_password;
    HWND m_parentWindow;
    CProgressDialog m_progress;
    CWideStringList m_messages;
};

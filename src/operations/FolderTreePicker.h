// CFolderTreePicker: the folder tree picker (template 154, "选择一个文件夹").
// The device's folders as a tree under "我的设备", filled as items expand and
// emptied as they collapse; the tree opens at the start path, as deep as it
// exists. Tap-and-hold on a folder adds a new folder in it, renames it or
// deletes it (an empty one) in place. OK gives the selected folder's path.
#pragma once

#include "core/StringBase.h"
#include "operations/FolderTreeView.h"
#include "shell/Dialog.h"

#include "platform/gui/CommCtrl.h"

class CFolderTreePicker : public CDialog {
public:
    static constexpr UINT kTemplateId = 154;

    // In: where the tree opens. Out after OK: the chosen folder's full path
    // without a trailing '\' ("\" for the device root).
    CWideString m_startPath;

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnOK() override;

private:
    HTREEITEM Selected() const;
    CWideString ItemText(HTREEITEM item) const;
    // The folder an item stands for: the texts below the root joined by '\'.
    CWideString PathOf(HTREEITEM item) const;
    HTREEITEM FindChild(HTREEITEM parent, CWideString const& text) const;
    HTREEITEM InsertFolder(HTREEITEM parent, CWideString const& name, CWideString const& path);
    void FillChildren(HTREEITEM item);
    void DeleteChildren(HTREEITEM item);
    void WalkTo(CWideString const& path);
    void StartLabelEdit(HTREEITEM item);

    void AddFolder();
    void DeleteFolder();
    bool FinishLabelEdit(NMTVDISPINFO const& info);

    CFolderTreeView m_tree;
    HWND m_softKeyBar = nullptr;
    CWideString m_oldName;
    bool m_editing = false;
};

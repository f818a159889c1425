// What the tests of the operation dialogs share: settings of their own (a
// private registry store, fresh defaults), the program's resources, a scratch
// folder on the host with its device paths, and running one dialog modally
// on the UI test kit.
#pragma once

#include "engine/RegistryOverride.h"
#include "shell/Dialog.h"
#include "support/TestFolder.h"
#include "support/UiTestKit.h"

#include <filesystem>
#include <string>

class CDialogTestEnvironment {
public:
    CDialogTestEnvironment();
    ~CDialogTestEnvironment();
    CDialogTestEnvironment(CDialogTestEnvironment const&) = delete;
    CDialogTestEnvironment& operator=(CDialogTestEnvironment const&) = delete;

    // A host path below the scratch folder, and its device path (ending in
    // '\' for `folder` = true).
    std::filesystem::path Host(std::string const& relative = {}) const;
    std::wstring Device(std::string const& relative = {}, bool folder = false) const;
    // Creates the folders (with their parents) below the scratch folder.
    void MakeFolders(std::initializer_list<std::string> relatives) const;

private:
    CTestFolder m_scratch;
    CRegistryOverride m_registry;
};

// Opens `dialog` from template `templateId` on the kit's user-interface
// thread (with the theme's fonts built there) and waits until it is idle.
void StartDialog(CUiTestKit& kit, CDialog& dialog, UINT templateId);

// The centre of a control's rectangle in its own client coordinates.
POINT ClientCentre(HWND window);

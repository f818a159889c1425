// Shared set-up of the operation dialogs' tests.
#include "operations/DialogTestSupport.h"

#include "platform/system/DevicePath.h"
#include "resources/ProgramResources.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

// m_registry's store path is built from m_scratch. The header declares m_scratch first, so it is
// constructed, and its folder exists, before this initializer runs.
CDialogTestEnvironment::CDialogTestEnvironment()
    : m_registry((m_scratch.Path() / "config").string())
{
    // The reset runs after the registry override is in place, so fresh defaults land in the
    // private store. The destructor resets again so no test passes its settings on to the next.
    ResetSettingsForTesting();
    RegisterProgramResources();
}

CDialogTestEnvironment::~CDialogTestEnvironment() { ResetSettingsForTesting(); }

std::filesystem::path CDialogTestEnvironment::Host(std::string const& relative) const
{
    // An empty relative path means the scratch folder itself, so nothing is appended to it.
    return relative.empty() ? m_scratch.Path() : m_scratch.Path() / relative;
}

std::wstring CDialogTestEnvironment::Device(std::string const& relative, bool folder) const
{
    // lexically_normal folds "." and ".." without touching the disk, so the path need not exist
    // yet.
    std::wstring path = HostPathToDevicePath(Host(relative).lexically_normal().string());
    // The empty check guards back(), which must not be called on an empty string.
    if (folder && (path.empty() || path.back() != L'\\'))
        path += L'\\';
    return path;
}

void CDialogTestEnvironment::MakeFolders(std::initializer_list<std::string> relatives) const
{
    for (auto const& relative : relatives)
        std::filesystem::create_directories(Host(relative));
}

void StartDialog(CUiTestKit& kit, CDialog& dialog, UINT templateId)
{
    // Runs on the kit's user-interface thread, and the fonts are built there before DoModal
    // creates the dialog.
    kit.Run([&dialog, templateId] {
        CTheme::Instance().BuildFonts();
        return static_cast<int>(dialog.DoModal(templateId, nullptr));
    });
}

POINT ClientCentre(HWND window)
{
    RECT client {};
    GetClientRect(window, &client);
    // GetClientRect always reports left and top as 0, so halving right and bottom gives the
    // centre.
    return POINT { client.right / 2, client.bottom / 2 };
}

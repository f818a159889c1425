// Registration of the program's resources with the window system.
#include "resources/ProgramResources.h"

#include "platform/gui/Resources.h"
#include "platform/gui/WinUser.h"
#include "resources/DialogTemplates.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"

#include <vector>

// Generated at build time from the PNG files in images/.
void RegisterProgramImages();

namespace {

// Ctrl+A (virtual key 'A' with the Control flag) sends command 40002, registered below as
// accelerator table 2.
const ACCEL kAccelerators[] = {
    { FVIRTKEY | FCONTROL, 'A', 40002 },
};

}

// Registers the strings first, then the accelerators, images, menu bars and dialog templates. The
// string pairs are copied into the registry's own record type, one per table entry.
void RegisterProgramResources()
{
    std::vector<CStringResource> strings;
    for (auto const& entry : StringTableEntries())
        strings.push_back(CStringResource { entry.m_id, entry.m_text });
    RegisterStringTable(strings);
    RegisterAcceleratorTable(kAcceleratorTableId, kAccelerators);
    RegisterProgramImages();
    RegisterMenuBars();
    // A function-local static, so the array outlives this call after its span is handed to the
    // registration.
    static const CDialogTemplate templates[] = {
        kAboutTemplate,        kPasswordDialogTemplate, kPasswordListTemplate, kMasterPasswordTemplate,
        kProgressTemplate,     kOverwritePromptTemplate, kExtractTemplate,     kCompressTemplate,
        kSearchTemplate,       kFolderChoiceTemplate,   kLogSettingsTemplate,  kAssociationTemplate,
        kFolderTreeTemplate };
    RegisterDialogTemplates(templates);
}

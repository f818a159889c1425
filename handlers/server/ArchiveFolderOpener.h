// CArchiveFolderOpener: the folder plug-in's object; opens any archive the
// format handlers open (a packed tar or a split set as two levels) and gives
// the folder at the top of the archive.
#pragma once

#include "core/RefCountedObject.h"
#include "folders/FolderInterfaces.h"

class CArchiveFolderOpener final : public IFolderOpener, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IFolderOpener)
public:
    HRESULT OpenFolderFile(const wchar_t* path, IVirtualFolder** folder, IOpenProgress* callback) override;
    HRESULT OpenFolderStream(ISeekReadStream* stream, const wchar_t* name, IVirtualFolder** folder,
                             IOpenProgress* callback) override;
};

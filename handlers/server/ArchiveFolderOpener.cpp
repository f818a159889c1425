// Opening an archive and handing out its top folder.
#include "handlers/server/ArchiveFolderOpener.h"

#include "folders/FolderResults.h"
#include "handlers/server/ArchiveFolder.h"

namespace {

// Wraps the opened state in a folder with no parts, which is the top of the archive. The reference
// taken here passes to the caller on success. If loading fails, Release drops it and the folder is
// destroyed.
HRESULT TopFolder(std::shared_ptr<CArchiveState> state, IVirtualFolder** folder)
{
    auto* top = new CArchiveFolder(std::move(state), CWideStringList());
    top->AddRef();
    HRESULT const result = top->ReloadItems();
    if (result != S_OK) {
        top->Release();
        return result;
    }
    *folder = top;
    return S_OK;
}

}

HRESULT CArchiveFolderOpener::OpenFolderFile(const wchar_t* path, IVirtualFolder** folder, IOpenProgress* callback)
{
    if (!folder || !path)
        return E_POINTER;
    *folder = nullptr;
    // The output was cleared first, so any failure inside leaves the caller holding null.
    return FolderGuarded([&]() -> HRESULT {
        auto state = std::make_shared<CArchiveState>();
        // If opening fails, the state is dropped here and no folder is ever built.
        RINOK(state->Open(CWideString(path), callback));
        return TopFolder(std::move(state), folder);
    });
}

HRESULT CArchiveFolderOpener::OpenFolderStream(ISeekReadStream* stream, const wchar_t* name,
                                               IVirtualFolder** folder, IOpenProgress* callback)
{
    if (!folder || !stream || !name)
        return E_POINTER;
    *folder = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        auto state = std::make_shared<CArchiveState>();
        // Works the same as opening a file, except the archive is read from the caller's stream
        // under the given name.
        RINOK(state->OpenStream(stream, CWideString(name), callback));
        return TopFolder(std::move(state), folder);
    });
}

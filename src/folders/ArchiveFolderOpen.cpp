// Asking the folder plug-in libraries to open a file, in the user's order.
#include "folders/ArchiveFolderOpen.h"

#include "engine/FileSystemHelpers.h"
#include "engine/HandlerModule.h"
#include "engine/PluginList.h"
#include "folders/FolderResults.h"
#include "platform/base/ComPtr.h"
#include "platform/base/Win32Errors.h"

namespace {

// Tries one library; S_OK with the folder and the module handed out.
HRESULT TryPlugin(CPluginInfo const& plugin, CWideString const& path, CWideString const& folderPrefix,
                  CWideString const& fileName, HWND parentWindow, HMODULE* module, IVirtualFolder** folder,
                  bool& fileMissing)
{
    // The library is tried for this one file only: on every failure path it stays in `library`,
    // and only after a folder is made is it detached and handed to the caller.
    CHandlerModule library;
    if (!library.Load(plugin.m_libraryPath))
        return E_FAIL;
    InstanstiateFunction const instantiate = library.Instantiate();
    if (!instantiate)
        return E_FAIL;
    CComPtr<IFolderOpener> opener;
    void* object = nullptr;
    // An instantiation that answers anything but S_OK, or S_OK with a null object, counts as
    // E_FAIL, and the caller moves on to the next library.
    if (instantiate(&plugin.m_classId, &IFolderOpener::kInterfaceId, &object) != S_OK || !object)
        return E_FAIL;
    opener.Attach(static_cast<IFolderOpener*>(object));

    // Each library gets a fresh callback, so nothing one library learned (an inner archive name)
    // reaches the next.
    CComPtr<CArchiveOpenCallback> callback(new CArchiveOpenCallback);
    callback->SetParentWindow(parentWindow);
    // A file that cannot be found ends the search for every library, not just this one, through
    // `fileMissing`; the result is the platform's error, with file-not-found as the fallback.
    if (!callback->SetArchiveFile(folderPrefix, fileName)) {
        fileMissing = true;
        return LastErrorResultOr(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    }
    CComPtr<IVirtualFolder> opened;
    HRESULT const result = opener->OpenFolderFile(path.Ptr(), opened.Out(), callback);
    // S_OK with a null folder counts as E_FAIL; a failure here leaves `fileMissing` false, so the
    // next library is still asked.
    if (result != S_OK || !opened)
        return result != S_OK ? result : E_FAIL;
    *folder = opened.Detach();
    *module = library.Detach();
    return S_OK;
}

}

HRESULT OpenArchiveAsFolderFrom(CWideString const& programFolder, CWideString const& path, HMODULE* module,
                                IVirtualFolder** folder, HWND parentWindow)
{
    // The outputs are cleared before any work, so on every result but S_OK (and E_POINTER) the
    // caller holds null for both.
    if (!module || !folder)
        return E_POINTER;
    *module = nullptr;
    *folder = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        CObjectList<CPluginInfo> plugins;
        LoadPluginListFrom(programFolder, plugins);
        KeepFolderFormatPlugins(plugins);

        CWideString fullFolder;
        CWideString fullName;
        // A path with no file name part, such as one ending in '\', gives E_FAIL before any
        // library is loaded.
        if (!GetFullPathFolderAndName(path, fullFolder, fullName) || fullName.IsEmpty())
            return E_FAIL;
        // The extension follows the last dot of the full name: "a.tar.gz" gives "gz"; "README"
        // gives none, and the plug-in order stays as listed.
        int const dot = fullName.ReverseFind(L'.');
        CWideString const extension = dot >= 0 ? fullName.Mid(dot + 1) : CWideString();
        if (!extension.IsEmpty()) {
            CWideStringList preferred;
            if (ReadPluginAssociation(extension, preferred))
                ApplyPluginPreference(plugins, preferred);
        }

        // The split is made on `path` as given, not on the full path: "C:\x\a.zip" gives "C:\x\"
        // and "a.zip"; a bare "a.zip" gives an empty prefix and the whole path as the name.
        int const separator = path.ReverseFind(L'\\');
        CWideString const folderPrefix = separator >= 0 ? path.Left(separator + 1) : CWideString();
        CWideString const fileName = separator >= 0 ? path.Mid(separator + 1) : path;

        // The first library to answer S_OK wins; S_FALSE means every library refused the file.
        for (auto const& plugin : plugins) {
            bool fileMissing = false;
            HRESULT const result
                = TryPlugin(plugin, path, folderPrefix, fileName, parentWindow, module, folder, fileMissing);
            if (result == S_OK)
                return S_OK;
            if (fileMissing)
                return result;
        }
        return S_FALSE;
    });
}

HRESULT OpenArchiveAsFolder(CWideString const& path, HMODULE* module, IVirtualFolder** folder, HWND parentWindow)
{
    return FolderGuarded([&] {
        CWideString const programFolder(GetProgramFolder().c_str());
        return OpenArchiveAsFolderFrom(programFolder, path, module, folder, parentWindow);
    });
}

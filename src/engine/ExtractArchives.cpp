// Extracting and testing archives.
#include "engine/ExtractArchives.h"

#include "core/PropValue.h"
#include "core/TextError.h"
#include "engine/ArchiveCommandLineException.h"
#include "engine/ArchiveOpen.h"
#include "engine/EngineExtractCallback.h"
#include "engine/FileSystemHelpers.h"
#include "engine/InFileStream.h"
#include "engine/contract/ItemProperty.h"
#include "platform/base/LastError.h"

namespace {

// The output folder with every '*' replaced by the archive's default item name.
CWideString ExpandOutputFolder(CWideString const& folder, CWideString const& defaultItemName)
{
    // Each '*' is replaced, not only the first: folder "out\*\*" with default name "data" gives
    // "out\data\data", and a folder without '*' comes back unchanged.
    CWideString result;
    for (wchar_t const c : folder) {
        if (c == L'*')
            result += defaultItemName;
        else
            result += c;
    }
    return result;
}

// Binary search with the exact ordinal comparison.
int FindExact(CWideStringList const& list, CWideString const& item)
{
    // Searches the half-open range [low, high). The list must be sorted by the same ordinal
    // Compare, or an existing entry can be missed. The result is -1 when the item is absent, so
    // callers compare it against an index.
    int low = 0;
    int high = list.Count();
    while (low < high) {
        int const middle = (low + high) / 2;
        int const compare = list[middle].Compare(item);
        if (compare == 0)
            return middle;
        if (compare < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return -1;
}

}

namespace {

// Whether the censor picks item `index`; a nameless item goes by the default name.
HRESULT IsItemSelected(IArchiveReader* reader, UInt32 index, CCensorNode const& censorRoot,
                       CWideString const& defaultItemName, bool& selected)
{
    CPropValue path;
    RINOK(reader->GetItemProperty(index, kpidPath, &path));
    // A path that is not a non-null string counts as empty, and an empty path is matched under the
    // default item name.
    CWideString stored = path.vt == VT_BSTR && path.bstrVal != nullptr ? CWideString(path.bstrVal) : CWideString();
    if (stored.IsEmpty())
        stored = defaultItemName;
    CPropValue folder;
    RINOK(reader->GetItemProperty(index, kpidIsFolder, &folder));
    // Only a VT_BOOL that is not VARIANT_FALSE marks a folder. A missing or differently typed
    // property means a file.
    bool const isFolder = folder.vt == VT_BOOL && folder.boolVal != VARIANT_FALSE;
    selected = CheckPath(censorRoot, stored, isFolder ? PathKind::Folder : PathKind::File);
    return S_OK;
}

// The output folder is made when the first item is picked: with nothing
// picked, nothing is made, as when the items are picked beforehand.
class COutputFolderMaker {
public:
    COutputFolderMaker(CWideString folder, bool testMode) : m_folder(std::move(folder)), m_testMode(testMode) {}

    HRESULT Make(CWideString& errorMessage)
    {
        // m_made limits creation to once per maker. Test mode and an empty output folder never
        // create anything and always succeed.
        if (m_made || m_testMode || m_folder.IsEmpty())
            return S_OK;
        if (!CreateFolderChain(m_folder)) {
            // The last error is read right after the failed creation, before the message text is
            // built.
            HRESULT const error = LastErrorResult();
            errorMessage = CWideString(L"Can not create output directory ") + m_folder;
            return error;
        }
        // This is set only on success, so a failed attempt is tried again at the next picked item.
        m_made = true;
        return S_OK;
    }

private:
    CWideString m_folder;
    bool m_testMode;
    bool m_made { false };
};

// Picks the items of a one-pass extraction as the reader reaches them.
class COnePassSelection final : public IItemSelection, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IItemSelection)
public:
    COnePassSelection(IArchiveReader* reader, CCensorNode const& censorRoot, CWideString const& defaultItemName,
                      COutputFolderMaker& folderMaker, CWideString& errorMessage)
        : m_reader(reader)
        , m_censorRoot(censorRoot)
        , m_defaultItemName(defaultItemName)
        , m_folderMaker(folderMaker)
        , m_errorMessage(errorMessage)
    {
    }

    HRESULT SelectItem(UInt32 index, Int32* selected) override
    {
        bool picked = false;
        RINOK(IsItemSelected(m_reader, index, m_censorRoot, m_defaultItemName, picked));
        if (picked) {
            // The folder is created before the first picked item is reported as selected. A
            // failure is returned from SelectItem and leaves its text in m_errorMessage.
            RINOK(m_folderMaker.Make(m_errorMessage));
            ++m_selectedCount;
        }
        *selected = picked ? 1 : 0;
        return S_OK;
    }

    UInt64 SelectedCount() const { return m_selectedCount; }

private:
    IArchiveReader* m_reader;
    CCensorNode const& m_censorRoot;
    CWideString const& m_defaultItemName;
    COutputFolderMaker& m_folderMaker;
    CWideString& m_errorMessage;
    UInt64 m_selectedCount { 0 };
};

}

HRESULT ExtractOneArchive(CArchiveLink& link, CWideString const& defaultItemName, CCensorNode const& censorRoot,
                          CExtractJobOptions const& options, IExtractUI* extractUI, CWideString& errorMessage)
{
    // The censor and the extraction both work on the innermost level. The outer levels are only
    // read to their end afterwards.
    IArchiveReader* const reader = link.InnermostReader();
    CWideString const outputFolder = ExpandOutputFolder(options.m_outputFolder, defaultItemName);
    COutputFolderMaker folderMaker(outputFolder, options.m_testMode);
    CComPtr<CEngineExtractCallback> callback(new CEngineExtractCallback);
    callback->Init(reader, extractUI, outputFolder, options.m_pathMode, options.m_overwriteMode, CWideStringList(),
                   defaultItemName, options.m_archiveInfo.m_lastWriteTime, options.m_archiveInfo.m_attributes);
    Int32 const testMode = options.m_testMode ? 1 : 0;

    HRESULT result = S_OK;
    CComPtr<IOnePassReader> onePass;
    // One-pass extraction needs both the link's flag and a reader that answers IOnePassReader.
    // Otherwise every item is tested first and the picked indices are extracted in one call.
    if (link.m_innerOnePass && reader->QueryInterface(IOnePassReader::kInterfaceId,
                                                      reinterpret_cast<void**>(onePass.Out())) == S_OK && onePass) {
        // Items are picked as the reader comes to them.
        CComPtr<COnePassSelection> selection(
            new COnePassSelection(reader, censorRoot, defaultItemName, folderMaker, errorMessage));
        result = onePass->ExtractOnePass(selection, testMode, callback);
        // A text left by the folder maker ends this archive here with the reader's result, without
        // ReadOuterToEnd or ArchiveDone.
        if (!errorMessage.IsEmpty())
            return result;
        // An empty selection is reported only after a successful run. A failed run goes on to
        // ArchiveDone with its error.
        if (result == S_OK && selection->SelectedCount() == 0)
            return extractUI->NothingSelected();
    } else {
        UInt32 count = 0;
        RINOK(reader->GetItemCount(&count));
        CRecordList<UInt32> selected;
        for (UInt32 index = 0; index < count; ++index) {
            bool picked = false;
            RINOK(IsItemSelected(reader, index, censorRoot, defaultItemName, picked));
            if (picked)
                selected.Add(index);
        }
        // Returning here, before the output folder is made, leaves no empty folder behind when
        // nothing is picked.
        if (selected.IsEmpty())
            return extractUI->NothingSelected();
        RINOK(folderMaker.Make(errorMessage));
        result = reader->Extract(selected.begin(), static_cast<UInt32>(selected.Count()), testMode, callback);
    }
    // The outer level is read only after the inner extraction succeeded, and a failure there
    // becomes the result handed to ArchiveDone.
    if (result == S_OK)
        result = link.ReadOuterToEnd();
    return extractUI->ArchiveDone(result);
}

HRESULT ExtractArchives(CWideStringList& archivePaths, CWideStringList& fullPaths, CCensorNode const& censorRoot,
                        CExtractJobOptions& options, IOpenUI* openUI, IExtractUI* extractUI,
                        CWideString& errorMessage)
{
    // Count() is read on every pass, since later volumes are deleted from both lists inside the
    // loop.
    for (int i = 0; i < archivePaths.Count(); ++i) {
        CWideString const archivePath = fullPaths[i];
        CFileFindInfo info;
        // A missing archive or a folder throws and ends the whole run, unlike an open failure,
        // which only skips this archive.
        if (!FindFile(archivePath, info) || info.IsFolder())
            throw CTextError(CommandLineMessage::kNoSuchArchive);
        // The flag is cleared for each archive so that WasPasswordAsked reports on this archive's
        // open alone.
        openUI->ClearPasswordAsked();
        RINOK(extractUI->OpeningArchive(archivePath.Ptr()));

        // The info is recorded before opening, and ExtractOneArchive hands its write time and
        // attributes to the extract callback.
        options.m_archiveInfo = info;
        CArchiveLink link;
        HRESULT const opened = OpenArchiveFile(archivePath, link, openUI, OpenPurpose::OnePassExtraction);
        RINOK(extractUI->ArchiveOpened(archivePath.Ptr(), opened, openUI->WasPasswordAsked()));
        if (opened != S_OK)
            continue;

        // Later volumes of this set are not extracted again on their own.
        for (CWideString const& volume : link.m_volumePaths) {
            int const found = FindExact(fullPaths, volume);
            // Only entries after the current one are dropped, so index i and the entries already
            // done stay valid. Both lists lose the same index, which keeps them aligned. FindExact
            // needs fullPaths sorted.
            if (found > i) {
                archivePaths.Delete(found);
                fullPaths.Delete(found);
            }
        }

        CWideString password;
        RINOK(openUI->GetPasswordIfAny(password));
        if (!password.IsEmpty())
            RINOK(extractUI->UsePassword(password.Ptr()));

        options.m_defaultItemName = link.InnermostDefaultItemName();
        RINOK(ExtractOneArchive(link, options.m_defaultItemName, censorRoot, options, extractUI,
                                errorMessage));
        // A failing result has already been returned by RINOK. A text error also ends the run,
        // with E_FAIL, even when the result was S_OK.
        if (!errorMessage.IsEmpty())
            return E_FAIL;
    }
    return S_OK;
}

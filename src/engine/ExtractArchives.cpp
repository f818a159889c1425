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

HRESULT ExtractOneArchive(CArchiveLink& link, CWideString const& defaultItemName, CCensorNode const& censorRoot,
                          CExtractJobOptions const& options, IExtractUI* extractUI, CWideString& errorMessage)
{
    IArchiveReader* const reader = link.InnermostReader();
    UInt32 count = 0;
    RINOK(reader->GetItemCount(&count));
    CRecordList<UInt32> selected;
    for (UInt32 index = 0; index < count; ++index) {
        CPropValue path;
        RINOK(reader->GetItemProperty(index, kpidPath, &path));
        CWideString stored = path.vt == VT_BSTR && path.bstrVal != nullptr ? CWideString(path.bstrVal) : CWideString();
        if (stored.IsEmpty())
            stored = defaultItemName;
        CPropValue folder;
        RINOK(reader->GetItemProperty(index, kpidIsFolder, &folder));
        bool const isFolder = folder.vt == VT_BOOL && folder.boolVal != VARIANT_FALSE;
        if (CheckPath(censorRoot, stored, isFolder ? PathKind::Folder : PathKind::File))
            selected.Add(index);
    }
    if (selected.IsEmpty())
        return extractUI->NothingSelected();

    CWideString outputFolder = ExpandOutputFolder(options.m_outputFolder, defaultItemName);
    if (!options.m_testMode && !outputFolder.IsEmpty() && !CreateFolderChain(outputFolder)) {
        HRESULT const error = LastErrorResult();
        errorMessage = CWideString(L"Can not create output directory ") + outputFolder;
        return error;
    }

    CComPtr<CEngineExtractCallback> callback(new CEngineExtractCallback);
    callback->Init(reader, extractUI, outputFolder, options.m_pathMode, options.m_overwriteMode, CWideStringList(),
                   defaultItemName, options.m_archiveInfo.m_lastWriteTime, options.m_archiveInfo.m_attributes);
    HRESULT result = reader->Extract(selected.begin(), static_cast<UInt32>(selected.Count()),
                                     options.m_testMode ? 1 : 0, callback);
    if (result == S_OK)
        result = link.ReadOuterToEnd();
    return extractUI->ArchiveDone(result);
}

HRESULT ExtractArchives(CWideStringList& archivePaths, CWideStringList& fullPaths, CCensorNode const& censorRoot,
                        CExtractJobOptions& options, IOpenUI* openUI, IExtractUI* extractUI,
                        CWideString& errorMessage)
{
    for (int i = 0; i < archivePaths.Count(); ++i) {
        CWideString const archivePath = fullPaths[i];
        CFileFindInfo info;
        if (!FindFile(archivePath, info) || info.IsFolder())
            throw CTextError(CommandLineMessage::kNoSuchArchive);
        openUI->ClearPasswordAsked();
        RINOK(extractUI->OpeningArchive(archivePath.Ptr()));

        options.m_archiveInfo = info;
        CArchiveLink link;
        HRESULT const opened = OpenArchiveFile(archivePath, link, openUI);
        RINOK(extractUI->ArchiveOpened(archivePath.Ptr(), opened, openUI->WasPasswordAsked()));
        if (opened != S_OK)
            continue;

        // Later volumes of this set are not extracted again on their own.
        for (CWideString const& volume : link.m_volumePaths) {
            int const found = FindExact(fullPaths, volume);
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
        if (!errorMessage.IsEmpty())
            return E_FAIL;
    }
    return S_OK;
}

// CEngineExtractCallback: what a reader talks to while it extracts or tests
// the selected items of one archive. For each item it turns the stored path
// into an output path below the output folder (ExtractOutput.h keeps that
// safe), applies the overwrite mode, creates folders and the output file, and
// afterwards restores the item's write time and attributes. Everything the
// user sees goes to the IExtractUI.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/ExtractFolderChain.h"
#include "engine/ExtractJobOptions.h"
#include "engine/ExtractUI.h"
#include "engine/OutFileStream.h"
#include "platform/base/ComPtr.h"

class CEngineExtractCallback final : public IExtractCallback, public IPasswordSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IExtractCallback, IPasswordSource)
public:
    // `outputFolder` may lack its final separator. `partsToRemove` is used by
    // PathMode::CurrentPaths only.
    void Init(IArchiveReader* reader, IExtractUI* ui, CWideString const& outputFolder, PathMode pathMode,
              OverwriteMode overwriteMode, CWideStringList const& partsToRemove, CWideString const& defaultItemName,
              FILETIME archiveWriteTime, DWORD archiveAttributes);

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT GetStream(UInt32 index, IWriteStream** stream, Int32 askMode) override;
    HRESULT PrepareOperation(Int32 askMode) override;
    HRESULT SetOperationResult(Int32 result) override;
    HRESULT GetPassword(BSTR* password) override;

    // The overwrite mode after the user's answers (YesToAll, NoToAll, AutoRename).
    OverwriteMode CurrentOverwriteMode() const { return m_overwriteMode; }

private:
    // The item's properties for an item that is written.
    HRESULT ReadItemProperties(UInt32 index);
    // The output path relative to the output folder, as cleaned parts; false
    // when the stored path has no parts or does not begin with the parts to remove.
    bool MakeRelativeParts(CWideStringList& parts) const;
    // Applies the overwrite mode to an existing output file. S_OK with
    // `skip` set when the item is not to be written.
    HRESULT HandleExistingFile(CFileFindInfo const& existing, bool& skip);
    HRESULT GetStreamFor(UInt32 index, IWriteStream** stream, AskMode askMode);

    CComPtr<IArchiveReader> m_reader;
    CComPtr<IExtractUI> m_ui;
    CComPtr<IPasswordSource> m_passwordSource;

    CWideString m_outputFolder; // ends in '\'
    PathMode m_pathMode { PathMode::FullPaths };
    OverwriteMode m_overwriteMode { OverwriteMode::AskBefore };
    CWideStringList m_partsToRemove;
    CWideString m_defaultItemName;
    FILETIME m_defaultWriteTime {};
    DWORD m_defaultAttributes { 0 };

    // The current item.
    CWideString m_storedPath;
    UInt64 m_position { 0 };
    bool m_positionKnown { false };
    bool m_encrypted { false };
    DWORD m_attributes { 0 };
    bool m_attributesKnown { false };
    bool m_isFolder { false };
    FILETIME m_creationTime {};
    FILETIME m_writeTime {};
    FILETIME m_accessTime {};
    bool m_creationTimeKnown { false };
    bool m_writeTimeKnown { false };
    bool m_accessTimeKnown { false };
    UInt64 m_size { 0 };
    bool m_sizeKnown { false };
    bool m_isDeletionMarker { false };
    CWideString m_diskPath;
    CExtractFolderChain m_folders; // the chain of the last item, held open
    bool m_extractMode { false };
    CComPtr<COutFileStream> m_outStream;
};

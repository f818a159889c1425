// CEngineOpenCallback: what a handler talks to while the engine opens an
// archive. It reports progress to the IOpenUI, answers questions about the
// archive file (its name, size, attributes, times), opens further volumes of
// a multi-volume archive beside it, learns the name of an inner archive, and
// asks for a password.
//
// Volumes handed out are remembered by name until the handler releases them;
// the names still open after the open make up the link's volume list.
#pragma once

#include "core/RefCountedObject.h"
#include "core/WideStringList.h"
#include "engine/ArchiveFileSource.h"
#include "engine/OpenUI.h"
#include "engine/contract/HandlerInterfaces.h"

class CEngineOpenCallback final : public IOpenProgress,
                                  public IOpenVolumes,
                                  public IOpenSubArchiveName,
                                  public IPasswordSource,
                                  public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IOpenProgress, IOpenVolumes, IOpenSubArchiveName, IPasswordSource)
public:
    explicit CEngineOpenCallback(IOpenUI* ui) : m_ui(ui) {}

    // The folder (ending in '\', or empty) of the archive, and what the file
    // layer reports about the archive file.
    void SetArchiveFile(CWideString const& folderPrefix, CFileFindInfo const& info);

    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    HRESULT GetVolumeProperty(PROPID id, PROPVARIANT* value) override;
    HRESULT GetVolumeStream(const wchar_t* name, ISeekReadStream** stream) override;
    HRESULT SetSubArchiveName(const wchar_t* name) override;
    HRESULT GetPassword(BSTR* password) override;

    CWideString const& FolderPrefix() const { return m_file.FolderPrefix(); }
    CWideStringList const& OpenVolumeNames() const { return m_openVolumeNames; }
    bool InInnerArchiveMode() const { return m_file.InInnerArchiveMode(); }

    // Called by a volume stream when its last reference goes.
    void ForgetVolume(CWideString const& name);

private:
    CArchiveFileSource m_file;
    CWideStringList m_openVolumeNames;
    IOpenUI* m_ui;
};

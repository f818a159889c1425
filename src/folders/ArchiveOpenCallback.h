// CArchiveOpenCallback: what a folder plug-in library talks to while it opens
// a file as an archive folder. It tells the library about the archive file
// (name, size, attributes, times), opens further volumes beside it, learns
// the name of an inner archive, and passes progress and the password question
// through as quietly as the panel wants them (no prompt while opening).
#pragma once

#include "core/RefCountedObject.h"
#include "engine/ArchiveFileSource.h"
#include "folders/FolderInterfaces.h"

struct HWND__;
using HWND = HWND__*;

class CArchiveOpenCallback final : public IOpenProgress,
                                   public IOpenVolumes,
                                   public IOpenSubArchiveName,
                                   public IProgressSink,
                                   public IPasswordSource,
                                   public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IOpenProgress, IOpenVolumes, IOpenSubArchiveName, IProgressSink, IPasswordSource)
public:
    void SetParentWindow(HWND window) { m_parentWindow = window; }
    HWND ParentWindow() const { return m_parentWindow; }
    // Stores the folder (ending in '\', or empty) and reads what the file
    // layer knows about folder + `fileName`. False with the last error set
    // when the file cannot be found.
    bool SetArchiveFile(CWideString const& folderPrefix, CWideString const& fileName);

    // IOpenProgress
    HRESULT SetTotal(const UInt64* files, const UInt64* bytes) override;
    HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) override;
    // IOpenVolumes
    HRESULT GetVolumeProperty(PROPID id, PROPVARIANT* value) override;
    HRESULT GetVolumeStream(const wchar_t* name, ISeekReadStream** stream) override;
    // IOpenSubArchiveName
    HRESULT SetSubArchiveName(const wchar_t* name) override;
    // IProgressSink
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    // IPasswordSource
    HRESULT GetPassword(BSTR* password) override;

private:
    CArchiveFileSource m_file;
    HWND m_parentWindow { nullptr };
};

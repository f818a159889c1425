// IUpdateUI: the user-interface side of adding, updating and deleting
// (progress, cancel checks, the file being read, files that cannot be read,
// the password for new items), and CUpdateErrorInfo, where the update engine
// leaves the description of a failure for the driver.
#pragma once

#include "core/StringBase.h"
#include "platform/base/Bstr.h"
#include "platform/base/HResult.h"

struct CUpdateErrorInfo {
    DWORD m_systemError { 0 };
    CWideString m_fileName;
    CWideString m_fileName2;
    CWideString m_message;
};

class IUpdateUI {
public:
    virtual ~IUpdateUI() = default;

    virtual HRESULT SetTotal(UInt64 total) = 0;
    virtual HRESULT SetCompleted(const UInt64* completed) = 0;
    // S_OK to continue, E_ABORT to stop.
    virtual HRESULT CheckBreak() = 0;
    virtual HRESULT FinishProgress() = 0;
    // The item about to be read (or the name of a deletion marker).
    virtual HRESULT BeginFile(const wchar_t* name, bool isDeletionMarker) = 0;
    // The answer goes back to the writer: S_FALSE skips the file.
    virtual HRESULT OpenFileFailed(const wchar_t* path, DWORD systemError) = 0;
    virtual HRESULT ItemDone(Int32 result) = 0;
    // `defined` 0 when new items are not to be encrypted.
    virtual HRESULT GetPassword2(Int32* defined, BSTR* password) = 0;
    virtual HRESULT CloseProgress() = 0;
    virtual HRESULT ArchiveOpened(const wchar_t* archivePath, HRESULT openResult) = 0;
    virtual HRESULT ScanStart() = 0;
    virtual HRESULT ScanPathFailed(const wchar_t* path, DWORD systemError) = 0;
    virtual HRESULT ScanEnd() = 0;
    // `archivePath` null in standard-output mode.
    virtual HRESULT ArchiveStart(const wchar_t* archivePath, bool updating) = 0;
    virtual HRESULT ArchiveEnd() = 0;
};

// The messages the update engine records in CUpdateErrorInfo.
namespace UpdateMessage {

constexpr const wchar_t* kMultiVolumeUpdate = L"Updating for multivolume archives is not implemented";
constexpr const wchar_t* kScanningError = L"Scanning error";
constexpr const wchar_t* kFileAlreadyExists = L"File already exists";
constexpr const wchar_t* kCanNotOpenFile = L"Can not open file";
constexpr const wchar_t* kCanNotOpenSfxModule = L"Can't open sfx module";
constexpr const wchar_t* kDeleteFileError = L"delete file error";
constexpr const wchar_t* kMoveFileError = L"move file error";
constexpr const wchar_t* kNotAnArchive = L"The file is not an archive that can be updated";
constexpr const wchar_t* kWriteError = L"Can not write the archive";

constexpr const wchar_t* kUpdateNotSupported = L"update operations are not supported for this archive";
constexpr const wchar_t* kInternalCollision = L"Internal collision in update action set";
constexpr const wchar_t* kDuplicateFileName = L"Duplicate filename:";

}

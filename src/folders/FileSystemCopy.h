// CFileSystemCopy: copying and moving items of a file-system folder to a
// destination path, reporting through an IFolderCopyCallback: progress over
// the items' total size, a question before each file is written, a message
// for each problem, and the file being worked on.
//
// One object serves one CopyItemsTo or MoveItemsTo call and carries the
// completed byte counter through it. Folder trees are walked without ever
// entering a symbolic link; a link to a folder is reported and left alone by
// a copy, and moved as the link itself by a move.
#pragma once

#include "core/ObjectList.h"
#include "core/StringBase.h"
#include "folders/FolderInterfaces.h"
#include "platform/system/FileSystemApi.h"

// One item to copy or move, as the folder lists it.
struct CCopySource {
    CWideString m_path; // full path
    CWideString m_name;
    DWORD m_attributes { 0 };
    FILETIME m_writeTime {};
    UInt64 m_size { 0 };

    bool IsFolder() const { return (m_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsLink() const { return (m_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

class CFileSystemCopy {
public:
    explicit CFileSystemCopy(IFolderCopyCallback& callback) : m_callback(callback) {}

    // `destination` is a folder ending in '\' (each item goes in under its
    // name) or, for exactly one item, the item's full new name.
    HRESULT CopyItems(CObjectList<CCopySource> const& sources, CWideString const& destination);
    HRESULT MoveItems(CObjectList<CCopySource> const& sources, CWideString const& destination);

    UInt64 Completed() const { return m_completed; }

private:
    enum class Operation {
        Copy,
        Move,
    };

    HRESULT Run(CObjectList<CCopySource> const& sources, CWideString const& destination, Operation operation);
    HRESULT CopyOneFile(CCopySource const& source, CWideString const& target);
    HRESULT MoveOneFile(CCopySource const& source, CWideString const& target);
    HRESULT CopyFolder(CWideString const& source, CWideString const& target);
    HRESULT MoveFolder(CWideString const& source, CWideString const& target);
    HRESULT CopyOrMoveEntry(CCopySource const& source, CWideString const& target, Operation operation);
    HRESULT CopyOrMoveFolderContents(CWideString const& source, CWideString const& target, Operation operation);
    // Checks "onto itself" and asks whether and where to write the file.
    HRESULT PrepareFileWrite(CCopySource const& source, CWideString const& target, CWideString& finalTarget,
                             bool& write);
    HRESULT CountFile(CCopySource const& source);
    // ReportMessage, then its own failure or `fallback`.
    HRESULT Report(CWideString const& message, HRESULT fallback);
    HRESULT ReportProgress(UInt64 completed);

    static DWORD CopyProgress(LARGE_INTEGER totalFileSize, LARGE_INTEGER totalBytesTransferred,
                              LARGE_INTEGER streamSize, LARGE_INTEGER streamBytesTransferred, DWORD streamNumber,
                              DWORD callbackReason, HANDLE sourceFile, HANDLE destinationFile, void* data);

    IFolderCopyCallback& m_callback;
    UInt64 m_completed { 0 };
    // A failure of SetCompleted during a file copy, which cancelled that copy.
    HRESULT m_progressResult { S_OK };
};

// True when `target` is `source` or lies inside it (compared without case).
bool IsSameOrInside(CWideString const& source, CWideString const& target);

// Copy and move of file-system items with their messages:
//   "can not move file '<target>' onto itself"        (a file onto itself)
//   "can not copy folder '<target>' onto itself"      (a folder into itself)
//   "can not move folder '<target>' onto itself"
//   "can not create folder <target>"
//   "<system error text> '<target>'"                  (a failed file copy)
//   "can not move to file <target>"                   (a failed file move; goes on)
//   "can not remove folder<source>"                   (an emptied folder stays)
// Each ends the operation with E_ABORT unless noted, or with ReportMessage's
// own failure; items handled before stay copied or moved.
#include "folders/FileSystemCopy.h"

#include "engine/FileFind.h"
#include "engine/FileSystemHelpers.h"
#include "folders/FileSystemFolder.h"
#include "platform/base/FileNameIdentity.h"
#include "platform/base/LastError.h"
#include "platform/system/SystemErrors.h"

namespace {

// Only joins the three parts; any quote marks come from `before` and `after`.
CWideString Quoted(const wchar_t* before, CWideString const& path, const wchar_t* after)
{
    CWideString text(before);
    text += path;
    text += after;
    return text;
}

// A separator is added unless the folder already ends in one: "C:\a" with "b" gives "C:\a\b",
// "C:\" with "b" gives "C:\b", and an empty folder gives "\b".
CWideString ChildPath(CWideString const& folder, CWideString const& name)
{
    CWideString path = folder;
    if (path.IsEmpty() || path.Back() != L'\\')
        path += L'\\';
    path += name;
    return path;
}

CCopySource SourceFromFind(CWideString const& folder, CFileFindInfo const& info)
{
    CCopySource source;
    source.m_path = ChildPath(folder, info.m_name);
    source.m_name = info.m_name;
    source.m_attributes = info.m_attributes;
    source.m_writeTime = info.m_lastWriteTime;
    // Folders count 0 bytes, so progress sums only file sizes.
    source.m_size = info.IsFolder() ? 0 : info.m_size;
    return source;
}

}

// A case-aware prefix test followed by a boundary check: for source "C:\a", target "C:\a" and
// "C:\a\b" are inside, while "C:\ab" is not, because the character after the prefix is 'b'.
bool IsSameOrInside(CWideString const& source, CWideString const& target)
{
    if (target.Length() < source.Length())
        return false;
    if (!SameFileName(target.Left(source.Length()).View(), source.View()))
        return false;
    return target.Length() == source.Length() || target[source.Length()] == L'\\';
}

HRESULT CFileSystemCopy::CopyItems(CObjectList<CCopySource> const& sources, CWideString const& destination)
{
    return Run(sources, destination, Operation::Copy);
}

HRESULT CFileSystemCopy::MoveItems(CObjectList<CCopySource> const& sources, CWideString const& destination)
{
    return Run(sources, destination, Operation::Move);
}

HRESULT CFileSystemCopy::Run(CObjectList<CCopySource> const& sources, CWideString const& destination,
                             Operation operation)
{
    if (sources.IsEmpty())
        return S_OK;
    // The total is counted the way the copy later walks: link folders are not entered, so
    // CountFile's sums can reach this total.
    UInt64 total = 0;
    for (auto const& source : sources) {
        if (source.IsFolder()) {
            if (!source.IsLink())
                RINOK(SumFolderSize(source.m_path, &m_callback, total));
        } else {
            total += source.m_size;
        }
    }
    RINOK(m_callback.SetTotal(total));

    if (destination.IsEmpty())
        return E_INVALIDARG;
    // A trailing '\' makes the destination a folder, and each source name is appended to it;
    // without one, the destination is the single target path, so a second source is refused.
    bool const intoFolder = destination.Back() == L'\\';
    if (!intoFolder && sources.Count() > 1)
        return E_INVALIDARG;
    // Only a move creates the destination folder up front; a copy creates each target folder in
    // CopyFolder.
    if (operation == Operation::Move && intoFolder && !CreateFolderChain(destination))
        return Report(Quoted(L"can not create folder ", destination, L""), E_ABORT);

    m_completed = 0;
    RINOK(ReportProgress(m_completed));
    for (auto const& source : sources) {
        CWideString target = destination;
        if (intoFolder)
            target += source.m_name;
        // The first failing item ends the loop; items already handled stay copied or moved.
        RINOK(CopyOrMoveEntry(source, target, operation));
    }
    return S_OK;
}

HRESULT CFileSystemCopy::CopyOrMoveEntry(CCopySource const& source, CWideString const& target, Operation operation)
{
    if (operation == Operation::Move) {
        // A link is moved as the link itself, never walked into.
        if (source.IsFolder() && !source.IsLink())
            return MoveFolder(source.m_path, target);
        return MoveOneFile(source, target);
    }
    if (source.IsFolder()) {
        if (source.IsLink())
            return Report(Quoted(L"can not copy folder link '", source.m_path, L"'"), S_OK);
        return CopyFolder(source.m_path, target);
    }
    return CopyOneFile(source, target);
}

// A non-S_OK answer from ReportMessage wins; otherwise `fallback` decides, S_OK to go on, E_ABORT
// to end.
HRESULT CFileSystemCopy::Report(CWideString const& message, HRESULT fallback)
{
    HRESULT const result = m_callback.ReportMessage(message.Ptr());
    return result != S_OK ? result : fallback;
}

HRESULT CFileSystemCopy::ReportProgress(UInt64 completed)
{
    return m_callback.SetCompleted(&completed);
}

// Called also for skipped items and failed moves, so the completed count still steps past every
// file.
HRESULT CFileSystemCopy::CountFile(CCopySource const& source)
{
    m_completed += source.m_size;
    return ReportProgress(m_completed);
}

HRESULT CFileSystemCopy::PrepareFileWrite(CCopySource const& source, CWideString const& target,
                                          CWideString& finalTarget, bool& write)
{
    write = false;
    if (SameFileName(target.View(), source.m_path.View()))
        return Report(Quoted(L"can not move file '", target, L"' onto itself"), E_ABORT);
    CBstr chosen;
    Int32 answer = 0;
    // A non-empty name from the callback replaces the target; `answer` 0 skips the file.
    RINOK(m_callback.AskWrite(source.m_path.Ptr(), 0, &source.m_writeTime, &source.m_size, target.Ptr(),
                              chosen.Out(), &answer));
    write = answer != 0;
    finalTarget = chosen.Get() && chosen.Get()[0] ? CWideString(chosen.Get()) : target;
    if (write)
        RINOK(m_callback.SetCurrentFilePath(source.m_path.Ptr()));
    return S_OK;
}

DWORD CFileSystemCopy::CopyProgress(LARGE_INTEGER, LARGE_INTEGER totalBytesTransferred, LARGE_INTEGER,
                                    LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, void* data)
{
    // `totalBytesTransferred` covers only the current file, on top of `m_completed` for the files
    // done: 1000 done plus 300 sent reports 1300.
    auto* self = static_cast<CFileSystemCopy*>(data);
    HRESULT const result
        = self->ReportProgress(self->m_completed + static_cast<UInt64>(totalBytesTransferred.QuadPart));
    if (result == S_OK)
        return PROGRESS_CONTINUE;
    // The refusal is kept so CopyOneFile can return it after CopyFileEx reports the cancel.
    self->m_progressResult = result;
    return PROGRESS_CANCEL;
}

HRESULT CFileSystemCopy::CopyOneFile(CCopySource const& source, CWideString const& target)
{
    CWideString finalTarget;
    bool write = false;
    RINOK(PrepareFileWrite(source, target, finalTarget, write));
    if (write) {
        // Reset before each copy so a refusal from an earlier file is not taken for this one.
        m_progressResult = S_OK;
        if (!CopyFileEx(source.m_path.Ptr(), finalTarget.Ptr(), CopyProgress, this, nullptr,
                        COPY_FILE_FAIL_IF_EXISTS)) {
            // Every failed copy is reported, also one cancelled through
            // SetCompleted (the request was aborted); that answer then ends
            // the operation.
            DWORD const error = GetLastError();
            CWideString message(SystemErrorText(error).c_str());
            message += Quoted(L" '", finalTarget, L"'");
            HRESULT const reported = Report(message, E_ABORT);
            // When the message was acknowledged (E_ABORT) and progress had cancelled the copy, the
            // progress answer is returned; a failing ReportMessage returns its own result.
            return reported == E_ABORT && m_progressResult != S_OK ? m_progressResult : reported;
        }
    }
    return CountFile(source);
}

HRESULT CFileSystemCopy::MoveOneFile(CCopySource const& source, CWideString const& target)
{
    CWideString finalTarget;
    bool write = false;
    RINOK(PrepareFileWrite(source, target, finalTarget, write));
    // A failed move is reported and the operation goes on; the file is still counted.
    if (write && !::MoveFile(source.m_path.Ptr(), finalTarget.Ptr()))
        RINOK(Report(Quoted(L"can not move to file ", finalTarget, L""), S_OK));
    return CountFile(source);
}

HRESULT CFileSystemCopy::CopyFolder(CWideString const& source, CWideString const& target)
{
    RINOK(ReportProgress(m_completed));
    if (IsSameOrInside(source, target))
        return Report(Quoted(L"can not copy folder '", target, L"' onto itself"), E_ABORT);
    if (!CreateFolderChain(target))
        return Report(Quoted(L"can not create folder ", target, L""), E_ABORT);
    return CopyOrMoveFolderContents(source, target, Operation::Copy);
}

HRESULT CFileSystemCopy::MoveFolder(CWideString const& source, CWideString const& target)
{
    if (IsSameOrInside(source, target))
        return Report(Quoted(L"can not move folder '", target, L"' onto itself"), E_ABORT);
    // The folder is first moved whole; only when that fails are its contents moved item by item
    // and the emptied source removed.
    if (MoveItem(source, target))
        return S_OK;
    if (!CreateFolderChain(target))
        return Report(Quoted(L"can not create folder ", target, L""), E_ABORT);
    RINOK(CopyOrMoveFolderContents(source, target, Operation::Move));
    if (!RemoveFolder(source))
        return Report(Quoted(L"can not remove folder", source, L""), E_ABORT);
    return S_OK;
}

HRESULT CFileSystemCopy::CopyOrMoveFolderContents(CWideString const& source, CWideString const& target,
                                                  Operation operation)
{
    // The listing is read whole first: a move changes the folder while it runs.
    CObjectList<CCopySource> entries;
    {
        // The pattern "*" lists every entry; "." and ".." are skipped.
        CFolderEnumerator enumerator(ChildPath(source, L"*"));
        CFileFindInfo info;
        while (enumerator.Next(info)) {
            if (!info.IsDots())
                entries.Add(SourceFromFind(source, info));
        }
    }
    for (auto const& entry : entries)
        RINOK(CopyOrMoveEntry(entry, ChildPath(target, entry.m_name), operation));
    return S_OK;
}

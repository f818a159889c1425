// The update job: opening, scanning, writing the targets, replacing the archive.
#include "engine/UpdateArchive.h"

#include "core/PropValue.h"
#include "core/TextError.h"
#include "engine/ArchiveCommandLineException.h"
#include "engine/ArchiveOpen.h"
#include "engine/FileSystemHelpers.h"
#include "engine/InFileStream.h"
#include "engine/TempFolder.h"
#include "engine/Wildcard.h"
#include "engine/contract/ItemProperty.h"
#include "platform/base/FileNameIdentity.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileAttributes.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/TimeApi.h"

#include <string>

namespace {

// The files a job creates (temporary archive, new archives, volumes); unless
// the job succeeds they are deleted again, the last first.
class CTemporaryFiles {
public:
    CTemporaryFiles() = default;
    CTemporaryFiles(CTemporaryFiles const&) = delete;
    CTemporaryFiles& operator=(CTemporaryFiles const&) = delete;
    ~CTemporaryFiles()
    {
        for (int i = m_files.Count() - 1; i >= 0; --i)
            DeleteFileAlways(m_files[i]);
    }
    CWideStringList& Files() { return m_files; }
    // Clearing the list means the destructor deletes nothing. UpdateArchiveJob calls this only
    // after the archive replacement succeeded, so any earlier return removes everything the job
    // created.
    void Keep() { m_files.Clear(); }

private:
    CWideStringList m_files;
};

// Forwards the scanner's per-step callback to the UI's break check, so a user break stops
// ScanDiskItems at its next step.
class CScanBreak final : public IScanCallback {
public:
    explicit CScanBreak(IUpdateUI* ui) : m_ui(ui) {}
    HRESULT ScanStep() override { return m_ui->CheckBreak(); }

private:
    IUpdateUI* m_ui;
};

// A set needs the disk when it compresses from disk in any state, or acts in any state other than
// P. DeleteActionSet "1000000" only copies P items and needs no scan, while AddActionSet "1122222"
// does.
bool NeedsScanning(CUpdateActionSet const& set)
{
    for (int state = 0; state < kPairStateCount; ++state) {
        UpdateAction const action = set[static_cast<PairState>(state)];
        if (action == UpdateAction::CompressFromDisk
            || (state != static_cast<int>(PairState::ArchiveNotSelected) && action != UpdateAction::Ignore))
            return true;
    }
    return false;
}

// Whether the censor selects an archive item: the first group that decides
// about the name (relative to its folder) gives the answer.
bool IsSelected(CCensor const& censor, CWideString const& name, bool isFolder)
{
    CWideStringList parts;
    SplitPathParts(name, parts);
    for (CCensorGroup const& group : censor.Groups()) {
        bool include = false;
        // CheckPath returns true only when the group decides; include then holds the answer.
        // Groups that do not decide pass the name to the next group, and a name no group decides
        // is not selected.
        if (CheckPath(group.m_root, parts, isFolder ? PathKind::Folder : PathKind::File, include))
            return include;
    }
    return false;
}

HRESULT ReadArchiveItems(IArchiveReader* reader, CCensor const& censor, FILETIME archiveTime,
                         CObjectList<CArchiveItemInfo>& items)
{
    UInt32 count = 0;
    RINOK(reader->GetItemCount(&count));
    for (UInt32 index = 0; index < count; ++index) {
        // Items are appended in archive order and remember their own index, so later steps can
        // address the reader by that index.
        CArchiveItemInfo& item = items.AddNew();
        item.m_indexInArchive = index;
        CPropValue value;
        RINOK(reader->GetItemProperty(index, kpidPath, &value));
        // A missing or non-string path leaves the name empty.
        if (value.vt == VT_BSTR && value.bstrVal != nullptr)
            item.m_name = value.bstrVal;
        value.Clear();
        RINOK(reader->GetItemProperty(index, kpidIsFolder, &value));
        item.m_isFolder = value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
        value.Clear();
        RINOK(reader->GetItemProperty(index, kpidWriteTime, &value));
        // Items without a write time of their own take the archive file's write time.
        item.m_writeTime = value.vt == VT_FILETIME ? value.filetime : archiveTime;
        value.Clear();
        RINOK(reader->GetItemProperty(index, kpidSize, &value));
        // The size counts as known only for the two integer types; m_size is filled from ToUInt64
        // either way.
        item.m_sizeKnown = value.vt == VT_UI8 || value.vt == VT_UI4;
        item.m_size = value.ToUInt64();
        item.m_selected = IsSelected(censor, item.m_name, item.m_isFolder);
    }
    return S_OK;
}

CWideString ExtensionOf(CWideString const& name)
{
    // No dot, or a dot only at the start, gives an empty extension. For example, "a.tar.gz" gives
    // "gz" and ".gz" gives "".
    int const dot = name.ReverseFind(L'.');
    return dot <= 0 ? CWideString() : name.Mid(dot + 1);
}

// A new archive named like "backup.tar.gz" or "backup.tgz" in a one-item
// format is a packed archive: the items go into an archive of the inner
// format, which the one-item format compresses. The exception is the plain
// use of such a format: a single file of exactly the inner name is
// compressed as it is.
bool FindPackedFormat(CUpdateJobOptions const& options, CObjectList<CDiskItem> const& diskItems,
                      CPackedFormat& packed)
{
    CObjectList<CFormatInfo> formats;
    LoadFormatList(formats);
    int outer = -1;
    for (int i = 0; i < formats.Count(); ++i) {
        // When several formats match on class id and library, the last one in the list is used.
        if (formats[i].m_classId == options.m_formatClassId && formats[i].m_libraryPath == options.m_handlerLibraryPath)
            outer = i;
    }
    // Only a format with m_keepsName set can be the outer format of a packed archive.
    if (outer < 0 || !formats[outer].m_keepsName)
        return false;
    CArchivePathParts const& parts = options.m_archivePath;
    CWideString const fileName = parts.m_baseExtension.IsEmpty() ? parts.m_name
                                                                 : parts.m_name + L"." + parts.m_baseExtension;
    CWideString const outerExtension = ExtensionOf(fileName);
    CFormatExtension const* extension = nullptr;
    for (CFormatExtension const& item : formats[outer].m_extensions) {
        if (item.m_extension.CompareNoCase(outerExtension) == 0)
            extension = &item;
    }
    if (extension == nullptr)
        return false;
    // The inner extension is taken from the item name the outer format would give this file.
    CWideString const itemName = MakeDefaultItemName(fileName, *extension);
    CWideString const innerExtension = ExtensionOf(itemName);
    if (innerExtension.IsEmpty())
        return false;
    // A single file whose normalised name equals that item name is compressed as it is, not
    // packed.
    if (diskItems.Count() == 1 && !diskItems[0].IsFolder() && SameFileName(NormaliseItemName(diskItems[0].m_name).View(), itemName.View()))
        return false;
    for (int i = 0; i < formats.Count(); ++i) {
        // The outer format itself and formats that cannot write are skipped. The first writable
        // format in list order with the inner extension is chosen.
        if (i == outer || !formats[i].m_canUpdate)
            continue;
        for (CFormatExtension const& item : formats[i].m_extensions) {
            if (item.m_extension.CompareNoCase(innerExtension) == 0) {
                packed.m_outer = formats[outer];
                packed.m_inner = formats[i];
                packed.m_itemName = itemName;
                return true;
            }
        }
    }
    return false;
}

// Puts the new archive in place of the old one with one rename. The new
// archive takes the old one's permissions; a read-only old archive is
// replaced all the same (and the new one is read-only too).
HRESULT ReplaceArchive(CWideString const& temporaryPath, CWideString const& archivePath, bool archiveExisted,
                       DWORD oldAttributes, CUpdateErrorInfo& errorInfo)
{
    if (archiveExisted) {
        // The new file gets the old archive's attributes without read-only. Read-only is also
        // cleared on the old archive, so MoveFileEx can replace it.
        SetItemAttributes(temporaryPath, oldAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
        if (oldAttributes & FILE_ATTRIBUTE_READONLY)
            SetItemAttributes(archivePath, oldAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    }
    bool moved = MoveFileEx(temporaryPath.Ptr(), archivePath.Ptr(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    DWORD error = moved ? 0 : GetLastError();
    if (!moved && error == ERROR_NOT_SAME_DEVICE) {
        // A working folder on another file system: copy beside the archive
        // first, so that the last step is still a rename.
        CWideString const beside = archivePath + L".tmp";
        CWideString besidePath = beside;
        // Tries archive.tmp, then archive.tmp1 and so on up to 65535. If all are taken, the last
        // name is used and CopyFile fails because of its fail-if-exists flag.
        for (int n = 1; FileExists(besidePath) && n < 65536; ++n) {
            besidePath = beside;
            besidePath += CWideString(std::to_wstring(n).c_str());
        }
        moved = CopyFile(temporaryPath.Ptr(), besidePath.Ptr(), TRUE) != FALSE;
        if (moved) {
            if (HANDLE file = CreateFile(besidePath.Ptr(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                         nullptr);
                file != INVALID_HANDLE_VALUE) {
                // The copy is flushed before the rename, so the old archive is replaced only after
                // the new data has been written out.
                FlushFileBuffers(file);
                CloseHandle(file);
            }
            moved = MoveFileEx(besidePath.Ptr(), archivePath.Ptr(), MOVEFILE_REPLACE_EXISTING) != FALSE;
            error = moved ? 0 : GetLastError();
            // If the rename fails, the copy beside the archive is removed. If it succeeds, the
            // temporary file in the working folder is removed.
            if (!moved)
                DeleteFileAlways(besidePath);
            else
                DeleteFileAlways(temporaryPath);
        } else {
            error = GetLastError();
        }
    }
    // Runs whether or not the move succeeded: it marks the new archive read-only again, or gives a
    // failed replacement's old archive back its read-only attribute.
    if (archiveExisted && (oldAttributes & FILE_ATTRIBUTE_READONLY))
        SetItemAttributes(archivePath, oldAttributes);
    if (!moved) {
        errorInfo.m_systemError = error;
        errorInfo.m_message = UpdateMessage::kMoveFileError;
        errorInfo.m_fileName = temporaryPath;
        errorInfo.m_fileName2 = archivePath;
        return E_FAIL;
    }
    return S_OK;
}

}

HRESULT UpdateArchiveJob(CCensor const& censor, CUpdateJobOptions const& jobOptions, CUpdateErrorInfo& errorInfo,
                         IOpenUI* openUI, IUpdateUI* updateUI)
{
    // A local copy is needed because email mode rewrites the path prefixes below.
    CUpdateJobOptions options = jobOptions;
    if (options.m_stdOutMode && options.m_emailMode)
        return E_FAIL;
    // Volumes are not supported together with email or self-extracting output; neither is updating
    // an existing archive in volumes, checked below.
    if (!options.m_volumeSizes.IsEmpty() && (options.m_emailMode || options.m_sfxMode))
        return E_NOTIMPL;

    CWideString const archivePath = options.m_archivePath.FinalPath();
    CFileFindInfo archiveInfo;
    bool const archiveExists = FindFile(archivePath, archiveInfo);
    CArchiveLink link;
    if (archiveExists) {
        if (archiveInfo.IsFolder())
            throw CTextError(CommandLineMessage::kNoSuchArchive);
        if (!options.m_volumeSizes.IsEmpty())
            return E_NOTIMPL;
        HRESULT const opened = OpenArchiveFile(archivePath, link, openUI);
        // The UI is told the open result before it is checked, including S_FALSE for a file that
        // opened but is not a recognised archive.
        RINOK(updateUI->ArchiveOpened(archivePath.Ptr(), opened));
        if (opened == S_FALSE) {
            // Not an archive: it must not be replaced by one.
            errorInfo.m_message = UpdateMessage::kNotAnArchive;
            errorInfo.m_fileName = archivePath;
            return E_FAIL;
        }
        RINOK(opened);
        if (link.m_volumePaths.Count() > 1) {
            errorInfo.m_systemError = static_cast<DWORD>(E_NOTIMPL);
            errorInfo.m_message = UpdateMessage::kMultiVolumeUpdate;
            return E_NOTIMPL;
        }
    }

    // Disk items.
    CObjectList<CDiskItem> diskItems;
    if (options.m_stdInMode) {
        CDiskItem& item = diskItems.AddNew();
        item.m_name = options.m_stdInItemName;
        // Standard input has no file behind it, so the size is set to the largest value and all
        // three times to now.
        item.m_size = ~UInt64(0);
        FILETIME now {};
        GetSystemTimeAsFileTime(&now);
        item.m_creationTime = item.m_lastAccessTime = item.m_lastWriteTime = now;
    } else {
        bool scan = false;
        for (CUpdateTarget const& target : options.m_targets)
            scan = scan || NeedsScanning(target.m_actionSet);
        if (scan) {
            RINOK(updateUI->ScanStart());
            CScanBreak scanBreak(updateUI);
            CScanErrors errors;
            HRESULT const scanned = ScanDiskItems(censor, diskItems, &scanBreak, errors);
            // Every scan error is reported before the scan result is checked; a UI failure ends
            // the job at once.
            for (int i = 0; i < errors.Count(); ++i)
                RINOK(updateUI->ScanPathFailed(errors.m_paths[i].Ptr(), errors.m_codes[i]));
            if (scanned != S_OK) {
                errorInfo.m_message = UpdateMessage::kScanningError;
                return scanned;
            }
            RINOK(updateUI->ScanEnd());
            // The archive never goes into itself. Only a file of the same
            // name can be it, so only those are given a full path (which
            // asks the system for the current folder each time).
            CWideString fullArchivePath;
            int nameStart = 0;
            if (GetFullPath(archivePath, fullArchivePath, nameStart)) {
                std::wstring_view const archiveName = DevicePathNamePart(fullArchivePath.View());
                // Walking backwards keeps Delete from shifting items not yet visited.
                for (int i = diskItems.Count() - 1; i >= 0; --i) {
                    CDiskItem const& item = diskItems[i];
                    if (item.IsFolder())
                        continue;
                    CWideString const itemPath = item.FullPath();
                    // The cheap name comparison filters first, so GetFullPath is called only for
                    // files named like the archive.
                    if (DevicePathNamePart(itemPath.View()) != archiveName)
                        continue;
                    CWideString fullItemPath;
                    if (GetFullPath(itemPath, fullItemPath, nameStart) && fullItemPath == fullArchivePath)
                        diskItems.Delete(i);
                }
            }
        }
    }

    CTemporaryFiles temporaryFiles;
    CTempFolder emailFolder;
    bool const useEmailFolder = options.m_emailMode && options.m_emailRemoveAfter;
    if (useEmailFolder) {
        if (!emailFolder.Create(L"KLbE"))
            return LastErrorResult();
        CWideString const prefix = emailFolder.Path() + L"\\";
        // The archive path and every target are moved into the email folder, which is removed with
        // its content when emailFolder goes out of scope after sending.
        options.m_archivePath.m_prefix = prefix;
        for (CUpdateTarget& target : options.m_targets)
            target.m_pathParts.m_prefix = prefix;
    }

    // Which parts each target is written with; the first target may be the
    // archive itself, written as a temporary file beside it.
    CObjectList<CArchivePathParts> targetPaths;
    for (int i = 0; i < options.m_targets.Count(); ++i) {
        CArchivePathParts parts = options.m_targets[i].m_pathParts;
        // Only the first target can be the archive itself. It is written to a temporary file when
        // the archive exists or a working folder is given, and never in email or volume mode.
        if (i == 0 && options.m_updateArchiveItself && !options.m_stdOutMode) {
            parts = options.m_archivePath;
            if ((archiveExists || !options.m_workingFolder.IsEmpty()) && !useEmailFolder
                && options.m_volumeSizes.IsEmpty()) {
                parts.m_temporary = true;
                if (!options.m_workingFolder.IsEmpty()) {
                    parts.m_temporaryPrefix = options.m_workingFolder;
                    // A separator is added when missing, so the prefix joins directly with the
                    // file name.
                    if (!IsDevicePathSeparator(parts.m_temporaryPrefix.Back()))
                        parts.m_temporaryPrefix += L'\\';
                } else {
                    parts.m_temporaryPrefix = parts.m_prefix;
                }
            }
        }
        targetPaths.Add(parts);
    }
    for (CArchivePathParts const& parts : targetPaths) {
        if (parts.m_temporary)
            continue;
        // Targets written under their final name must not overwrite an existing file.
        if (FileExists(parts.FinalPath())) {
            errorInfo.m_systemError = 0;
            errorInfo.m_message = UpdateMessage::kFileAlreadyExists;
            errorInfo.m_fileName = parts.FinalPath();
            return E_FAIL;
        }
    }

    CObjectList<CArchiveItemInfo> archiveItems;
    if (link.IsOpen())
        RINOK(ReadArchiveItems(link.InnermostReader(), censor, archiveInfo.m_lastWriteTime, archiveItems));

    // A packed archive (.tar.gz): the existing one as it was opened, a new
    // one by its name.
    CPackedFormat packed;
    bool isPacked = false;
    // An existing packed archive keeps the formats it was opened with. Only a new archive is
    // checked by name in FindPackedFormat.
    if (link.HasInner()) {
        isPacked = true;
        packed.m_outer = link.m_outerFormat;
        packed.m_inner = link.m_innerFormat;
        packed.m_itemName = link.m_outerDefaultItemName;
    } else if (!link.IsOpen()) {
        isPacked = FindPackedFormat(options, diskItems, packed);
    }
    CTargetWriters writers;
    // A null pointer tells WriteTarget that there is no existing archive, or that the output is
    // not packed.
    writers.m_existing = link.IsOpen() ? &link : nullptr;
    writers.m_packed = isPacked ? &packed : nullptr;

    for (int i = 0; i < options.m_targets.Count(); ++i) {
        CArchivePathParts& parts = targetPaths[i];
        bool const updating = i == 0 && archiveExists && options.m_updateArchiveItself;
        CWideString const finalPath = parts.FinalPath();
        RINOK(updateUI->ArchiveStart(options.m_stdOutMode ? nullptr : finalPath.Ptr(), updating));
        // Each file WriteTarget creates is recorded in temporaryFiles, so a failure in this or a
        // later target removes it.
        RINOK(WriteTarget(options.m_targets[i].m_actionSet, writers, options, parts, archiveItems, diskItems,
                          temporaryFiles.Files(), errorInfo, updateUI));
        RINOK(updateUI->ArchiveEnd());
    }

    // The existing archive is closed and released before ReplaceArchive renames the new file over
    // it.
    if (link.IsOpen()) {
        RINOK(link.Close());
        link.Release();
    }

    if (!targetPaths.IsEmpty() && targetPaths[0].m_temporary)
        RINOK(ReplaceArchive(targetPaths[0].TemporaryPath(), archivePath, archiveExists, archiveInfo.m_attributes,
                             errorInfo));
    // Kept only after a successful replacement. From here on, created archives stay even if
    // sending by email fails.
    temporaryFiles.Keep();

    if (options.m_emailMode) {
        for (CArchivePathParts const& parts : targetPaths) {
            CWideString fullPath;
            int nameStart = 0;
            // GetFullPath failing ends the job with E_FAIL and the system error. Targets before it
            // may already have been sent.
            if (!GetFullPath(parts.FinalPath(), fullPath, nameStart)) {
                errorInfo.m_systemError = GetLastError();
                return E_FAIL;
            }
            RINOK(SendFileByEmail(fullPath));
        }
    }
    return S_OK;
}

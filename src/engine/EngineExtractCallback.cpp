// The extract callback's answers to the reader.
#include "engine/EngineExtractCallback.h"

#include "core/PropValue.h"
#include "engine/CallbackGuard.h"
#include "engine/ExtractOutput.h"
#include "engine/FileSystemHelpers.h"
#include "engine/StoredPath.h"
#include "engine/Wildcard.h"
#include "engine/contract/ItemProperty.h"
#include "platform/base/FileNameIdentity.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileApi.h"

namespace {

// Builds every error message in this file by appending the path to fixed text, so "can not open
// output file " with "C:\out\a.txt" gives "can not open output file C:\out\a.txt".
CWideString ErrorText(const wchar_t* message, CWideString const& path) { return CWideString(message) + path; }

// A FILETIME property: true when it holds a time, false when empty; E_FAIL
// for another type.
HRESULT ReadTime(IArchiveReader* reader, UInt32 index, PROPID id, FILETIME& time, bool& known)
{
    CPropValue value;
    RINOK(reader->GetItemProperty(index, id, &value));
    // The flag is cleared only after the property read succeeds. A failed read therefore returns
    // the error and leaves the caller's flag and time as they were.
    known = false;
    if (value.vt == VT_FILETIME) {
        time = value.filetime;
        known = true;
    } else if (value.vt != VT_EMPTY) {
        return E_FAIL;
    }
    return S_OK;
}

// A VT_BOOL property is true for any value other than VARIANT_FALSE. An empty property counts as
// false, so an item whose reader reports no kpidIsFolder is treated as a file. Any other type
// returns E_FAIL and leaves the flag unchanged.
HRESULT ReadBool(IArchiveReader* reader, UInt32 index, PROPID id, bool& flag)
{
    CPropValue value;
    RINOK(reader->GetItemProperty(index, id, &value));
    if (value.vt == VT_BOOL)
        flag = value.boolVal != VARIANT_FALSE;
    else if (value.vt == VT_EMPTY)
        flag = false;
    else
        return E_FAIL;
    return S_OK;
}

// Widens any unsigned integer variant to 64 bits. A signed one counts only when it is not
// negative: a VT_I4 of -1 still writes `number` but returns false. Every other type, including
// empty, returns false, and the caller then treats the value as unknown.
bool ReadNumber(PROPVARIANT const& value, UInt64& number)
{
    switch (value.vt) {
    case VT_UI1: number = value.bVal; return true;
    case VT_UI2: number = value.uiVal; return true;
    case VT_UI4: number = value.ulVal; return true;
    case VT_UI8: number = value.uhVal; return true;
    case VT_I4: number = static_cast<UInt64>(value.lVal); return value.lVal >= 0;
    case VT_I8: number = static_cast<UInt64>(value.hVal); return value.hVal >= 0;
    default: return false;
    }
}

}

// The other methods use m_reader and m_ui, so this runs before the reader calls back. The archive
// write time and attributes become fallbacks for items that lack their own.
void CEngineExtractCallback::Init(IArchiveReader* reader, IExtractUI* ui, CWideString const& outputFolder,
                                  PathMode pathMode, OverwriteMode overwriteMode,
                                  CWideStringList const& partsToRemove, CWideString const& defaultItemName,
                                  FILETIME archiveWriteTime, DWORD archiveAttributes)
{
    m_reader = reader;
    m_ui = ui;
    // The final separator lets every disk path below be built by plain concatenation. For example,
    // "C:\out" becomes "C:\out\", and the parts of "a\b.txt" then join to "C:\out\a\b.txt".
    m_outputFolder = WithFinalSeparator(outputFolder);
    m_pathMode = pathMode;
    m_overwriteMode = overwriteMode;
    m_partsToRemove = partsToRemove;
    m_defaultItemName = defaultItemName;
    m_defaultWriteTime = archiveWriteTime;
    m_defaultAttributes = archiveAttributes;
}

HRESULT CEngineExtractCallback::SetTotal(UInt64 total)
{
    return GuardCallback([&] { return m_ui->SetTotal(total); });
}

HRESULT CEngineExtractCallback::SetCompleted(const UInt64* completed)
{
    return GuardCallback([&] { return m_ui->SetCompleted(completed); });
}

// Runs only for items being extracted, because GetStreamFor returns before calling it in any other
// ask mode. It fills the current-item members and stops at the first failing read. When the
// attributes are empty, the archive's attributes from Init are stored, but m_attributesKnown stays
// false, so SetOperationResult does not apply them.
HRESULT CEngineExtractCallback::ReadItemProperties(UInt32 index)
{
    CPropValue value;
    RINOK(m_reader->GetItemProperty(index, kpidAttributes, &value));
    m_attributesKnown = false;
    m_attributes = m_defaultAttributes;
    if (value.vt == VT_UI4) {
        m_attributes = value.ulVal;
        m_attributesKnown = true;
    } else if (value.vt != VT_EMPTY) {
        return E_OUTOFMEMORY;
    }
    RINOK(ReadBool(m_reader, index, kpidIsFolder, m_isFolder));
    RINOK(ReadTime(m_reader, index, kpidCreationTime, m_creationTime, m_creationTimeKnown));
    RINOK(ReadTime(m_reader, index, kpidWriteTime, m_writeTime, m_writeTimeKnown));
    RINOK(ReadTime(m_reader, index, kpidAccessTime, m_accessTime, m_accessTimeKnown));
    value.Clear();
    RINOK(m_reader->GetItemProperty(index, kpidSize, &value));
    // An unknown size, or one the reader gives as a negative signed number, leaves m_sizeKnown
    // false. The overwrite prompt then receives a null size for the archive item.
    m_sizeKnown = ReadNumber(value, m_size);
    return ReadBool(m_reader, index, kpidIsAnti, m_isDeletionMarker);
}

// The stored path is split here only to see that it has some part and, for CurrentPaths, to
// compare and drop its leading parts. The chosen text is then cleaned and split again, and any
// part that cleans to nothing is removed. So true can come back with an empty list, which the
// caller handles.
bool CEngineExtractCallback::MakeRelativeParts(CWideStringList& parts) const
{
    CWideStringList stored;
    SplitPathParts(m_storedPath, stored);
    if (stored.IsEmpty())
        return false;
    CWideString relative;
    switch (m_pathMode) {
    case PathMode::FullPaths:
        relative = m_storedPath;
        break;
    case PathMode::CurrentPaths: {
        // Example: with "docs" to remove, stored "docs\a\b.txt" matches its first part under
        // SameFileName and leaves "a\b.txt". Stored "other\b.txt" returns false. Stored "docs"
        // alone also returns false, since no part would remain.
        int const removed = m_partsToRemove.Count();
        if (removed >= stored.Count())
            return false;
        for (int i = 0; i < removed; ++i) {
            if (!SameFileName(stored[i].View(), m_partsToRemove[i].View()))
                return false;
        }
        relative = JoinPathParts(stored, removed);
        break;
    }
    case PathMode::NoPaths:
        // Only the last stored part is kept, so "a\b\c.txt" is written as "c.txt" directly in the
        // output folder.
        relative = stored.Back();
        break;
    }
    SplitPathParts(CleanStoredPath(relative), parts);
    // Walks backwards so that Delete does not shift parts that are still to be visited.
    for (int i = parts.Count() - 1; i >= 0; --i) {
        parts[i] = CleanPathPart(parts[i]);
        if (parts[i].IsEmpty())
            parts.Delete(i);
    }
    return true;
}

HRESULT CEngineExtractCallback::HandleExistingFile(CFileFindInfo const& existing, bool& skip)
{
    skip = false;
    switch (m_overwriteMode) {
    // The user's answer can change m_overwriteMode for every later item of this extraction. The
    // archive item's time and size go to the prompt only when they are known.
    case OverwriteMode::AskBefore: {
        OverwriteAnswer answer = OverwriteAnswer::Cancel;
        RINOK(m_ui->ConfirmOverwrite(m_diskPath.Ptr(), &existing.m_lastWriteTime, &existing.m_size,
                                     m_storedPath.Ptr(), m_writeTimeKnown ? &m_writeTime : nullptr,
                                     m_sizeKnown ? &m_size : nullptr, &answer));
        switch (answer) {
        case OverwriteAnswer::Yes:
            break;
        case OverwriteAnswer::YesToAll:
            m_overwriteMode = OverwriteMode::OverwriteAll;
            break;
        case OverwriteAnswer::No:
            skip = true;
            return S_OK;
        case OverwriteAnswer::NoToAll:
            m_overwriteMode = OverwriteMode::SkipExisting;
            skip = true;
            return S_OK;
        case OverwriteAnswer::AutoRename:
            m_overwriteMode = OverwriteMode::RenameNew;
            // The recursion runs the RenameNew case, which gives the new file a free name and
            // leaves the existing file untouched.
            return HandleExistingFile(existing, skip);
        case OverwriteAnswer::Cancel:
            return E_ABORT;
        default:
            return E_OUTOFMEMORY;
        }
        break;
    }
    case OverwriteMode::SkipExisting:
        skip = true;
        return S_OK;
    case OverwriteMode::RenameNew:
        // AutoRenamePath changes m_diskPath in place to a free name. The caller then creates the
        // new file under that name, inside the same held folder.
        if (!AutoRenamePath(m_diskPath)) {
            RINOK(m_ui->ReportError(ErrorText(L"ERROR: Can not create file with auto name ", m_diskPath).Ptr()));
            return E_FAIL;
        }
        return S_OK;
    case OverwriteMode::RenameExisting: {
        // The existing entry is moved away to an auto name, so that the new file can take the
        // original name.
        CWideString renamed = m_diskPath;
        if (!AutoRenamePath(renamed)) {
            RINOK(m_ui->ReportError(ErrorText(L"ERROR: Can not create file with auto name ", m_diskPath).Ptr()));
            return E_FAIL;
        }
        if (!MoveItem(m_diskPath, renamed)) {
            RINOK(m_ui->ReportError(ErrorText(L"ERROR: Can not rename existing file ", m_diskPath).Ptr()));
            return E_FAIL;
        }
        return S_OK;
    }
    case OverwriteMode::OverwriteAll:
        break;
    }
    // Overwriting: the old entry goes first (a link goes itself, never its
    // target), so that the new file is always created new.
    if (existing.IsFolder() && !existing.IsLink()) {
        RINOK(m_ui->ReportError(ErrorText(L"ERROR: Can not delete output file ", m_diskPath).Ptr()));
        return E_FAIL;
    }
    if (!DeleteFileAlways(m_diskPath)) {
        RINOK(m_ui->ReportError(ErrorText(L"ERROR: Can not delete output file ", m_diskPath).Ptr()));
        return E_FAIL;
    }
    return S_OK;
}

// Runs for every item in any ask mode. It first resets the per-item state, then reads the path,
// position and encrypted flag, which PrepareOperation and SetOperationResult use. Only Extract
// mode goes on to build the disk path and open output. S_OK with a null stream means the item is
// not written; any error has already gone to the UI, so extraction continues with the next item.
HRESULT CEngineExtractCallback::GetStreamFor(UInt32 index, IWriteStream** stream, AskMode askMode)
{
    *stream = nullptr;
    m_outStream.Release();
    m_encrypted = false;
    m_positionKnown = false;
    m_extractMode = false;
    m_attributesKnown = false;

    CPropValue value;
    RINOK(m_reader->GetItemProperty(index, kpidPath, &value));
    if (value.vt == VT_BSTR)
        m_storedPath = value.bstrVal;
    else if (value.vt == VT_EMPTY)
        m_storedPath = m_defaultItemName;
    else
        return E_FAIL;
    // An empty stored path, as well as a missing one, falls back to the default item name.
    if (m_storedPath.IsEmpty())
        m_storedPath = m_defaultItemName;
    value.Clear();
    // A known position marks a piece of a split item. Its file is opened instead of created new,
    // and writing starts at that offset.
    RINOK(m_reader->GetItemProperty(index, kpidPosition, &value));
    if (value.vt == VT_UI8) {
        m_position = value.uhVal;
        m_positionKnown = true;
    } else if (value.vt != VT_EMPTY) {
        return E_FAIL;
    }
    RINOK(ReadBool(m_reader, index, kpidEncrypted, m_encrypted));

    if (askMode != AskMode::Extract)
        return S_OK;
    RINOK(ReadItemProperties(index));

    CWideStringList parts;
    if (!MakeRelativeParts(parts))
        return E_FAIL;
    if (parts.IsEmpty()) {
        // Nothing usable is left of the stored name ("..", "\"): a folder is the
        // output folder itself; a file cannot be written anywhere safe.
        if (m_isFolder)
            return S_OK;
        RINOK(m_ui->ReportError(ErrorText(L"can not open output file ", m_outputFolder + m_storedPath).Ptr()));
        return S_OK;
    }

    // For a file, the last part is its own name. So the parts "a", "b", "c.txt" give two folders,
    // while a folder item uses all of its parts.
    int const folderCount = m_isFolder ? parts.Count() : parts.Count() - 1;
    // The folders are made and held open level by level (never through a
    // link); the item's file is then created in the innermost one.
    bool folderReady = false;
    // A deletion marker creates no folders, so folderReady stays false and any later work on it
    // goes by path.
    if (!m_isDeletionMarker) {
        FolderChainResult const chain = m_folders.Enter(m_outputFolder, parts, folderCount);
        if (chain != FolderChainResult::Created) {
            CWideString folder = m_outputFolder;
            for (int i = 0; i < folderCount; ++i)
                folder += parts[i] + L"\\";
            // A folder that cannot be made fails each file below it as that file.
            RINOK(m_ui->ReportError(chain == FolderChainResult::LinkOnPath
                                        ? ErrorText(L"ERROR: Symbolic link on the output path, not followed: ", folder).Ptr()
                                        : ErrorText(L"can not open output file ", m_outputFolder + JoinPathParts(parts)).Ptr()));
            // S_OK with no stream lets the reader go on to the next item after the error is
            // reported.
            return S_OK;
        }
        folderReady = true;
    }
    m_diskPath = m_outputFolder + JoinPathParts(parts);
    if (m_isFolder) {
        if (m_isDeletionMarker) {
            // A folder deletion marker removes the folder only when the path is not a link.
            if (!IsLinkPath(m_diskPath))
                RemoveFolder(m_diskPath);
        } else {
            FILETIME const time = m_writeTimeKnown ? m_writeTime : m_defaultWriteTime;
            // The write time is set through the open handle of the innermost chain folder. When
            // the item has no time of its own, the archive's write time is used.
            SetFileTime(m_folders.Current(), nullptr, nullptr, &time);
            // This flag tells SetOperationResult to apply the folder's attributes after the item
            // finishes.
            m_extractMode = true;
        }
        return S_OK;
    }

    if (m_positionKnown && IsLinkPath(m_diskPath)) {
        // Pieces of a split item go into the existing file: never through a link.
        RINOK(m_ui->ReportError(ErrorText(L"can not open output file ", m_diskPath).Ptr()));
        return S_OK;
    }
    CComPtr<COutFileStream> output(new COutFileStream);
    // The new file is created first; only when the name is taken does the
    // overwrite mode decide (one look-up less for every new file).
    HRESULT opened = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    // OpenOrCreate keeps the data already written by earlier pieces of the same item.
    if (m_positionKnown)
        opened = output->Create(m_diskPath, FileCreateMode::OpenOrCreate);
    else if (folderReady)
        opened = output->CreateBelow(m_folders.Current(), parts.Back());
    if (opened == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)) {
        CFileFindInfo existing;
        // If nothing is found under the name, no overwrite mode runs and the create is simply
        // tried again.
        if (FindFile(m_diskPath, existing)) {
            bool skip = false;
            RINOK(HandleExistingFile(existing, skip));
            if (skip)
                return S_OK;
        }
        if (m_isDeletionMarker)
            return S_OK;
        // Into the same open folder, under the name the overwrite mode left.
        std::wstring_view const name = DevicePathNamePart(m_diskPath.Ptr());
        opened = folderReady ? output->CreateBelow(m_folders.Current(), CWideString(name.data(), static_cast<int>(name.size())))
                             : output->Create(m_diskPath, FileCreateMode::CreateNew);
    }
    // A seek failure is reported the same way as an open failure.
    if (opened == S_OK && m_positionKnown)
        opened = output->Seek(static_cast<Int64>(m_position), STREAM_SEEK_SET, nullptr);
    if (opened != S_OK) {
        RINOK(m_ui->ReportError(ErrorText(L"can not open output file ", m_diskPath).Ptr()));
        return S_OK;
    }
    // m_outStream keeps its own reference, so that SetOperationResult can set times and close the
    // file. The reader receives the detached one.
    m_outStream = output;
    m_extractMode = true;
    *stream = output.Detach();
    return S_OK;
}

HRESULT CEngineExtractCallback::GetStream(UInt32 index, IWriteStream** stream, Int32 askMode)
{
    return GuardCallback([&] { return GetStreamFor(index, stream, static_cast<AskMode>(askMode)); });
}

// For every mode other than Extract, the flag is cleared so that SetOperationResult sets no
// attributes. The item's position goes to the UI only when known.
HRESULT CEngineExtractCallback::PrepareOperation(Int32 askMode)
{
    return GuardCallback([&] {
        if (static_cast<AskMode>(askMode) != AskMode::Extract)
            m_extractMode = false;
        return m_ui->BeginItem(m_storedPath.Ptr(), static_cast<AskMode>(askMode),
                               m_positionKnown ? &m_position : nullptr);
    });
}

HRESULT CEngineExtractCallback::SetOperationResult(Int32 result)
{
    return GuardCallback([&]() -> HRESULT {
        // A result outside the known range drops the output stream and fails without reporting
        // ItemDone.
        if (result < static_cast<Int32>(ItemResult::Ok) || result > static_cast<Int32>(ItemResult::CrcError)) {
            m_outStream.Release();
            return E_FAIL;
        }
        if (m_outStream) {
            // Time and attributes go onto the open file: nothing looks it up
            // by name again.
            FILETIME const time = m_writeTimeKnown ? m_writeTime : m_defaultWriteTime;
            // The time is set before Close, because it goes through the still-open stream. A time
            // failure does not stop the close.
            HRESULT const timed = m_outStream->SetTimes(nullptr, nullptr, &time);
            if (m_extractMode && m_attributesKnown)
                m_outStream->SetAttributes(SafeExtractedAttributes(m_attributes, m_isFolder));
            HRESULT const closed = m_outStream->Close();
            m_outStream.Release();
            m_extractMode = false;
            // When both steps fail, the close error is the one returned.
            if (closed != S_OK || timed != S_OK) {
                RINOK(m_ui->ReportError(ErrorText(L"can not close output file ", m_diskPath).Ptr()));
                return closed != S_OK ? closed : timed;
            }
        }
        // Only items that had no output stream, such as folders, still have m_extractMode set
        // here. For a folder the held chain handle is tried first, and the path is used when that
        // fails. For any other item the path is used directly.
        if (m_extractMode && m_attributesKnown) {
            DWORD const attributes = SafeExtractedAttributes(m_attributes, m_isFolder);
            if (!m_isFolder || !SetFileAttributesOfHandle(m_folders.Current(), attributes))
                SetItemAttributes(m_diskPath, attributes);
        }
        m_extractMode = false;
        return m_ui->ItemDone(static_cast<ItemResult>(result), m_encrypted);
    });
}

HRESULT CEngineExtractCallback::GetPassword(BSTR* password)
{
    return GuardCallback([&]() -> HRESULT {
        // The UI is asked for a password source only until one is found. The found source is kept
        // for later items.
        if (!m_passwordSource) {
            HRESULT const found = m_ui->QueryInterface(IPasswordSource::kInterfaceId,
                                                       reinterpret_cast<void**>(m_passwordSource.Out()));
            if (found != S_OK || !m_passwordSource) {
                // No one to ask: an empty password, so encrypted items fail their check.
                *password = SysAllocString(L"");
                return S_OK;
            }
        }
        return m_passwordSource->GetPassword(password);
    });
}

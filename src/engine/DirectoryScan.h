// Directory scanning: the files and folders on disk that a censor selects.
//
// The scanner walks only the folders the censor can reach. A name without
// wildcards is looked up directly instead of listing its folder, and
// subfolders are entered only when a recursive or multi-part item, a child
// node of the censor, or an included folder asks for it. Paths that cannot be
// read are collected in the error lists and the scan goes on; only the scan
// callback can stop it.
//
// Symbolic links: a link to a file stands for that file (its data and
// attributes are the target's). A link to a folder met in a listing is added
// like a folder when selected but never entered, so link loops cannot make a
// scan run away; a folder link named literally (an item or a censor child
// node) is followed, since that is one explicit step. A link whose target is
// missing is never added: when it would be selected it is recorded as an
// error with ERROR_FILE_NOT_FOUND.
#pragma once

#include "core/RecordList.h"
#include "engine/Censor.h"
#include "platform/base/FileTime.h"
#include "platform/base/HResult.h"

#include <memory>

// A scan holds one of these for every file it selects, so the path on disk is
// not stored whole: it is the disk prefix of the item's folder, shared by all
// the items found in it, followed by the end of the stored name.
struct CDiskItem {
    DWORD m_attributes { 0 };
    FILETIME m_creationTime {};
    FILETIME m_lastAccessTime {};
    FILETIME m_lastWriteTime {};
    UInt64 m_size { 0 };
    CWideString m_name; // relative to the censor group, parts joined with '\' (as stored in an archive)

    bool IsFolder() const;
    // The group prefix + disk path, to open the file; the stored name unless
    // a path was set.
    CWideString FullPath() const;
    // Sets the path on disk (after m_name): `prefix` followed by m_name from
    // `nameStart` on. The prefix may be shared with other items.
    void SetFullPath(std::shared_ptr<CWideString const> prefix, int nameStart);
    void SetFullPath(CWideString const& path);

private:
    std::shared_ptr<CWideString const> m_diskPrefix;
    int m_nameStart { 0 };
};

// Paths that could not be scanned, with a system error number each, or E_FAIL
// for a name that was found with the wrong kind (a file where a folder was
// named, or the other way round). The two lists run in parallel.
struct CScanErrors {
    CWideStringList m_paths;
    CRecordList<UInt32> m_codes;

    void Add(CWideString const& path, UInt32 code);
    int Count() const { return m_paths.Count(); }
    bool IsEmpty() const { return m_paths.IsEmpty(); }
};

// Asked before each folder and each folder entry is handled; anything but
// S_OK stops the scan with that result.
class IScanCallback {
public:
    virtual ~IScanCallback() = default;
    virtual HRESULT ScanStep() = 0;
};

// Scans every group of the censor in order; stops at the first group that
// fails. `callback` may be null.
HRESULT ScanDiskItems(CCensor const& censor, CObjectList<CDiskItem>& items, IScanCallback* callback,
                      CScanErrors& errors);

// Whether a scan goes into the subfolders of the folder it lists even when
// the censor node does not ask for it (below an included folder, or below a
// recursive item).
enum class EnterSubfolders {
    No,
    Yes,
};

// Scans below one censor node. `diskPrefix` and `storedPrefix` are empty or end
// in '\'; `extraParts` are the folder names walked below `node` without a
// child node of their own.
HRESULT ScanNode(CCensorNode const& node, CWideString const& diskPrefix, CWideString const& storedPrefix,
                 CWideStringList const& extraParts, EnterSubfolders enterSubfolders, CObjectList<CDiskItem>& items,
                 IScanCallback* callback, CScanErrors& errors);

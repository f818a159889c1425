// The update engine: commands A, U and D and every update mode.
//
// UpdateArchiveJob opens the existing archive (ArchiveOpen.h), scans the disk
// through the censor, pairs disk items with archive items (UpdatePair.h),
// and has the format's writer produce each target archive. The archive
// itself is never rewritten in place: the new archive is written to a
// temporary file in the archive's folder (or the working folder), forced to
// disk, and renamed over the old one in one step, so that a failure or a kill
// at any moment leaves either the old archive or the new one under its name.
// Volumes, a self-extracting module in front and the hand-off to the mail
// program are options of the job. Text errors (CTextError) and number errors
// (CSystemError) are raised for the failures that have them.
#pragma once

#include "engine/ArchiveJobOptions.h"
#include "engine/ArchiveLink.h"
#include "engine/OpenUI.h"
#include "engine/UpdatePair.h"
#include "engine/UpdateUI.h"

HRESULT UpdateArchiveJob(CCensor const& censor, CUpdateJobOptions const& options, CUpdateErrorInfo& errorInfo,
                         IOpenUI* openUI, IUpdateUI* updateUI);

// A packed archive written in one pass: an archive format (tar) whose output
// is compressed by a one-item format (gzip, bzip2), as in .tar.gz or .tbz2.
struct CPackedFormat {
    CFormatInfo m_outer;    // the compressor
    CFormatInfo m_inner;    // the archive format inside
    CWideString m_itemName; // the name of the compressor's single item ("backup.tar")
};

// What WriteTarget writes with: the existing archive (null for a new one) and,
// for a packed archive, the two formats.
struct CTargetWriters {
    CArchiveLink* m_existing { nullptr };
    CPackedFormat const* m_packed { nullptr };
};

// Writes one target archive with `actionSet`. The files it creates are added
// to `temporaryFiles` (the caller deletes them when the job fails).
HRESULT WriteTarget(CUpdateActionSet const& actionSet, CTargetWriters const& writers,
                    CUpdateJobOptions const& options, CArchivePathParts& pathParts,
                    CObjectList<CArchiveItemInfo> const& archiveItems, CObjectList<CDiskItem> const& diskItems,
                    CWideStringList& temporaryFiles, CUpdateErrorInfo& errorInfo, IUpdateUI* ui);

// Runs `archiveWriter` into a pipe and `compressor` from the pipe into `output`
// on a second thread: a packed archive in one pass, the compressor's single
// item named `itemName`. The first failure of either is the result.
HRESULT WritePacked(IArchiveWriter* archiveWriter, IArchiveWriter* compressor, CWideString const& itemName,
                    IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback);

// Passes method properties to a writer that answers IPropertySetter: decimal
// digits become UI4 (UI8 when larger), other text BSTR, no value VT_EMPTY.
HRESULT SetMethodProperties(IUnknown* writer, CObjectList<CMethodProperty> const& properties);

// Hands a file to the mail program as an attachment. The path goes to the
// program as one argument of its own, so no quoting or length limit applies.
HRESULT SendFileByEmail(CWideString const& fullPath);

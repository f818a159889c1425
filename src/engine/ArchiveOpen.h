// Opening archive files: picking the handler, the inner archive of a packed
// file, further volumes.
//
// OpenArchiveFile is the entry point for everyone who opens an archive (the
// extraction and update engines, the archive folders). It tries the formats
// whose extension matches the file name first and falls back to the start
// signatures found in the first 200 KiB. When the opened archive offers its
// single item as a stream (a .tgz, a .tar.bz2, a split .001 set), the archive
// inside is opened as a second level, by its stored name and, when the formats
// of that name decline it, by its signature; a failure there only leaves the
// link one level deep.
#pragma once

#include "engine/ArchiveLink.h"
#include "engine/EngineOpenCallback.h"
#include "engine/OpenUI.h"

// How many bytes from the start of a file are searched for format signatures.
constexpr UInt32 kSignatureSearchSize = 204800;

// What the archive is opened for.
enum class OpenPurpose {
    Any,
    // One extraction (or test) of the items in archive order and nothing
    // else: an inner archive in a stream that cannot be read again cheaply
    // (a tar in a .tgz) is opened for a single pass when its reader offers it.
    OnePassExtraction,
};

// Opens the archive at `path` (a device path) into `link`, which is released
// first. S_OK opened; S_FALSE no handler recognised the file; E_ABORT; or a
// system or handler error. The caller has checked that the file exists.
HRESULT OpenArchiveFile(CWideString const& path, CArchiveLink& link, IOpenUI* ui,
                        OpenPurpose purpose = OpenPurpose::Any);

// The result of OpenWithFormatChoice: the reader, the loaded library that made
// it, the format's record and the name of its nameless content.
struct COpenedFormat {
    CComPtr<IArchiveReader> m_reader;
    HMODULE m_library { nullptr };
    CFormatInfo m_format;
    CWideString m_defaultItemName;
    bool m_onePass { false }; // opened through IOnePassReader
};

// Offers `stream` to the candidate formats in turn and keeps the first that
// opens it: the formats that list the file's extension when there are any
// (and no others), else every format, those whose signature occurs in the
// first bytes first. `fileName` is the
// name without folder. Same results as OpenArchiveFile; on success the caller
// owns `opened.m_library` (see CArchiveLink). With `onePass`, a reader that
// offers IOnePassReader is opened for a single pass.
enum class FormatChoice {
    ByExtension, // the formats that list the name's extension when there are any
    BySignature, // every format, by the signatures in the first bytes, whatever the name
};
HRESULT OpenWithFormatChoice(ISeekReadStream* stream, CWideString const& fileName,
                             CObjectList<CFormatInfo> const& formats, CEngineOpenCallback* callback,
                             COpenedFormat& opened, FormatChoice choice = FormatChoice::ByExtension,
                             bool onePass = false);

// The formats tried for a file name and its first bytes, in order (`head`,
// up to kSignatureSearchSize, is only looked at when no format lists the
// extension). Indices into `formats`.
CRecordList<int> OrderFormatCandidates(CObjectList<CFormatInfo> const& formats, CWideString const& fileName,
                                       UInt8 const* head, UInt32 headSize);

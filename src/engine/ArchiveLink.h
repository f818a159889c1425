// CArchiveLink: an opened archive, one or two levels deep.
//
// The outer level is the archive file itself; the inner level, when present,
// is an archive found inside the outer one's single item (a packed tar in a
// .tgz, the joined whole of a split set). Each level keeps its reader, the
// handler library that made it, its format record and the name its nameless
// content gets. Callers work with the innermost level. The link owns its
// readers and libraries: destroying it (or Close) releases the readers, then
// unloads the libraries.
//
// The archive folders (KelbraServer) and the extraction and update engines
// open archives through OpenArchiveFile (ArchiveOpen.h), which fills a link.
#pragma once

#include "core/WideStringList.h"
#include "engine/FormatList.h"
#include "engine/contract/HandlerInterfaces.h"
#include "platform/base/ComPtr.h"
#include "platform/system/Module.h"

class CArchiveLink {
public:
    CArchiveLink() = default;
    ~CArchiveLink() { Release(); }
    CArchiveLink(CArchiveLink const&) = delete;
    CArchiveLink& operator=(CArchiveLink const&) = delete;

    // Closes both readers (Close on each; the first failure is returned) and
    // keeps the link otherwise intact until it is destroyed or released.
    HRESULT Close();
    // Releases the readers, then unloads the libraries; the link is empty again.
    void Release();
    // Reads the outer level's item on to its end when an inner archive was
    // opened in it, so that the outer format's checks (the gzip CRC and
    // length, the bzip2 stream CRC) run although the inner reader stops at its
    // own end marker or read only some items. S_OK without an inner level;
    // a failed check or cut data is HRESULT_FROM_WIN32(ERROR_INVALID_DATA).
    HRESULT ReadOuterToEnd();

    bool IsOpen() const { return m_outerReader != nullptr; }
    bool HasInner() const { return m_innerReader != nullptr; }
    IArchiveReader* InnermostReader() const { return HasInner() ? m_innerReader.Get() : m_outerReader.Get(); }
    CWideString const& InnermostDefaultItemName() const
    {
        return HasInner() ? m_innerDefaultItemName : m_outerDefaultItemName;
    }
    CFormatInfo const& InnermostFormat() const { return HasInner() ? m_innerFormat : m_outerFormat; }

    HMODULE m_outerLibrary { nullptr };
    HMODULE m_innerLibrary { nullptr };
    CComPtr<IArchiveReader> m_outerReader;
    CComPtr<IArchiveReader> m_innerReader;
    // The outer item's stream the inner reader reads.
    CComPtr<ISeekReadStream> m_innerStream;
    // The inner reader was opened for one extraction in a single pass
    // (IOnePassReader): it knows only the items it has read so far.
    bool m_innerOnePass { false };
    CWideString m_outerDefaultItemName;
    CWideString m_innerDefaultItemName;
    CFormatInfo m_outerFormat;
    CFormatInfo m_innerFormat;
    // The files that make up the opened archive: the archive path first, then
    // every further volume the handler opened.
    CWideStringList m_volumePaths;
};

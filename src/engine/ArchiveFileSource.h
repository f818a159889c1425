// CArchiveFileSource: what an open callback tells a format handler about the
// archive file being opened, and the further volumes it finds beside it. The
// handler asks for the file's name, size, attributes and times; once it says
// that it reads an inner archive, only that inner name is known. Both the
// engine's open callback and the one the folders hand a folder plug-in answer
// the handler through this one piece.
#pragma once

#include "core/PropValue.h"
#include "engine/FileFind.h"
#include "engine/InFileStream.h"
#include "platform/base/ComPtr.h"

class CArchiveFileSource {
public:
    // The folder (ending in '\', or empty) and what the file layer reports
    // about the archive file.
    void SetArchiveFile(CWideString const& folderPrefix, CFileFindInfo const& info);
    // From now on the handler reads an inner archive of this name.
    void SetInnerArchiveName(CWideString const& name);

    CWideString const& FolderPrefix() const { return m_folderPrefix; }
    bool InInnerArchiveMode() const { return m_innerArchiveMode; }

    // Property `id` of the archive file (name 4, folder flag 6, size 7,
    // attributes 9, times 10 to 12), or the inner archive's name as 4; any
    // other property stays VT_EMPTY.
    void GetProperty(PROPID id, CPropValue& value) const;

    // Opens the volume `name` beside the archive file. S_FALSE without a file
    // in inner-archive mode, for a name that reaches into another folder, and
    // when nothing (or a folder) is there; an open failure gives its error.
    HRESULT OpenVolume(const wchar_t* name, CComPtr<CInFileStream>& file) const;

private:
    CWideString m_folderPrefix;
    CFileFindInfo m_info;
    bool m_innerArchiveMode { false };
    CWideString m_innerArchiveName;
};

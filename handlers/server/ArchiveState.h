// CArchiveState: one opened archive shared by every folder object shown from
// it: the engine's link to the archive (one or two levels), the folder tree
// of its items, the archive file's identity for change checks, and the
// changes, which rewrite the archive and open it afresh.
#pragma once

#include "engine/ArchiveLink.h"
#include "engine/FileFind.h"
#include "handlers/server/ArchiveRewrite.h"
#include "handlers/server/ArchiveTree.h"
#include "handlers/server/ServerCallbacks.h"

#include <memory>

class CArchiveState {
public:
    // Opens the archive file at `path`; S_FALSE when no format opens it.
    HRESULT Open(CWideString const& path, IOpenProgress* callback);
    // Opens an archive given as a stream named `name`; it cannot be changed.
    HRESULT OpenStream(ISeekReadStream* stream, CWideString const& name, IOpenProgress* callback);

    bool CanChange() const { return !m_path.IsEmpty(); }
    // Changes can be written: there is a file, and its format has a writer
    // (disc images, cpio and ar archives are read only).
    bool CanRewrite() const { return CanChange() && m_link.InnermostFormat().m_canUpdate; }
    CWideString const& Path() const { return m_path; }
    CArchiveLink& Link() { return m_link; }
    std::shared_ptr<CArchiveTree> const& Tree() const { return m_tree; }
    CWideString FormatName() const { return m_link.InnermostFormat().m_name; }

    // True when the archive file's size or last write time differs from what
    // was opened.
    bool FileChanged() const;
    // Opens the file again when it changed on disk.
    HRESULT RefreshIfChanged();

    // A password that decoded the archive's encrypted items.
    void RememberPassword(CWideString const& password);

    // Rewrites the archive with `change`, then opens it again.
    HRESULT Apply(CArchiveChange const& change, IProgressSink* progress);

    CArchiveProtection& Protection() { return m_protection; }

private:
    HRESULT Reopen();
    void RememberOpenPassword(COpenUIAdapter& ui);
    HRESULT BuildTree();

    CWideString m_path;
    CFileFindInfo m_fileInfo;
    CArchiveLink m_link;
    std::shared_ptr<CArchiveTree> m_tree;
    CArchiveProtection m_protection;
};

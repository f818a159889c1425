// CExtractFolderChain: the folders that extraction writes into, held open.
//
// The output folder is opened once; every level below it is created and
// opened relative to the level above, never through a symbolic link, so a
// link placed on the path (before or during the extraction) is never followed
// and no level is looked up by its whole path again. The chain of the last
// item stays open: items of one folder, which usually follow each other, are
// created in it without a single look-up, and a neighbouring folder costs only
// the levels that differ.
#pragma once

#include "core/WideStringList.h"
#include "engine/ExtractOutput.h"
#include "platform/base/Types.h"

#include <vector>

class CExtractFolderChain {
public:
    CExtractFolderChain() = default;
    ~CExtractFolderChain();
    CExtractFolderChain(CExtractFolderChain const&) = delete;
    CExtractFolderChain& operator=(CExtractFolderChain const&) = delete;

    // Makes `root` (a folder that exists; a link there is the user's choice
    // and is followed) + parts[0] + ... + parts[count - 1] the current folder,
    // creating the levels that are missing. On Failed the last error says why.
    FolderChainResult Enter(CWideString const& root, CWideStringList const& parts, int count);
    // The current folder after a successful Enter.
    HANDLE Current() const;
    // Closes every level (the next Enter opens them again).
    void Close();

private:
    struct CLevel {
        CWideString name;
        HANDLE handle;
    };

    CWideString m_root;
    HANDLE m_rootHandle { INVALID_HANDLE_VALUE };
    std::vector<CLevel> m_levels;
    // The current folder when it lies deeper than the levels held open.
    HANDLE m_deep { INVALID_HANDLE_VALUE };
};

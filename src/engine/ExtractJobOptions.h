// CExtractJobOptions: what the extraction engine is told to do, filled by the
// extract driver (or kelbra-cli) from a CArchiveJobOptions.
#pragma once

#include "engine/ArchiveJobOptions.h"
#include "engine/FileFind.h"

// Which part of a stored path the output path keeps.
enum class PathMode : Int32 {
    FullPaths = 0,    // the whole stored path (commands T and X)
    CurrentPaths = 1, // the stored path without given leading parts
    NoPaths = 2,      // the name only (command E)
};

struct CExtractJobOptions {
    bool m_stdOutMode { false }; // carried; the engine always writes files
    bool m_testMode { false };
    PathMode m_pathMode { PathMode::FullPaths };
    CWideString m_outputFolder;
    bool m_yesToAll { false };
    CWideString m_defaultItemName; // set per archive
    CFileFindInfo m_archiveInfo;   // the archive file being extracted
    OverwriteMode m_overwriteMode { OverwriteMode::AskBefore };
};

// The extraction options for a parsed command (T, E or X).
CExtractJobOptions ExtractOptionsFromJob(CArchiveJobOptions const& job);

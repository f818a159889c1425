// Extraction options from a parsed command.
#include "engine/ExtractJobOptions.h"

CExtractJobOptions ExtractOptionsFromJob(CArchiveJobOptions const& job)
{
    CExtractJobOptions options;
    options.m_stdOutMode = job.m_stdOutMode;
    options.m_testMode = job.m_command == CommandKind::Test;
    // Only the Extract command drops stored folders (NoPaths). Test and every other command keep
    // full paths, and m_testMode is true for Test alone.
    options.m_pathMode = job.m_command == CommandKind::Extract ? PathMode::NoPaths : PathMode::FullPaths;
    options.m_outputFolder = job.m_outputFolder;
    options.m_yesToAll = job.m_yesToAll;
    options.m_overwriteMode = job.m_overwriteMode;
    return options;
}

// The job record a command string turns into: CArchiveJobOptions with its
// update section CUpdateJobOptions, and the enumerations they use.
//
// BuildJobOptions (ArchiveCommandLine.h) fills it; the extraction engine
// reads the extract-side fields, the update engine the update section.
#pragma once

#include "core/RecordList.h"
#include "engine/ArchivePathParts.h"
#include "engine/Censor.h"
#include "engine/UpdateActionSet.h"
#include "platform/base/Guid.h"

// The command letter's kind; the value is its row in kArchiveCommandTable.
enum class CommandKind : Int32 {
    Add = 0,         // A
    Update = 1,      // U
    Delete = 2,      // D
    Test = 3,        // T
    Extract = 4,     // E: without stored folder paths
    ExtractFull = 5, // X: with stored folder paths
    List = 6,        // L
};

constexpr bool IsUpdateCommand(CommandKind command) { return command <= CommandKind::Delete; }
constexpr bool IsExtractCommand(CommandKind command)
{
    return command >= CommandKind::Test && command <= CommandKind::ExtractFull;
}

enum class OverwriteMode : Int32 {
    AskBefore = 0,
    OverwriteAll = 1,
    SkipExisting = 2,
    RenameNew = 3,
    RenameExisting = 4,
};

enum class RecursionKind : Int32 {
    Recursive = 0,
    RecursiveIfWildcard = 1,
    NotRecursive = 2,
};

// One method or extraction property, name[=value].
struct CMethodProperty {
    CWideString m_name;
    CWideString m_value; // empty when no '=' was given
};

struct CUpdateTarget {
    CArchivePathParts m_pathParts; // empty for the first target (the archive itself)
    CUpdateActionSet m_actionSet;
};

struct CUpdateJobOptions {
    CWideString m_handlerLibraryPath;
    GUID m_formatClassId {};
    CObjectList<CMethodProperty> m_methodProperties;
    CObjectList<CUpdateTarget> m_targets; // the first stands for the archive itself
    bool m_updateArchiveItself { true };
    CArchivePathParts m_archivePath;
    bool m_sfxMode { false };
    CWideString m_sfxModule;
    bool m_stdInMode { false };
    CWideString m_stdInItemName;
    bool m_stdOutMode { false };
    bool m_emailMode { false };
    bool m_emailRemoveAfter { false };
    CWideString m_emailAddress;
    CWideString m_workingFolder;
    CRecordList<UInt64> m_volumeSizes;
};

struct CArchiveJobOptions {
    bool m_helpRequested { false };
    bool m_largePages { false };
    bool m_stdInMode { false };
    bool m_stdOutMode { false };
    bool m_enableHeaders { true };
    bool m_yesToAll { false };
    bool m_showDialog { false };
    CCensor m_censor; // the items inside (extract) or outside (update) the archive
    CommandKind m_command { CommandKind::Add };
    CWideString m_archiveName;
    bool m_passwordEnabled { false };
    CWideString m_password;
    bool m_technicalListing { false };
    CWideString m_outputFolder; // ends in '\' when not empty
    OverwriteMode m_overwriteMode { OverwriteMode::AskBefore };
    CWideStringList m_archivePathsSorted;
    CWideStringList m_archivePathsFullSorted;
    CObjectList<CMethodProperty> m_extractProperties;
    CUpdateJobOptions m_update;

    // Recorded only: they have no further effect in this system.
    bool m_percentageDisabled { false };
    UInt32 m_listCodePage { 65001 };
};

// The switch and command tables of the archive command grammar.
//
// kArchiveSwitchTable has one row per switch in a fixed order: the option builder
// reads the parser's states by these indices (ArchiveSwitch). kArchiveCommandTable
// holds the seven command letters; a row's index is the command's kind
// (0 Add, 1 Update, 2 Delete, 3 Test, 4 Extract, 5 ExtractFull, 6 List).
#pragma once

#include "engine/CommandSpec.h"
#include "engine/SwitchParser.h"

#include <array>

// Row indices of kArchiveSwitchTable.
enum ArchiveSwitch : int {
    kSwitchHelpQuestion,     // ?
    kSwitchHelpH,            // H
    kSwitchHelpLong,         // --help
    kSwitchNoHeaders,        // BA
    kSwitchNoPercentage,     // BD
    kSwitchFormat,           // T
    kSwitchYesToAll,         // Y
    kSwitchPassword,         // P
    kSwitchMethod,           // M
    kSwitchOutputFolder,     // O
    kSwitchWorkingFolder,    // W
    kSwitchInclude,          // I
    kSwitchExclude,          // X
    kSwitchArchiveInclude,   // AI
    kSwitchArchiveExclude,   // AX
    kSwitchNoArchiveName,    // AN
    kSwitchUpdateActions,    // U
    kSwitchVolumeSize,       // V
    kSwitchRecursion,        // R
    kSwitchSelfExtracting,   // SFX
    kSwitchStandardInput,    // SI
    kSwitchStandardOutput,   // SO
    kSwitchOverwriteMode,    // AO
    kSwitchEmail,            // SEML
    kSwitchShowDialog,       // AD
    kSwitchLargePages,       // SLP
    kSwitchListCodePage,     // SCS
    kSwitchTechnicalListing, // SLT
    kArchiveSwitchCount
};

extern std::array<CSwitchSpec, kArchiveSwitchCount> const kArchiveSwitchTable;

constexpr int kArchiveCommandCount = 7;
extern std::array<CCommandSpec, kArchiveCommandCount> const kArchiveCommandTable;

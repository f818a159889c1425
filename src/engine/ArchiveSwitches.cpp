// The archive grammar's switch and command tables.
#include "engine/ArchiveSwitches.h"

namespace {

// These are the values of each switch spec's third field: kOnce for a switch given at most once,
// kRepeatable for one that may appear again.
constexpr bool kOnce = false;
constexpr bool kRepeatable = true;

}

// The braced list may not hold more than kArchiveSwitchCount rows, or it will not compile. If it
// holds fewer, the rows left over are value-initialized. For CharChoice rows, the final string
// lists the characters the switch accepts after its name. "?", "H" and "-HELP" are three separate
// flag rows.
std::array<CSwitchSpec, kArchiveSwitchCount> const kArchiveSwitchTable { {
    { L"?", SwitchKind::Flag, kOnce },
    { L"H", SwitchKind::Flag, kOnce },
    { L"-HELP", SwitchKind::Flag, kOnce },
    { L"BA", SwitchKind::Flag, kOnce },
    { L"BD", SwitchKind::Flag, kOnce },
    { L"T", SwitchKind::FreeTail, kOnce, 1 },
    { L"Y", SwitchKind::Flag, kOnce },
    { L"P", SwitchKind::FreeTail, kOnce, 0 },
    { L"M", SwitchKind::FreeTail, kRepeatable, 1 },
    { L"O", SwitchKind::FreeTail, kOnce, 1 },
    { L"W", SwitchKind::FreeTail, kOnce, 0 },
    { L"I", SwitchKind::FreeTail, kRepeatable, 2 },
    { L"X", SwitchKind::FreeTail, kRepeatable, 2 },
    { L"AI", SwitchKind::FreeTail, kRepeatable, 2 },
    { L"AX", SwitchKind::FreeTail, kRepeatable, 2 },
    { L"AN", SwitchKind::Flag, kOnce },
    { L"U", SwitchKind::FreeTail, kRepeatable, 1 },
    { L"V", SwitchKind::FreeTail, kRepeatable, 1 },
    { L"R", SwitchKind::CharChoice, kOnce, 0, 0, L"0-" },
    { L"SFX", SwitchKind::FreeTail, kOnce, 0 },
    { L"SI", SwitchKind::FreeTail, kOnce, 0 },
    { L"SO", SwitchKind::Flag, kOnce },
    { L"AO", SwitchKind::CharChoice, kOnce, 1, 0, L"asut" },
    { L"SEML", SwitchKind::FreeTail, kOnce, 0 },
    { L"AD", SwitchKind::Flag, kOnce },
    { L"SLP", SwitchKind::FreeTail, kOnce, 0 },
    { L"SCS", SwitchKind::FreeTail, kOnce, 0 },
    { L"SLT", SwitchKind::Flag, kOnce },
} };

// Each row's position is its CommandKind value: A is 0, and so on through L at 6. Reordering the
// rows changes which kind a command letter maps to, and it breaks IsUpdateCommand and
// IsExtractCommand, which compare those values as ranges.
std::array<CCommandSpec, kArchiveCommandCount> const kArchiveCommandTable { {
    { L"A", false },
    { L"U", false },
    { L"D", false },
    { L"T", false },
    { L"E", false },
    { L"X", false },
    { L"L", false },
} };

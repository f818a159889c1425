// Turning an archive command string into a CArchiveJobOptions.
//
// A driver runs the stages in order: SplitCommandWords, a CSwitchParser for
// kArchiveSwitchTable, ParseCommandSwitches, then BuildJobOptions (or all of
// it at once with ParseArchiveCommand). Every problem raises
// CArchiveCommandLineException with one of the texts of
// ArchiveCommandLineException.h, and nothing is carried out before
// BuildJobOptions returns.
//
// The strings the rest of the system builds:
//   t -an -ai!"<archive>"
//   x -o"<folder>" [-ad] -an -ai!"<archive>" [-p<password>]
//   a [-ad] -tzip [-p<password>] [-seml] "<archive>.zip" "<name>" ...
//
// Extract-side commands (T, E, X) and L look the archives named by -ai/-ax (and
// the archive name word) up on disk; update-side commands (A, U, D) resolve the
// format through the handler registry.
#pragma once

#include "engine/ArchiveJobOptions.h"
#include "engine/SwitchParser.h"

// Longest path (in parts) a name given to the censor may have. No file system
// path is deeper than its longest path allows (4096 bytes on the host), and
// the censor's tree is walked recursively.
constexpr int kMaxNameParts = 4096;

// First stage: parses the words with the switch table and records the flags
// that need no interpretation.
void ParseCommandSwitches(CSwitchParser& parser, CWideStringList const& words, CArchiveJobOptions& options);

// Second stage: interprets the command and the switches.
void BuildJobOptions(CSwitchParser const& parser, CArchiveJobOptions& options);

// Both stages on one command string.
void ParseArchiveCommand(CWideString const& commandString, CArchiveJobOptions& options);

// A V switch tail ("10M", "512k", "4096") as a byte count; false for anything
// else, including 0 (a volume must hold at least one byte).
bool ParseVolumeSize(CWideString const& text, UInt64& size);

// Adds a name with the recursion of a wildcard argument: RecursiveIfWildcard
// recurses only when the name holds '*' or '?'.
void AddNameWithRecursion(CCensor& censor, CensorList list, CWideString const& name, RecursionKind recursion);

// The exit codes of kelbra-cli (also listed in --help).
#pragma once

enum ExitCode : int {
    kExitSuccess = 0,
    kExitWarning = 1,      // done, but some files could not be read or were skipped
    kExitFailure = 2,      // an archive could not be opened, read or written; data errors
    kExitUsage = 7,        // the command line is wrong
    kExitOutOfMemory = 8,
    kExitInterrupted = 255, // stopped by the user (Ctrl+C, or "quit" at a question)
};

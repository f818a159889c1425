// One run of kelbra-cli: the command string is assembled from the
// arguments, parsed by the engine's own parser and carried out with the
// console callbacks; the result becomes an exit code (ExitCode.h).
#pragma once

int RunCli(int argc, char** argv);

// The text of --help.
extern const char* const kUsageText;

// Starting a helper program with an argument vector (posix_spawn, never a
// shell), and process objects that the waits and CloseHandle understand.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <vector>

struct CSpawnResult {
    int spawnError { 0 };      // errno of a failed start (ENOENT: no such program)
    HANDLE process { nullptr }; // signalled when the program ends
};

// Starts `arguments[0]` (looked up on PATH when it has no '/') with standard
// input from /dev/null. The child is always reaped, whether or not the handle
// is kept.
CSpawnResult SpawnProgram(std::vector<std::string> const& arguments);

// STILL_ACTIVE while the process runs, then its exit status (128 + signal
// number for a process ended by a signal).
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

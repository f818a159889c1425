// Turning kelbra-cli's argument vector into one archive command string for
// the engine's own parser.
//
// Each argument becomes one word, wrapped in double quotes so that spaces
// survive the engine's word splitting. The grammar has no escape for a double
// quote inside a word, so an argument holding one is refused. Arguments that
// name files (the archive, the names to add, and the values of -o, -w and of
// the "!" forms of -i, -x, -ai, -ax) are host paths ('/' separators, relative
// to the current folder) and are turned into device paths; everything else
// (passwords, method properties, wildcards of other switches) passes as it is.
#pragma once

#include "core/StringBase.h"

#include <string>

// False with `error` set when an argument cannot be carried.
bool AssembleCommandString(int argc, char** argv, CWideString& commandString, std::string& error);

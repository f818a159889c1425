// The l command of kelbra-cli: a table of each archive's items (modified
// time, attributes, size, packed size, name) with totals, or with -slt one
// property per line for every item.
#pragma once

#include "cli/ConsoleContext.h"
#include "engine/ArchiveJobOptions.h"

// Lists every archive of the job; returns the number of archives that could
// not be listed.
int ListArchives(CArchiveJobOptions const& job, CConsoleContext& context);

// The program's resources for the window system: the string table, the
// images (the shared icon strips 132, 133, 135, 136 and the program icons 152
// and 153), the accelerator table 2 (Ctrl+A gives command 40002), the menu
// bars (MenuBars.h) and the dialog templates.
#pragma once

#include "platform/base/Types.h"

constexpr UINT kAcceleratorTableId = 2;
constexpr UINT kProgramIconId = 152;
constexpr UINT kArchiveIconId = 153;

// Registers every resource with the window system (again: replaces them).
void RegisterProgramResources();

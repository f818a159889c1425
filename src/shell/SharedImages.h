// The four shared image lists of the program's owner-drawn windows: twelve
// icons each at 16, 22, 32 and 48 pixels, from the bitmaps 132 (16), 136 (22),
// 133 (32) and 135 (48), white being transparent. Index meanings: 0..5 the six
// views in tab order (home, folder 1, folder 2, passwords, log, options),
// 6 device, 7 network, 8 archive, 9 a collapsed group, 10 an expanded group,
// 11 a row that carries a command.
#pragma once

#include "platform/gui/CommCtrl.h"
#include "platform/gui/WinGdi.h"

enum SharedIcon : int {
    kIconHome = 0,
    kIconFolder1 = 1,
    kIconFolder2 = 2,
    kIconPasswords = 3,
    kIconLog = 4,
    kIconOptions = 5,
    kIconDevice = 6,
    kIconNetwork = 7,
    kIconArchive = 8,
    kIconGroupCollapsed = 9,
    kIconGroupExpanded = 10,
    kIconCommand = 11,
};

constexpr int kSharedIconCount = 12;

// Destroys any lists held and builds the four lists from the bitmaps.
void BuildSharedImageLists();
void DestroySharedImageLists();
// The list of that size (22, 32 or 48; any other size gives the 16-pixel list).
HIMAGELIST SharedImageList(int size);

// Draws an icon at its natural size, transparently; with `blend` 50 % towards
// the selection colour (the selected look). With a background colour other
// than CLR_NONE the icon's rectangle is then excluded from the clipping
// region, so that later fills leave it alone.
void DrawSharedIcon(HDC hdc, int index, int size, int x, int y, COLORREF background, bool blend);

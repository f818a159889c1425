// The shell's system image lists: the icons of item kinds that SHGetFileInfo
// hands out indexes into (SystemIcon, platform/system/FileTypes.h), one small
// and one large list. SHGetFileInfo answers with the tokens
// kSystemImageListSmall and kSystemImageListLarge; every image-list call
// (and LVM_SETIMAGELIST) takes those tokens as these lists.
//
// The icons follow the screen: 16 and 32 pixels on a low-resolution screen,
// else 22 and 48, like the program's own icon lists.
#pragma once

#include "platform/gui/WinDefs.h"

// The list for the current screen (built on first use, kept for the process).
HIMAGELIST SystemImageList(bool small);
// The list a handle stands for: a token's system list, else the handle itself.
HIMAGELIST ResolveImageListHandle(HIMAGELIST handle);

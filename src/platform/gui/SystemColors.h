// CSystemColors: the system colour table (GetSysColor, SetSysColors). The
// defaults are a flat Pocket PC scheme: white windows and menus, a light grey
// face colour, a blue selection and title strip.
#pragma once

#include "platform/gui/GdiConstants.h"

class CSystemColors {
public:
    static COLORREF Get(int index);
    static void Set(int index, COLORREF color);
    static void RestoreDefaults();
};

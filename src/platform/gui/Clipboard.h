// CClipboard: the text clipboard of the edit controls (copy, cut, paste). It
// lives in the process; when the screen is shown in a desktop window, the
// display backend shares it with the desktop's clipboard both ways.
#pragma once

#include <string>

class CClipboard {
public:
    static void SetText(const std::wstring& text);
    static std::wstring Text();
};

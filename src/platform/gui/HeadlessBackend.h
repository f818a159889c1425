// CHeadlessBackend: the display without a display. The screen lives in memory;
// input comes from the injection functions and the screen goes out through
// screenshots.
#pragma once

#include "platform/gui/DisplayBackend.h"

class CHeadlessBackend final : public IDisplayBackend {
public:
    const char* Name() const override { return "headless"; }
};

// IRunningOperation: what the main frame needs of the archive operation that
// runs while the program ends (the progress dialog registers itself): asking
// it to stop, and its window.
#pragma once

#include "platform/gui/WinDefs.h"

class IRunningOperation {
public:
    virtual void OnCancel() = 0;
    virtual HWND OperationWindow() const = 0;
    virtual ~IRunningOperation() = default;
};

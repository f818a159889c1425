// CWaitCursor: shows the wait cursor for the life of the object and then the
// cursor that was shown before.
#pragma once

#include "platform/gui/WinUser.h"

class CWaitCursor {
public:
    CWaitCursor()
        : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT)))
    {
    }
    ~CWaitCursor() { SetCursor(m_previous); }
    CWaitCursor(CWaitCursor const&) = delete;
    CWaitCursor& operator=(CWaitCursor const&) = delete;

private:
    HCURSOR m_previous;
};

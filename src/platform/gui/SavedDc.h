// CSavedDc: keeps a device context's state for a scope. It saves the state
// (SaveDC) when made and restores it (RestoreDC) when it goes, so drawing code
// may select objects, change colours and clip freely and still leave the
// context as it found it, however the scope is left.
#pragma once

#include "platform/gui/WinGdi.h"

class CSavedDc {
public:
    explicit CSavedDc(HDC hdc)
        : m_hdc(hdc)
        , m_level(SaveDC(hdc))
    {
    }
    ~CSavedDc()
    {
        if (m_level)
            RestoreDC(m_hdc, m_level);
    }
    CSavedDc(const CSavedDc&) = delete;
    CSavedDc& operator=(const CSavedDc&) = delete;

private:
    HDC m_hdc;
    int m_level;
};

// Scaling of 96-dpi lengths to the screen's resolution.
#include "shell/Scaling.h"

#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <atomic>

namespace {

// 0 until asked; −1 when the screen could not be asked.
std::atomic<int> g_dpiX { 0 };
std::atomic<int> g_dpiY { 0 };

void AskScreen()
{
    HDC screen = GetDC(nullptr);
    if (!screen) {
        g_dpiX = -1;
        g_dpiY = -1;
        return;
    }
    g_dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    g_dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
}

int DpiX()
{
    // AskScreen fills both axes, so the first call to either getter sets both. Later calls reuse
    // the value, −1 included.
    if (g_dpiX == 0)
        AskScreen();
    return g_dpiX;
}

int DpiY()
{
    if (g_dpiY == 0)
        AskScreen();
    return g_dpiY;
}

}

// Rounds to the nearest value. Example: 16 at 192 dpi gives (3072 + 48) / 96 = 32; at 131 dpi,
// (2096 + 48) / 96 = 22 for an exact 21.8.
int ScaleForDpi(int n, int dpi) { return (n * dpi + 48) / 96; }

int ScaleX(int n) { return ScaleForDpi(n, DpiX()); }

int ScaleY(int n) { return ScaleForDpi(n, DpiY()); }

// A resolution of −1 also counts as low.
bool IsLowResolution() { return DpiX() < 97; }

void ForgetScreenResolution()
{
    g_dpiX = 0;
    g_dpiY = 0;
}

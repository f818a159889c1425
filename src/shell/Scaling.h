// Lengths given at 96 dots per inch, scaled to the screen: (n × dpi + 48) / 96.
// The resolution is asked once from a screen device context and reused (−1
// when no device context can be had).
#pragma once

int ScaleForDpi(int n, int dpi);
int ScaleX(int n);
int ScaleY(int n);
// A low-resolution screen has a horizontal resolution below 97 dpi; it uses
// the smaller icon sizes.
bool IsLowResolution();
// Forgets the cached resolution, so the next scaling asks the screen again
// (the program does this when it opens a new display).
void ForgetScreenResolution();

// SPDX-License-Identifier: Zlib
#include <windows.h>

#include "platform/platform.h"

float Platform_DisplayScale(void)
{
    // The system's DPI; a program that is not DPI-aware is told 96.
    const HDC screen = GetDC(NULL);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) {
        ReleaseDC(NULL, screen);
    }
    return dpi > 0 ? (float)dpi / 96.0f : 1.0f;
}

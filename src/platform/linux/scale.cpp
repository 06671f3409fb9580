// SPDX-License-Identifier: Zlib
// An X11 desktop that scales says so in the X resources, as Xft.dpi; a
// Wayland session's scale is its outputs', known once a window is on one.
#include <X11/Xlib.h>
#include <stdlib.h>

#include "platform/platform.h"

float Platform_DisplayScale(void)
{
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        return 1.0f;
    }
    const char *dpi = XGetDefault(dpy, "Xft", "dpi");
    const float scale = dpi ? (float)atof(dpi) / 96.0f : 1.0f;
    XCloseDisplay(dpy);
    return scale > 0.0f ? scale : 1.0f;
}

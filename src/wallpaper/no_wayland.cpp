// SPDX-License-Identifier: Zlib
// A build without the Wayland side: it says so where a session is Wayland's.
#include <stdio.h>

#include "wallpaper/platform.h"

int Wallpaper_RunWayland(const WallpaperOptions *)
{
    fprintf(stderr, "This tevrin-wallpaper was built without Wayland: unset WAYLAND_DISPLAY to "
                    "draw through XWayland's X11 instead\n");
    return 1;
}

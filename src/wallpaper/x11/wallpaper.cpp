// SPDX-License-Identifier: Zlib
#include <stdio.h>

#include "wallpaper/platform.h"

int Wallpaper_RunX11(const WallpaperOptions *)
{
    fprintf(stderr, "Not yet\n");
    return 1;
}

// SPDX-License-Identifier: Zlib
#include <emscripten/html5.h>

#include "platform/platform.h"

// Passes on the browser's device pixel ratio as the display scale.
float Platform_DisplayScale(void)
{
    return (float)emscripten_get_device_pixel_ratio();
}

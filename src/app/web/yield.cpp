// SPDX-License-Identifier: Zlib
// A page shows nothing, and hears nothing, while its code runs: after each
// frame the loop is suspended and the browser runs until its next turn.
#include <emscripten.h>

#include "app/platform.h"

void Platform_Yield(void)
{
    emscripten_sleep(0);
}

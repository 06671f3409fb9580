// SPDX-License-Identifier: Zlib
#include <windows.h>

#include "app/platform.h"

// SDL's main wrapper is not used (SDL_MAIN_HANDLED): the C runtime calls this
// and turns its result into the exit code, -1 becoming 0xFFFFFFFF.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return App_Main((ModuleHandle)instance);
}

// SPDX-License-Identifier: Zlib
#include <windows.h>

#include "app/platform.h"
#include "platform/windows/arguments.h"

// SDL's main wrapper is not used (SDL_MAIN_HANDLED): the C runtime calls this
// and turns its result into the exit code, -1 becoming 0xFFFFFFFF.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    char **argv = Windows_Utf8Arguments(&argc);
    static char *none[] = {NULL};
    const int status = App_Main((ModuleHandle)instance, argv ? argc : 0, argv ? argv : none);
    Windows_FreeArguments(argc, argv);
    return status;
}

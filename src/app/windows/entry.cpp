// SPDX-License-Identifier: Zlib
#include <windows.h>

#include <shellapi.h>
#include <stdlib.h>

#include "app/platform.h"

// The command line in UTF-8, whatever the system's code page: the C
// runtime's argv would lose the characters that page lacks.
static char **Utf8Arguments(int *argc)
{
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), argc);
    char **argv = wide ? (char **)calloc((size_t)*argc + 1, sizeof *argv) : NULL;
    for (int i = 0; argv && i < *argc; i++) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, NULL, 0, NULL, NULL);
        argv[i] = size > 0 ? (char *)malloc((size_t)size) : NULL;
        if (!argv[i]) {
            *argc = i;  // what was converted
            break;
        }
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argv[i], size, NULL, NULL);
    }
    LocalFree(wide);
    return argv;
}

// SDL's main wrapper is not used (SDL_MAIN_HANDLED): the C runtime calls this
// and turns its result into the exit code, -1 becoming 0xFFFFFFFF.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    char **argv = Utf8Arguments(&argc);
    static char *none[] = {NULL};
    const int status = App_Main((ModuleHandle)instance, argv ? argc : 0, argv ? argv : none);
    for (int i = 0; argv && i < argc; i++) {
        free(argv[i]);
    }
    free(argv);
    return status;
}

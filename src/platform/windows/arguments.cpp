// SPDX-License-Identifier: Zlib
#include "platform/windows/arguments.h"

#include <windows.h>

#include <shellapi.h>
#include <stdlib.h>

// Converts the process's UTF-16 command line into separately allocated UTF-8 strings, which
// Windows_FreeArguments releases given the same count.
char **Windows_Utf8Arguments(int *argc)
{
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), argc);
    // The extra slot and calloc's zeros keep the array NULL-terminated, even when a conversion
    // stops early.
    char **argv = wide ? (char **)calloc((size_t)*argc + 1, sizeof *argv) : NULL;
    for (int i = 0; argv && i < *argc; i++) {
        // A length of -1 makes the size include the terminator.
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

void Windows_FreeArguments(int argc, char **argv)
{
    for (int i = 0; argv && i < argc; i++) {
        free(argv[i]);
    }
    free(argv);
}

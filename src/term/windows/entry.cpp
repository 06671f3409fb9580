// SPDX-License-Identifier: Zlib
// The console program's entry: its arguments in UTF-8, from the wide ones.
#include <stdlib.h>
#include <windows.h>

#include "term/term.h"

int wmain(int argc, wchar_t **wargv)
{
    char **argv = (char **)calloc((size_t)argc + 1, sizeof *argv);
    if (!argv) {
        return 1;
    }
    for (int i = 0; i < argc; i++) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, NULL, 0, NULL, NULL);
        argv[i] = (char *)malloc(size > 0 ? (size_t)size : 1);
        if (!argv[i]) {
            return 1;
        }
        argv[i][0] = '\0';
        WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, argv[i], size, NULL, NULL);
    }
    return Term_Main(argc, argv);
}

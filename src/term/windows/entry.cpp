// SPDX-License-Identifier: Zlib
// A console program; its arguments taken from the UTF-16 command line.
#include "platform/windows/arguments.h"
#include "term/term.h"

int main(int, char **)
{
    int argc = 0;
    char **argv = Windows_Utf8Arguments(&argc);
    static char *none[] = {NULL};
    const int status = Term_Main(argv ? argc : 0, argv ? argv : none);
    Windows_FreeArguments(argc, argv);
    return status;
}

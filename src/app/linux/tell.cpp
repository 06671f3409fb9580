// SPDX-License-Identifier: Zlib
// A terminal's user reads help on standard output and complaints on
// standard error; a web page shows both.
#include <stdio.h>
#include <string.h>

#include "app/app.h"

void App_Tell(const char *text, int is_error)
{
    FILE *to = is_error ? stderr : stdout;
    fputs(text, to);
    const size_t length = strlen(text);
    if (length == 0 || text[length - 1] != '\n') {
        fputc('\n', to);
    }
    fflush(to);
}

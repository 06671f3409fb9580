// SPDX-License-Identifier: Zlib
#include "saver/linux/window.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

bool Saver_ParseWindowId(const char *text, unsigned long *id)
{
    if (!text) {
        return false;
    }
    // The base is picked here, not left to strtoul's base 0, which would read a leading 0 as
    // octal: "010" is 10, and "0x10" is 16.
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    // strtoul would take a sign or leading blanks: only digits here.
    if (!*text ||
        strspn(text, base == 16 ? "0123456789abcdefABCDEF" : "0123456789") != strlen(text)) {
        return false;
    }
    // strtoul reports overflow through errno and never clears it. Where long has 32 bits, the
    // overflow result equals UINT32_MAX and would pass the range check below.
    errno = 0;
    const unsigned long value = strtoul(text, NULL, base);
    if (errno != 0 || value == 0 || value > UINT32_MAX) {
        return false;
    }
    *id = value;
    return true;
}

SaverWhere Saver_ReadArguments(int argc, char **argv, const char *env_window, unsigned long *id,
                               const char **bad)
{
    const char *given = NULL;
    int root = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-root") == 0 || strcmp(argv[i], "--root") == 0) {
            root = 1;
        } else if ((strcmp(argv[i], "-window-id") == 0 || strcmp(argv[i], "--window-id") == 0) &&
                   i + 1 < argc) {
            // The last of several ids wins, and only that one is parsed. A -window-id that ends
            // the line is itself reported as the bad argument.
            given = argv[++i];
        } else {
            *bad = argv[i];
            return SAVER_BAD_ARGUMENTS;
        }
    }
    // An empty variable counts as unset, but an empty -window-id value is still parsed and
    // refused.
    if (!given && env_window && *env_window) {
        given = env_window;
    }
    if (given) {
        if (!Saver_ParseWindowId(given, id)) {
            *bad = given;
            return SAVER_BAD_WINDOW_ID;
        }
        return SAVER_GIVEN_WINDOW;
    }
    return root ? SAVER_ROOT_WINDOW : SAVER_OWN_WINDOW;
}

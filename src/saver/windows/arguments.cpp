// SPDX-License-Identifier: Zlib
#include "saver/windows/arguments.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

// Turns a saver's command line into one SaverCommand and, for the forms that carry one, a window
// handle. Saver_ReadCommandLine goes by the sign and letter of the first argument, then holds the
// argument count and whatever follows the letter to one exact form. ReadHandle vets the digits,
// and leftovers mean SAVER_REFUSE.
const char *const SAVER_COMMAND_FORMS = "/s, /p <window>, /p:<window>, /c, /c:<window> or nothing";

// A window handle as Windows writes it on a saver's command line: a decimal
// number, not 0, nothing around it.
static bool ReadHandle(const char *text, uintptr_t *window)
{
    // strtoull would skip leading spaces, take a sign and stop quietly at other text, so "-1" and
    // "12x" are turned away before it runs.
    if (!*text || strspn(text, "0123456789") != strlen(text)) {
        return false;
    }
    errno = 0;
    const unsigned long long value = strtoull(text, NULL, 10);
    // errno tells of a number beyond unsigned long long; the last test matters where a pointer is
    // narrower than that.
    if (errno != 0 || value == 0 || value > UINTPTR_MAX) {
        return false;
    }
    *window = (uintptr_t)value;
    return true;
}

SaverCommand Saver_ReadCommandLine(int argc, const char *const *argv, uintptr_t *window)
{
    *window = 0;
    if (argc < 2) {
        return SAVER_SHOW_SETTINGS;
    }
    const char *option = argv[1];
    if ((option[0] != '/' && option[0] != '-') || !option[1]) {
        return SAVER_REFUSE;
    }
    // The cast matters: tolower is undefined for a negative char.
    const int letter = tolower((unsigned char)option[1]);
    const char *rest = option + 2;
    switch (letter) {
    case 's':
        return !*rest && argc == 2 ? SAVER_RUN_FULL_SCREEN : SAVER_REFUSE;
    case 'p':
        // The handle comes after a colon or as the next argument.
        if (*rest == ':' && argc == 2) {
            return ReadHandle(rest + 1, window) ? SAVER_RUN_PREVIEW : SAVER_REFUSE;
        }
        if (!*rest && argc == 3) {
            return ReadHandle(argv[2], window) ? SAVER_RUN_PREVIEW : SAVER_REFUSE;
        }
        return SAVER_REFUSE;
    case 'c':
        if (argc != 2) {
            return SAVER_REFUSE;
        }
        if (!*rest) {
            return SAVER_SHOW_SETTINGS;
        }
        return *rest == ':' && ReadHandle(rest + 1, window) ? SAVER_SHOW_SETTINGS : SAVER_REFUSE;
    default:
        return SAVER_REFUSE;
    }
}

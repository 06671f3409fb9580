// SPDX-License-Identifier: Zlib
#include "platform/windows/saver_arguments.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

// Reads a screen saver's command line into a request, plus a window handle where one is given.
// Saver_ReadArguments picks the case by the option's letter, upper or lower, and checks the
// argument count; ReadHandle judges the number. The handle stays 0 unless a valid one was read, so
// settings with 0 means that no window was named.
const char *const SAVER_USAGE = "/s, /p <window>, /p:<window>, /c, /c:<window> or nothing";

// A window handle as Windows writes it on a saver's command line: a decimal
// number, not 0, nothing around it.
static bool ReadHandle(const char *text, uintptr_t *window)
{
    // Checked first because strtoull by itself accepts leading blanks, a sign and trailing text,
    // as in "-5" or "12x".
    if (!*text || strspn(text, "0123456789") != strlen(text)) {
        return false;
    }
    // strtoull reports overflow through errno but does not reset it, so an older error would look
    // like one.
    errno = 0;
    const unsigned long long value = strtoull(text, NULL, 10);
    if (errno != 0 || value == 0 || value > UINTPTR_MAX) {
        return false;
    }
    *window = (uintptr_t)value;
    return true;
}

SaverRequest Saver_ReadArguments(int argc, const char *const *argv, uintptr_t *window)
{
    *window = 0;
    if (argc < 2) {
        return SAVER_SETTINGS;
    }
    const char *option = argv[1];
    if ((option[0] != '/' && option[0] != '-') || !option[1]) {
        return SAVER_BAD_ARGUMENTS;
    }
    const int letter = tolower((unsigned char)option[1]);
    // The check above guarantees a second character, so this points at the terminator at the
    // earliest.
    const char *rest = option + 2;
    switch (letter) {
    case 's':
        return !*rest && argc == 2 ? SAVER_FULL_SCREEN : SAVER_BAD_ARGUMENTS;
    case 'p':
        // The handle comes after a colon or as the next argument.
        if (*rest == ':' && argc == 2) {
            return ReadHandle(rest + 1, window) ? SAVER_PREVIEW : SAVER_BAD_ARGUMENTS;
        }
        if (!*rest && argc == 3) {
            return ReadHandle(argv[2], window) ? SAVER_PREVIEW : SAVER_BAD_ARGUMENTS;
        }
        return SAVER_BAD_ARGUMENTS;
    case 'c':
        // Unlike /p, this option takes its handle only after a colon: "/c:123" is read, "/c 123"
        // is refused here.
        if (argc != 2) {
            return SAVER_BAD_ARGUMENTS;
        }
        if (!*rest) {
            return SAVER_SETTINGS;
        }
        return *rest == ':' && ReadHandle(rest + 1, window) ? SAVER_SETTINGS : SAVER_BAD_ARGUMENTS;
    default:
        return SAVER_BAD_ARGUMENTS;
    }
}

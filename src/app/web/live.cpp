// SPDX-License-Identifier: Zlib
// What a page calls, in either program, to hand it settings while it runs
// (module.js): they are read at once, and the rain takes them at its next
// tick.
#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rain/live.h"

// The `count` options ("--name=value"), each after the one before's
// terminator, read over the program's defaults. None when they are taken;
// else the one line that says why not, as the page's start would have said
// it.
extern "C" EMSCRIPTEN_KEEPALIVE const char *tevrin_live_set(int count, char *options)
{
    static char line[512];
    char **each = (char **)calloc(count > 0 ? (size_t)count : 1, sizeof *each);
    if (!each) {
        snprintf(line, sizeof line, "Out of memory for the settings");
        return line;
    }
    for (int i = 0; i < count; i++) {
        each[i] = options;
        options += strlen(options) + 1;
    }
    const int taken = RainLive_Hand(count, each, line, sizeof line);
    free(each);
    return taken ? NULL : line;
}

// The text of a setting's default, or none where it has none (no characters
// of one's own, no seed).
extern "C" EMSCRIPTEN_KEEPALIVE const char *tevrin_live_default(const char *name)
{
    static char text[1100];
    return RainLive_DefaultText(name, text, sizeof text) ? text : NULL;
}

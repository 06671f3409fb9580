// SPDX-License-Identifier: Zlib
#include "rain/live.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rain/rain.h"

// Passes settings from whoever hands them over to the loop that takes them, through one slot. A
// hand reads its options over a copy of `start`, and only when they pass fills `handed` and raises
// `waiting`; a take copies them out and lowers it. A second hand before a take replaces the first.
static RainSettings start, handed;
static int waiting;

void RainLive_Start(const RainSettings *defaults)
{
    start = *defaults;
    waiting = 0;
}

int RainLive_Hand(int count, char *const *options, char *line, size_t size)
{
    // A command line of them, as TakeOptions reads one: argv[0], the
    // options, and room for its end.
    char **argv = (char **)calloc((size_t)count + 2, sizeof *argv);
    if (!argv) {
        snprintf(line, size, "Out of memory for the settings");
        return 0;
    }
    char empty[] = "";
    argv[0] = empty;
    if (count > 0) {
        memcpy(argv + 1, options, (size_t)count * sizeof *argv);
    }
    int argc = count + 1;
    RainSettings settings = start;
    int taken = RainSettings_TakeOptions(&settings, &argc, argv, line, size) == RAIN_OPTION_TAKEN;
    // Options that were read are gone from `argc`, so a count above 1 means one was left over.
    if (taken && argc > 1) {
        snprintf(line, size, "Unknown option \"%.64s\": see tevrin --help", argv[1]);
        taken = 0;
    }
    free(argv);
    if (!taken || !RainSettings_CheckFaces(&settings, line, size)) {
        return 0;
    }
    // Reached only after both checks, so a failed hand leaves settings still waiting as they were.
    handed = settings;
    waiting = 1;
    return 1;
}

int RainLive_Take(RainSettings *settings)
{
    if (!waiting) {
        return 0;
    }
    *settings = handed;
    waiting = 0;
    return 1;
}

int RainLive_DefaultText(const char *name, char *out, size_t size)
{
    return RainSettings_Text(&start, name, out, size);
}

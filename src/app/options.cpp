// SPDX-License-Identifier: Zlib
#include <stdio.h>
#include <string.h>

#include "app/app.h"
#include "rain/live.h"
#include "rain/rain.h"

// Builds the settings in layers: defaults, then what the live page hands over, then the command
// line, whose leftovers the loop judges. The result steers the caller: -1 means carry on and
// start, while 0 or more is a finished exit code, 0 after help or version text and 2 after a
// complaint.
int App_ReadOptions(int argc, char **argv, RainSettings *settings)
{
    RainSettings_Default(settings, RAIN_POINTS);
    // What a page hands the program while it runs is read over these too.
    RainLive_Start(settings);
    char line[512];
    if (RainSettings_TakeOptions(settings, &argc, argv, line, sizeof line) != RAIN_OPTION_TAKEN) {
        App_Tell(line, 1);
        return 2;
    }
    // Each path through the body returns, so only the first leftover argument counts: "--help
    // --bogus" prints the help and gives 0, "--bogus --help" complains and gives 2.
    for (int at = 1; at < argc; at++) {
        if (strcmp(argv[at], "--help") == 0 || strcmp(argv[at], "-h") == 0) {
            char help[2048];
            snprintf(help, sizeof help,
                     "Usage: tevrin [OPTION]...\n"
                     "Digital rain in a window. Close the window to quit.\n\n"
                     "%s"
                     "  --help                this text\n"
                     "  --version             the program's version\n"
                     "Each setting also as --name=value.\n",
                     RainSettings_Help());
            App_Tell(help, 0);
            return 0;
        }
        if (strcmp(argv[at], "--version") == 0) {
            App_Tell("tevrin " TEVRIN_VERSION "\n", 0);
            return 0;
        }
        snprintf(line, sizeof line, "Unknown option \"%.64s\": see tevrin --help", argv[at]);
        App_Tell(line, 1);
        return 2;
    }
    // Comes after the loop, so that --help and --version are answered without this check.
    if (!RainSettings_CheckFaces(settings, line, sizeof line)) {
        App_Tell(line, 1);
        return 2;
    }
    return -1;
}

// SPDX-License-Identifier: Zlib
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rain/rain.h"
#include "wallpaper/wallpaper.h"

const char *Wallpaper_Help(void)
{
    // Static, so the text outlives the call; each call writes it again. Text beyond 2047 bytes
    // would be cut, so the size has to grow with the options.
    static char help[2048];
    snprintf(help, sizeof help,
             "Usage: tevrin-wallpaper [OPTION]...\n"
             "Digital rain as the desktop's background, a rain of its own on every monitor.\n"
             "It takes the place of the one running on this display.\n\n"
             "%s"
             "  --stop                end the one running on this display\n"
             "  --autostart           start with the desktop session, with the settings given\n"
             "  --no-autostart        no longer start with the session\n"
             "  --help                this text\n"
             "  --version             the program's version\n"
             "Each setting also as --name=value.\n",
             RainSettings_Help());
    return help;
}

// The options that choose an action. `--help` is not among them, as Wallpaper_ReadOptions looks
// for it beforehand.
static const struct {
    const char *name;
    WallpaperAction action;
} kActions[] = {
    {"--stop", WALLPAPER_STOP},
    {"--autostart", WALLPAPER_AUTOSTART},
    {"--no-autostart", WALLPAPER_NO_AUTOSTART},
    {"--version", WALLPAPER_VERSION},
};

// Gives the status that main ends with, so that a refusal is one return.
static int Refuse(const char *line)
{
    fprintf(stderr, "%s\n", line);
    return 2;
}

// Reorders `argv` as it reads: afterwards the settings stand first from argv[1] on, and the
// actions follow them.
int Wallpaper_ReadOptions(int argc, char **argv, WallpaperOptions *options)
{
    memset(options, 0, sizeof *options);
    options->action = WALLPAPER_RUN;
    RainSettings_Default(&options->settings, 0);
    // Help is looked for before anything is read, so it wins wherever it stands, even beside an
    // option that would be refused.
    for (int at = 1; at < argc; at++) {
        if (strcmp(argv[at], "--help") == 0 || strcmp(argv[at], "-h") == 0) {
            options->action = WALLPAPER_HELP;
            return 0;
        }
    }
    // The settings move to the front, in their order, for the autostart entry.
    char line[512];
    const char *action_name = NULL;
    // Where the next setting goes: argv[1] up to before this index are settings already moved.
    int given = 1;
    // No step here: the settings reader moves `at` past what it took, and an action moves it by
    // one.
    for (int at = 1; at < argc;) {
        const int from = at;
        switch (RainSettings_ReadOption(&options->settings, argc, argv, &at, line, sizeof line)) {
        case RAIN_OPTION_BAD:
            return Refuse(line);
        case RAIN_OPTION_TAKEN:
            for (int i = from; i < at; i++) {
                char *setting = argv[i];
                // Shifts the actions passed so far up by one to open a place for the setting. With
                // `A S V`, where S and V are one setting and its value, S moves to give `S A V`,
                // then V to give `S V A`. Nothing from `at` on moves, so reading goes on
                // undisturbed.
                memmove(argv + given + 1, argv + given, (size_t)(i - given) * sizeof *argv);
                argv[given++] = setting;
            }
            break;
        case RAIN_OPTION_OTHER: {
            size_t i = 0;
            while (i < sizeof kActions / sizeof kActions[0] &&
                   strcmp(argv[at], kActions[i].name) != 0) {
                i++;
            }
            char quoted[48];
            RainSettings_Quote(argv[at], quoted);
            // The search ran off the table's end, so the word is neither a setting nor an action.
            if (i == sizeof kActions / sizeof kActions[0]) {
                snprintf(line, sizeof line, "Unknown option \"%s\": see tevrin-wallpaper --help",
                         quoted);
                return Refuse(line);
            }
            // The same action twice is accepted; two different ones are refused, as just one can
            // be done.
            if (action_name && strcmp(action_name, kActions[i].name) != 0) {
                snprintf(line, sizeof line, "%s and %s cannot be given together", action_name,
                         kActions[i].name);
                return Refuse(line);
            }
            action_name = kActions[i].name;
            options->action = kActions[i].action;
            at++;
            break;
        }
        }
    }
    options->given = argv + 1;
    options->given_count = given - 1;
    // An action other than running comes only from the table, so `action_name` is set whenever
    // this message needs it.
    if (options->given_count > 0 && options->action != WALLPAPER_RUN &&
        options->action != WALLPAPER_AUTOSTART) {
        snprintf(line, sizeof line, "%s takes no settings", action_name);
        return Refuse(line);
    }
    // Checked last, when all settings are known, and only where the rain is to be drawn. For the
    // autostart entry this refuses settings before they are written for later sessions.
    if ((options->action == WALLPAPER_RUN || options->action == WALLPAPER_AUTOSTART) &&
        !RainSettings_CheckFaces(&options->settings, line, sizeof line)) {
        return Refuse(line);
    }
    return 0;
}

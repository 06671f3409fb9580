// SPDX-License-Identifier: Zlib
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "term/platform.h"
#include "term/term.h"

// Settings of the other front ends that a terminal cannot honour, and why.
static const struct {
    const char *name;
    const char *why;
} kRefused[] = {
    {"size", "the terminal's font sets the characters' size"},
    {"glow", "a terminal's cells cannot glow"},
};
enum { REFUSED = sizeof kRefused / sizeof kRefused[0] };

static const char *const kModes[] = {"truecolor", "256", "16", "mono"};
static const char kModesAccepted[] = "truecolor, 256, 16 or mono";

TermColorMode TermColorMode_Detect(const char *no_color, const char *colorterm, const char *term)
{
    if (no_color && no_color[0]) {
        return TERM_COLOR_MONO;
    }
    const size_t length = term ? strlen(term) : 0;
    if ((colorterm && (strcmp(colorterm, "truecolor") == 0 || strcmp(colorterm, "24bit") == 0)) ||
        (length >= 7 && strcmp(term + length - 7, "-direct") == 0)) {
        return TERM_COLOR_TRUE;
    }
    if (term && strstr(term, "256color")) {
        return TERM_COLOR_256;
    }
    return TERM_COLOR_16;
}

// The refused setting `arg` names ("--size" or "--size=..."), or -1.
static int Refused(const char *arg)
{
    for (int i = 0; i < REFUSED; i++) {
        const size_t length = strlen(kRefused[i].name);
        if (strncmp(arg, "--", 2) == 0 && strncmp(arg + 2, kRefused[i].name, length) == 0 &&
            (arg[2 + length] == '\0' || arg[2 + length] == '=')) {
            return i;
        }
    }
    return -1;
}

// The settings' help without the refused ones: each entry is its line and
// the deeper indented lines after it.
static void PrintHelp(void)
{
    printf("Usage: tevrin-term [OPTION]...\n"
           "Digital rain in a terminal. q, Q or Escape quits; Ctrl-Z suspends.\n\n");
    int skipping = 0;
    for (const char *line = RainSettings_Help(); *line;) {
        const char *end = strchr(line, '\n');
        const size_t length = end ? (size_t)(end - line + 1) : strlen(line);
        if (strncmp(line, "  --", 4) == 0) {
            skipping = 0;
            for (int i = 0; i < REFUSED; i++) {
                const size_t name = strlen(kRefused[i].name);
                skipping |= strncmp(line + 4, kRefused[i].name, name) == 0 && line[4 + name] == ' ';
            }
        }
        if (!skipping) {
            fwrite(line, 1, length, stdout);
        }
        line += length;
    }
    printf("  --colormode MODE      truecolor, 256, 16 or mono; without it the environment\n"
           "                        says: NO_COLOR gives mono, COLORTERM=truecolor or 24bit\n"
           "                        or a TERM ending in -direct 24-bit colour, a TERM with\n"
           "                        256color the palette, anything else 16 colours\n"
           "  --help                this text\n"
           "  --version             the program's version\n"
           "Each setting also as --name=value.\n");
}

// Reads --colormode at argv[*at]: 1 taken, 0 not it, -1 bad (line says why).
static int ReadMode(int argc, char **argv, int *at, TermColorMode *mode, char *line, size_t size)
{
    const char *arg = argv[*at];
    const char *value;
    int next = *at + 1;
    if (strncmp(arg, "--colormode=", 12) == 0) {
        value = arg + 12;
    } else if (strcmp(arg, "--colormode") == 0) {
        if (next >= argc) {
            snprintf(line, size, "--colormode needs a value: use %s", kModesAccepted);
            return -1;
        }
        value = argv[next++];
    } else {
        return 0;
    }
    for (int m = 0; m < 4; m++) {
        if (strcmp(value, kModes[m]) == 0) {
            *mode = (TermColorMode)m;
            *at = next;
            return 1;
        }
    }
    char quoted[48];
    RainSettings_Quote(value, quoted);
    snprintf(line, size, "Bad value \"%s\" for --colormode: use %s", quoted, kModesAccepted);
    return -1;
}

// Whether every character of one's own takes one terminal column.
static int CheckWidths(const RainSettings *settings, char *line, size_t size)
{
    for (int i = 0; i < settings->char_count; i++) {
        const uint32_t code = settings->chars[i];
        const int width = TermPlatform_CharWidth(code);
        if (width == 1) {
            continue;
        }
        char text[5] = "";
        if (width >= 0) {
            RainUtf8_Encode(code, text);
        }
        snprintf(line, size,
                 "Bad value for --chars: \"%s\" (U+%04X) takes %s of a terminal: use characters "
                 "one column wide",
                 text, (unsigned)code,
                 width == 2   ? "two columns"
                 : width == 0 ? "no column"
                              : "no place");
        return 0;
    }
    return 1;
}

int Term_ReadOptions(int argc, char **argv, RainSettings *settings, TermColorMode *mode)
{
    RainSettings_Default(settings, RAIN_POINTS);
    char line[512];
    for (int at = 1; at < argc;) {
        const int refused = Refused(argv[at]);
        if (refused >= 0) {
            fprintf(stderr, "--%s is not taken by tevrin-term: %s\n", kRefused[refused].name,
                    kRefused[refused].why);
            return 2;
        }
        const RainOptionResult read =
            RainSettings_ReadOption(settings, argc, argv, &at, line, sizeof line);
        if (read == RAIN_OPTION_TAKEN) {
            continue;
        }
        const int own =
            read == RAIN_OPTION_BAD ? -1 : ReadMode(argc, argv, &at, mode, line, sizeof line);
        if (own > 0) {
            continue;
        }
        if (own == 0 && (strcmp(argv[at], "--help") == 0 || strcmp(argv[at], "-h") == 0)) {
            PrintHelp();
            return 0;
        }
        if (own == 0 && strcmp(argv[at], "--version") == 0) {
            printf("tevrin-term " TEVRIN_VERSION "\n");
            return 0;
        }
        if (own == 0) {
            char quoted[48];
            RainSettings_Quote(argv[at], quoted);
            snprintf(line, sizeof line, "Unknown option \"%s\": see tevrin-term --help", quoted);
        }
        fprintf(stderr, "%s\n", line);
        return 2;
    }
    if (!CheckWidths(settings, line, sizeof line)) {
        fprintf(stderr, "%s\n", line);
        return 2;
    }
    return -1;
}

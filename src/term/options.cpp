// SPDX-License-Identifier: Zlib
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "term/platform.h"
#include "term/term.h"

// Settings of the other front ends that a terminal cannot honour, and why.
static const struct {
    // Without the dashes, which Refused and PrintHelp match for themselves.
    const char *name;
    const char *why;
} kRefused[] = {
    {"size", "the terminal's font sets the characters' size"},
    {"glow", "a terminal's cells cannot glow"},
};
enum { REFUSED = sizeof kRefused / sizeof kRefused[0] };

// The terminal's own options that take a value: its name and the words it
// takes, in the order of the values they stand for.
typedef struct TermChoice {
    const char *name;
    const char *const *words;
    int count;
    // Only the text for error lines; ReadChoice matches against `words`, so the two must be
    // changed together.
    const char *accepted;
} TermChoice;

// A word's index is cast to TermColorMode, so the order must be the enum's; kBackgrounds follows
// TermBackground in the same way.
static const char *const kModes[] = {"truecolor", "256", "16", "mono"};
static const char *const kBackgrounds[] = {"black", "terminal"};
static const TermChoice kColorMode = {"colormode", kModes, 4, "truecolor, 256, 16 or mono"};
static const TermChoice kBackground = {"background", kBackgrounds, 2, "black or terminal"};

// The first rule that matches wins: NO_COLOR beats even a console known to show 24-bit colour, and
// that beats COLORTERM and TERM. Any of the three strings may be null.
TermColorMode TermColorMode_Detect(const char *no_color, const char *colorterm, const char *term,
                                   int console_true)
{
    // Set but empty counts as not set.
    if (no_color && no_color[0]) {
        return TERM_COLOR_MONO;
    }
    if (console_true) {
        return TERM_COLOR_TRUE;
    }
    const size_t length = term ? strlen(term) : 0;
    // The length is tested first so that the comparison starts inside the string: "xterm-direct"
    // has 12 characters and is compared from the sixth on.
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
        // The character after the name is read only once the name has matched, so it is never past
        // the string's end. It has to end the name: "--size=12" is refused here, "--sizes" is not.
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
           "Digital rain in a terminal. q, Q or Escape quits; space or p pauses; Ctrl-Z\n"
           "suspends.\n\n");
    // Kept from line to line, so the indented lines under a refused option go with it until the
    // next line that starts an option.
    int skipping = 0;
    for (const char *line = RainSettings_Help(); *line;) {
        const char *end = strchr(line, '\n');
        // Takes the newline along; a last line without one runs to the end of the text.
        const size_t length = end ? (size_t)(end - line + 1) : strlen(line);
        if (strncmp(line, "  --", 4) == 0) {
            skipping = 0;
            for (int i = 0; i < REFUSED; i++) {
                const size_t name = strlen(kRefused[i].name);
                // The space after the name keeps a longer name that merely starts the same.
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
           "                        256color the palette, anything else 16 colours; on\n"
           "                        Windows 24-bit colour in a console\n"
           "  --background GROUND   black (the default) or terminal: the terminal's own\n"
           "                        background behind the rain\n"
           "  --screensaver         the first key, mouse button, wheel or mouse move ends it\n"
           "  --help                this text\n"
           "  --version             the program's version\n"
           "Each setting also as --name=value.\n");
}

// Reads the option of `choice` at argv[*at] into *value: 1 taken, 0 not it,
// -1 bad (line says why).
static int ReadChoice(int argc, char **argv, int *at, const TermChoice *choice, int *value,
                      char *line, size_t size)
{
    // `*value` and `*at` change only when a word is taken, so after 0 the caller can try the same
    // argument as something else.
    const char *arg = argv[*at];
    const size_t length = strlen(choice->name);
    const char *word;
    int next = *at + 1;
    if (strncmp(arg, "--", 2) != 0 || strncmp(arg + 2, choice->name, length) != 0) {
        return 0;
    }
    // In "--colormode=256" the name is 9 long, so '=' is at 11 and the word starts at 12.
    if (arg[2 + length] == '=') {
        word = arg + 3 + length;
    } else if (arg[2 + length] == '\0') {
        if (next >= argc) {
            snprintf(line, size, "--%s needs a value: use %s", choice->name, choice->accepted);
            return -1;
        }
        // The next argument is the word whatever it looks like: "--colormode --help" is a bad
        // value, not a call for help.
        word = argv[next++];
    } else {
        // A longer name, such as "--colormodes", is not this option.
        return 0;
    }
    for (int i = 0; i < choice->count; i++) {
        if (strcmp(word, choice->words[i]) == 0) {
            *value = i;
            *at = next;
            return 1;
        }
    }
    char quoted[48];
    RainSettings_Quote(word, quoted);
    snprintf(line, size, "Bad value \"%s\" for --%s: use %s", quoted, choice->name,
             choice->accepted);
    return -1;
}

// Reads one of the terminal's own options at argv[*at]: 1 taken, 0 not one,
// -1 bad (line says why).
static int ReadOwn(int argc, char **argv, int *at, TermOptions *options, char *line, size_t size)
{
    int value = 0;
    int read = ReadChoice(argc, argv, at, &kColorMode, &value, line, size);
    if (read > 0) {
        options->mode = (TermColorMode)value;
    }
    // Only a 0 goes on to the next option; a -1 falls through to the end with its line already
    // written.
    if (read == 0) {
        read = ReadChoice(argc, argv, at, &kBackground, &value, line, size);
        if (read > 0) {
            options->background = (TermBackground)value;
        }
    }
    // Compares the 13 characters of the name; the one after decides. A longer name leaves `read`
    // at 0 and ends up as an unknown option.
    if (read == 0 && strncmp(argv[*at], "--screensaver", 13) == 0) {
        if (argv[*at][13] == '=') {
            snprintf(line, size, "--screensaver takes no value");
            return -1;
        }
        if (argv[*at][13] == '\0') {
            options->screensaver = 1;
            ++*at;
            return 1;
        }
    }
    return read;
}

// Whether every character of one's own takes one terminal column.
static int CheckWidths(const RainSettings *settings, char *line, size_t size)
{
    // TermWriter counts one column for each character it writes, so a wide or zero-width one would
    // put the rest of the row out of place. With no characters of one's own there is nothing to
    // check.
    for (int i = 0; i < settings->char_count; i++) {
        const uint32_t code = settings->chars[i];
        const int width = TermPlatform_CharWidth(code);
        if (width == 1) {
            continue;
        }
        char text[5] = "";
        // A control or unassigned character is not echoed to the terminal: the quotes stay empty
        // and only its code is shown.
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

// Returns -1 when the program should run, else its exit status: 0 after the help or the version, 2
// after an error. `options->mode` is written only by --colormode, so the caller sets it
// beforehand.
int Term_ReadOptions(int argc, char **argv, RainSettings *settings, TermOptions *options)
{
    RainSettings_Default(settings, RAIN_POINTS);
    options->background = TERM_BACKGROUND_BLACK;
    options->screensaver = 0;
    char line[512];
    // No step here: each reader that takes an option moves `at` past it and its value.
    for (int at = 1; at < argc;) {
        // Asked before RainSettings_ReadOption, so a refused setting gets its reason instead of
        // being read as a setting.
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
        // A bad setting skips ReadOwn, which could write over the line that says what was wrong.
        const int own =
            read == RAIN_OPTION_BAD ? -1 : ReadOwn(argc, argv, &at, options, line, sizeof line);
        if (own > 0) {
            continue;
        }
        // Acts as soon as it is reached: later arguments are not read, but a bad one before it has
        // already ended the program with 2.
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
    // Checked once all the arguments are read, so it is the characters finally settled on that
    // count.
    if (!CheckWidths(settings, line, sizeof line)) {
        fprintf(stderr, "%s\n", line);
        return 2;
    }
    return -1;
}

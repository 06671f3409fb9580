// SPDX-License-Identifier: Zlib
// tevrin-term: the rain in a terminal's cells.
#pragma once

#include "rain/settings.h"
#include "term/grid.h"

// The colour mode the environment asks for: NO_COLOR not empty gives mono;
// a console known to show 24-bit colour (`console_true`), COLORTERM
// truecolor or 24bit, or TERM ending in -direct, 24-bit; TERM with 256color
// the palette; else 16. Each string may be none.
TermColorMode TermColorMode_Detect(const char *no_color, const char *colorterm, const char *term,
                                   int console_true);

// What the terminal program's own options set.
typedef struct TermOptions {
    TermColorMode mode;
    TermBackground background;
    int screensaver;  // the first key, button, wheel or mouse move ends it
} TermOptions;

// Reads the command line into `settings` and `*options` (whose mode holds
// the environment's on entry; the rest is set to the defaults). Returns -1
// to run, else the status to exit with, having answered --help or --version
// on standard output or said on standard error, in one line, what was wrong.
int Term_ReadOptions(int argc, char **argv, RainSettings *settings, TermOptions *options);

// The rain of `settings` for a terminal of cols x rows: the field the window
// makes for cols x 10 by rows x 19 pixels, from srand(seed), or from the
// start of the unseeded sequence. None when memory runs out.
Rain *TermRain_Create(int cols, int rows, const RainSettings *settings);
// Accepts none.
void TermRain_Destroy(Rain *rain);

// The whole program, from its arguments in UTF-8; returns its exit status.
int Term_Main(int argc, char **argv);

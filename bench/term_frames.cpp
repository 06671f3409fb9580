// SPDX-License-Identifier: Zlib
// tevrin-term's frames worked out from the model, for bench/term.sh: the
// rain of the default settings (unseeded, as the program starts) on COLS x
// ROWS cells in MODE (truecolor, 256, 16 or mono) over BACKGROUND (black,
// the default, or terminal), its frames after ticks FROM+1 to FROM+TICKS
// made by the program's own grid and writer. Prints the frames, the cells
// they changed and their bytes, each a frame, and the bytes a changed cell.
// usage: term_frames COLS ROWS FROM TICKS MODE [BACKGROUND]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "term/term.h"

static int Model(int cols, int rows, int from, int ticks, const char *mode_name,
                 TermBackground background)
{
    static const char *const kModes[] = {"truecolor", "256", "16", "mono"};
    int mode = 0;
    while (mode < 4 && strcmp(mode_name, kModes[mode]) != 0) {
        mode++;
    }
    if (mode == 4 || cols < 1 || rows < 1 || from < 0 || ticks < 1) {
        fprintf(stderr, "term_frames: bad arguments\n");
        return 2;
    }
    RainSettings settings;
    RainSettings_Default(&settings, 0);
    Rain *rain = TermRain_Create(cols, rows, &settings);
    TermGrid *grid = TermGrid_Create(cols, rows, (TermColorMode)mode);
    TermWriter *writer = TermWriter_Create(cols, rows, (TermColorMode)mode, background);
    if (!rain || !grid || !writer) {
        fprintf(stderr, "term_frames: out of memory\n");
        TermWriter_Destroy(writer);
        TermGrid_Destroy(grid);
        TermRain_Destroy(rain);
        return 1;
    }
    // The program's first frame: the screen cleared and the field drawn.
    TermWriter_Clear(writer);
    TermGrid_Fill(grid, rain);
    TermWriter_Frame(writer, grid);
    TermWriter_Sent(writer);
    long frames = 0, cells = 0, bytes = 0;
    const size_t count = (size_t)cols * (size_t)rows;
    for (int tick = 1; tick <= from + ticks; tick++) {
        Rain_Tick(rain);
        TermGrid_Fill(grid, rain);
        long changed = 0;
        for (size_t i = 0; i < count; i++) {
            const TermCell *was = &writer->shown->cells[i], *now = &grid->cells[i];
            changed += was->code != now->code || (now->code != 0 && was->pen != now->pen);
        }
        const size_t length = TermWriter_Frame(writer, grid);
        TermWriter_Sent(writer);
        if (tick > from && length > 0) {
            frames++;
            cells += changed;
            bytes += (long)length;
        }
    }
    TermWriter_Destroy(writer);
    TermGrid_Destroy(grid);
    TermRain_Destroy(rain);
    printf("%ld %.1f %.0f %.2f\n", frames, frames ? (double)cells / (double)frames : 0.0,
           frames ? (double)bytes / (double)frames : 0.0,
           cells ? (double)bytes / (double)cells : 0.0);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 6 || argc > 7 ||
        (argc == 7 && strcmp(argv[6], "black") != 0 && strcmp(argv[6], "terminal") != 0)) {
        fprintf(stderr, "usage: term_frames COLS ROWS FROM TICKS MODE [black|terminal]\n");
        return 2;
    }
    const TermBackground background = argc == 7 && strcmp(argv[6], "terminal") == 0
                                          ? TERM_BACKGROUND_TERMINAL
                                          : TERM_BACKGROUND_BLACK;
    return Model(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), argv[5], background);
}

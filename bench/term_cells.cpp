// SPDX-License-Identifier: Zlib
// What tevrin-term's frames carry, from its own grid and writer at a size:
// cells changed a tick, and bytes a tick and a changed cell, in each mode.
// usage: term_cells [cols rows ticks]
#include <stdio.h>
#include <stdlib.h>

#include "term/term.h"

int main(int argc, char **argv)
{
    const int cols = argc > 3 ? atoi(argv[1]) : 200, rows = argc > 3 ? atoi(argv[2]) : 50;
    const int ticks = argc > 3 ? atoi(argv[3]) : 3000;
    static const char *const kModes[] = {"truecolor", "256", "16", "mono"};
    printf("%-10s %14s %14s %14s\n", "mode", "cells/tick", "bytes/tick", "bytes/cell");
    for (int mode = 0; mode < 4; mode++) {
        RainSettings settings;
        RainSettings_Default(&settings, RAIN_POINTS);
        Rain *rain = TermRain_Create(cols, rows, &settings);
        TermGrid *grid = TermGrid_Create(cols, rows, (TermColorMode)mode);
        TermWriter *writer = TermWriter_Create(cols, rows, (TermColorMode)mode);
        if (!rain || !grid || !writer) {
            return 1;
        }
        TermGrid_Fill(grid, rain);
        TermWriter_Frame(writer, grid);
        TermWriter_Sent(writer);
        // After the rain has filled the screen: the steady state.
        for (int t = 0; t < 300; t++) {
            Rain_Tick(rain);
        }
        TermGrid_Fill(grid, rain);
        TermWriter_Frame(writer, grid);
        TermWriter_Sent(writer);
        double cells = 0, bytes = 0;
        for (int t = 0; t < ticks; t++) {
            Rain_Tick(rain);
            TermGrid_Fill(grid, rain);
            for (int i = 0; i < cols * rows; i++) {
                const TermCell a = writer->shown->cells[i], b = grid->cells[i];
                cells += !(a.code == b.code && (a.code == 0 || a.pen == b.pen));
            }
            bytes += (double)TermWriter_Frame(writer, grid);
            TermWriter_Sent(writer);
        }
        printf("%-10s %14.0f %14.0f %14.1f\n", kModes[mode], cells / ticks, bytes / ticks,
               bytes / cells);
        TermWriter_Destroy(writer);
        TermGrid_Destroy(grid);
        TermRain_Destroy(rain);
    }
    return 0;
}

// SPDX-License-Identifier: Zlib
#include "term/term.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rain/clock.h"
#include "term/platform.h"

Rain *TermRain_Create(int cols, int rows, const RainSettings *settings)
{
    Rain *rain = (Rain *)calloc(1, sizeof *rain);
    if (!rain) {
        return NULL;
    }
    rain->cell_w = TERM_CELL_W;
    rain->cell_h = TERM_CELL_H;
    rain->width = cols * TERM_CELL_W;
    rain->height = rows * TERM_CELL_H;
    memcpy(rain->color, settings->color, sizeof rain->color);
    rain->density = settings->density;
    rain->glyph_count = RainSettings_Glyphs(settings, rain->glyph_set);
    rain->column_count = cols;
    rain->columns = (RainColumn *)calloc((size_t)cols, sizeof(RainColumn));
    if (!rain->columns) {
        TermRain_Destroy(rain);
        return NULL;
    }
    // Unseeded, the C library's sequence is that of seed 1: a restart begins
    // it again, as the program's start did.
    srand(settings->seeded ? settings->seed : 1);
    for (int i = 0; i < cols; i++) {
        RainColumn_Launch(rain, &rain->columns[i], i, -rain->height);
    }
    return rain;
}

void TermRain_Destroy(Rain *rain)
{
    if (rain) {
        free(rain->columns);
        free(rain);
    }
}

// One size of the terminal: the field, the grid it makes and what is shown.
typedef struct TermScreen {
    Rain *rain;
    TermGrid *grid;
    TermWriter *writer;
} TermScreen;

static void TermScreen_Destroy(TermScreen *screen)
{
    TermWriter_Destroy(screen->writer);
    TermGrid_Destroy(screen->grid);
    TermRain_Destroy(screen->rain);
    memset(screen, 0, sizeof *screen);
}

static int TermScreen_Create(TermScreen *screen, int cols, int rows, const RainSettings *settings,
                             TermColorMode mode)
{
    screen->rain = TermRain_Create(cols, rows, settings);
    screen->grid = TermGrid_Create(cols, rows, mode);
    screen->writer = TermWriter_Create(cols, rows, mode);
    if (!screen->rain || !screen->grid || !screen->writer) {
        TermScreen_Destroy(screen);
        return 0;
    }
    return 1;
}

// Draws the grid, everything after `clear`, in one write.
static int TermScreen_Show(TermScreen *screen, TermPlatform *platform, int clear)
{
    if (clear) {
        TermWriter_Clear(screen->writer);
    }
    TermGrid_Fill(screen->grid, screen->rain);
    const size_t length = TermWriter_Frame(screen->writer, screen->grid);
    const int written = length == 0 || TermPlatform_Write(platform, screen->writer->bytes, length);
    TermWriter_Sent(screen->writer);
    return written;
}

// Why a size's run ended.
typedef enum TermEnd { TERM_END_QUIT, TERM_END_RESIZE, TERM_END_FAILED } TermEnd;

// Runs the rain at one size until the user quits or the size changes.
static TermEnd RunSize(TermPlatform *platform, const RainSettings *settings, TermColorMode mode)
{
    int cols = 0, rows = 0;
    if (!TermPlatform_Size(platform, &cols, &rows)) {
        fprintf(stderr, "tevrin-term: the terminal's size is unknown\n");
        return TERM_END_FAILED;
    }
    if (cols < 1 || rows < 1) {
        // Too small for one cell: nothing to draw until it grows.
        const int events = TermPlatform_Wait(platform, -1);
        return events & TERM_EVENT_QUIT ? TERM_END_QUIT : TERM_END_RESIZE;
    }
    TermScreen screen = {};
    if (!TermScreen_Create(&screen, cols, rows, settings, mode)) {
        fprintf(stderr, "tevrin-term: out of memory for %d x %d cells\n", cols, rows);
        return TERM_END_FAILED;
    }
    TermEnd end = TERM_END_FAILED;
    TickClock clock = TickClock_Make(settings->speed);
    uint64_t then = TermPlatform_Counter();
    // The whole screen at first, and again after a stop.
    for (int clear = 1;;) {
        if (clear && !TermScreen_Show(&screen, platform, 1)) {
            break;
        }
        const int ms = (int)ceilf(TickClock_UntilNext(&clock));
        const int events = TermPlatform_Wait(platform, ms);
        if (events & TERM_EVENT_QUIT) {
            end = TERM_END_QUIT;
            break;
        }
        if (events & TERM_EVENT_RESIZE) {
            end = TERM_END_RESIZE;
            break;
        }
        if (events & TERM_EVENT_SUSPEND) {
            TermPlatform_Write(platform, TERM_LEAVE, strlen(TERM_LEAVE));
            TermPlatform_Suspend(platform);
            TermPlatform_Write(platform, TERM_ENTER, strlen(TERM_ENTER));
            // The time spent stopped does not fall as rain.
            then = TermPlatform_Counter();
        }
        clear = (events & (TERM_EVENT_SUSPEND | TERM_EVENT_REDRAW)) != 0;
        const uint64_t now = TermPlatform_Counter();
        TickClock_Add(&clock, TickClock_Elapsed(now - then, TermPlatform_Frequency()));
        then = now;
        int ticks = 0;
        while (TickClock_Take(&clock)) {
            Rain_Tick(screen.rain);
            ticks++;
        }
        if (ticks > 0 && !clear && !TermScreen_Show(&screen, platform, 0)) {
            break;
        }
    }
    TermScreen_Destroy(&screen);
    return end;
}

int Term_Main(int argc, char **argv)
{
    RainSettings settings;
    TermColorMode mode =
        TermColorMode_Detect(getenv("NO_COLOR"), getenv("COLORTERM"), getenv("TERM"));
    const int status = Term_ReadOptions(argc, argv, &settings, &mode);
    if (status >= 0) {
        return status;
    }
    if (!TermPlatform_IsTerminal()) {
        fprintf(stderr, "tevrin-term: standard output is not a terminal\n");
        return 1;
    }
    TermPlatform *platform = TermPlatform_Create();
    if (!platform) {
        return 1;
    }
    TermEnd end = TERM_END_FAILED;
    if (TermPlatform_Write(platform, TERM_ENTER, strlen(TERM_ENTER))) {
        do {
            end = RunSize(platform, &settings, mode);
        } while (end == TERM_END_RESIZE);
    }
    TermPlatform_Write(platform, TERM_LEAVE, strlen(TERM_LEAVE));
    TermPlatform_Destroy(platform);
    return end == TERM_END_QUIT ? 0 : 1;
}

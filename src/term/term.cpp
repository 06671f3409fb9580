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
                             const TermOptions *options)
{
    screen->rain = TermRain_Create(cols, rows, settings);
    screen->grid = TermGrid_Create(cols, rows, options->mode);
    screen->writer = TermWriter_Create(cols, rows, options->mode, options->background);
    if (!screen->rain || !screen->grid || !screen->writer) {
        TermScreen_Destroy(screen);
        return 0;
    }
    return 1;
}

// What the terminal has of the frames: at most one on its way, so that a
// terminal slower than the rain is sent the field as it stands whenever it
// can take more, and never falls behind it.
typedef struct TermLink {
    TermPlatform *platform;
    const TermOptions *options;
    const char *ask;     // TERM_ASK when answers can come, else ""
    long asked;          // the asks written
    uint64_t first_ask;  // when the first was written
    size_t sent;         // bytes of the frame written so far
    int asking;          // whether the frame ends with the ask
    int mouse;           // whether mouse reports are on for the run
    int paused;          // lasts across sizes
} TermLink;

// Whether the frame is all written and, if the terminal answers, arrived.
// A terminal that has answered no ask a second after the first never will.
static int TermLink_Ready(const TermLink *link, const TermScreen *screen)
{
    if (screen->writer->used > 0) {
        return 0;
    }
    const long answers = TermPlatform_Answers(link->platform);
    if (answers >= link->asked) {
        return 1;
    }
    return answers == 0 && TermPlatform_Counter() - link->first_ask > TermPlatform_Frequency();
}

// Makes the frame of the field as it stands, everything after `clear`.
static void TermLink_Frame(TermLink *link, TermScreen *screen, int clear)
{
    if (clear) {
        TermWriter_Clear(screen->writer);
    }
    TermGrid_Fill(screen->grid, screen->rain);
    link->asking = TermWriter_Frame(screen->writer, screen->grid) > 0 && link->ask[0];
    if (link->asking) {
        TermWriter_Ask(screen->writer);
    }
    link->sent = 0;
}

static void TermLink_Asked(TermLink *link)
{
    if (link->asked++ == 0) {
        link->first_ask = TermPlatform_Counter();
    }
}

// Writes what the terminal takes of the frame; 0 when the write failed.
static int TermLink_Send(TermLink *link, TermScreen *screen)
{
    TermWriter *writer = screen->writer;
    if (writer->used == 0) {
        return 1;
    }
    const long written = TermPlatform_WriteSome(link->platform, writer->bytes + link->sent,
                                                writer->used - link->sent);
    if (written < 0) {
        return 0;
    }
    link->sent += (size_t)written;
    if (link->sent == writer->used) {
        if (link->asking) {
            TermLink_Asked(link);
        }
        TermWriter_Sent(writer);
    }
    return 1;
}

// Turns the terminal to the rain's screen, and back. The first ask goes
// with it, ahead of the first frame, so that whether the terminal answers is
// known before a large frame would hide it.
static int Enter(TermLink *link)
{
    if (!TermPlatform_Write(link->platform, TERM_ENTER, strlen(TERM_ENTER)) ||
        (link->mouse && !TermPlatform_Mouse(link->platform, 1)) ||
        !TermPlatform_Write(link->platform, link->ask, strlen(link->ask))) {
        return 0;
    }
    if (link->ask[0]) {
        TermLink_Asked(link);
    }
    return 1;
}

static void Leave(TermLink *link)
{
    if (link->mouse) {
        TermPlatform_Mouse(link->platform, 0);
    }
    TermPlatform_Write(link->platform, TERM_LEAVE, strlen(TERM_LEAVE));
    // What the terminal still sends, answers and the mouse's last moves,
    // is not the next program's to read.
    const long answers = TermPlatform_Answers(link->platform);
    const long due = answers > 0 ? link->asked : 0;
    if (due > answers || link->options->screensaver) {
        TermPlatform_DropInput(link->platform, due, link->options->screensaver);
    }
    // An answer that did not come in time is gone with the rest: after a
    // stop the frames wait for none of them.
    link->asked = TermPlatform_Answers(link->platform);
}

// Why a size's run ended.
typedef enum TermEnd { TERM_END_QUIT, TERM_END_RESIZE, TERM_END_FAILED } TermEnd;

// Runs the rain at one size until the user quits or the size changes.
static TermEnd RunSize(TermLink *link, const RainSettings *settings)
{
    TermPlatform *platform = link->platform;
    const TermOptions *options = link->options;
    int cols = 0, rows = 0;
    if (!TermPlatform_Size(platform, &cols, &rows)) {
        fprintf(stderr, "tevrin-term: the terminal's size is unknown\n");
        return TERM_END_FAILED;
    }
    if (cols < 1 || rows < 1) {
        // Too small for one cell: nothing to draw until it grows.
        const int events = TermPlatform_Wait(platform, -1, 0);
        return events & TERM_EVENT_QUIT || (options->screensaver && events & TERM_EVENT_INPUT)
                   ? TERM_END_QUIT
                   : TERM_END_RESIZE;
    }
    TermScreen screen = {};
    if (!TermScreen_Create(&screen, cols, rows, settings, options)) {
        fprintf(stderr, "tevrin-term: out of memory for %d x %d cells\n", cols, rows);
        return TERM_END_FAILED;
    }
    TermEnd end = TERM_END_FAILED;
    TickClock clock = TickClock_Make(settings->speed);
    uint64_t then = TermPlatform_Counter();
    // The whole screen at first, and again after a stop. A frame waits while
    // the one before is on its way; the ticks go on meanwhile.
    for (int clear = 1, due = 1;;) {
        if (due && TermLink_Ready(link, &screen)) {
            TermLink_Frame(link, &screen, clear);
            clear = due = 0;
        }
        if (!TermLink_Send(link, &screen)) {
            break;
        }
        const int writing = screen.writer->used > 0;
        const int ms = link->paused ? -1 : (int)ceilf(TickClock_UntilNext(&clock));
        // A frame due but held by the terminal is looked at again on its
        // answer, or after a tick's time if none comes.
        const int events =
            TermPlatform_Wait(platform, due && !writing && ms < 0 ? 34 : ms, writing);
        if (events & TERM_EVENT_QUIT || (options->screensaver && events & TERM_EVENT_INPUT)) {
            end = TERM_END_QUIT;
            break;
        }
        if (events & TERM_EVENT_RESIZE) {
            end = TERM_END_RESIZE;
            break;
        }
        if (events & TERM_EVENT_SUSPEND) {
            Leave(link);
            TermPlatform_Suspend(platform);
            if (!Enter(link)) {
                break;
            }
        }
        if (events & (TERM_EVENT_SUSPEND | TERM_EVENT_REDRAW)) {
            // The screen is lost, and what was on its way with it.
            TermWriter_Sent(screen.writer);
            link->asking = 0;
            clear = due = 1;
        }
        const uint64_t now = TermPlatform_Counter();
        if (events & TERM_EVENT_PAUSE) {
            link->paused = !link->paused;
        }
        if (!link->paused && !(events & (TERM_EVENT_SUSPEND | TERM_EVENT_PAUSE))) {
            TickClock_Add(&clock, TickClock_Elapsed(now - then, TermPlatform_Frequency()));
        }
        // The time spent stopped or paused does not fall as rain.
        then = now;
        while (TickClock_Take(&clock)) {
            Rain_Tick(screen.rain);
            due = 1;
        }
    }
    TermScreen_Destroy(&screen);
    return end;
}

int Term_Main(int argc, char **argv)
{
    RainSettings settings;
    TermOptions options;
    options.mode = TermColorMode_Detect(getenv("NO_COLOR"), getenv("COLORTERM"), getenv("TERM"),
                                        TermPlatform_ShowsTrueColor());
    const int status = Term_ReadOptions(argc, argv, &settings, &options);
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
    TermLink link = {};
    link.platform = platform;
    link.options = &options;
    // GNU screen's blanker (screen's STY without a window's WINDOW) passes
    // what the program writes on to the terminal, takes whatever comes back,
    // an answer or a mouse report, for the key that ends it, and then reads
    // nothing more, mouse reports' end neither: there, no asks and no mouse.
    const char *screen_session = getenv("STY");
    const int blanker =
        options.screensaver && screen_session && screen_session[0] && !getenv("WINDOW");
    link.ask = blanker ? "" : TermPlatform_Ask(platform);
    link.mouse = options.screensaver && !blanker;
    TermEnd end = TERM_END_FAILED;
    if (Enter(&link)) {
        do {
            // What was on its way at the old size is not sent.
            link.sent = 0;
            link.asking = 0;
            end = RunSize(&link, &settings);
        } while (end == TERM_END_RESIZE);
    }
    Leave(&link);
    TermPlatform_Destroy(platform);
    return end == TERM_END_QUIT ? 0 : 1;
}

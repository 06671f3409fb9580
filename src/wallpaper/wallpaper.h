// SPDX-License-Identifier: Zlib
// The wallpaper: the rain below every window, one rain a monitor, painted
// into the monitor's own pixels once a tick and only where a tick changed
// them. This part is shared by the window systems; each has its own file
// behind platform.h.
#pragma once

#include <SDL.h>
#include <stdint.h>

#include "rain/clock.h"
#include "rain/settings.h"

typedef struct Rain Rain;
typedef struct RainPainter RainPainter;

// What a command line asks the wallpaper to do.
typedef enum WallpaperAction {
    WALLPAPER_RUN,           // the rain on the desktop, in place of any that runs there
    WALLPAPER_STOP,          // --stop: end the one that runs on this display
    WALLPAPER_AUTOSTART,     // --autostart: start with the session, with these settings
    WALLPAPER_NO_AUTOSTART,  // --no-autostart
    WALLPAPER_HELP,
    WALLPAPER_VERSION
} WallpaperAction;

typedef struct WallpaperOptions {
    WallpaperAction action;
    RainSettings settings;  // size 0 follows each monitor's scale
    // The settings as they were given, in order, for the autostart entry.
    int given_count;
    char **given;
} WallpaperOptions;

// Reads a command line: 0 with `options` filled in, else 2 after one line on
// standard error naming what it cannot take. `options->given` points into
// `argv`.
int Wallpaper_ReadOptions(int argc, char **argv, WallpaperOptions *options);

// The usage text of --help.
const char *Wallpaper_Help(void);

// One monitor's rain: its field at the monitor's pixel size, its painter and
// its own clock and random numbers, so that several monitors in one process
// each fall as one would alone.
typedef struct WallpaperMonitor {
    int x, y;           // its place on the desktop
    int width, height;  // its pixels
    float scale;
    Rain *rain;
    RainPainter *painter;
    SDL_Surface *surface;  // over the pixels last painted into
    TickClock clock;
    uint64_t last;     // the counter when the clock last ran
    int started;       // whether `last` holds a time yet
    char random[128];  // the C library's random state, this monitor's own
} WallpaperMonitor;

// A wait this much longer than a tick is a pause (covered, asleep), not
// lateness: after it the rain goes on from where it stopped.
enum { WALLPAPER_PAUSE_MS = 250 };

// The seed a monitor at (x, y) starts from, as the xscreensaver hack seeds
// itself on several monitors: `settings`' own, none at the origin, else
// x + 65536 × y. Gives whether there is one.
int Wallpaper_MonitorSeed(const RainSettings *settings, int x, int y, uint32_t *seed);

// A monitor's rain at `width` x `height` pixels at `scale` (1 unscaled), with
// `settings`. Needs TTF_Init. None, after logging why, when it cannot be made.
WallpaperMonitor *WallpaperMonitor_Create(const RainSettings *settings, int x, int y, int width,
                                          int height, float scale);
// Accepts none and a half-made one.
void WallpaperMonitor_Destroy(WallpaperMonitor *monitor);

// Runs the ticks due by `now` (a counter at `frequency` steps a second) and
// gives how many. The first call starts the clock; after a gap of more than
// a tick and WALLPAPER_PAUSE_MS none of the gap is run.
int WallpaperMonitor_Advance(WallpaperMonitor *monitor, uint64_t now, uint64_t frequency);
// Starts the clock anew at `now`, its part-tick kept: after a pause.
void WallpaperMonitor_Resume(WallpaperMonitor *monitor, uint64_t now);
// Milliseconds until the next tick is due.
float WallpaperMonitor_UntilNext(const WallpaperMonitor *monitor);

// Paints the field into `pixels` (XRGB8888, the monitor's size, rows `pitch`
// bytes apart) and gives the rectangles that changed, `count` of them: all
// of it the first time, after WallpaperMonitor_PaintAll and when `pixels`
// moved. None, after setting SDL's error, when it cannot.
const SDL_Rect *WallpaperMonitor_Paint(WallpaperMonitor *monitor, void *pixels, int pitch,
                                       int *count);
// Has the next paint cover all of it, as after its pixels were lost.
void WallpaperMonitor_PaintAll(WallpaperMonitor *monitor);

// A stop signal's note: a descriptor that becomes readable when SIGTERM,
// SIGINT or SIGHUP has come, for a backend's wait; -1 before
// Wallpaper_CatchSignals.
int Wallpaper_StopFd(void);
// Whether one has come.
int Wallpaper_Stopping(void);
// Catches them. 0 on success.
int Wallpaper_CatchSignals(void);

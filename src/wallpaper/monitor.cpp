// SPDX-License-Identifier: Zlib
#include <stdlib.h>
#include <string.h>

#include "rain/paint.h"
#include "rain/rain.h"
#include "wallpaper/wallpaper.h"

int Wallpaper_MonitorSeed(const RainSettings *settings, int x, int y, uint32_t *seed)
{
    if (settings->seeded) {
        *seed = settings->seed;
        return 1;
    }
    // The origin gets no seed and `seed` stays as it was; the caller then starts from 1.
    // Elsewhere, (1920, 0) gives 1920 and (0, 1080) gives 70778880. A negative place wraps as
    // unsigned: x of -1920 at y 0 gives 4294965376.
    if (x == 0 && y == 0) {
        return 0;
    }
    *seed = (uint32_t)x + 65536u * (uint32_t)y;
    return 1;
}

// The rain draws from rand(): each monitor's field from a state of its own,
// so that none takes numbers from another's stream. A fresh process's rand()
// is seeded with 1, as the unseeded rain is.
static char *UseRandom(WallpaperMonitor *monitor)
{
    // Gives the state that was in use, which the caller must set again once its ticks are done.
    return setstate(monitor->random);
}

WallpaperMonitor *WallpaperMonitor_Create(const RainSettings *settings, int x, int y, int width,
                                          int height, float scale)
{
    // Zeroed, so that WallpaperMonitor_Destroy can take it at any point below and the clock counts
    // as not started.
    WallpaperMonitor *monitor = (WallpaperMonitor *)calloc(1, sizeof *monitor);
    if (!monitor) {
        SDL_Log("calloc unable to allocate memory\n");
        return NULL;
    }
    monitor->x = x;
    monitor->y = y;
    monitor->width = width;
    monitor->height = height;
    monitor->scale = scale;
    monitor->clock = TickClock_Make(settings->speed);

    RainSettings own = *settings;
    own.seeded = Wallpaper_MonitorSeed(settings, x, y, &own.seed);
    // From here rand() runs on this monitor's state, so the rain's first draws come from its own
    // stream. The earlier state is put back right after, before the result is looked at, so a
    // failure does not leave it switched.
    char *previous = initstate(own.seeded ? own.seed : 1, monitor->random, sizeof monitor->random);
    // A size that was given is passed with scale 1; only size 0 follows the monitor's scale.
    const int points = RainSettings_Points(&own, own.size ? 1.0f : scale);
    monitor->rain = Rain_CreateWith(width, height, &own, points);
    setstate(previous);
    if (!monitor->rain) {
        SDL_Log("Could not make the rain for %d x %d: %s\n", width, height, SDL_GetError());
        WallpaperMonitor_Destroy(monitor);
        return NULL;
    }
    SDL_PixelFormat *format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    // The format has to match the one WallpaperMonitor_Paint wraps the pixels in.
    monitor->painter = format ? RainPainter_Create(monitor->rain, format) : NULL;
    SDL_FreeFormat(format);
    if (!monitor->painter) {
        SDL_Log("Could not make the painter: %s\n", SDL_GetError());
        WallpaperMonitor_Destroy(monitor);
        return NULL;
    }
    return monitor;
}

void WallpaperMonitor_Destroy(WallpaperMonitor *monitor)
{
    if (!monitor) {
        return;
    }
    // This frees only the wrapper: the pixels belong to whoever passed them to
    // WallpaperMonitor_Paint.
    SDL_FreeSurface(monitor->surface);
    RainPainter_Destroy(monitor->painter);
    Rain_Destroy(monitor->rain);
    free(monitor);
}

int WallpaperMonitor_Advance(WallpaperMonitor *monitor, uint64_t now, uint64_t frequency)
{
    // A counter that went back would make the unsigned difference below enormous, so the clock
    // starts anew instead.
    if (!monitor->started || now < monitor->last) {
        WallpaperMonitor_Resume(monitor, now);
        return 0;
    }
    const float elapsed = TickClock_Elapsed(now - monitor->last, frequency);
    // Moved on before the pause is judged, so that a gap left out is not measured again by the
    // next call. With a tick of 50 ms, a gap above 300 ms is dropped whole and the clock keeps its
    // part-tick.
    monitor->last = now;
    if (elapsed > monitor->clock.tick_ms + (float)WALLPAPER_PAUSE_MS) {
        return 0;
    }
    TickClock_Add(&monitor->clock, elapsed);
    int ticks = 0;
    char *previous = NULL;
    while (TickClock_Take(&monitor->clock)) {
        // The random state is switched once, at the first tick due, and only then is there a state
        // to put back.
        if (ticks++ == 0) {
            previous = UseRandom(monitor);
        }
        Rain_Tick(monitor->rain);
    }
    if (ticks > 0) {
        setstate(previous);
    }
    return ticks;
}

void WallpaperMonitor_Resume(WallpaperMonitor *monitor, uint64_t now)
{
    monitor->last = now;
    monitor->started = 1;
}

float WallpaperMonitor_UntilNext(const WallpaperMonitor *monitor)
{
    return TickClock_UntilNext(&monitor->clock);
}

const SDL_Rect *WallpaperMonitor_Paint(WallpaperMonitor *monitor, void *pixels, int pitch,
                                       int *count)
{
    *count = 0;
    SDL_Surface *surface = monitor->surface;
    // Other memory does not hold the last picture, so painting only the changes would leave the
    // rest wrong. A caller that alternates between two blocks of pixels therefore gets a full
    // paint each time.
    if (!surface || surface->pixels != pixels || surface->pitch != pitch) {
        SDL_FreeSurface(surface);
        monitor->surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels, monitor->width, monitor->height, 32, pitch, SDL_PIXELFORMAT_RGB888);
        // The surface is now NULL, so the next call tries again.
        if (!monitor->surface) {
            return NULL;
        }
        RainPainter_PaintAll(monitor->painter);
    }
    return RainPainter_Paint(monitor->painter, monitor->rain, monitor->surface, count);
}

// Needed when the pixels were lost but kept their address and pitch, which WallpaperMonitor_Paint
// cannot notice.
void WallpaperMonitor_PaintAll(WallpaperMonitor *monitor)
{
    RainPainter_PaintAll(monitor->painter);
}

// SPDX-License-Identifier: Zlib
#include "saver/saver.h"

#include <SDL_ttf.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"
#include "rain/clock.h"
#include "rain/paint.h"
#include "rain/rain.h"
#include "saver/platform.h"

// Everything the displays show, as one rectangle.
static SDL_Rect VirtualScreen(void)
{
    SDL_Rect all = {0, 0, 0, 0};
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; i++) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) {
            if (SDL_RectEmpty(&all)) {
                all = bounds;
            } else {
                SDL_UnionRect(&all, &bounds, &all);
            }
        }
    }
    return all;
}

static Saver *Fail(Saver *saver, const char *message)
{
    SDL_Log(message, SDL_GetError());
    Saver_Destroy(saver);
    return NULL;
}

// The field covers the window's pixels, which a scaled display makes more
// than its size in points: the window's surface has as many. A new field
// needs a new painter, and a remade surface is painted anew.
static SDL_Surface *FitRain(Saver *saver)
{
    SDL_Surface *surface = Platform_WindowPixels(saver->window);
    if (!surface) {
        return NULL;
    }
    if (ActiveRain && saver->painter && ActiveRain->width == surface->w &&
        ActiveRain->height == surface->h) {
        return surface;
    }
    RainPainter_Destroy(saver->painter);
    saver->painter = NULL;
    Rain_Destroy(ActiveRain);
    // Where the window has more pixels than points, the display is scaled
    // (Wayland says so only this way).
    int w, h;
    SDL_GetWindowSize(saver->window, &w, &h);
    const float pixels_per_point = w > 0 ? (float)surface->w / (float)w : 1.0f;
    const int points =
        RainSettings_Points(&saver->settings, SDL_max(saver->scale, pixels_per_point));
    ActiveRain = Rain_CreateWith(surface->w, surface->h, &saver->settings, points);
    if (!ActiveRain) {
        return NULL;
    }
    saver->painter = RainPainter_Create(ActiveRain, surface->format);
    return saver->painter ? surface : NULL;
}

// The settings, with what follows from them: the display's scale only for a
// size that follows it, and the clock's rate.
static void TakeSettings(Saver *saver, const RainSettings *settings)
{
    if (settings != &saver->settings) {
        saver->settings = *settings;
    }
    saver->scale = settings->size ? 1.0f : Platform_DisplayScale();
    saver->tick_rate = settings->speed;
}

Saver *Saver_Create(const void *native_window, const RainSettings *settings)
{
    Saver *saver = (Saver *)malloc(sizeof *saver);
    if (!saver) {
        SDL_Log("malloc unable to allocate memory\n");
        return NULL;
    }
    memset(saver, 0, sizeof *saver);
    saver->handed = native_window;
    RainSettings defaults;
    RainSettings_Default(&defaults, 0);
    TakeSettings(saver, settings ? settings : &defaults);
    saver->ends_on_input = native_window == NULL;

    // Sharp on a scaled display: Windows gives an unaware program a
    // stretched picture of fewer pixels.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return Fail(saver, "Unable to initialize SDL: %s\n");
    }
    if (TTF_Init() != 0) {
        return Fail(saver, "Unable to initialize TTF: %s\n");
    }
    // The window's pixels in memory the X server reads, not a texture behind
    // a renderer, which would send all of them every frame. Windows keeps
    // them so already; Wayland has no pixels of a window's own to offer, so
    // there the texture it is.
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (native_window) {
        if (Platform_GuardWindow(native_window) != 0) {
            return Fail(saver, "Could not watch the window: %s\n");
        }
        saver->window = Platform_AdoptWindow(native_window);
        if (saver->window && Platform_FollowWindow(saver->window) != 0) {
            SDL_Log("Could not follow the window's size: %s\n", SDL_GetError());
        }
    } else {
        // A Wayland client cannot place its windows, and a compositor puts a
        // plain one beside its panels: only full screen covers an output.
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_ALLOW_HIGHDPI;
        if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        const SDL_Rect all = VirtualScreen();
        saver->window = SDL_CreateWindow("Tevrin", all.x, all.y, all.w, all.h, flags);
    }
    if (!saver->window) {
        return Fail(saver, "Could not create window: %s\n");
    }
    if (!FitRain(saver)) {
        return Fail(saver, "Could not make the rain: %s\n");
    }
    if (saver->ends_on_input) {
        // In front and with the keyboard, so that a key press reaches it.
        SDL_RaiseWindow(saver->window);
        SDL_ShowCursor(SDL_DISABLE);
        SDL_GetGlobalMouseState(&saver->start_x, &saver->start_y);
    }
    return saver;
}

void Saver_Destroy(Saver *saver)
{
    Rain_Destroy(ActiveRain);
    ActiveRain = NULL;
    if (saver) {
        RainPainter_Destroy(saver->painter);
        saver->painter = NULL;
        if (saver->window) {
            SDL_DestroyWindow(saver->window);
            saver->window = NULL;
        }
    }
    TTF_Quit();
    SDL_Quit();
    free(saver);
}

int Saver_HandleEvent(Saver *saver, const SDL_Event *event)
{
    switch (event->type) {
    case SDL_QUIT:
        return 1;
    case SDL_WINDOWEVENT:
        // Uncovered pixels are the ground's again until painted.
        if (event->window.event == SDL_WINDOWEVENT_EXPOSED ||
            event->window.event == SDL_WINDOWEVENT_SHOWN) {
            RainPainter_PaintAll(saver->painter);
        }
        // Wayland tells where the pointer is only once it is over the
        // window, which it is from the start: a move counts from there.
        if (event->window.event == SDL_WINDOWEVENT_ENTER) {
            SDL_GetGlobalMouseState(&saver->start_x, &saver->start_y);
        }
        return event->window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_CONTROLLERBUTTONDOWN:
        return saver->ends_on_input;
    case SDL_MOUSEMOTION: {
        // Windows sends a move as the saver starts, to where the pointer
        // already is: only a move away from there ends it.
        int x, y;
        SDL_GetGlobalMouseState(&x, &y);
        return saver->ends_on_input && (abs(x - saver->start_x) > SAVER_MOVE_SLACK ||
                                        abs(y - saver->start_y) > SAVER_MOVE_SLACK);
    }
    default:
        return 0;
    }
}

// Paints what the last ticks changed and sends just that to the screen.
static int Present(Saver *saver)
{
    SDL_Surface *surface = FitRain(saver);
    if (!surface) {
        SDL_Log("Could not make the rain: %s\n", SDL_GetError());
        return 0;
    }
    int count = 0;
    const SDL_Rect *changed = RainPainter_Paint(saver->painter, ActiveRain, surface, &count);
    if (count > 0 && Platform_ShowPixels(saver->window, changed, count) != 0) {
        // The window's pixels were lost, as they are when it changes size.
        RainPainter_PaintAll(saver->painter);
    }
    return 1;
}

int Saver_Run(Saver *saver)
{
    int status = 0;
    TickClock clock = TickClock_Make(saver->tick_rate);
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    int dirty = 1;

    for (;;) {
        const uint64_t now = SDL_GetPerformanceCounter();
        TickClock_Add(&clock, TickClock_Elapsed(now - last, frequency));
        last = now;
        // A late wake-up runs every tick it missed, and draws once.
        while (TickClock_Take(&clock)) {
            Rain_Tick(ActiveRain);
            dirty = 1;
        }
        if (dirty) {
            if (saver->handed && Platform_WindowGone(saver->handed)) {
                break;
            }
            if (saver->handed && Platform_SettingsChanged(&saver->settings)) {
                // A new rain at once, on its own clock, drawing what a fresh
                // start draws (rand() starts as after srand(1)); Present
                // makes its field.
                TakeSettings(saver, &saver->settings);
                if (!saver->settings.seeded) {
                    srand(1);
                }
                clock = TickClock_Make(saver->tick_rate);
                Rain_Destroy(ActiveRain);
                ActiveRain = NULL;
            }
            if (!Present(saver)) {
                status = 1;
                break;
            }
            dirty = 0;
        }

        // Asleep until the next tick, unless an event comes first.
        SDL_Event event;
        const int wait_ms = (int)ceilf(TickClock_UntilNext(&clock));
        if (Platform_WaitEvent(&event, wait_ms > 0 ? wait_ms : 1)) {
            int end = 0;
            do {
                end = Saver_HandleEvent(saver, &event);
            } while (!end && SDL_PollEvent(&event));
            if (end) {
                break;
            }
        }
    }
    Saver_Destroy(saver);
    return status;
}

int Saver_Main(const void *native_window, const RainSettings *settings)
{
    Saver *saver = Saver_Create(native_window, settings);
    if (!saver) {
        return 1;
    }
    return Saver_Run(saver);
}

// SPDX-License-Identifier: Zlib
#include "saver/saver.h"

#include <SDL_ttf.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "platform/saver.h"
#include "rain/clock.h"
#include "rain/rain.h"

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

// The field covers the window's real pixels, which a scaled display makes
// more than its size in points.
static int FitRain(Saver *saver)
{
    int w, h;
    if (SDL_GetRendererOutputSize(saver->renderer, &w, &h) != 0) {
        return 0;
    }
    if (ActiveRain && ActiveRain->width == w && ActiveRain->height == h) {
        return 1;
    }
    Rain_Destroy(ActiveRain);
    ActiveRain = Rain_Create(w, h);
    return ActiveRain != NULL;
}

Saver *Saver_Create(const void *native_window)
{
    Saver *saver = (Saver *)malloc(sizeof *saver);
    if (!saver) {
        SDL_Log("malloc unable to allocate memory\n");
        return NULL;
    }
    memset(saver, 0, sizeof *saver);
    saver->handed = native_window;
    saver->tick_rate = 30;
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
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (native_window) {
        saver->window = SDL_CreateWindowFrom(native_window);
    } else {
        const SDL_Rect all = VirtualScreen();
        saver->window = SDL_CreateWindow("Tevrin", all.x, all.y, all.w, all.h,
                                         SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                             SDL_WINDOW_ALLOW_HIGHDPI);
    }
    if (!saver->window) {
        return Fail(saver, "Could not create window: %s\n");
    }
    // Vertical sync where the renderer has it, against tearing; the loop
    // paces itself all the same.
    saver->renderer = SDL_CreateRenderer(saver->window, -1,
                                         SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!saver->renderer) {
        saver->renderer = SDL_CreateRenderer(saver->window, -1, 0);
    }
    if (!saver->renderer) {
        return Fail(saver, "Could not create renderer: %s\n");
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
        if (saver->renderer) {
            SDL_DestroyRenderer(saver->renderer);
            saver->renderer = NULL;
        }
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
        return event->window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        Rain_ReleaseTextures(ActiveRain);
        return 0;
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
        return saver->ends_on_input &&
               (abs(x - saver->start_x) > SAVER_MOVE_SLACK ||
                abs(y - saver->start_y) > SAVER_MOVE_SLACK);
    }
    default:
        return 0;
    }
}

static void Present(Saver *saver)
{
    SDL_SetRenderDrawColor(saver->renderer, 0, 0, 0, 255);
    SDL_RenderClear(saver->renderer);
    Rain_Draw(saver->renderer);
    SDL_RenderPresent(saver->renderer);
}

void Saver_Run(Saver *saver)
{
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
            if (!FitRain(saver)) {
                break;
            }
            Present(saver);
            dirty = 0;
        }

        // Asleep until the next tick, unless an event comes first.
        SDL_Event event;
        const int wait_ms = (int)ceilf(TickClock_UntilNext(&clock));
        if (SDL_WaitEventTimeout(&event, wait_ms > 0 ? wait_ms : 1)) {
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
}

int Saver_Main(const void *native_window)
{
    Saver *saver = Saver_Create(native_window);
    if (!saver) {
        return 1;
    }
    Saver_Run(saver);
    return 0;
}

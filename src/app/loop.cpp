// SPDX-License-Identifier: Zlib
#include <stdlib.h>

#include "app/app.h"
#include "app/platform.h"
#include "rain/clock.h"
#include "rain/live.h"
#include "rain/rain.h"

int App_HandleEvent(App *app, const SDL_Event *event)
{
    switch (event->type) {
    case SDL_QUIT:
        return 1;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // What the caches held is gone; the next frame makes them again.
        App_ReleaseTextures(app);
        return 0;
    default:
        return 0;
    }
}

void App_ComposeFrame(App *app, float elapsed_ms)
{
    SDL_SetRenderDrawColor(app->renderer, 0, 0, 0, 255);
    SDL_RenderClear(app->renderer);
    if (ActiveRain) {
        Rain_Draw(app->renderer);
    }
    if (app->show_fps) {
        App_DrawFps(app, elapsed_ms);
    }
}

void App_Run(App *app)
{
    TickClock clock = TickClock_Make(app->tick_rate);
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    SDL_Event event;

    for (;;) {
        // Drain the queue before each frame.
        if (SDL_PollEvent(&event)) {
            if (App_HandleEvent(app, &event)) {
                break;
            }
            continue;
        }

        // Settings handed while it runs: a new rain at once, on its own
        // clock, drawing what a fresh start draws (rand() starts as after
        // srand(1)).
        RainSettings settings;
        if (RainLive_Take(&settings)) {
            if (!settings.seeded) {
                srand(1);
            }
            if (App_TakeSettings(app, &settings) != 0) {
                SDL_Log("Could not make the rain: %s\n", SDL_GetError());
            }
            clock = TickClock_Make(app->tick_rate);
        }

        const uint64_t now = SDL_GetPerformanceCounter();
        const float elapsed_ms = TickClock_Elapsed(now - last, frequency);
        last = now;
        TickClock_Add(&clock, elapsed_ms);
        while (TickClock_Take(&clock)) {
            if (ActiveRain) {
                Rain_Tick(ActiveRain);
            }
        }
        App_ComposeFrame(app, elapsed_ms);
        SDL_RenderPresent(app->renderer);
        Platform_Yield();
    }

    Rain_Destroy(ActiveRain);
    ActiveRain = NULL;
    App_Destroy(app);
}

#include "app/app.h"
#include "app/clock.h"
#include "rain/rain.h"

void App_Run(App *app)
{
    TickClock clock = TickClock_Make(app->tick_rate);
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    SDL_Event event;

    for (;;) {
        // Drain the queue before each frame; only the quit request matters.
        if (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                break;
            }
            continue;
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

        SDL_SetRenderDrawColor(app->renderer, 0, 0, 0, 255);
        SDL_RenderClear(app->renderer);
        if (ActiveRain) {
            Rain_Draw(app->renderer);
        }
        if (app->show_fps) {
            App_DrawFps(app, elapsed_ms);
        }
        SDL_RenderPresent(app->renderer);
    }

    Rain_Destroy(ActiveRain);
    ActiveRain = NULL;
    App_Destroy(app);
}

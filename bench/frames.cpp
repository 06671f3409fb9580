// SPDX-License-Identifier: Zlib
// Frame rates, side by side in one window: the limit (clear and present), the
// reference drawing (every cell and the overlay rendered anew) and the
// program's own frame. Rounds alternate between the three so that a busy
// machine weighs on all of them alike.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include "app/app.h"
#include "app/clock.h"
#include "rain/rain.h"
#include "reference.h"

enum Mode { LIMIT, REFERENCE, PROGRAM, MODES };
static const char *const kModeNames[MODES] = {"limit", "reference", "program"};

typedef struct Bench {
    App *app;
    TickClock clock;
    uint64_t frequency;
    uint64_t last;
} Bench;

// One pass of the frame loop: drain events, run due ticks, draw and present.
static void Frame(Bench *bench, enum Mode mode)
{
    App *app = bench->app;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        App_HandleEvent(app, &event);
    }
    const uint64_t now = SDL_GetPerformanceCounter();
    const float elapsed_ms = TickClock_Elapsed(now - bench->last, bench->frequency);
    bench->last = now;
    TickClock_Add(&bench->clock, elapsed_ms);
    while (TickClock_Take(&bench->clock)) {
        Rain_Tick(ActiveRain);
    }
    switch (mode) {
    case LIMIT:
        SDL_SetRenderDrawColor(app->renderer, 0, 0, 0, 255);
        SDL_RenderClear(app->renderer);
        break;
    case REFERENCE:
        SDL_SetRenderDrawColor(app->renderer, 0, 0, 0, 255);
        SDL_RenderClear(app->renderer);
        Reference_RainDraw(app->renderer);
        Reference_DrawFps(app, elapsed_ms);
        break;
    case PROGRAM:
    case MODES:
        App_ComposeFrame(app, elapsed_ms);
        break;
    }
    SDL_RenderPresent(app->renderer);
}

// The value of --name=value, or none.
static const char *Option(int argc, char **argv, const char *name)
{
    const size_t length = strlen(name);
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
            return argv[i] + length + 1;
        }
    }
    return NULL;
}

static int Number(int argc, char **argv, const char *name, int fallback)
{
    const char *value = Option(argc, argv, name);
    return value ? atoi(value) : fallback;
}

int main(int argc, char **argv)
{
    const int frames = Number(argc, argv, "--frames", 200);
    const int rounds = Number(argc, argv, "--rounds", 10);
    // One kind of frame alone, for a profiler.
    const char *only = Option(argc, argv, "--only");
    int only_mode = MODES;
    for (int mode = 0; only && mode < MODES; mode++) {
        if (strcmp(only, kModeNames[mode]) == 0) {
            only_mode = mode;
        }
    }
    if (frames <= 0 || rounds <= 0 || (only && only_mode == MODES)) {
        fprintf(stderr, "usage: %s [--frames=N] [--rounds=N] [--only=limit|reference|program]\n",
                argv[0]);
        return 2;
    }
    Bench bench;
    bench.app = App_Create(NULL);
    if (!bench.app) {
        return 1;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(bench.app->renderer, &info);

    // Twenty seconds of rain: every column has fallen and been re-launched.
    for (int t = 0; t < 600; t++) {
        Rain_Tick(ActiveRain);
    }
    bench.clock = TickClock_Make(bench.app->tick_rate);
    bench.frequency = SDL_GetPerformanceFrequency();
    bench.last = SDL_GetPerformanceCounter();
    for (int mode = 0; mode < MODES; mode++) {
        Frame(&bench, (enum Mode)mode);  // first uses make their textures
    }

    double seconds[MODES] = {0};
    for (int round = 0; round < rounds; round++) {
        for (int mode = 0; mode < MODES; mode++) {
            if (only && mode != only_mode) {
                continue;
            }
            const uint64_t start = SDL_GetPerformanceCounter();
            for (int f = 0; f < frames; f++) {
                Frame(&bench, (enum Mode)mode);
            }
            seconds[mode] +=
                (double)(SDL_GetPerformanceCounter() - start) / (double)bench.frequency;
        }
    }

    double fps[MODES];
    printf("renderer %s, %d rounds of %d frames each\n", info.name, rounds, frames);
    for (int mode = 0; mode < MODES; mode++) {
        fps[mode] = (double)rounds * frames / seconds[mode];
        if (!only || mode == only_mode) {
            printf("%-10s %9.1f frames/s\n", kModeNames[mode], fps[mode]);
        }
    }
    if (!only) {
        printf("program / reference  %6.2f\n", fps[PROGRAM] / fps[REFERENCE]);
        printf("program / limit      %6.2f\n", fps[PROGRAM] / fps[LIMIT]);
        printf("reference / limit    %6.2f\n", fps[REFERENCE] / fps[LIMIT]);
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("peak resident memory of this process %ld KiB\n", usage.ru_maxrss);

    Rain_Destroy(ActiveRain);
    ActiveRain = NULL;
    App_Destroy(bench.app);
    return 0;
}

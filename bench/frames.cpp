// SPDX-License-Identifier: Zlib
// Frame rates, side by side in one window: the limit (clear and present), the
// reference drawing (every cell and the overlay rendered anew) and the
// program's own frame. Rounds alternate between the three so that a busy
// machine weighs on all of them alike; the ratios of each round, taken side by
// side, are reported by their median and spread.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "app/app.h"
#include "platform/platform.h"
#include "rain/clock.h"
#include "rain/rain.h"
#include "reference.h"
#include "usage.h"

// With --glow-beside=N the program's frame of the same rain with that glow
// takes its turn too.
enum Mode { LIMIT, REFERENCE, PROGRAM, GLOWING, MODES };
static const char *const kModeNames[MODES] = {"limit", "reference", "program", "glowing"};

enum Clock { WALL, CPU, CLOCKS };
static const char *const kClockNames[CLOCKS] = {"wall clock", "processor time"};

// Seconds now by each clock.
static void Now(double seconds[CLOCKS])
{
    seconds[WALL] = (double)SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency();
    seconds[CPU] = Usage_ProcessorSeconds();
}

static double Sum(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values) {
        sum += v;
    }
    return sum;
}

typedef struct Bench {
    App *app;
    TickClock clock;
    uint64_t frequency;
    uint64_t last;
    int still;      // no ticks: every frame shows the same field
    Rain *plain;    // the rain of the settings given
    Rain *glowing;  // the same with a glow, or none
} Bench;

// One pass of the frame loop: drain events, run due ticks, draw and present.
static void Frame(Bench *bench, enum Mode mode)
{
    App *app = bench->app;
    ActiveRain = mode == GLOWING ? bench->glowing : bench->plain;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        App_HandleEvent(app, &event);
    }
    const uint64_t now = SDL_GetPerformanceCounter();
    const float elapsed_ms = TickClock_Elapsed(now - bench->last, bench->frequency);
    bench->last = now;
    TickClock_Add(&bench->clock, elapsed_ms);
    while (TickClock_Take(&bench->clock) && !bench->still) {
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
    case GLOWING:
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
    // The same field in every frame: the drawing alone, without the redraws
    // that ticks cause, the same from run to run.
    const char *still = Option(argc, argv, "--still");
    const int glow_beside = Number(argc, argv, "--glow-beside", 0);
    if (frames <= 0 || rounds <= 0 || (only && only_mode == MODES) ||
        (still && strcmp(still, "yes") != 0) || glow_beside < 0 || glow_beside > RAIN_GLOW_MAX ||
        (only_mode == GLOWING && glow_beside == 0)) {
        fprintf(stderr,
                "usage: %s [--frames=N] [--rounds=N] [--only=limit|reference|program|glowing] "
                "[--still=yes] [--glow-beside=N] [any of tevrin's settings]\n",
                argv[0]);
        return 2;
    }
    // The program's own settings, as it reads them: a setting must not make
    // a frame dearer.
    RainSettings settings;
    RainSettings_Default(&settings, RAIN_POINTS);
    char line[512];
    if (RainSettings_TakeOptions(&settings, &argc, argv, line, sizeof line) != RAIN_OPTION_TAKEN) {
        fprintf(stderr, "%s\n", line);
        return 2;
    }
    // Start-up as the program goes through it: create, then its first frame
    // (which makes the glyphs) presented.
    Bench bench;
    bench.still = still != NULL;
    bench.frequency = SDL_GetPerformanceFrequency();
    const uint64_t launched = SDL_GetPerformanceCounter();
    bench.app = App_Create(NULL, &settings);
    if (!bench.app) {
        return 1;
    }
    const uint64_t created = SDL_GetPerformanceCounter();
    bench.plain = ActiveRain;
    bench.glowing = NULL;
    if (glow_beside > 0) {
        RainSettings glowing = settings;
        glowing.glow = glow_beside;
        const int points =
            settings.size ? settings.size : RainSettings_Points(&settings, Platform_DisplayScale());
        bench.glowing = Rain_CreateWith(bench.app->width, bench.app->height, &glowing, points);
        if (!bench.glowing) {
            fprintf(stderr, "no glowing rain: %s\n", SDL_GetError());
            return 1;
        }
    }
    bench.clock = TickClock_Make(bench.app->tick_rate);
    bench.last = created;
    Frame(&bench, PROGRAM);
    const uint64_t presented = SDL_GetPerformanceCounter();
    SDL_RendererInfo info;
    SDL_GetRendererInfo(bench.app->renderer, &info);

    // Twenty seconds of rain: every column has fallen and been re-launched.
    for (int t = 0; t < 600; t++) {
        Rain_Tick(bench.plain);
        if (bench.glowing) {
            Rain_Tick(bench.glowing);
        }
    }
    const int modes = bench.glowing ? MODES : GLOWING;
    for (int mode = 0; mode < modes; mode++) {
        Frame(&bench, (enum Mode)mode);  // first uses make their textures
    }

    // Each round's time by the wall clock, and by the processor time of all
    // this process's threads (llvmpipe rasterises in threads of its own),
    // which other jobs on the machine disturb far less.
    std::vector<double> spent[CLOCKS][MODES];
    for (int round = 0; round < rounds; round++) {
        for (int mode = 0; mode < modes; mode++) {
            if (only && mode != only_mode) {
                continue;
            }
            double start[CLOCKS];
            Now(start);
            for (int f = 0; f < frames; f++) {
                Frame(&bench, (enum Mode)mode);
            }
            double end[CLOCKS];
            Now(end);
            for (int clock = 0; clock < CLOCKS; clock++) {
                spent[clock][mode].push_back(end[clock] - start[clock]);
            }
        }
    }

    printf("renderer %s, %d rounds of %d frames each\n", info.name, rounds, frames);
    printf("start-up: created in %.1f ms, first frame presented at %.1f ms\n",
           1000.0 * (double)(created - launched) / (double)bench.frequency,
           1000.0 * (double)(presented - launched) / (double)bench.frequency);
    for (int mode = 0; mode < modes; mode++) {
        if (!only || mode == only_mode) {
            printf("%-10s %9.1f frames/s %9.1f us of processor time a frame\n", kModeNames[mode],
                   (double)rounds * frames / Sum(spent[WALL][mode]),
                   1e6 * Sum(spent[CPU][mode]) / ((double)rounds * frames));
        }
    }
    if (!only) {
        // Rates of one round over another's: the limit in the same round is
        // the fairest yardstick on a busy machine.
        const struct {
            const char *name;
            enum Mode over, under;
        } ratios[] = {{"program / reference", PROGRAM, REFERENCE},
                      {"program / limit", PROGRAM, LIMIT},
                      {"reference / limit", REFERENCE, LIMIT},
                      {"glowing / program", GLOWING, PROGRAM}};
        for (int clock = 0; clock < CLOCKS; clock++) {
            printf("%-20s %7s %7s %7s  (per round, %s)\n", "", "median", "least", "most",
                   kClockNames[clock]);
            for (const auto &ratio : ratios) {
                if (ratio.over >= modes) {
                    continue;
                }
                std::vector<double> each((size_t)rounds);
                for (size_t round = 0; round < each.size(); round++) {
                    each[round] =
                        spent[clock][ratio.under][round] / spent[clock][ratio.over][round];
                }
                std::sort(each.begin(), each.end());
                printf("%-20s %7.2f %7.2f %7.2f\n", ratio.name, each[each.size() / 2], each.front(),
                       each.back());
            }
        }
    }
    for (Rain *rain : {bench.plain, bench.glowing}) {
        const RainCanvas *canvas = rain ? &rain->canvas : NULL;
        long pixels = 0;
        for (int i = 0; canvas && canvas->layer && i < canvas->strip_count; i++) {
            pixels += (long)canvas->strips[i].w * canvas->strips[i].h;
        }
        if (canvas) {
            printf("copied from the %s layer: %d strips, %ld pixels a frame\n",
                   rain == bench.plain ? "rain" : "glowing rain", canvas->strip_count, pixels);
        }
    }
    ActiveRain = bench.plain;

    printf("peak resident memory of this process %ld KiB\n", Usage_PeakKiB());

    Rain_Destroy(bench.glowing);
    Rain_Destroy(ActiveRain);
    ActiveRain = NULL;
    App_Destroy(bench.app);
    return 0;
}

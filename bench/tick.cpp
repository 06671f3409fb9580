// SPDX-License-Identifier: Zlib
// The cost of one tick of a full field, per column, and of painting a tick
// as the screen saver does, with and without a glow.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <vector>

#include "rain/paint.h"
#include "rain/rain.h"

static void BM_RainTick(benchmark::State &state)
{
    const int count = (int)state.range(0);
    std::vector<RainColumn> columns((size_t)count);
    Rain rain = {};
    rain.cell_w = 10;
    rain.cell_h = 19;
    rain.width = count * rain.cell_w;
    rain.height = 600;
    rain.columns = columns.data();
    rain.column_count = count;
    srand(1);
    for (int i = 0; i < count; i++) {
        RainColumn_Reset(&columns[(size_t)i], i, -rain.height);
    }
    while (state.KeepRunning()) {
        Rain_Tick(&rain);
        benchmark::DoNotOptimize(rain.columns[0].y);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// 80 columns fill the window with this font; 72 with a wider one.
BENCHMARK(BM_RainTick)->Arg(72)->Arg(80)->Arg(1000);

// Paints one tick of a settled field of width x height at `points`, with the
// glow given; arguments: width, height, points, glow.
static void BM_PaintTick(benchmark::State &state)
{
    const int width = (int)state.range(0), height = (int)state.range(1);
    RainSettings settings;
    RainSettings_Default(&settings, (int)state.range(2));
    settings.glow = (int)state.range(3);
    settings.seeded = 1;
    settings.seed = 1;
    if (TTF_Init() != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    Rain *rain = Rain_CreateWith(width, height, &settings, (int)state.range(2));
    SDL_Surface *surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    RainPainter *painter = rain && surface ? RainPainter_Create(rain, surface->format) : NULL;
    if (!painter) {
        state.SkipWithError(SDL_GetError());
    }
    for (int t = 0; painter && t < 600; t++) {
        Rain_Tick(rain);
    }
    int count = 0;
    if (painter) {
        RainPainter_Paint(painter, rain, surface, &count);
    }
    while (state.KeepRunning()) {
        Rain_Tick(rain);
        benchmark::DoNotOptimize(RainPainter_Paint(painter, rain, surface, &count));
    }
    RainPainter_Destroy(painter);
    SDL_FreeSurface(surface);
    Rain_Destroy(rain);
    TTF_Quit();
}
BENCHMARK(BM_PaintTick)
    ->Args({1280, 1024, 16, 0})
    ->Args({1280, 1024, 16, 100})
    ->Args({3840, 2160, 32, 0})
    ->Args({3840, 2160, 32, 100})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// SPDX-License-Identifier: Zlib
// The cost of one tick of a full field, per column.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <vector>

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

BENCHMARK_MAIN();

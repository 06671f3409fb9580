// SPDX-License-Identifier: Zlib
#include "rain/clock.h"

// Turns frame times into fixed-rate ticks and a frames-per-second figure, with all state in the
// caller's structs. A loop adds each frame's time, takes ticks until none is left, then may wait
// for the time until the next.
TickClock TickClock_Make(int tick_rate)
{
    TickClock clock;
    clock.tick_ms = 1000.0f / (float)(tick_rate == 0 ? 60 : tick_rate);
    clock.backlog_ms = 0.0f;
    return clock;
}

float TickClock_Elapsed(uint64_t delta, uint64_t frequency)
{
    return (float)delta * 1000.0f / (float)frequency;
}

void TickClock_Add(TickClock *clock, float elapsed_ms)
{
    clock->backlog_ms += elapsed_ms;
}

int TickClock_Take(TickClock *clock)
{
    if (clock->backlog_ms < clock->tick_ms) {
        return 0;
    }
    // Subtracting keeps the remainder: with 20 ms ticks, a backlog of 45 gives two ticks and
    // leaves 5.
    clock->backlog_ms -= clock->tick_ms;
    return 1;
}

float TickClock_UntilNext(const TickClock *clock)
{
    const float left = clock->tick_ms - clock->backlog_ms;
    return left > 0.0f ? left : 0.0f;
}

int FrameCounter_Add(FrameCounter *counter, float elapsed_ms)
{
    counter->window_ms += elapsed_ms;
    if (counter->window_ms >= 1000.0f) {
        counter->shown = counter->frames;
        // A window closed at 1016 ms starts the next at 16.
        counter->window_ms -= 1000.0f;
        counter->frames = 1;
    } else {
        counter->frames++;
    }
    return counter->shown;
}

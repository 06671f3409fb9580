// SPDX-License-Identifier: Zlib
// The arithmetic of the loops that run the rain, kept free of SDL so that it
// can be driven by hand. All times are milliseconds in single precision.
#pragma once

#include <stdint.h>

// A fixed-rate tick clock fed with frame times.
typedef struct TickClock {
    float tick_ms;     // length of one tick
    float backlog_ms;  // time not yet consumed by ticks, carried between frames
} TickClock;

// A clock at `tick_rate` ticks per second with an empty backlog. A rate of 0
// counts as 60; any other rate must be positive.
TickClock TickClock_Make(int tick_rate);

// Counter steps `delta` at `frequency` steps per second, in milliseconds:
// converted, multiplied and divided in single precision.
float TickClock_Elapsed(uint64_t delta, uint64_t frequency);

// Adds a frame's time to the backlog.
void TickClock_Add(TickClock *clock, float elapsed_ms);

// Consumes one tick from the backlog if a whole one is there. Call it until
// it returns 0: after a stall every missed tick comes out, none is dropped.
int TickClock_Take(TickClock *clock);

// Frames counted over windows of one second of frame time.
typedef struct FrameCounter {
    float window_ms;  // frame time gathered towards the current window
    int frames;       // frames counted in it
    int shown;        // the count of the last completed window
} FrameCounter;

// Counts one frame of `elapsed_ms` and returns the number to show. The frame
// that closes a window is the first of the next one, and only 1000 ms is
// taken off, so a long frame closes windows on the frames that follow too.
int FrameCounter_Add(FrameCounter *counter, float elapsed_ms);

// Milliseconds until the backlog holds a whole tick: 0 when one is due. A
// loop that draws only on ticks sleeps this long.
float TickClock_UntilNext(const TickClock *clock);

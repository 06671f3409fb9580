// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <math.h>

#include "rain/clock.h"

static int RunFrame(TickClock *clock, float elapsed_ms)
{
    TickClock_Add(clock, elapsed_ms);
    int ticks = 0;
    while (TickClock_Take(clock)) {
        ticks++;
    }
    return ticks;
}

TEST(TickClock, PeriodInSinglePrecision)
{
    EXPECT_EQ(TickClock_Make(30).tick_ms, 33.333332f);
    EXPECT_EQ(TickClock_Make(0).tick_ms, 1000.0f / 60.0f);  // 0 counts as 60
    EXPECT_EQ(TickClock_Make(60).tick_ms, TickClock_Make(0).tick_ms);
    EXPECT_EQ(TickClock_Make(30).backlog_ms, 0.0f);
}

TEST(TickClock, ElapsedFromCounterSteps)
{
    EXPECT_EQ(TickClock_Elapsed(1000000, 1000000000), 1.0f);
    EXPECT_EQ(TickClock_Elapsed(0, 1000000000), 0.0f);
    // Single precision throughout: the product is rounded before the division.
    const uint64_t delta = 123456789;
    EXPECT_EQ(TickClock_Elapsed(delta, 1000000000),
              (float)delta * 1000.0f / (float)UINT64_C(1000000000));
}

TEST(TickClock, HundredMillisecondsRunsThreeTicks)
{
    TickClock clock = TickClock_Make(30);
    EXPECT_EQ(RunFrame(&clock, 100.0f), 3);
    EXPECT_NEAR(clock.backlog_ms, 0.0000076f, 0.0000005f);
    EXPECT_GT(clock.backlog_ms, 0.0f);
}

TEST(TickClock, ShortFramesCarryTheirRemainder)
{
    TickClock clock = TickClock_Make(30);
    EXPECT_EQ(RunFrame(&clock, 20.0f), 0);
    EXPECT_EQ(clock.backlog_ms, 20.0f);
    EXPECT_EQ(RunFrame(&clock, 20.0f), 1);
    EXPECT_NEAR(clock.backlog_ms, 6.67f, 0.01f);
}

TEST(TickClock, ZeroRateTicksAtSixty)
{
    TickClock clock = TickClock_Make(0);
    EXPECT_EQ(RunFrame(&clock, 17.0f), 1);  // a tick at 30 would need 33.3 ms
    EXPECT_EQ(RunFrame(&clock, 16.0f), 0);
}

TEST(TickClock, LongStallRunsEveryMissedTick)
{
    TickClock clock = TickClock_Make(30);
    EXPECT_EQ(RunFrame(&clock, 60000.0f), 1800);
    EXPECT_LT(clock.backlog_ms, clock.tick_ms);
    EXPECT_EQ(RunFrame(&clock, 1.0f), 0);
}

// A loop that sleeps until the next tick wakes to exactly one, however the
// milliseconds round: never to none (a busy wait), never late by a tick.
TEST(TickClock, SleepingUntilNextWakesToOneTick)
{
    const struct {
        int rate;
        float backlog_ms;
        float until_ms;
    } rows[] = {
        {30, 0.0f, 33.333332f},        // just made
        {30, 20.0f, 13.333332f},       // part of a tick carried
        {30, 33.333332f, 0.0f},        // a whole tick waiting: due now
        {30, 100.0f, 0.0f},            // behind: no sleep at all
        {60, 16.0f, 0.6666667f},       // under a millisecond left
        {30, 33.333328f, 0.0000038f},  // one float step short of a tick
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " ticks/s, backlog " << row.backlog_ms);
        TickClock clock = TickClock_Make(row.rate);
        clock.backlog_ms = row.backlog_ms;
        const float until = TickClock_UntilNext(&clock);
        EXPECT_NEAR(until, row.until_ms, 0.000001f);
        // The saver sleeps whole milliseconds, rounded up.
        TickClock_Add(&clock, ceilf(until));
        EXPECT_EQ(TickClock_Take(&clock), 1);
        if (row.backlog_ms < clock.tick_ms) {
            EXPECT_EQ(TickClock_Take(&clock), 0) << "slept past a second tick";
        }
    }
}

TEST(FrameCounter, ShowsZeroUntilOneSecondHasPassed)
{
    FrameCounter counter = {};
    for (int i = 0; i < 99; i++) {
        EXPECT_EQ(FrameCounter_Add(&counter, 10.0f), 0) << "frame " << i;
    }
    EXPECT_EQ(counter.frames, 99);
}

TEST(FrameCounter, ExactlyOneSecondClosesTheWindow)
{
    FrameCounter counter = {};
    for (int i = 0; i < 3; i++) {
        FrameCounter_Add(&counter, 250.0f);
    }
    // The closing frame starts the next window instead of counting in this one.
    EXPECT_EQ(FrameCounter_Add(&counter, 250.0f), 3);
    EXPECT_EQ(counter.frames, 1);
    EXPECT_EQ(counter.window_ms, 0.0f);
}

TEST(FrameCounter, LongFrameClosesTwoWindows)
{
    FrameCounter counter = {};
    for (int i = 0; i < 4; i++) {
        FrameCounter_Add(&counter, 100.0f);  // w = 400 ms over 4 frames
    }
    EXPECT_EQ(FrameCounter_Add(&counter, 2500.0f), 4);
    EXPECT_EQ(counter.window_ms, 1900.0f);  // w + 1500
    EXPECT_EQ(FrameCounter_Add(&counter, 7.0f), 1);
    EXPECT_EQ(counter.window_ms, 907.0f);  // w + 500 + e
    EXPECT_EQ(FrameCounter_Add(&counter, 7.0f), 1);
    EXPECT_EQ(counter.frames, 2);
}

// SPDX-License-Identifier: Zlib
// The wallpaper's core without a window system: each monitor's seed, its own
// random numbers and clock, and the quoting of the autostart entry's Exec
// line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "rain/rain.h"
#include "wallpaper/autostart.h"
#include "wallpaper/wallpaper.h"

namespace {

struct SeedRow {
    int seeded;
    uint32_t given;
    int x, y;
    int has;
    uint32_t seed;
};

TEST(WallpaperSeed, AsTheHackSeedsEachMonitor)
{
    const SeedRow rows[] = {
        {0, 0, 0, 0, 0, 0},                  // the origin: the unseeded rain
        {0, 0, 1280, 0, 1, 1280},            // beside it
        {0, 0, 0, 1024, 1, 65536u * 1024u},  // below it
        {0, 0, 1920, 1080, 1, 1920u + 65536u * 1080u},
        {1, 7, 0, 0, 1, 7},  // --seed: every monitor the same
        {1, 7, 1280, 0, 1, 7},
        {1, 0, 1280, 1024, 1, 0},  // a seed of 0 is a seed
    };
    for (const SeedRow &row : rows) {
        RainSettings settings;
        RainSettings_Default(&settings, 0);
        settings.seeded = row.seeded;
        settings.seed = row.given;
        uint32_t seed = 12345;
        EXPECT_EQ(Wallpaper_MonitorSeed(&settings, row.x, row.y, &seed), row.has)
            << row.x << "," << row.y;
        if (row.has) {
            EXPECT_EQ(seed, row.seed) << row.x << "," << row.y;
        }
    }
}

class WallpaperMonitorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
        RainSettings_Default(&settings, 0);
    }
    void TearDown() override
    {
        TTF_Quit();
        SDL_Quit();
    }

    // A counter of a thousand steps a second.
    static int Advance(WallpaperMonitor *m, double ms)
    {
        return WallpaperMonitor_Advance(m, static_cast<uint64_t>(ms * 1000.0), 1000000);
    }

    RainSettings settings;
};

// Two monitors in one process, their ticks interleaved, fall each as a field
// alone from its seed: neither takes random numbers from the other.
TEST_F(WallpaperMonitorTest, EachMonitorFallsAsItWouldAlone)
{
    WallpaperMonitor *left = WallpaperMonitor_Create(&settings, 0, 0, 320, 200, 1.0f);
    WallpaperMonitor *right = WallpaperMonitor_Create(&settings, 320, 0, 240, 200, 1.0f);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    rand();  // numbers drawn elsewhere meanwhile
    int ticks = 0;
    for (int frame = 1; frame <= 120; frame++) {
        ticks += Advance(left, frame * 34.0);
        Advance(right, frame * 34.0);
        rand();
    }
    ASSERT_GT(ticks, 100);

    for (WallpaperMonitor *m : {left, right}) {
        RainSettings alone = settings;
        alone.seeded = Wallpaper_MonitorSeed(&settings, m->x, m->y, &alone.seed);
        srand(1);
        Rain *rain = Rain_CreateWith(m->width, m->height, &alone, RAIN_POINTS);
        ASSERT_NE(rain, nullptr);
        for (int i = 0; i < ticks; i++) {
            Rain_Tick(rain);
        }
        ASSERT_EQ(rain->column_count, m->rain->column_count);
        for (int c = 0; c < rain->column_count; c++) {
            const RainColumn &a = rain->columns[c];
            const RainColumn &b = m->rain->columns[c];
            EXPECT_EQ(a.y, b.y) << "column " << c << " of the monitor at " << m->x;
            EXPECT_EQ(a.speed, b.speed);
            EXPECT_EQ(a.length, b.length);
            EXPECT_EQ(memcmp(a.glyphs, b.glyphs, sizeof a.glyphs), 0);
        }
        Rain_Destroy(rain);
    }
    WallpaperMonitor_Destroy(left);
    WallpaperMonitor_Destroy(right);
}

struct ClockRow {
    const char *what;
    int speed;
    std::vector<double> at_ms;  // the calls, the first starting the clock
    std::vector<int> ticks;     // what each runs
};

TEST_F(WallpaperMonitorTest, RunsOnlyTheTicksDue)
{
    const ClockRow rows[] = {
        {"one a tick", 30, {1000, 1034, 1068, 1102}, {0, 1, 1, 1}},
        {"a late wake-up catches up", 30, {1000, 1100, 1134}, {0, 3, 1}},
        {"early wake-ups wait", 30, {1000, 1010, 1020, 1034}, {0, 0, 0, 1}},
        {"a pause is not caught up", 30, {1000, 1034, 2034, 2068}, {0, 1, 0, 1}},
        {"a slow rain's tick is no pause", 1, {1000, 2000, 3000, 3100}, {0, 1, 1, 0}},
        {"the first call only starts it", 120, {5000, 5009}, {0, 1}},
    };
    for (const ClockRow &row : rows) {
        settings.speed = row.speed;
        WallpaperMonitor *m = WallpaperMonitor_Create(&settings, 0, 0, 100, 100, 1.0f);
        ASSERT_NE(m, nullptr);
        for (size_t i = 0; i < row.at_ms.size(); i++) {
            EXPECT_EQ(Advance(m, row.at_ms[i]), row.ticks[i]) << row.what << ", call " << i;
        }
        EXPECT_EQ(m->rain->ticks, static_cast<unsigned>(row.ticks.size() > 0 ? [&] {
                      int sum = 0;
                      for (int t : row.ticks) {
                          sum += t;
                      }
                      return sum;
                  }()
                                                                             : 0))
            << row.what;
        WallpaperMonitor_Destroy(m);
    }
}

// Uncovered, a monitor goes on from where it stopped, its part of a tick kept.
TEST_F(WallpaperMonitorTest, ResumesWithoutABurst)
{
    WallpaperMonitor *m = WallpaperMonitor_Create(&settings, 0, 0, 100, 100, 1.0f);
    ASSERT_NE(m, nullptr);
    Advance(m, 0);
    EXPECT_EQ(Advance(m, 50), 1);  // 16.7 ms towards the next
    WallpaperMonitor_Resume(m, 150 * 1000);
    EXPECT_EQ(Advance(m, 160), 0);
    EXPECT_EQ(Advance(m, 167), 1);
    EXPECT_NEAR(WallpaperMonitor_UntilNext(m), 33.0f, 0.01f);  // 0.33 ms of the next gone
    WallpaperMonitor_Destroy(m);
}

// A painted monitor gives all of itself first, then what a tick changed.
TEST_F(WallpaperMonitorTest, PaintsAllThenTheChanges)
{
    WallpaperMonitor *m = WallpaperMonitor_Create(&settings, 0, 0, 200, 150, 1.0f);
    ASSERT_NE(m, nullptr);
    std::vector<uint32_t> pixels(200 * 150, 0xDEADBEEF);
    int count = 0;
    const SDL_Rect *rects = WallpaperMonitor_Paint(m, pixels.data(), 200 * 4, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(rects[0].w, 200);
    EXPECT_EQ(rects[0].h, 150);
    EXPECT_EQ(pixels[0], 0u);  // black, with an empty top byte
    Advance(m, 0);
    ASSERT_EQ(Advance(m, 34), 1);
    rects = WallpaperMonitor_Paint(m, pixels.data(), 200 * 4, &count);
    ASSERT_GT(count, 0) << "a tick moved every column";
    for (int i = 0; i < count; i++) {
        EXPECT_TRUE(rects[i].x >= 0 && rects[i].y >= 0 && rects[i].x + rects[i].w <= 200 &&
                    rects[i].y + rects[i].h <= 150);
    }
    // Other pixels are painted whole, to the same picture.
    std::vector<uint32_t> others(200 * 150, 0xDEADBEEF);
    WallpaperMonitor_Paint(m, others.data(), 200 * 4, &count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(others == pixels);
    WallpaperMonitor_Destroy(m);
}

struct QuoteRow {
    const char *arg;
    const char *exec;  // as the file holds it
};

TEST(WallpaperExec, QuotesByTheDesktopEntryRules)
{
    const QuoteRow rows[] = {
        {"--speed", "--speed"},
        {"20", "20"},
        {"a b", "\"a b\""},
        {"", "\"\""},
        {"100%", "100%%"},  // a field code's sign, doubled
        {"% x", "\"%% x\""},
        {"$HOME", "\"\\\\$HOME\""},  // \$ in the value, its \ escaped in the file
        {"a\\b", "\"a\\\\\\\\b\""},  // four in the file for one
        {"say \"hi\"", "\"say \\\\\"hi\\\\\"\""},
        {"`x`", "\"\\\\`x\\\\`\""},
        {"it's", "\"it's\""},  // reserved, but not escaped inside
        {"a;b|c&d", "\"a;b|c&d\""},
        {"tab\there", "\"tab\\there\""},  // the file's own escape
        {"line\nbreak", "\"line\\nbreak\""},
        {"ｦｧｨ", "ｦｧｨ"},  // UTF-8 as it is
    };
    for (const QuoteRow &row : rows) {
        char out[128];
        const size_t n = Wallpaper_ExecArgument(row.arg, out, sizeof out);
        EXPECT_STREQ(out, row.exec) << row.arg;
        EXPECT_EQ(n, strlen(row.exec)) << row.arg;
    }
    // Cut short like snprintf, the length still the whole one's.
    char small[4];
    EXPECT_EQ(Wallpaper_ExecArgument("a b c", small, sizeof small), 7u);
    EXPECT_STREQ(small, "\"a ");
    EXPECT_EQ(Wallpaper_ExecArgument("a b c", nullptr, 0), 7u);
}

}  // namespace

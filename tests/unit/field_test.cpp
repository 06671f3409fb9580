// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "fake_ttf.h"
#include "rain/rain.h"

// A field over given cells, without a font: the model never looks at it.
struct Field {
    Rain rain;
    // The rain's columns pointer refers to this vector's storage, so the vector must not be
    // resized, and a copied Field would still point into the original's columns.
    std::vector<RainColumn> columns;

    Field(int columns_wanted, int cell_w, int cell_h, int width = 800, int height = 600)
        : rain(), columns((size_t)columns_wanted)
    {
        rain.cell_w = cell_w;
        rain.cell_h = cell_h;
        rain.width = width;
        rain.height = height;
        rain.columns = columns.data();
        rain.column_count = columns_wanted;
        for (int i = 0; i < columns_wanted; i++) {
            // Each reset draws from rand(), so a test that wants a repeatable field must call
            // srand() before it constructs one.
            RainColumn_Reset(&columns[(size_t)i], i, -height);
        }
    }
    RainColumn &operator[](int i)
    {
        return columns[(size_t)i];
    }
};

// Reads cell j counted from the top, where head is the slot of the topmost cell. With head 19,
// cell 1 wraps to slot (19 + 1) % 20 = 0.
static char Glyph(const RainColumn &col, int j)
{
    return (char)col.glyphs[(col.head + j) % RAIN_RING];
}

// What a launch must draw from rand(), in order, replayed by hand.
static void ExpectLaunch(const RainColumn &col, int index, int y)
{
    EXPECT_EQ(col.column, index);
    EXPECT_EQ(col.y, y);
    EXPECT_EQ(col.head, 0);
    // From here on each expectation consumes one rand() value, so the caller must have restored
    // the generator to its state before the launch, and the order of these lines is part of the
    // check. Speed falls in 5 to 14, length in 10 to 19 and glyphs in 33 to 125.
    EXPECT_EQ(col.speed, rand() % 10 + 5);
    EXPECT_EQ(col.length, rand() % 10 + 10);
    for (int k = 0; k < col.length; k++) {
        EXPECT_EQ(col.glyphs[k], rand() % 93 + 33) << "slot " << k;
    }
}

TEST(RainField, CreationLaunchesEveryColumnInOrder)
{
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_EQ(TTF_Init(), 0);
    srand(11);
    Rain *rain = Rain_Create(800, 600);
    ASSERT_NE(rain, nullptr);
    // Taken right after creation, this value shows where the generator stood. The replay below
    // must arrive at the same one.
    const int next = rand();

    srand(11);
    for (int i = 0; i < rain->column_count; i++) {
        ExpectLaunch(rain->columns[i], i, -600);
    }
    EXPECT_EQ(rand(), next);  // and nothing more
    Rain_Destroy(rain);
    TTF_Quit();
    SDL_Quit();
}

TEST(RainField, CreationNeedsTheFontLibrary)
{
    // No TTF_Init() comes first here, so the test relies on the others pairing theirs with
    // TTF_Quit().
    EXPECT_EQ(Rain_Create(800, 600), nullptr);
}

TEST(RainField, CreationRefusesAFontWithoutASize)
{
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_EQ(TTF_Init(), 0);
    const int sizes[][2] = {{0, 19}, {10, 0}};
    for (const auto &size : sizes) {
        FakeTextSize(size[0], size[1]);
        EXPECT_EQ(Rain_Create(800, 600), nullptr) << size[0] << " x " << size[1];
    }
    FakeTextSizeFailure();
    EXPECT_EQ(Rain_Create(800, 600), nullptr);
    // The fake's mode is shared by the whole test program and would otherwise carry over into
    // later tests.
    RealTextSize();
    TTF_Quit();
    SDL_Quit();
}

TEST(RainField, ResetAcceptsNoColumn)
{
    srand(3);
    RainColumn_Reset(NULL, 0, 0);
    const int next = rand();
    srand(3);
    EXPECT_EQ(rand(), next);  // nothing consumed
}

TEST(RainField, TickTakesOneValuePerColumnAndRelaunchesAtOnce)
{
    srand(5);
    Field field(2, 19, 19);
    // The tick adds the speed, which puts y at 601 + length * 19. That is one pixel beyond the
    // last position where a column still falls.
    field[0].y = 600 + field[0].length * 19 - field[0].speed + 1;  // leaves on this tick
    field[1].y = 0;
    const int y1 = field[1].y + field[1].speed;

    srand(21);
    Rain_Tick(&field.rain);
    srand(21);
    // Column 0 takes its tick value into slot 19, which its launch never writes...
    EXPECT_EQ(field[0].glyphs[RAIN_RING - 1], rand() % 93 + 33);
    // ...and is relaunched before column 1 takes its own.
    ExpectLaunch(field[0], 0, -600);
    // Head steps backwards through the ring, here from 0 round to the last slot.
    EXPECT_EQ(field[1].head, RAIN_RING - 1);
    EXPECT_EQ(field[1].glyphs[RAIN_RING - 1], rand() % 93 + 33);
    EXPECT_EQ(field[1].y, y1);
}

struct Arrival {
    int length, speed, tick;
};

class RainArrival : public ::testing::TestWithParam<Arrival>
{
};

TEST_P(RainArrival, LowestCellEntersOnItsTick)
{
    const Arrival a = GetParam();
    Field field(1, 19, 19);
    field[0].length = a.length;
    field[0].speed = a.speed;
    // The column's y is the top of its first cell, so its lower edge lies length cells of 19
    // pixels further down.
    auto bottom = [&] { return field[0].y + a.length * 19; };
    for (int t = 1; t < a.tick; t++) {
        Rain_Tick(&field.rain);
    }
    EXPECT_LE(bottom(), 0) << "visible before tick " << a.tick;
    Rain_Tick(&field.rain);
    EXPECT_GT(bottom(), 0) << "not visible on tick " << a.tick;
}

// The longest, fastest column starts with its lower edge at -600 + 361 = -239; 17 ticks of 14
// bring it to -1 and the 18th to 13. The shortest, slowest starts at -410, reaches exactly 0 after
// 82 ticks of 5, which still counts as hidden, and shows on the 83rd.
INSTANTIATE_TEST_SUITE_P(ExtremeColumns, RainArrival,
                         ::testing::Values(Arrival{19, 14, 18}, Arrival{10, 5, 83}));

TEST(RainField, RelaunchNeedsOnePixelPastTheBoundary)
{
    Field field(1, 19, 19);
    field[0].length = 10;
    field[0].speed = 5;
    // After 278 ticks y is -600 + 278 * 5 = 790, and 790 - 190 is exactly 600. The next tick makes
    // it 605, which relaunches the column.
    for (int t = 0; t < 278; t++) {
        Rain_Tick(&field.rain);
    }
    EXPECT_EQ(field[0].y - 10 * 19, 600);  // at the boundary, still falling
    Rain_Tick(&field.rain);
    EXPECT_EQ(field[0].y, -600);
    EXPECT_EQ(field[0].head, 0);
}

TEST(RainField, RingWrapsAndNewestCharacterEntersAtTheTop)
{
    Field field(1, 19, 19);
    RainColumn &col = field[0];
    // Saved by cell rather than by slot, because the tick moves head and with it the slot each
    // cell reads.
    char before[RAIN_RING];
    for (int j = 0; j < col.length; j++) {
        before[j] = Glyph(col, j);
    }
    Rain_Tick(&field.rain);
    EXPECT_EQ(col.head, 19);
    for (int j = 1; j < col.length; j++) {
        EXPECT_EQ(Glyph(col, j), before[j - 1]) << "cell " << j;  // moved down one cell
    }
    Rain_Tick(&field.rain);
    EXPECT_EQ(col.head, 18);
}

TEST(RainField, LengthNineteenLaunchLeavesLastSlotForTheFirstTick)
{
    // 0xEE is 238, outside the 33 to 125 that glyphs are drawn from, so a written slot can never
    // look untouched.
    const unsigned char sentinel = 0xEE;
    RainColumn col;
    srand(1);
    // Relaunches until the random length comes out as 19, the longest possible, which fills slots
    // 0 to 18.
    do {
        col.glyphs[19] = sentinel;
        RainColumn_Reset(&col, 0, -600);
    } while (col.length != 19);
    EXPECT_EQ(col.glyphs[19], sentinel);
    for (int k = 0; k < 19; k++) {
        EXPECT_GE(col.glyphs[k], 33);
        EXPECT_LE(col.glyphs[k], 125);
    }

    Field field(1, 19, 19);
    // Replaces the column that the constructor has just launched, so the tick below works on the
    // one holding the sentinel.
    field[0] = col;
    Rain_Tick(&field.rain);
    EXPECT_EQ(field[0].head, 19);
    EXPECT_NE(field[0].glyphs[19], sentinel);
    EXPECT_EQ(Glyph(field[0], 0), (char)field[0].glyphs[19]);
}

TEST(RainField, SameRandomStateGivesTheSameRain)
{
    auto run = [](std::vector<RainColumn> *out) {
        // The seed must come before the field, since launching its columns already draws from the
        // generator.
        srand(7);
        Field field(80, 10, 19);
        for (int t = 0; t < 500; t++) {
            Rain_Tick(&field.rain);
        }
        *out = field.columns;
    };
    std::vector<RainColumn> a, b;
    run(&a);
    run(&b);
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].speed, b[i].speed);
        EXPECT_EQ(a[i].length, b[i].length);
        EXPECT_EQ(a[i].head, b[i].head);
        // Compares what the cells show, leaving out slots beyond the column's length.
        for (int j = 0; j < a[i].length; j++) {
            EXPECT_EQ(Glyph(a[i], j), Glyph(b[i], j));
        }
    }
}

TEST(RainField, ValuesStayInTheirRanges)
{
    srand(99);
    Field field(80, 10, 19);
    // Even the slowest, longest column needs only 313 ticks from launch to relaunch, so each one
    // is relaunched at least nine times in this run.
    for (int t = 0; t < 3000; t++) {
        Rain_Tick(&field.rain);
        for (const RainColumn &col : field.columns) {
            ASSERT_GE(col.speed, 5);
            ASSERT_LE(col.speed, 14);
            ASSERT_GE(col.length, 10);
            ASSERT_LE(col.length, 19);
            ASSERT_GE(col.head, 0);
            ASSERT_LT(col.head, RAIN_RING);
            // Holds after every tick because a column that goes past 600 is relaunched within that
            // same tick.
            ASSERT_LE(col.y - col.length * 19, 600);
            for (int j = 0; j < col.length; j++) {
                ASSERT_GE(Glyph(col, j), 33);
                ASSERT_LE(Glyph(col, j), 125);
            }
        }
    }
}

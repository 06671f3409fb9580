// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <vector>

#include "rain/rain.h"
#include "term/term.h"

// Two columns alike in all that shows: ring slots past the length are never
// shown before a tick writes them.
static bool SameColumn(const RainColumn &a, const RainColumn &b)
{
    if (a.column != b.column || a.y != b.y || a.speed != b.speed || a.head != b.head ||
        a.length != b.length || a.shown != b.shown) {
        return false;
    }
    for (int j = 0; j < a.length; j++) {
        if (a.glyphs[(a.head + j) % RAIN_RING] != b.glyphs[(b.head + j) % RAIN_RING]) {
            return false;
        }
    }
    return true;
}

// The terminal's field is the window's for the same cells, tick after tick:
// the same columns from the same rand() values.
TEST(TermField, IsTheWindowsFieldAtTheDefaultFacesCell)
{
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_EQ(TTF_Init(), 0);
    const int cols = 37, rows = 11, ticks = 400;
    for (int density : {100, 60}) {
        RainSettings settings;
        RainSettings_Default(&settings, RAIN_POINTS);
        settings.seeded = 1;
        settings.seed = 2026;
        settings.density = density;
        std::vector<RainColumn> window;
        Rain *rain = Rain_CreateWith(cols * TERM_CELL_W, rows * TERM_CELL_H, &settings, 16);
        ASSERT_NE(rain, nullptr);
        ASSERT_EQ(rain->cell_w, TERM_CELL_W);
        ASSERT_EQ(rain->cell_h, TERM_CELL_H);
        ASSERT_EQ(rain->column_count, cols);
        for (int t = 0; t <= ticks; t++) {
            window.insert(window.end(), rain->columns, rain->columns + cols);
            Rain_Tick(rain);
        }
        Rain_Destroy(rain);

        Rain *term = TermRain_Create(cols, rows, &settings);
        ASSERT_NE(term, nullptr);
        for (int t = 0; t <= ticks; t++) {
            for (int i = 0; i < cols; i++) {
                ASSERT_TRUE(SameColumn(term->columns[i], window[(size_t)(t * cols + i)]))
                    << "density " << density << ", tick " << t << ", column " << i;
            }
            Rain_Tick(term);
        }
        TermRain_Destroy(term);
    }
    TTF_Quit();
    SDL_Quit();
}

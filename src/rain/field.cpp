// SPDX-License-Identifier: Zlib
// The field's motion: the C library's rand() and nothing else.
#include <stdlib.h>

#include "rain/rain.h"

// A field put together by hand, without a set or a density, has the defaults.
static int SetSize(const Rain *rain)
{
    return rain->glyph_count > 0 ? rain->glyph_count : RAIN_GLYPHS;
}

static int Density(const Rain *rain)
{
    return rain->density > 0 ? rain->density : 100;
}

static void Launch(RainColumn *col, int index, int y, int glyphs, int density)
{
    col->column = index;
    col->y = y;
    col->head = 0;
    col->speed = rand() % 10 + 5;
    col->length = rand() % (RAIN_LONGEST - RAIN_SHORTEST + 1) + RAIN_SHORTEST;
    // Slots past `length` are written by ticks before they are ever shown.
    for (int k = 0; k < col->length; k++) {
        col->glyphs[k] = RainGlyph_Slot(rand() % glyphs);
    }
    // At full density nothing more is drawn, so the sequence is the same.
    col->shown = density >= 100 || rand() % 100 < density;
}

void RainColumn_Reset(RainColumn *col, int index, int y)
{
    if (col) {
        Launch(col, index, y, RAIN_GLYPHS, 100);
    }
}

void RainColumn_Launch(const Rain *rain, RainColumn *col, int index, int y)
{
    if (col) {
        Launch(col, index, y, SetSize(rain), Density(rain));
    }
}

void Rain_Tick(Rain *rain)
{
    rain->ticks++;
    for (int i = 0; i < rain->column_count; i++) {
        RainColumn *col = &rain->columns[i];
        col->y += col->speed;
        col->head = (col->head + RAIN_RING - 1) % RAIN_RING;
        col->glyphs[col->head] = RainGlyph_Slot(rand() % SetSize(rain));
        // The whole column has to be gone below the window, not just its top.
        if (col->y - col->length * rain->cell_h > rain->height) {
            RainColumn_Launch(rain, col, i, -rain->height);
        }
    }
}

// SPDX-License-Identifier: Zlib
// The field's motion: the C library's rand() and nothing else.
#include <stdlib.h>

#include "rain/rain.h"

static unsigned char RandomGlyph(void)
{
    return (unsigned char)(rand() % 93 + 33);  // '!' .. '}'
}

void RainColumn_Reset(RainColumn *col, int index, int y)
{
    if (!col) {
        return;
    }
    col->column = index;
    col->y = y;
    col->head = 0;
    col->speed = rand() % 10 + 5;
    col->length = rand() % (RAIN_LONGEST - RAIN_SHORTEST + 1) + RAIN_SHORTEST;
    // Slots past `length` are written by ticks before they are ever shown.
    for (int k = 0; k < col->length; k++) {
        col->glyphs[k] = RandomGlyph();
    }
}

void Rain_Tick(Rain *rain)
{
    rain->ticks++;
    for (int i = 0; i < rain->column_count; i++) {
        RainColumn *col = &rain->columns[i];
        col->y += col->speed;
        col->head = (col->head + RAIN_RING - 1) % RAIN_RING;
        col->glyphs[col->head] = RandomGlyph();
        // The whole column has to be gone below the window, not just its top.
        if (col->y - col->length * rain->cell_h > rain->height) {
            RainColumn_Reset(col, i, -rain->height);
        }
    }
}

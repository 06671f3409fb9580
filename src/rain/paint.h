// SPDX-License-Identifier: Zlib
// The rain painted straight into a window's own pixels, without a renderer:
// after a tick only the strips that moved are painted, and only they need to
// reach the screen. The pixels are those a renderer that blends by the usual
// rounding draws on black, cell by cell.
#pragma once

#include "rain/rain.h"

typedef struct RainPainter {
    int cell_w;
    int cell_h;
    int columns;
    Uint8 shade_rows[256];  // the palette's row of each level of green
    Uint8 *coverage;        // each glyph's alpha in a cell, glyph after glyph along a row
    Uint32 *shades;         // each palette colour at each alpha on black, in the pixels' format
    SDL_Rect *painted;      // each column's strip, or with a glow its reach, as last painted
    SDL_Rect *painting;     // with a glow: each column's reach as it is painted
    Uint32 *adds;           // with a glow: each palette colour's halo at each strength
    SDL_Rect *changed;      // what the last paint changed
    int whole;              // the next paint covers the whole surface
} RainPainter;

// A painter for `rain`'s cells into 32-bit pixels of `format`; none, after
// setting SDL's error, when a glyph will not render, the format has other
// than 4 bytes a pixel (with a glow, other than a byte a channel), or memory
// runs out.
RainPainter *RainPainter_Create(const Rain *rain, const SDL_PixelFormat *format);
// Accepts none.
void RainPainter_Destroy(RainPainter *painter);

// Paints the field into `surface`, which has the field's size and the
// painter's format, and gives the rectangles that changed: `count` of them.
// The first paint, and the first after RainPainter_PaintAll, paints all of it.
const SDL_Rect *RainPainter_Paint(RainPainter *painter, const Rain *rain, SDL_Surface *surface,
                                  int *count);
// Has the next paint cover the whole surface, as after its pixels were lost.
void RainPainter_PaintAll(RainPainter *painter);

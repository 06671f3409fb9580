// SPDX-License-Identifier: Zlib
// What the rain's drawing shares between its files: colours, cells, strips
// and the layer.
#pragma once

#include "rain/rain.h"

// Every colour a cell can have, white first and then `color` at each level
// above black, into `colours`; `shade_rows` gets the row of each level, 0 for
// none. Returns how many rows there are.
int RainPalette_Make(const Uint8 color[3], Uint8 shade_rows[256], SDL_Color colours[257]);
// Renders the set's `glyph` alone in `colour`, as blended text.
SDL_Surface *RainGlyph_Render(const Rain *rain, int glyph, SDL_Color colour);
// The row of a cell's colour among the palette's, or -1 for black.
int RainCell_Row(const Uint8 shade_rows[256], int j, int length);
// Whether a cell can show a pixel.
int RainCell_Drawn(const Rain *rain, const SDL_Rect *cell, int glyph);
// Draws every cell that can show a pixel, each a copy from the glyphs.
void RainCells_Draw(const Rain *rain, SDL_Renderer *renderer);

// The part of a column that can show a pixel: its cells below the black top
// one, within the field. Empty when none is in sight.
SDL_Rect RainColumn_LitStrip(const Rain *rain, const RainColumn *col);
// Composes a column's lit `strip` over black into `to`, its top left pixel
// in rows `pitch` pixels apart. `coverage` holds each glyph's alpha in a cell,
// glyph after glyph along a row; `shades` each palette row's colour at each
// alpha, on black, in the pixels' format.
void RainStrip_Compose(const Rain *rain, const RainColumn *col, const SDL_Rect *strip,
                       const Uint8 shade_rows[256], const Uint8 *coverage, const Uint32 *shades,
                       Uint32 *to, int pitch);

// Makes the layer; none when the renderer cannot draw into textures.
void RainLayer_Make(Rain *rain, SDL_Renderer *renderer);
// Brings the layer up to date with the field and copies its lit strips.
void RainLayer_Draw(Rain *rain, SDL_Renderer *renderer);
// Accepts a canvas without a layer.
void RainLayer_Release(RainCanvas *canvas);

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
// Has the renderer add the halo of every cell that has a colour, each a copy
// from the halos' texture in the cell's colour; nothing without a glow.
void RainHalos_Draw(const Rain *rain, SDL_Renderer *renderer);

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

// Glow. Each glyph's halo, for a field that glows; none, after setting SDL's
// error, when memory runs out. Glyphs that would not render get none.
RainHalos *RainHalos_Make(const Rain *rain);
// Accepts none.
void RainHalos_Destroy(RainHalos *halos);
// What each palette colour adds at each strength: ⌊a × c / 255⌋ of each
// channel, in `format`'s place for it, nothing in its alpha.
void RainHalos_Adds(const SDL_Color *colours, int rows, const SDL_PixelFormat *format,
                    Uint32 *adds);
// Where a column's cells and halos can change a pixel, within the field;
// empty when nowhere.
SDL_Rect RainColumn_GlowStrip(const Rain *rain, const RainColumn *col);
// Adds the halo of every cell of `col` that has a colour into the field's
// `pixels`, rows `pitch` pixels apart, within the field and `within`. The
// pixels' channels are a byte each; `adds` is RainHalos_Adds' table.
void RainColumn_AddHalos(const Rain *rain, const RainColumn *col, const Uint8 shade_rows[256],
                         const Uint32 *adds, const SDL_Rect *within, Uint32 *pixels, int pitch);
// How many rectangles RainGlow_Cover may give at most.
int RainGlow_CoverRoom(const Rain *rain);
// Covers what the columns' rectangles `a` and `b` (a pair for each column,
// either empty) cover, with rectangles that do not overlap: for each column's
// width of the field, the last one to the field's edge, the rows of those
// near it, merged. Returns how many it put in `out`.
int RainGlow_Cover(const Rain *rain, const SDL_Rect *a, const SDL_Rect *b, SDL_Rect *out);
// How many rows of the field RainGlow_Paint paints at a time.
enum { RAIN_GLOW_BAND = 128 };
// Paints the columns' cells and halos into the field's `pixels`: blackens
// where `was` says each column reached and composes each column's strip,
// adding each column's halos once its neighbours are painted, with where
// each reaches now in `now`. The arguments are
// RainStrip_Compose's and RainColumn_AddHalos'; `pieces` has the room of
// RainGlow_CoverRoom.
void RainGlow_Paint(const Rain *rain, const Uint8 shade_rows[256], const Uint8 *coverage,
                    const Uint32 *shades, const Uint32 *adds, const SDL_Rect *was, SDL_Rect *now,
                    SDL_Rect *pieces, Uint32 *pixels, int pitch);

// Makes the layer; none when the renderer cannot draw into textures.
void RainLayer_Make(Rain *rain, SDL_Renderer *renderer);
// Brings the layer up to date with the field and copies its lit strips.
void RainLayer_Draw(Rain *rain, SDL_Renderer *renderer);
// Accepts a canvas without a layer.
void RainLayer_Release(RainCanvas *canvas);

// SPDX-License-Identifier: Zlib
// What the rain's drawing shares between its files: cells and the layer.
#pragma once

#include "rain/rain.h"

// The row of a cell's colour among the glyphs', or -1 for black.
int RainCell_Row(const RainCanvas *canvas, int j, int length);
// Whether a cell can show a pixel.
int RainCell_Drawn(const Rain *rain, const SDL_Rect *cell, int glyph);
// Draws every cell that can show a pixel, each a copy from the glyphs.
void RainCells_Draw(const Rain *rain, SDL_Renderer *renderer);

// Makes the layer; none when the renderer cannot draw into textures.
void RainLayer_Make(Rain *rain, SDL_Renderer *renderer);
// Brings the layer up to date with the field and copies its lit strips.
void RainLayer_Draw(Rain *rain, SDL_Renderer *renderer);
// Accepts a canvas without a layer.
void RainLayer_Release(RainCanvas *canvas);

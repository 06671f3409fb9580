// SPDX-License-Identifier: Zlib
// The drawing the program's caches must match pixel for pixel: every cell and
// the overlay's text rendered, uploaded and released anew in every frame.
#pragma once

#include "app/app.h"
#include "rain/rain.h"

// Draws the field in ActiveRain cell by cell; nothing when there is none.
void Reference_RainDraw(SDL_Renderer *renderer);

// Counts the frame in a frame counter of its own and draws "FPS: n".
void Reference_DrawFps(App *app, float elapsed_ms);

// The digital rain: a row of falling columns of characters, advanced by ticks
// and drawn cell by cell.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

enum { RAIN_RING = 20 };

typedef struct RainColumn {
    unsigned char glyphs[RAIN_RING];  // ring of character codes 33..125
    int column;                       // index; cells start at x = column * cell_w
    int y;                            // top edge of the first cell; negative above the window
    int speed;                        // pixels per tick, 5..14
    int head;                         // ring slot shown in the top cell
    int length;                       // cells shown, 10..19
} RainColumn;

typedef struct Rain {
    TTF_Font *font;
    int cell_w;
    int cell_h;
    int width;
    int height;
    RainColumn *columns;
    int column_count;
} Rain;

// The one live field, between start-up and shutdown.
extern Rain *ActiveRain;

// Makes a field covering width x height with the embedded font; none when the
// font cannot be opened or measured, or memory runs out. Needs TTF_Init.
Rain *Rain_Create(int width, int height);
// Accepts none.
void Rain_Destroy(Rain *rain);

// Launches `col` at row `y` with a fresh speed, length and characters, drawn
// from rand() in that order. Accepts none.
void RainColumn_Reset(RainColumn *col, int index, int y);

// Moves every column one tick down, re-launching those that have left.
void Rain_Tick(Rain *rain);

// Draws the field in ActiveRain; nothing when there is none.
void Rain_Draw(SDL_Renderer *renderer);

// SPDX-License-Identifier: Zlib
// The digital rain: a row of falling columns of characters, advanced by ticks
// and drawn from glyphs rendered once.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

enum { RAIN_RING = 20 };

// Characters the columns show: '!' (33) to '}' (125).
enum { RAIN_FIRST_GLYPH = 33, RAIN_GLYPHS = 93 };

// Cells a column shows, at least and at most.
enum { RAIN_SHORTEST = 10, RAIN_LONGEST = 19 };

typedef struct RainColumn {
    unsigned char glyphs[RAIN_RING];  // ring of character codes 33..125
    int column;                       // index; cells start at x = column * cell_w
    int y;                            // top edge of the first cell; negative above the window
    int speed;                        // pixels per tick, 5..14
    int head;                         // ring slot shown in the top cell
    int length;                       // cells shown, 10..19
} RainColumn;

// What drawing keeps between frames, all of it made again when lost.
typedef struct RainCanvas {
    SDL_Renderer *renderer;             // the one the textures below belong to
    SDL_Texture *glyphs;                // every glyph in every colour a cell can have
    SDL_Rect glyph_rects[RAIN_GLYPHS];  // each in white; empty when it would not render
    Uint8 shade_rows[256];              // the row of each level of green below white's
    int row_h;                          // how far apart the colours' rows are
    int colours;                        // rows of colours: white, then each green
    Uint32 colour_rgb[256];             // each row's colour, 0xRRGGBB
    int glyphs_missing;                 // how many would not render
    Uint8 *coverage;                    // each glyph's alpha as the renderer puts it in a cell
    Uint32 *shades;                     // each colour at each alpha as it blends onto black
    Uint32 *pixels;                     // the field over black, composed from the two
    SDL_Texture *layer;                 // and put in a texture the size of the field
    SDL_Rect *strips;                   // the lit part of each column in sight
    SDL_Vertex *strip_vertices;         // two triangles copying each strip
    int *strip_indices;
    int strip_count;
    int strips_in_one_draw;  // a GPU's geometry rather than one copy each
    unsigned layer_ticks;    // the field's `ticks` when the layer was composed
    int layer_ready;
} RainCanvas;

typedef struct Rain {
    TTF_Font *font;
    int cell_w;
    int cell_h;
    int width;
    int height;
    RainColumn *columns;
    int column_count;
    unsigned ticks;  // ticks run so far; tells drawing that the field moved
    RainCanvas canvas;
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

// Draws the field in ActiveRain onto a frame that is black where the field
// lies; nothing when there is none. The picture is redrawn only when a tick
// has run since, so whoever changes the columns otherwise calls
// Rain_ReleaseTextures.
void Rain_Draw(SDL_Renderer *renderer);

// Lets go of every texture drawing made, so that the next Rain_Draw makes them
// anew: when the renderer has lost them, or before it is destroyed. Accepts none.
void Rain_ReleaseTextures(Rain *rain);

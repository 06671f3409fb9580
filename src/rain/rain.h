// SPDX-License-Identifier: Zlib
// The digital rain: a row of falling columns of characters, advanced by ticks
// and drawn from glyphs rendered once.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include "rain/settings.h"

enum { RAIN_RING = 20 };

// The characters the columns show unless told otherwise: '!' (33) to '}' (125).
enum { RAIN_FIRST_GLYPH = 33, RAIN_GLYPHS = 93 };

// A ring slot holds a character's place in the field's set, counted from
// RAIN_FIRST_GLYPH and wrapping at 256: up to 256 characters fit a byte, and
// with the default set a slot holds the character itself.
static inline int RainGlyph_Index(unsigned char slot)
{
    return (slot - RAIN_FIRST_GLYPH) & 0xFF;
}
static inline unsigned char RainGlyph_Slot(int index)
{
    return (unsigned char)((index + RAIN_FIRST_GLYPH) & 0xFF);
}

// a / b rounded towards minus infinity, for b > 0: the row or cell of a
// position above the field's top.
static inline int Rain_FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

// Cells a column shows, at least and at most.
enum { RAIN_SHORTEST = 10, RAIN_LONGEST = 19 };

typedef struct RainColumn {
    unsigned char glyphs[RAIN_RING];  // ring of slots, RainGlyph_Index of the set's characters
    int column;                       // index; cells start at x = column * cell_w
    int y;                            // top edge of the first cell; negative above the window
    int speed;                        // pixels per tick, 5..14
    int head;                         // ring slot shown in the top cell
    int length;                       // cells shown, 10..19
    int shown;                        // drawn until its next launch; all are at full density
} RainColumn;

// How faint the faintest value a halo's row spans hold may be, at each level:
// a dim cell adds nothing of the faintest values, so they need no visit.
enum { RAIN_HALO_LEVELS = 7 };

// Each glyph's halo: its coverage, grown by `reach` on every side and blurred,
// as the strength added around the cell, made once with the field.
typedef struct RainHalos {
    int reach;            // how far a halo reaches past its glyph's image: 3r
    int w[RAIN_SET_MAX];  // each halo's image, 0 wide for a glyph that would not render
    int h[RAIN_SET_MAX];
    size_t at[RAIN_SET_MAX];     // where it starts in `strength`, w * h of them
    SDL_Rect lit[RAIN_SET_MAX];  // its part above 0, from the image's top left
    SDL_Rect bounds;             // all of those together
    Uint8 *strength;
    // For each level L and row, the columns [first, last) of the values of at
    // least 1 << L: two a row, level after level, from span_at[glyph] on.
    size_t span_at[RAIN_SET_MAX];
    Sint16 *spans;
} RainHalos;

// What drawing keeps between frames, all of it made again when lost.
typedef struct RainCanvas {
    SDL_Renderer *renderer;              // the one the textures below belong to
    SDL_Texture *glyphs;                 // every glyph in every colour a cell can have
    SDL_Rect glyph_rects[RAIN_SET_MAX];  // each in white; empty when it would not render
    Uint8 shade_rows[256];               // the row of each level of green below white's
    int row_h;                           // how far apart the colours' rows are
    int colours;                         // rows of colours: white, then each green
    Uint32 colour_rgb[256];              // each row's colour, 0xRRGGBB
    int glyphs_missing;                  // how many would not render
    Uint8 *coverage;                     // each glyph's alpha as the renderer puts it in a cell
    Uint32 *shades;                      // each colour at each alpha as it blends onto black
    Uint32 *pixels;                      // the field over black, composed from the two
    Uint32 layer_format;                 // in the format the renderer takes as it is
    SDL_Texture *layer;                  // and put in a texture the size of the field
    SDL_Rect *strips;                    // the lit part of each column in sight
    SDL_Vertex *strip_vertices;          // two triangles copying each strip
    int *strip_indices;
    int strip_count;
    int strips_in_one_draw;  // a GPU's geometry rather than one copy each
    SDL_Rect *glows;         // with a glow: each column's reach as last composed
    SDL_Rect *glows_now;     // and as it is being composed
    SDL_Rect *sent;          // the pieces of the layer that changed
    Uint32 *lit;             // with a glow: which pixels across a band of rows are lit
    int *band_runs;          // and the band's runs of them, with the strips they extend
    Uint32 *adds;            // each palette colour's halo at each strength, as the pixels
    SDL_Texture *halos;      // every halo in white, for the renderer to add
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
    unsigned ticks;                  // ticks run so far; tells drawing that the field moved
    Uint8 color[3];                  // the fade's full colour
    int density;                     // per cent of launches that show; 0 as 100
    int glyph_count;                 // 0 as the default set's
    Uint32 glyph_set[RAIN_SET_MAX];  // the characters, as code points, in their order
    int mirrored;                    // how many of them, from the first, are drawn mirrored
    int glow;                        // 0..100; 0 draws no halos
    RainHalos *halos;                // each glyph's, with a glow
    RainCanvas canvas;
} Rain;

// The one live field, between start-up and shutdown.
extern Rain *ActiveRain;

// Makes a field covering width x height with the embedded font; none when the
// font cannot be opened or measured, or memory runs out. Needs TTF_Init.
Rain *Rain_Create(int width, int height);
// The same with `settings` (none for the defaults): their colour, density,
// characters and seed, at `points`. A size of 0 points is 16.
Rain *Rain_CreateWith(int width, int height, const RainSettings *settings, int points);

// Opens the first embedded face that has every one of the `count` characters
// of `set`, at `points`. None when a face cannot be opened, or, with
// `*missing` set to the first character neither has, when no face has them
// all. Needs TTF_Init.
TTF_Font *RainFont_Open(const Uint32 *set, int count, int points, Uint32 *missing);
// Whether one embedded face has every character of one's own set, asked
// before anything starts so that a set nobody can see is refused as a bad
// value is: 0 with one line for the user in `line` when not. Brings the
// font library up and down itself.
int RainSettings_CheckFaces(const RainSettings *settings, char *line, size_t size);
// Accepts none.
void Rain_Destroy(Rain *rain);

// Launches `col` at row `y` with a fresh speed, length and characters, drawn
// from rand() in that order, from the default set. Accepts none.
void RainColumn_Reset(RainColumn *col, int index, int y);
// The same from `rain`'s set; below full density one more rand() says
// whether the column shows until its next launch.
void RainColumn_Launch(const Rain *rain, RainColumn *col, int index, int y);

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

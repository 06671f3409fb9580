// SPDX-License-Identifier: Zlib
#include "rain/canvas.h"

static const SDL_Color kWhite = {255, 255, 255, 255};

// The bottom cell is white; those above fade from green at the bottom to
// black at the top.
static SDL_Color CellColour(int j, int length)
{
    if (j == length - 1) {
        return kWhite;
    }
    return SDL_Color{0, (Uint8)(j * (255 / length)), 0, 255};
}

int RainPalette_Make(Uint8 shade_rows[256], SDL_Color colours[257])
{
    int rows = 0;
    colours[rows++] = kWhite;
    SDL_memset(shade_rows, 0, 256);
    for (int length = RAIN_SHORTEST; length <= RAIN_LONGEST; length++) {
        for (int j = 0; j < length - 1; j++) {
            const SDL_Color colour = CellColour(j, length);
            if (colour.g != 0 && shade_rows[colour.g] == 0) {
                shade_rows[colour.g] = (Uint8)rows;
                colours[rows++] = colour;
            }
        }
    }
    return rows;
}

// Renders every glyph once in each colour a cell can have, into one texture
// with a row per colour: white first, then each level of green above black.
// The cells copy them as they are, so they blend exactly as freshly rendered
// text would. Returns 0 when the texture could not be made; glyphs that would
// not render are left empty and counted.
static int MakeGlyphs(RainCanvas *canvas, TTF_Font *font)
{
    SDL_Color colours[257];
    const int rows = RainPalette_Make(canvas->shade_rows, colours);

    canvas->glyphs_missing = 0;
    SDL_Surface *white[RAIN_GLYPHS];
    int slot_w = 1, slot_h = 1;
    for (int i = 0; i < RAIN_GLYPHS; i++) {
        const char text[2] = {(char)(RAIN_FIRST_GLYPH + i), '\0'};
        white[i] = TTF_RenderText_Blended(font, text, colours[0]);
        if (white[i]) {
            slot_w = SDL_max(slot_w, white[i]->w);
            slot_h = SDL_max(slot_h, white[i]->h);
        }
    }
    // A clear pixel between neighbours keeps a scaled copy to its own glyph.
    slot_w++;
    slot_h++;
    canvas->row_h = slot_h;
    canvas->colours = rows;
    for (int row = 0; row < rows; row++) {
        canvas->colour_rgb[row] =
            (Uint32)colours[row].r << 16 | (Uint32)colours[row].g << 8 | colours[row].b;
    }
    SDL_Surface *sheet = SDL_CreateRGBSurfaceWithFormat(0, RAIN_GLYPHS * slot_w, rows * slot_h, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    for (int i = 0; i < RAIN_GLYPHS; i++) {
        SDL_Rect *place = &canvas->glyph_rects[i];
        *place = SDL_Rect{i * slot_w, 0, 0, 0};
        if (!white[i]) {
            canvas->glyphs_missing++;
            continue;
        }
        place->w = white[i]->w;
        place->h = white[i]->h;
        const char text[2] = {(char)(RAIN_FIRST_GLYPH + i), '\0'};
        for (int row = 0; row < rows && sheet; row++) {
            SDL_Surface *glyph =
                row == 0 ? white[i] : TTF_RenderText_Blended(font, text, colours[row]);
            if (!glyph) {
                canvas->glyphs_missing++;
                continue;
            }
            // Copied as they are, coverage in alpha, not blended onto the sheet.
            SDL_Rect at = {place->x, row * slot_h, glyph->w, glyph->h};
            SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(glyph, NULL, sheet, &at);
            if (glyph != white[i]) {
                SDL_FreeSurface(glyph);
            }
        }
        SDL_FreeSurface(white[i]);
    }
    if (!sheet) {
        return 0;
    }
    canvas->glyphs = SDL_CreateTextureFromSurface(canvas->renderer, sheet);
    SDL_FreeSurface(sheet);
    if (!canvas->glyphs) {
        return 0;
    }
    SDL_SetTextureBlendMode(canvas->glyphs, SDL_BLENDMODE_BLEND);
    return 1;
}

// The row of the cell's colour among the glyphs', or -1 for black: black
// glyphs on the black ground change no pixel.
int RainCell_Row(const Uint8 shade_rows[256], int j, int length)
{
    const SDL_Color colour = CellColour(j, length);
    if (colour.r) {
        return 0;
    }
    return shade_rows[colour.g] ? shade_rows[colour.g] : -1;
}

// Whether the cell can show a pixel: cells wholly outside the window would be
// clipped away, and glyphs that would not render are left out.
int RainCell_Drawn(const Rain *rain, const SDL_Rect *cell, int glyph)
{
    return cell->y + cell->h > 0 && cell->y < rain->height && glyph >= 0 && glyph < RAIN_GLYPHS &&
           rain->canvas.glyph_rects[glyph].w != 0;
}

// Draws every cell that can show a pixel.
void RainCells_Draw(const Rain *rain, SDL_Renderer *renderer)
{
    const RainCanvas *canvas = &rain->canvas;
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        for (int j = 0; j < col->length; j++) {
            const SDL_Rect rect = {rain->cell_w * col->column, col->y + j * rain->cell_h,
                                   rain->cell_w, rain->cell_h};
            const int row = RainCell_Row(canvas->shade_rows, j, col->length);
            const int glyph = col->glyphs[(col->head + j) % RAIN_RING] - RAIN_FIRST_GLYPH;
            if (row < 0 || !RainCell_Drawn(rain, &rect, glyph)) {
                continue;
            }
            SDL_Rect source = canvas->glyph_rects[glyph];
            source.y += row * canvas->row_h;
            SDL_RenderCopy(renderer, canvas->glyphs, &source, &rect);
        }
    }
}

void Rain_Draw(SDL_Renderer *renderer)
{
    Rain *rain = ActiveRain;
    if (!rain || !renderer) {
        return;
    }
    RainCanvas *canvas = &rain->canvas;
    if (canvas->renderer != renderer) {
        Rain_ReleaseTextures(rain);
        canvas->renderer = renderer;
    }
    if (!canvas->glyphs && !MakeGlyphs(canvas, rain->font)) {
        return;
    }
    if (!canvas->layer) {
        RainLayer_Make(rain, renderer);
    }
    if (canvas->layer) {
        RainLayer_Draw(rain, renderer);
    } else {
        RainCells_Draw(rain, renderer);
    }
    if (canvas->glyphs_missing) {
        // Glyphs that failed to render are tried again in the next frame.
        Rain_ReleaseTextures(rain);
    }
}

void Rain_ReleaseTextures(Rain *rain)
{
    if (!rain) {
        return;
    }
    RainCanvas *canvas = &rain->canvas;
    SDL_DestroyTexture(canvas->glyphs);
    RainLayer_Release(canvas);
    SDL_memset(canvas, 0, sizeof *canvas);
}

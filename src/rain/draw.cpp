// SPDX-License-Identifier: Zlib
#include "rain/canvas.h"

static const SDL_Color kWhite = {255, 255, 255, 255};

// The level of a cell's colour: the bottom cell is white (-1); those above
// fade from the full colour at the bottom to black at the top.
static int CellLevel(int j, int length)
{
    return j == length - 1 ? -1 : j * (255 / length);
}

static SDL_Color LevelColour(const Uint8 color[3], int level)
{
    if (level < 0) {
        return kWhite;
    }
    return SDL_Color{(Uint8)(color[0] * level / 255), (Uint8)(color[1] * level / 255),
                     (Uint8)(color[2] * level / 255), 255};
}

int RainPalette_Make(const Uint8 color[3], Uint8 shade_rows[256], SDL_Color colours[257])
{
    int rows = 0;
    colours[rows++] = kWhite;
    SDL_memset(shade_rows, 0, 256);
    for (int length = RAIN_SHORTEST; length <= RAIN_LONGEST; length++) {
        for (int j = 0; j < length - 1; j++) {
            const int level = CellLevel(j, length);
            if (level != 0 && shade_rows[level] == 0) {
                shade_rows[level] = (Uint8)rows;
                colours[rows++] = LevelColour(color, level);
            }
        }
    }
    return rows;
}

// Reverses each row of a rendered glyph, in place.
static void Mirror(SDL_Surface *surface)
{
    for (int y = 0; y < surface->h; y++) {
        Uint32 *row = (Uint32 *)((Uint8 *)surface->pixels + y * surface->pitch);
        for (int l = 0, r = surface->w - 1; l < r; l++, r--) {
            const Uint32 left = row[l];
            row[l] = row[r];
            row[r] = left;
        }
    }
}

SDL_Surface *RainGlyph_Render(const Rain *rain, int glyph, SDL_Color colour)
{
    char text[5];
    RainUtf8_Encode(rain->glyph_set[glyph], text);
    SDL_Surface *surface = TTF_RenderUTF8_Blended(rain->font, text, colour);
    // Blended text is 32 bits a pixel, so a row reverses pixel by pixel.
    if (surface && glyph < rain->mirrored && surface->format->BytesPerPixel == 4) {
        Mirror(surface);
    }
    return surface;
}

// Renders every glyph once in each colour a cell can have, into one texture
// with a row per colour: white first, then each level of green above black.
// The cells copy them as they are, so they blend exactly as freshly rendered
// text would. Returns 0 when the texture could not be made; glyphs that would
// not render are left empty and counted.
static int MakeGlyphs(RainCanvas *canvas, const Rain *rain)
{
    SDL_Color colours[257];
    const int rows = RainPalette_Make(rain->color, canvas->shade_rows, colours);

    canvas->glyphs_missing = 0;
    SDL_Surface *white[RAIN_SET_MAX];
    int slot_w = 1, slot_h = 1;
    for (int i = 0; i < rain->glyph_count; i++) {
        white[i] = RainGlyph_Render(rain, i, colours[0]);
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
    SDL_Surface *sheet = SDL_CreateRGBSurfaceWithFormat(
        0, rain->glyph_count * slot_w, rows * slot_h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int i = 0; i < rain->glyph_count; i++) {
        SDL_Rect *place = &canvas->glyph_rects[i];
        *place = SDL_Rect{i * slot_w, 0, 0, 0};
        if (!white[i]) {
            canvas->glyphs_missing++;
            continue;
        }
        place->w = white[i]->w;
        place->h = white[i]->h;
        for (int row = 0; row < rows && sheet; row++) {
            SDL_Surface *glyph = row == 0 ? white[i] : RainGlyph_Render(rain, i, colours[row]);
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

// Where halo `glyph` lies in the halos' texture: a grid of the largest,
// `w` x `h` (HaloGrid).
enum { HALO_GRID = 16 };
static void HaloGrid(const Rain *rain, int *w, int *h)
{
    *w = *h = 1;
    for (int i = 0; i < rain->glyph_count; i++) {
        *w = SDL_max(*w, rain->halos->w[i]);
        *h = SDL_max(*h, rain->halos->h[i]);
    }
}
static SDL_Rect HaloPlace(const RainHalos *halos, int glyph, int w, int h)
{
    return SDL_Rect{glyph % HALO_GRID * w, glyph / HALO_GRID * h, halos->w[glyph], halos->h[glyph]};
}

// Every halo in white, its strength in each channel and opaque, so that a
// copy that adds it in a cell's colour adds ⌊a × c / 255⌋.
static int MakeHaloTexture(RainCanvas *canvas, const Rain *rain)
{
    const RainHalos *halos = rain->halos;
    int w, h;
    HaloGrid(rain, &w, &h);
    const int across = SDL_min(rain->glyph_count, (int)HALO_GRID);
    const int down = (rain->glyph_count + HALO_GRID - 1) / HALO_GRID;
    SDL_Surface *sheet =
        SDL_CreateRGBSurfaceWithFormat(0, across * w, down * h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!sheet) {
        return 0;
    }
    SDL_FillRect(sheet, NULL, 0xFF000000);
    for (int i = 0; i < rain->glyph_count; i++) {
        const SDL_Rect place = HaloPlace(halos, i, w, h);
        const Uint8 *strength = halos->strength + halos->at[i];
        for (int y = 0; y < place.h; y++) {
            Uint32 *row = (Uint32 *)((Uint8 *)sheet->pixels + (place.y + y) * sheet->pitch);
            for (int x = 0; x < place.w; x++) {
                const Uint32 a = strength[y * place.w + x];
                row[place.x + x] = 0xFF000000u | a << 16 | a << 8 | a;
            }
        }
    }
    canvas->halos = SDL_CreateTextureFromSurface(canvas->renderer, sheet);
    SDL_FreeSurface(sheet);
    if (!canvas->halos) {
        return 0;
    }
    SDL_SetTextureBlendMode(canvas->halos, SDL_BLENDMODE_ADD);
    return 1;
}

void RainHalos_Draw(const Rain *rain, SDL_Renderer *renderer)
{
    const RainCanvas *canvas = &rain->canvas;
    const RainHalos *halos = rain->halos;
    if (!halos || !canvas->halos) {
        return;
    }
    int w, h;
    HaloGrid(rain, &w, &h);
    const SDL_Rect field = {0, 0, rain->width, rain->height};
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        for (int j = 0; j < col->length && col->shown; j++) {
            const int row = RainCell_Row(canvas->shade_rows, j, col->length);
            const int glyph = RainGlyph_Index(col->glyphs[(col->head + j) % RAIN_RING]);
            if (row < 0 || glyph >= rain->glyph_count || halos->lit[glyph].w == 0) {
                continue;
            }
            const SDL_Rect lit = halos->lit[glyph];
            const SDL_Rect place = HaloPlace(halos, glyph, w, h);
            const SDL_Rect from = {place.x + lit.x, place.y + lit.y, lit.w, lit.h};
            const SDL_Rect to = {rain->cell_w * col->column - halos->reach + lit.x,
                                 col->y + j * rain->cell_h - halos->reach + lit.y, lit.w, lit.h};
            if (!SDL_HasIntersection(&to, &field)) {
                continue;
            }
            const Uint32 rgb = canvas->colour_rgb[row];
            SDL_SetTextureColorMod(canvas->halos, (Uint8)(rgb >> 16), (Uint8)(rgb >> 8),
                                   (Uint8)rgb);
            SDL_RenderCopy(renderer, canvas->halos, &from, &to);
        }
    }
}

// The row of the cell's colour among the glyphs', or -1 for black: black
// glyphs on the black ground change no pixel.
int RainCell_Row(const Uint8 shade_rows[256], int j, int length)
{
    const int level = CellLevel(j, length);
    if (level < 0) {
        return 0;
    }
    return shade_rows[level] ? shade_rows[level] : -1;
}

// Whether the cell can show a pixel: cells wholly outside the window would be
// clipped away, and glyphs that would not render are left out.
int RainCell_Drawn(const Rain *rain, const SDL_Rect *cell, int glyph)
{
    return cell->y + cell->h > 0 && cell->y < rain->height && glyph < rain->glyph_count &&
           rain->canvas.glyph_rects[glyph].w != 0;
}

// Draws every cell that can show a pixel.
void RainCells_Draw(const Rain *rain, SDL_Renderer *renderer)
{
    const RainCanvas *canvas = &rain->canvas;
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        for (int j = 0; j < col->length && col->shown; j++) {
            const SDL_Rect rect = {rain->cell_w * col->column, col->y + j * rain->cell_h,
                                   rain->cell_w, rain->cell_h};
            const int row = RainCell_Row(canvas->shade_rows, j, col->length);
            const int glyph = RainGlyph_Index(col->glyphs[(col->head + j) % RAIN_RING]);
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
    if (!canvas->glyphs && !MakeGlyphs(canvas, rain)) {
        return;
    }
    if (rain->halos && !canvas->halos && !MakeHaloTexture(canvas, rain)) {
        return;
    }
    if (!canvas->layer) {
        RainLayer_Make(rain, renderer);
    }
    if (canvas->layer) {
        RainLayer_Draw(rain, renderer);
    } else {
        RainCells_Draw(rain, renderer);
        RainHalos_Draw(rain, renderer);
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
    SDL_DestroyTexture(canvas->halos);
    RainLayer_Release(canvas);
    SDL_memset(canvas, 0, sizeof *canvas);
}

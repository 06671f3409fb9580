// SPDX-License-Identifier: Zlib
#include "rain/rain.h"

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

// Renders every glyph once in each colour a cell can have, into one texture
// with a row per colour: white first, then each level of green above black.
// The cells copy them as they are, so they blend exactly as freshly rendered
// text would. Returns 0 when the texture could not be made; glyphs that would
// not render are left empty and counted.
static int MakeGlyphs(RainCanvas *canvas, TTF_Font *font)
{
    SDL_Color colours[257];
    int rows = 0;
    colours[rows++] = kWhite;
    SDL_memset(canvas->shade_rows, 0, sizeof canvas->shade_rows);
    for (int length = RAIN_SHORTEST; length <= RAIN_LONGEST; length++) {
        for (int j = 0; j < length - 1; j++) {
            const SDL_Color colour = CellColour(j, length);
            if (colour.g != 0 && canvas->shade_rows[colour.g] == 0) {
                canvas->shade_rows[colour.g] = (Uint8)rows;
                colours[rows++] = colour;
            }
        }
    }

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

// Draws every cell that can show a pixel; cells wholly outside the window
// would be clipped away and are left out.
static void DrawCells(const Rain *rain, SDL_Renderer *renderer)
{
    const RainCanvas *canvas = &rain->canvas;
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        for (int j = 0; j < col->length; j++) {
            const SDL_Rect rect = {rain->cell_w * col->column, col->y + j * rain->cell_h,
                                   rain->cell_w, rain->cell_h};
            if (rect.y + rect.h <= 0 || rect.y >= rain->height) {
                continue;
            }
            const int glyph = col->glyphs[(col->head + j) % RAIN_RING] - RAIN_FIRST_GLYPH;
            if (glyph < 0 || glyph >= RAIN_GLYPHS || canvas->glyph_rects[glyph].w == 0) {
                continue;
            }
            // Black glyphs on the black ground change no pixel.
            const SDL_Color colour = CellColour(j, col->length);
            const int row = colour.r ? 0 : canvas->shade_rows[colour.g];
            if (colour.r == 0 && row == 0) {
                continue;
            }
            SDL_Rect source = canvas->glyph_rects[glyph];
            source.y += row * canvas->row_h;
            SDL_RenderCopy(renderer, canvas->glyphs, &source, &rect);
        }
    }
}

// The part of a column that can show a pixel: its cells below the black top
// one, within the window.
static SDL_Rect LitStrip(const Rain *rain, const RainColumn *col)
{
    const int top = SDL_max(col->y + rain->cell_h, 0);
    const int bottom = SDL_min(col->y + col->length * rain->cell_h, rain->height);
    if (bottom <= top) {
        return SDL_Rect{0, 0, 0, 0};
    }
    return SDL_Rect{rain->cell_w * col->column, top, rain->cell_w, bottom - top};
}

// Notes `strip` of the layer, and two triangles that copy it to the same place.
static void AddStrip(RainCanvas *canvas, const SDL_Rect *strip, float width, float height)
{
    canvas->strips[canvas->strip_count] = *strip;
    const float x[2] = {(float)strip->x, (float)(strip->x + strip->w)};
    const float y[2] = {(float)strip->y, (float)(strip->y + strip->h)};
    SDL_Vertex *v = &canvas->strip_vertices[canvas->strip_count * 4];
    for (int corner = 0; corner < 4; corner++) {
        const float cx = x[corner == 1 || corner == 2], cy = y[corner >= 2];
        v[corner] = SDL_Vertex{{cx, cy}, kWhite, {cx / width, cy / height}};
    }
    static const int quad[6] = {0, 1, 2, 0, 2, 3};
    int *index = &canvas->strip_indices[canvas->strip_count * 6];
    for (int k = 0; k < 6; k++) {
        index[k] = canvas->strip_count * 4 + quad[k];
    }
    canvas->strip_count++;
}

// Paints the field over black into the layer, and notes where it is lit.
static void DrawLayer(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    SDL_Texture *target = SDL_GetRenderTarget(renderer);
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_SetRenderTarget(renderer, canvas->layer);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    DrawCells(rain, renderer);
    SDL_SetRenderTarget(renderer, target);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);

    canvas->strip_count = 0;
    for (int i = 0; i < rain->column_count; i++) {
        const SDL_Rect strip = LitStrip(rain, &rain->columns[i]);
        if (strip.h > 0) {
            AddStrip(canvas, &strip, (float)rain->width, (float)rain->height);
        }
    }
    canvas->layer_ticks = rain->ticks;
    canvas->layer_ready = 1;
}

static void ReleaseLayer(RainCanvas *canvas)
{
    SDL_DestroyTexture(canvas->layer);
    SDL_free(canvas->strips);
    SDL_free(canvas->strip_vertices);
    SDL_free(canvas->strip_indices);
    canvas->layer = NULL;
    canvas->strips = NULL;
    canvas->strip_vertices = NULL;
    canvas->strip_indices = NULL;
    canvas->strip_count = 0;
    canvas->layer_ready = 0;
}

// A texture the size of the field to draw it into, and room for the strips
// that copy its lit part; none when the renderer cannot draw into textures.
static void MakeLayer(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    if (!SDL_RenderTargetSupported(renderer) || rain->width <= 0 || rain->height <= 0) {
        return;
    }
    const size_t columns = (size_t)rain->column_count + 1;
    canvas->strips = (SDL_Rect *)SDL_calloc(columns, sizeof(SDL_Rect));
    canvas->strip_vertices = (SDL_Vertex *)SDL_calloc(columns * 4, sizeof(SDL_Vertex));
    canvas->strip_indices = (int *)SDL_calloc(columns * 6, sizeof(int));
    canvas->layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      rain->width, rain->height);
    if (!canvas->strips || !canvas->strip_vertices || !canvas->strip_indices || !canvas->layer) {
        ReleaseLayer(canvas);
        return;
    }
    // Opaque, so copied as it is rather than blended.
    SDL_SetTextureBlendMode(canvas->layer, SDL_BLENDMODE_NONE);
    canvas->layer_ready = 0;
    SDL_RendererInfo info;
    canvas->strips_in_one_draw =
        SDL_GetRendererInfo(renderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
}

// Copies the lit part of the layer; the rest is as black as the frame already
// is. A GPU takes all the strips in one draw; the software renderer fills
// triangles by rules of its own, so it copies them one rectangle at a time.
static void CopyStrips(const RainCanvas *canvas, SDL_Renderer *renderer)
{
    if (canvas->strips_in_one_draw) {
        SDL_RenderGeometry(renderer, canvas->layer, canvas->strip_vertices, canvas->strip_count * 4,
                           canvas->strip_indices, canvas->strip_count * 6);
        return;
    }
    for (int i = 0; i < canvas->strip_count; i++) {
        SDL_RenderCopy(renderer, canvas->layer, &canvas->strips[i], &canvas->strips[i]);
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
        MakeLayer(rain, renderer);
    }
    if (!canvas->layer) {
        DrawCells(rain, renderer);
    } else {
        if (!canvas->layer_ready || canvas->layer_ticks != rain->ticks) {
            DrawLayer(rain, renderer);
        }
        CopyStrips(canvas, renderer);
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
    ReleaseLayer(canvas);
    SDL_memset(canvas, 0, sizeof *canvas);
}

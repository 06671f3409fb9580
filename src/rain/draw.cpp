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
static int CellRow(const RainCanvas *canvas, int j, int length)
{
    const SDL_Color colour = CellColour(j, length);
    if (colour.r) {
        return 0;
    }
    return canvas->shade_rows[colour.g] ? canvas->shade_rows[colour.g] : -1;
}

// Whether the cell can show a pixel: cells wholly outside the window would be
// clipped away, and glyphs that would not render are left out.
static int Drawn(const Rain *rain, const SDL_Rect *cell, int glyph)
{
    return cell->y + cell->h > 0 && cell->y < rain->height && glyph >= 0 && glyph < RAIN_GLYPHS &&
           rain->canvas.glyph_rects[glyph].w != 0;
}

// Draws every cell that can show a pixel.
static void DrawCells(const Rain *rain, SDL_Renderer *renderer)
{
    const RainCanvas *canvas = &rain->canvas;
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        for (int j = 0; j < col->length; j++) {
            const SDL_Rect rect = {rain->cell_w * col->column, col->y + j * rain->cell_h,
                                   rain->cell_w, rain->cell_h};
            const int row = CellRow(canvas, j, col->length);
            const int glyph = col->glyphs[(col->head + j) % RAIN_RING] - RAIN_FIRST_GLYPH;
            if (row < 0 || !Drawn(rain, &rect, glyph)) {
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
    const int x = rain->cell_w * col->column, w = SDL_min(rain->cell_w, rain->width - x);
    const int top = SDL_max(col->y + rain->cell_h, 0);
    const int bottom = SDL_min(col->y + col->length * rain->cell_h, rain->height);
    if (bottom <= top || x < 0 || w <= 0) {
        return SDL_Rect{0, 0, 0, 0};
    }
    return SDL_Rect{x, top, w, bottom - top};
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

// The renderer's own drawing of cells, read back: where each glyph's pixels
// land in a cell with their alpha (copied, not blended), and what each colour
// at each alpha becomes when blended onto black. A cell's pixels are then
// looked up rather than drawn: the same pixels, found once.
static int CaptureCells(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    const int cells_w = RAIN_GLYPHS * rain->cell_w;
    const int w = SDL_max(cells_w, 256), h = rain->cell_h + canvas->colours;
    Uint32 *read = (Uint32 *)SDL_malloc((size_t)w * (size_t)h * sizeof(Uint32));
    canvas->coverage = (Uint8 *)SDL_malloc((size_t)cells_w * (size_t)rain->cell_h);
    canvas->shades = (Uint32 *)SDL_malloc((size_t)canvas->colours * 256 * sizeof(Uint32));
    SDL_Texture *capture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    SDL_Texture *ramp = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STATIC, 256, canvas->colours);
    int ok = read && canvas->coverage && canvas->shades && capture && ramp;
    if (ok) {
        // Every colour a cell can have, at every alpha.
        for (int row = 0; row < canvas->colours; row++) {
            for (int alpha = 0; alpha < 256; alpha++) {
                read[row * 256 + alpha] = (Uint32)alpha << 24 | canvas->colour_rgb[row];
            }
        }
        ok = SDL_UpdateTexture(ramp, NULL, read, 256 * (int)sizeof(Uint32)) == 0;
    }
    if (ok) {
        SDL_Texture *target = SDL_GetRenderTarget(renderer);
        Uint8 r, g, b, a;
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
        SDL_SetRenderTarget(renderer, capture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(canvas->glyphs, SDL_BLENDMODE_NONE);
        for (int i = 0; i < RAIN_GLYPHS; i++) {
            const SDL_Rect cell = {i * rain->cell_w, 0, rain->cell_w, rain->cell_h};
            if (canvas->glyph_rects[i].w > 0) {
                SDL_RenderCopy(renderer, canvas->glyphs, &canvas->glyph_rects[i], &cell);
            }
        }
        SDL_SetTextureBlendMode(canvas->glyphs, SDL_BLENDMODE_BLEND);
        SDL_SetTextureBlendMode(ramp, SDL_BLENDMODE_BLEND);
        const SDL_Rect shades = {0, rain->cell_h, 256, canvas->colours};
        SDL_RenderCopy(renderer, ramp, NULL, &shades);
        ok = SDL_RenderReadPixels(renderer, NULL, SDL_PIXELFORMAT_ARGB8888, read,
                                  w * (int)sizeof(Uint32)) == 0;
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
    }
    for (int y = 0; ok && y < rain->cell_h; y++) {
        for (int x = 0; x < cells_w; x++) {
            canvas->coverage[y * cells_w + x] = (Uint8)(read[y * w + x] >> 24);
        }
    }
    for (int row = 0; ok && row < canvas->colours; row++) {
        SDL_memcpy(canvas->shades + row * 256, read + (rain->cell_h + row) * w,
                   256 * sizeof(Uint32));
    }
    SDL_DestroyTexture(ramp);
    SDL_DestroyTexture(capture);
    SDL_free(read);
    return ok;
}

// Puts one cell's pixels into the strip being composed, within the strip.
static void ComposeCell(Rain *rain, const SDL_Rect *cell, int glyph, int row, const SDL_Rect *strip)
{
    RainCanvas *canvas = &rain->canvas;
    const int cells_w = RAIN_GLYPHS * rain->cell_w;
    const int top = SDL_max(cell->y, strip->y);
    const int bottom = SDL_min(cell->y + cell->h, strip->y + strip->h);
    const Uint32 *shade = canvas->shades + row * 256;
    for (int y = top; y < bottom; y++) {
        const Uint8 *alpha = canvas->coverage + (y - cell->y) * cells_w + glyph * rain->cell_w;
        Uint32 *to = canvas->pixels + (y - strip->y) * strip->w;
        for (int x = 0; x < strip->w; x++) {
            to[x] = shade[alpha[x]];
        }
    }
}

// Notes where the layer is lit.
static void NoteStrips(Rain *rain)
{
    RainCanvas *canvas = &rain->canvas;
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

// Paints the field over black into the layer as a frame would be painted.
static void DrawLayer(Rain *rain, SDL_Renderer *renderer)
{
    SDL_Texture *target = SDL_GetRenderTarget(renderer);
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_SetRenderTarget(renderer, rain->canvas.layer);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    DrawCells(rain, renderer);
    SDL_SetRenderTarget(renderer, target);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    NoteStrips(rain);
}

// Composes each column's lit strip over black from the captured cells and
// puts it in the layer. Only the strips are ever copied from the layer, so the
// rest of it is left as it was.
static void ComposeLayer(Rain *rain)
{
    RainCanvas *canvas = &rain->canvas;
    canvas->strip_count = 0;
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        const SDL_Rect strip = LitStrip(rain, col);
        if (strip.h <= 0) {
            continue;
        }
        SDL_memset4(canvas->pixels, 0xFF000000, (size_t)strip.w * (size_t)strip.h);
        for (int j = 0; j < col->length; j++) {
            const SDL_Rect cell = {strip.x, col->y + j * rain->cell_h, rain->cell_w, rain->cell_h};
            const int row = CellRow(canvas, j, col->length);
            const int glyph = col->glyphs[(col->head + j) % RAIN_RING] - RAIN_FIRST_GLYPH;
            if (row >= 0 && Drawn(rain, &cell, glyph)) {
                ComposeCell(rain, &cell, glyph, row, &strip);
            }
        }
        SDL_UpdateTexture(canvas->layer, &strip, canvas->pixels, strip.w * (int)sizeof(Uint32));
        AddStrip(canvas, &strip, (float)rain->width, (float)rain->height);
    }
    canvas->layer_ticks = rain->ticks;
    canvas->layer_ready = 1;
}

static void ReleaseLayer(RainCanvas *canvas)
{
    SDL_DestroyTexture(canvas->layer);
    SDL_free(canvas->coverage);
    SDL_free(canvas->shades);
    SDL_free(canvas->pixels);
    SDL_free(canvas->strips);
    SDL_free(canvas->strip_vertices);
    SDL_free(canvas->strip_indices);
    canvas->layer = NULL;
    canvas->coverage = NULL;
    canvas->shades = NULL;
    canvas->pixels = NULL;
    canvas->strips = NULL;
    canvas->strip_vertices = NULL;
    canvas->strip_indices = NULL;
    canvas->strip_count = 0;
    canvas->layer_ready = 0;
}

// The field's pixels in a plain texture, composed from captured cells: a
// software rasteriser copies from it faster than from a texture it has drawn
// into. Nothing is kept when the capture fails.
static int MakeComposedLayer(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    canvas->pixels =
        (Uint32 *)SDL_malloc((size_t)rain->cell_w * (size_t)rain->height * sizeof(Uint32));
    canvas->layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      rain->width, rain->height);
    if (canvas->pixels && canvas->layer && CaptureCells(rain, renderer)) {
        return 1;
    }
    SDL_DestroyTexture(canvas->layer);
    SDL_free(canvas->pixels);
    SDL_free(canvas->coverage);
    SDL_free(canvas->shades);
    canvas->layer = NULL;
    canvas->pixels = NULL;
    canvas->coverage = NULL;
    canvas->shades = NULL;
    return 0;
}

// A texture the size of the field and room for the strips that copy its lit
// part; none when the renderer cannot draw into textures. A GPU's layer is
// composed from captured cells. The software renderer blends by rules that
// change with where a copy lands and how it is clipped, so there, or when the
// capture fails, the layer is a target drawn as a frame would be.
static void MakeLayer(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    SDL_RendererInfo info;
    if (!SDL_RenderTargetSupported(renderer) || SDL_GetRendererInfo(renderer, &info) != 0 ||
        rain->width <= 0 || rain->height <= 0) {
        return;
    }
    canvas->strips_in_one_draw = !(info.flags & SDL_RENDERER_SOFTWARE);
    const size_t columns = (size_t)rain->column_count + 1;
    canvas->strips = (SDL_Rect *)SDL_calloc(columns, sizeof(SDL_Rect));
    canvas->strip_vertices = (SDL_Vertex *)SDL_calloc(columns * 4, sizeof(SDL_Vertex));
    canvas->strip_indices = (int *)SDL_calloc(columns * 6, sizeof(int));
    if (!canvas->strips || !canvas->strip_vertices || !canvas->strip_indices) {
        ReleaseLayer(canvas);
        return;
    }
    if (!canvas->strips_in_one_draw || !MakeComposedLayer(rain, renderer)) {
        canvas->layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, rain->width, rain->height);
    }
    if (!canvas->layer) {
        ReleaseLayer(canvas);
        return;
    }
    // Opaque, so copied as it is rather than blended.
    SDL_SetTextureBlendMode(canvas->layer, SDL_BLENDMODE_NONE);
    canvas->layer_ready = 0;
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
        if (canvas->layer_ready && canvas->layer_ticks == rain->ticks) {
            // As last drawn.
        } else if (canvas->shades) {
            ComposeLayer(rain);
        } else {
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

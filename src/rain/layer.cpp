// SPDX-License-Identifier: Zlib
// The rain layer: the field over black in a texture the size of the window,
// brought up to date after a tick, of which each frame copies the lit strips.
#include "rain/canvas.h"
#include "rain/pixels.h"

static const SDL_Color kWhite = {255, 255, 255, 255};

// A glowing layer is copied in bands of rows this high, each as runs of lit
// pixels. A run takes in gaps of up to RUN_GAP black pixels, which cost less
// to copy than another pair of triangles, and starts and ends on a multiple
// of RUN_ALIGN, so that a run lies where the one above it did as long as the
// halos' edges stay within the same eight pixels: the two are copied as one.
enum { BAND_H = 16, RUN_GAP = 16, RUN_ALIGN = 8 };

static int Bands(const Rain *rain)
{
    return (rain->height + BAND_H - 1) / BAND_H;
}

// How many runs a band can hold at most: a run and its gap take at least
// RUN_GAP + 2 pixels, the last run no gap.
static int BandRunRoom(const Rain *rain)
{
    return rain->width / (RUN_GAP + 2) + 1;
}

static int RunRoom(const Rain *rain)
{
    return Bands(rain) * BandRunRoom(rain);
}

SDL_Rect RainColumn_LitStrip(const Rain *rain, const RainColumn *col)
{
    const int x = rain->cell_w * col->column, w = SDL_min(rain->cell_w, rain->width - x);
    const int top = SDL_max(col->y + rain->cell_h, 0);
    const int bottom = SDL_min(col->y + col->length * rain->cell_h, rain->height);
    if (bottom <= top || x < 0 || w <= 0 || !col->shown) {
        return SDL_Rect{0, 0, 0, 0};
    }
    return SDL_Rect{x, top, w, bottom - top};
}

// Makes the two triangles that copy strip `i` of the layer to the same place.
static void MakeTriangles(RainCanvas *canvas, int i, float width, float height)
{
    const SDL_Rect *strip = &canvas->strips[i];
    const float x[2] = {(float)strip->x, (float)(strip->x + strip->w)};
    const float y[2] = {(float)strip->y, (float)(strip->y + strip->h)};
    SDL_Vertex *v = &canvas->strip_vertices[i * 4];
    for (int corner = 0; corner < 4; corner++) {
        const float cx = x[corner == 1 || corner == 2], cy = y[corner >= 2];
        v[corner] = SDL_Vertex{{cx, cy}, kWhite, {cx / width, cy / height}};
    }
    static const int quad[6] = {0, 1, 2, 0, 2, 3};
    int *index = &canvas->strip_indices[i * 6];
    for (int k = 0; k < 6; k++) {
        index[k] = i * 4 + quad[k];
    }
}

// Notes `strip` of the layer, and two triangles that copy it to the same place.
static void AddStrip(RainCanvas *canvas, const SDL_Rect *strip, float width, float height)
{
    canvas->strips[canvas->strip_count] = *strip;
    MakeTriangles(canvas, canvas->strip_count++, width, height);
}

// The renderer's own drawing of cells, read back: where each glyph's pixels
// land in a cell, and what each colour at each alpha becomes when blended onto
// black. Both are drawn blended onto clear black, which leaves the glyph's
// alpha as it was and gives the colours as they blend onto any black. A
// cell's pixels are then looked up rather than drawn: the same pixels, found
// once.
static int CaptureCells(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    const int cells_w = rain->glyph_count * rain->cell_w;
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
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        for (int i = 0; i < rain->glyph_count; i++) {
            const SDL_Rect cell = {i * rain->cell_w, 0, rain->cell_w, rain->cell_h};
            if (canvas->glyph_rects[i].w > 0) {
                SDL_RenderCopy(renderer, canvas->glyphs, &canvas->glyph_rects[i], &cell);
            }
        }
        SDL_SetTextureBlendMode(ramp, SDL_BLENDMODE_BLEND);
        const SDL_Rect shades = {0, rain->cell_h, 256, canvas->colours};
        SDL_RenderCopy(renderer, ramp, NULL, &shades);
        ok = SDL_RenderReadPixels(renderer, NULL, canvas->layer_format, read,
                                  w * (int)sizeof(Uint32)) == 0;
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
    }
    for (int y = 0; ok && y < rain->cell_h; y++) {
        for (int x = 0; x < cells_w; x++) {
            canvas->coverage[y * cells_w + x] = (Uint8)(read[y * w + x] >> 24);
        }
    }
    // Opaque, as the cleared frame is.
    for (int row = 0; ok && row < canvas->colours; row++) {
        for (int alpha = 0; alpha < 256; alpha++) {
            canvas->shades[row * 256 + alpha] = read[(rain->cell_h + row) * w + alpha] | 0xFF000000;
        }
    }
    SDL_DestroyTexture(ramp);
    SDL_DestroyTexture(capture);
    SDL_free(read);
    return ok;
}

// Puts one cell's pixels into the strip being composed, within the strip.
static void ComposeCell(const Rain *rain, const SDL_Rect *cell, const Uint8 *coverage,
                        const Uint32 *shade, const SDL_Rect *strip, Uint32 *to, int pitch)
{
    const int cells_w = rain->glyph_count * rain->cell_w;
    const int top = SDL_max(cell->y, strip->y);
    const int bottom = SDL_min(cell->y + cell->h, strip->y + strip->h);
    for (int y = top; y < bottom; y++) {
        const Uint8 *alpha = coverage + (y - cell->y) * cells_w;
        Uint32 *row = to + (y - strip->y) * pitch;
        if (y + RAIN_ROWS_AHEAD < strip->y + strip->h) {
            RainRow_Prefetch(row + RAIN_ROWS_AHEAD * pitch, strip->w);
        }
        for (int x = 0; x < strip->w; x++) {
            row[x] = shade[alpha[x]];
        }
    }
}

// Glyphs that would not render have no coverage, so they stay black.
void RainStrip_Compose(const Rain *rain, const RainColumn *col, const SDL_Rect *strip,
                       const Uint8 shade_rows[256], const Uint8 *coverage, const Uint32 *shades,
                       Uint32 *to, int pitch)
{
    // The cells below the top one tile the strip; one without a colour is the
    // ground's black, as no colour at no coverage is.
    for (int j = 0; j < col->length; j++) {
        const SDL_Rect cell = {strip->x, col->y + j * rain->cell_h, rain->cell_w, rain->cell_h};
        const int top = SDL_max(cell.y, strip->y);
        const int bottom = SDL_min(cell.y + cell.h, strip->y + strip->h);
        if (top >= bottom) {
            continue;
        }
        const int row = RainCell_Row(shade_rows, j, col->length);
        const int glyph = RainGlyph_Index(col->glyphs[(col->head + j) % RAIN_RING]);
        if (row >= 0 && glyph < rain->glyph_count) {
            ComposeCell(rain, &cell, coverage + glyph * rain->cell_w, shades + row * 256, strip, to,
                        pitch);
            continue;
        }
        for (int y = top; y < bottom; y++) {
            RainRow_Fill(to + (y - strip->y) * pitch, shades[0], strip->w);
        }
    }
}

// Notes the pieces of the layer that the columns' reach `glows` covers.
static void NoteGlows(Rain *rain, const SDL_Rect *glows)
{
    RainCanvas *canvas = &rain->canvas;
    const int count = RainGlow_Cover(rain, glows, glows, canvas->sent);
    for (int i = 0; i < count; i++) {
        AddStrip(canvas, &canvas->sent[i], (float)rain->width, (float)rain->height);
    }
}

// Notes where the layer is lit.
static void NoteStrips(Rain *rain)
{
    RainCanvas *canvas = &rain->canvas;
    canvas->strip_count = 0;
    for (int i = 0; i < rain->column_count; i++) {
        const SDL_Rect strip = RainColumn_LitStrip(rain, &rain->columns[i]);
        if (rain->halos) {
            canvas->glows[i] = RainColumn_GlowStrip(rain, &rain->columns[i]);
        } else if (strip.h > 0) {
            AddStrip(canvas, &strip, (float)rain->width, (float)rain->height);
        }
    }
    if (rain->halos) {
        NoteGlows(rain, canvas->glows);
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
    RainCells_Draw(rain, renderer);
    RainHalos_Draw(rain, renderer);
    SDL_SetRenderTarget(renderer, target);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    NoteStrips(rain);
}

// The runs of lit pixels in `lit` between `left` and `right`, gaps of up to
// RUN_GAP taken in, widened to multiples of RUN_ALIGN and merged where they
// then touch, into `runs` as [x, end) pairs. Returns how many.
static int FindRuns(const Uint32 *lit, int left, int right, int width, int *runs)
{
    int count = 0;
    for (int x = left; x < right; x++) {
        if (!lit[x]) {
            continue;
        }
        int end = x + 1;
        for (int k = end; k < right && k <= end + RUN_GAP; k++) {
            if (lit[k]) {
                end = k + 1;
            }
        }
        const int from = x / RUN_ALIGN * RUN_ALIGN;
        const int to = SDL_min(width, (end + RUN_ALIGN - 1) / RUN_ALIGN * RUN_ALIGN);
        if (count > 0 && runs[2 * count - 1] >= from) {
            runs[2 * count - 1] = to;
        } else {
            runs[2 * count] = from;
            runs[2 * count + 1] = to;
            count++;
        }
        x = end;
    }
    return count;
}

// Notes the runs of the composed layer that are not the ground's black, band
// by band: the halos fade to nothing well inside the columns' reach, and a
// frame's copy costs by the pixel and by the strip. A run where the band
// above had one of the same columns makes that strip taller. Only what the
// columns reach is looked at; the rest is black.
static void NoteLitRuns(Rain *rain, int pieces)
{
    RainCanvas *canvas = &rain->canvas;
    const int w = rain->width;
    // A band's runs, and the strips that end at its top and at its bottom,
    // each left to right.
    const int room = BandRunRoom(rain);
    int *runs = canvas->band_runs, *above = runs + 2 * room, *below = above + room;
    int above_count = 0;
    canvas->strip_count = 0;
    for (int y = 0; y < rain->height; y += BAND_H) {
        const int h = SDL_min(BAND_H, rain->height - y);
        int left = w, right = 0;
        for (int i = 0; i < pieces; i++) {
            const SDL_Rect *piece = &canvas->sent[i];
            if (piece->y < y + h && piece->y + piece->h > y) {
                left = SDL_min(left, piece->x);
                right = SDL_max(right, piece->x + piece->w);
            }
        }
        Uint32 *lit = canvas->lit;
        if (left < right) {
            SDL_memset(lit + left, 0, (size_t)(right - left) * sizeof(Uint32));
            for (int row = y; row < y + h; row++) {
                RainRow_OrDifference(lit + left, canvas->pixels + row * w + left, canvas->shades[0],
                                     right - left);
            }
        }
        const int count = left < right ? FindRuns(lit, left, right, w, runs) : 0;
        int below_count = 0;
        for (int r = 0, k = 0; r < count; r++) {
            const int from = runs[2 * r], to = runs[2 * r + 1];
            while (k < above_count && canvas->strips[above[k]].x < from) {
                k++;
            }
            SDL_Rect *strip = k < above_count ? &canvas->strips[above[k]] : NULL;
            if (strip && strip->x == from && strip->w == to - from) {
                strip->h += h;
                below[below_count++] = above[k++];
                continue;
            }
            canvas->strips[canvas->strip_count] = SDL_Rect{from, y, to - from, h};
            below[below_count++] = canvas->strip_count++;
        }
        int *swap = above;
        above = below;
        below = swap;
        above_count = below_count;
    }
    // Their triangles once every strip is as tall as it gets.
    for (int i = 0; i < canvas->strip_count; i++) {
        MakeTriangles(canvas, i, (float)w, (float)rain->height);
    }
}

// Composes the whole field with its halos and puts in the layer what changed:
// where the columns reached before and where they reach now.
static void ComposeGlowingLayer(Rain *rain)
{
    RainCanvas *canvas = &rain->canvas;
    RainGlow_Paint(rain, canvas->shade_rows, canvas->coverage, canvas->shades, canvas->adds,
                   canvas->glows, canvas->glows_now, canvas->sent, canvas->pixels, rain->width);
    const int count = RainGlow_Cover(rain, canvas->glows, canvas->glows_now, canvas->sent);
    for (int i = 0; i < count; i++) {
        const SDL_Rect *piece = &canvas->sent[i];
        SDL_UpdateTexture(canvas->layer, piece, canvas->pixels + piece->y * rain->width + piece->x,
                          rain->width * (int)sizeof(Uint32));
    }
    SDL_memcpy(canvas->glows, canvas->glows_now, (size_t)rain->column_count * sizeof(SDL_Rect));
    NoteLitRuns(rain, RainGlow_Cover(rain, canvas->glows, canvas->glows, canvas->sent));
    canvas->layer_ticks = rain->ticks;
    canvas->layer_ready = 1;
}

// Composes each column's lit strip over black from the captured cells and
// puts it in the layer. Only the strips are ever copied from the layer, so the
// rest of it is left as it was.
static void ComposeLayer(Rain *rain)
{
    RainCanvas *canvas = &rain->canvas;
    if (rain->halos) {
        ComposeGlowingLayer(rain);
        return;
    }
    canvas->strip_count = 0;
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        const SDL_Rect strip = RainColumn_LitStrip(rain, col);
        if (strip.h <= 0) {
            continue;
        }
        RainStrip_Compose(rain, col, &strip, canvas->shade_rows, canvas->coverage, canvas->shades,
                          canvas->pixels, strip.w);
        SDL_UpdateTexture(canvas->layer, &strip, canvas->pixels, strip.w * (int)sizeof(Uint32));
        AddStrip(canvas, &strip, (float)rain->width, (float)rain->height);
    }
    canvas->layer_ticks = rain->ticks;
    canvas->layer_ready = 1;
}

// Lets go of the layer's texture and of what composing it needs.
static void ReleasePixels(RainCanvas *canvas)
{
    SDL_DestroyTexture(canvas->layer);
    SDL_free(canvas->coverage);
    SDL_free(canvas->shades);
    SDL_free(canvas->pixels);
    SDL_free(canvas->adds);
    canvas->layer = NULL;
    canvas->coverage = NULL;
    canvas->shades = NULL;
    canvas->pixels = NULL;
    canvas->adds = NULL;
}

void RainLayer_Release(RainCanvas *canvas)
{
    ReleasePixels(canvas);
    SDL_free(canvas->strips);
    SDL_free(canvas->strip_vertices);
    SDL_free(canvas->strip_indices);
    SDL_free(canvas->glows);
    SDL_free(canvas->glows_now);
    SDL_free(canvas->sent);
    SDL_free(canvas->lit);
    SDL_free(canvas->band_runs);
    canvas->strips = NULL;
    canvas->strip_vertices = NULL;
    canvas->strip_indices = NULL;
    canvas->glows = NULL;
    canvas->glows_now = NULL;
    canvas->sent = NULL;
    canvas->lit = NULL;
    canvas->band_runs = NULL;
    canvas->strip_count = 0;
    canvas->layer_ready = 0;
}

// The field's pixels in a plain texture, composed from captured cells: Mesa's
// software rasteriser copies from it faster than from a texture it has drawn
// into. Nothing is kept when the capture fails.
static int MakeComposedLayer(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    // With a glow the whole field, whose halos cross the columns' edges.
    const size_t w = (size_t)(rain->halos ? rain->width : rain->cell_w);
    canvas->pixels = (Uint32 *)SDL_malloc(w * (size_t)rain->height * sizeof(Uint32));
    canvas->layer = SDL_CreateTexture(renderer, canvas->layer_format, SDL_TEXTUREACCESS_STATIC,
                                      rain->width, rain->height);
    if (canvas->pixels && canvas->layer && CaptureCells(rain, renderer)) {
        if (!rain->halos) {
            return 1;
        }
        canvas->adds = (Uint32 *)SDL_malloc((size_t)canvas->colours * 256 * sizeof(Uint32));
        SDL_PixelFormat *format = SDL_AllocFormat(canvas->layer_format);
        if (canvas->adds && format) {
            SDL_Color colours[257];
            for (int row = 0; row < canvas->colours; row++) {
                const Uint32 rgb = canvas->colour_rgb[row];
                colours[row] = SDL_Color{(Uint8)(rgb >> 16), (Uint8)(rgb >> 8), (Uint8)rgb, 255};
            }
            RainHalos_Adds(colours, canvas->colours, format, canvas->adds);
            SDL_memset4(canvas->pixels, canvas->shades[0], w * (size_t)rain->height);
        }
        SDL_FreeFormat(format);
        // A run can take in pixels no column has reached: the texture starts
        // as black as the field.
        if (canvas->adds && format &&
            SDL_UpdateTexture(canvas->layer, NULL, canvas->pixels,
                              rain->width * (int)sizeof(Uint32)) == 0) {
            return 1;
        }
    }
    ReleasePixels(canvas);
    return 0;
}

// The format of the layer's pixels. Every tick sends the renderer a good part
// of them, so the one it stores as it is, if it lists it: OpenGL keeps a
// texture as red, green, blue and alpha bytes, and Mesa turns ARGB8888 into
// that pixel by pixel, at five times the cost of a copy. The renderers that do
// not list ABGR8888 (Direct3D's) keep ARGB8888 as it is.
static Uint32 LayerFormat(const SDL_RendererInfo *info)
{
    for (Uint32 i = 0; i < info->num_texture_formats; i++) {
        if (info->texture_formats[i] == SDL_PIXELFORMAT_ABGR8888) {
            return SDL_PIXELFORMAT_ABGR8888;
        }
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

// A texture the size of the field and room for the strips that copy its lit
// part; none when the renderer cannot draw into textures. A GPU's layer is
// composed from captured cells. The software renderer blends by rules that
// change with where a copy lands and how it is clipped, so there, or when the
// capture fails, the layer is a target drawn as a frame would be.
void RainLayer_Make(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    SDL_RendererInfo info;
    if (!SDL_RenderTargetSupported(renderer) || SDL_GetRendererInfo(renderer, &info) != 0 ||
        rain->width <= 0 || rain->height <= 0) {
        return;
    }
    canvas->strips_in_one_draw = !(info.flags & SDL_RENDERER_SOFTWARE);
    canvas->layer_format = LayerFormat(&info);
    const size_t columns = (size_t)rain->column_count + 1;
    // With a glow, the pieces that cover the columns' reach, or the runs of
    // what is lit in them.
    const size_t room =
        rain->halos ? (size_t)SDL_max(RainGlow_CoverRoom(rain) + 1, RunRoom(rain)) : columns;
    canvas->strips = (SDL_Rect *)SDL_calloc(room, sizeof(SDL_Rect));
    canvas->strip_vertices = (SDL_Vertex *)SDL_calloc(room * 4, sizeof(SDL_Vertex));
    canvas->strip_indices = (int *)SDL_calloc(room * 6, sizeof(int));
    int glows_ok = 1;
    if (rain->halos) {
        canvas->glows = (SDL_Rect *)SDL_calloc(columns, sizeof(SDL_Rect));
        canvas->glows_now = (SDL_Rect *)SDL_calloc(columns, sizeof(SDL_Rect));
        canvas->sent = (SDL_Rect *)SDL_calloc(room, sizeof(SDL_Rect));
        canvas->lit = (Uint32 *)SDL_calloc((size_t)rain->width, sizeof(Uint32));
        canvas->band_runs = (int *)SDL_calloc((size_t)BandRunRoom(rain) * 4, sizeof(int));
        glows_ok =
            canvas->glows && canvas->glows_now && canvas->sent && canvas->lit && canvas->band_runs;
    }
    if (!canvas->strips || !canvas->strip_vertices || !canvas->strip_indices || !glows_ok) {
        RainLayer_Release(canvas);
        return;
    }
    if (!canvas->strips_in_one_draw || !MakeComposedLayer(rain, renderer)) {
        canvas->layer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, rain->width, rain->height);
    }
    if (!canvas->layer) {
        RainLayer_Release(canvas);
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

void RainLayer_Draw(Rain *rain, SDL_Renderer *renderer)
{
    RainCanvas *canvas = &rain->canvas;
    if (canvas->layer_ready && canvas->layer_ticks == rain->ticks) {
        // As last drawn.
    } else if (canvas->shades) {
        ComposeLayer(rain);
    } else {
        DrawLayer(rain, renderer);
    }
    CopyStrips(canvas, renderer);
}

// SPDX-License-Identifier: Zlib
#include "rain/paint.h"

#include "rain/canvas.h"

// A colour channel at `alpha` blended onto black, the product of two 8-bit
// fractions rounded as Mesa's renderers round it (the nearest but for a few
// products just under a half), which the program's references are drawn with.
static Uint8 Blend(Uint8 channel, int alpha)
{
    // At full alpha 255 × 255 = 65025, plus 254 and 128 is 65407, which shifts down to 255, so the
    // colour stays whole; alpha 0 gives 0.
    const int product = channel * alpha;
    return (Uint8)((product + (product >> 8) + 0x80) >> 8);
}

// Each glyph's alpha as a copy of it into a cell puts it: nearest texels,
// sampled at the cell's pixel centres.
static int CoverGlyphs(RainPainter *painter, const Rain *rain)
{
    // The length of one row of the coverage: the cells of all glyphs lie side by side, so the next
    // row of the same glyph is this many bytes on.
    const int cells_w = rain->glyph_count * painter->cell_w;
    static const SDL_Color kWhite = {255, 255, 255, 255};
    for (int i = 0; i < rain->glyph_count; i++) {
        SDL_Surface *glyph = RainGlyph_Render(rain, i, kWhite);
        if (!glyph) {
            return 0;
        }
        SDL_Surface *argb = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(glyph);
        if (!argb) {
            return 0;
        }
        for (int y = 0; y < painter->cell_h; y++) {
            // Doubling both sides keeps the half-pixel centre in integers. For a glyph 30 rows
            // high in a cell of 20, rows 0, 1 and 19 read rows 0, 2 and 29; the result stays below
            // the glyph's height.
            const int from_y = (2 * y + 1) * argb->h / (2 * painter->cell_h);
            const Uint32 *row =
                (const Uint32 *)((const Uint8 *)argb->pixels + from_y * argb->pitch);
            Uint8 *to = painter->coverage + y * cells_w + i * painter->cell_w;
            for (int x = 0; x < painter->cell_w; x++) {
                // ARGB8888 keeps alpha in the top byte, and only that is stored; the colour comes
                // later from the shades.
                to[x] = (Uint8)(row[(2 * x + 1) * argb->w / (2 * painter->cell_w)] >> 24);
            }
        }
        SDL_FreeSurface(argb);
    }
    return 1;
}

RainPainter *RainPainter_Create(const Rain *rain, const SDL_PixelFormat *format)
{
    if (!rain || !format) {
        SDL_InvalidParamError(rain ? "format" : "rain");
        return NULL;
    }
    // Painting writes whole Uint32 values and divides the pitch by 4, so no other pixel size would
    // fit.
    if (format->BytesPerPixel != 4) {
        SDL_SetError("Pixels of %d bytes, not 4", format->BytesPerPixel);
        return NULL;
    }
    // Halos add a byte to a byte.
    if (rain->halos && (format->Rloss || format->Gloss || format->Bloss || format->Rshift % 8 ||
                        format->Gshift % 8 || format->Bshift % 8)) {
        SDL_SetError("A glow needs a byte a channel, not %s",
                     SDL_GetPixelFormatName(format->format));
        return NULL;
    }
    // Zeroed, so every pointer not yet allocated is null and RainPainter_Destroy can clear up from
    // any failure below.
    RainPainter *painter = (RainPainter *)SDL_calloc(1, sizeof *painter);
    if (!painter) {
        SDL_OutOfMemory();
        return NULL;
    }
    painter->cell_w = rain->cell_w;
    painter->cell_h = rain->cell_h;
    painter->columns = rain->column_count;
    painter->whole = 1;
    SDL_Color colours[257];
    const int rows = RainPalette_Make(rain->color, painter->shade_rows, colours);
    // One more than the columns, so that `changed` has room for the single whole-surface rectangle
    // even with no columns. Without a glow a column can report two pieces: 80 columns get 162
    // places and use at most 160.
    const size_t columns = (size_t)rain->column_count + 1;
    // With a glow, the pieces that cover the columns' reach.
    const size_t changes = rain->halos ? (size_t)RainGlow_CoverRoom(rain) + 1 : columns * 2;
    painter->coverage =
        (Uint8 *)SDL_calloc((size_t)rain->glyph_count * (size_t)rain->cell_w, (size_t)rain->cell_h);
    painter->shades = (Uint32 *)SDL_malloc((size_t)rows * 256 * sizeof(Uint32));
    painter->painted = (SDL_Rect *)SDL_calloc(columns, sizeof(SDL_Rect));
    painter->changed = (SDL_Rect *)SDL_calloc(changes, sizeof(SDL_Rect));
    // Both stay null without halos; painting later tells a glow by `adds` being set.
    if (rain->halos) {
        painter->painting = (SDL_Rect *)SDL_calloc(columns, sizeof(SDL_Rect));
        painter->adds = (Uint32 *)SDL_malloc((size_t)rows * 256 * sizeof(Uint32));
    }
    if (!painter->coverage || !painter->shades || !painter->painted || !painter->changed ||
        (rain->halos && (!painter->painting || !painter->adds))) {
        SDL_OutOfMemory();
        RainPainter_Destroy(painter);
        return NULL;
    }
    // A colour's 256 alphas lie together: row 2 at alpha 128 is entry 640. Entry 0 of each row is
    // black, which RainPainter_Paint relies on for its background.
    for (int row = 0; row < rows; row++) {
        for (int alpha = 0; alpha < 256; alpha++) {
            painter->shades[row * 256 + alpha] =
                SDL_MapRGB(format, Blend(colours[row].r, alpha), Blend(colours[row].g, alpha),
                           Blend(colours[row].b, alpha));
        }
    }
    if (painter->adds) {
        RainHalos_Adds(colours, rows, format, painter->adds);
    }
    if (!CoverGlyphs(painter, rain)) {
        RainPainter_Destroy(painter);
        return NULL;
    }
    return painter;
}

// Also frees a painter only partly built, since SDL_free takes null.
void RainPainter_Destroy(RainPainter *painter)
{
    if (!painter) {
        return;
    }
    SDL_free(painter->coverage);
    SDL_free(painter->shades);
    SDL_free(painter->painted);
    SDL_free(painter->painting);
    SDL_free(painter->adds);
    SDL_free(painter->changed);
    SDL_free(painter);
}

void RainPainter_PaintAll(RainPainter *painter)
{
    if (painter) {
        painter->whole = 1;
    }
}

// Blackens the rows of `was` that `now`, in the same column, does not cover.
static void Uncover(SDL_Surface *surface, const SDL_Rect *was, const SDL_Rect *now, Uint32 black)
{
    // An empty strip's position says nothing about what it covers, so all of the old one goes.
    if (SDL_RectEmpty(now)) {
        SDL_FillRect(surface, was, black);
        return;
    }
    // With `was` on rows 10 to 29 and `now` on 14 to 33, `above` is the 4 rows 10 to 13 and
    // `below` has height -4 and is skipped. When the two do not meet, one of them comes out as the
    // whole of `was`.
    const SDL_Rect above = {was->x, was->y, was->w, SDL_min(was->y + was->h, now->y) - was->y};
    const int below_y = SDL_max(was->y, now->y + now->h);
    const SDL_Rect below = {was->x, below_y, was->w, was->y + was->h - below_y};
    if (above.h > 0) {
        SDL_FillRect(surface, &above, black);
    }
    if (below.h > 0) {
        SDL_FillRect(surface, &below, black);
    }
}

// Paints the cells and their halos: every column's reach, where it was and
// where it is, in pieces that do not overlap.
static void PaintGlowing(RainPainter *painter, const Rain *rain, SDL_Surface *surface, int *count)
{
    // The surface has just been filled with black, so no earlier reach remains on it.
    if (painter->whole) {
        SDL_memset(painter->painted, 0, (size_t)rain->column_count * sizeof(SDL_Rect));
    }
    RainGlow_Paint(rain, painter->shade_rows, painter->coverage, painter->shades, painter->adds,
                   painter->painted, painter->painting, painter->changed, (Uint32 *)surface->pixels,
                   surface->pitch / 4);
    // After a whole paint the caller reports the full surface instead.
    if (!painter->whole) {
        *count = RainGlow_Cover(rain, painter->painted, painter->painting, painter->changed);
    }
    // Must follow RainGlow_Cover, which needs both the old and the new reach; from here the new
    // one is the old one for the next paint.
    SDL_memcpy(painter->painted, painter->painting, (size_t)rain->column_count * sizeof(SDL_Rect));
}

// Clears what each column left, composes its lit strip and records it for the next call. The array
// returned belongs to the painter and is overwritten by the next paint.
const SDL_Rect *RainPainter_Paint(RainPainter *painter, const Rain *rain, SDL_Surface *surface,
                                  int *count)
{
    *count = 0;
    // More columns than the painter was made for would overrun its arrays, and another cell size
    // would misread the coverage. A refused paint reports 0 rectangles and leaves `whole` set, so
    // a full paint stays due.
    if (!painter || !rain || !surface || surface->w != rain->width || surface->h != rain->height ||
        rain->column_count > painter->columns || rain->cell_w != painter->cell_w ||
        rain->cell_h != painter->cell_h) {
        return painter ? painter->changed : NULL;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return painter->changed;
    }
    const Uint32 black = painter->shades[0];
    const int pitch = surface->pitch / 4;
    Uint32 *pixels = (Uint32 *)surface->pixels;
    if (painter->whole) {
        SDL_FillRect(surface, NULL, black);
    }
    if (painter->adds) {
        PaintGlowing(painter, rain, surface, count);
    }
    // With a glow the condition fails at once, as PaintGlowing has done the columns already.
    for (int i = 0; i < rain->column_count && !painter->adds; i++) {
        const RainColumn *col = &rain->columns[i];
        const SDL_Rect now = RainColumn_LitStrip(rain, col);
        const SDL_Rect was = painter->painted[i];
        // Only rows the new strip will not overwrite are blackened; a whole paint has no old rows
        // left to clear.
        if (!painter->whole && !SDL_RectEmpty(&was)) {
            Uncover(surface, &was, &now, black);
        }
        if (!SDL_RectEmpty(&now)) {
            RainStrip_Compose(rain, col, &now, painter->shade_rows, painter->coverage,
                              painter->shades, pixels + now.y * pitch + now.x, pitch);
        }
        // Stored even when empty, so a column that went dark is cleared once and not again.
        painter->painted[i] = now;
        if (painter->whole) {
            continue;
        }
        // A column that moved on sends what it covered and covers now, in
        // one piece unless it started again at the top.
        SDL_Rect *changed = &painter->changed[*count];
        // Rows 10 to 29 and 14 to 33 go out as one piece, 10 to 33. An empty strip intersects
        // nothing, so a column that just appeared or vanished falls through to the single pieces
        // below.
        if (SDL_HasIntersection(&was, &now)) {
            SDL_UnionRect(&was, &now, changed);
            (*count)++;
            continue;
        }
        if (!SDL_RectEmpty(&was)) {
            painter->changed[(*count)++] = was;
        }
        if (!SDL_RectEmpty(&now)) {
            painter->changed[(*count)++] = now;
        }
    }
    // `whole` is lowered only here, once everything has been painted, so a call that returned
    // early does not use up the request.
    if (painter->whole) {
        painter->changed[0] = SDL_Rect{0, 0, surface->w, surface->h};
        *count = 1;
        painter->whole = 0;
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    return painter->changed;
}

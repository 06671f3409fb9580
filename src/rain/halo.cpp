// SPDX-License-Identifier: Zlib
// The glow: each glyph's halo, made once, and its addition around the cells
// that have a colour, exact in 8 bits a channel, so that the order of the
// cells changes nothing.
#include "rain/canvas.h"
#include "rain/pixels.h"

// One box pass along a line of `n` values `step` apart: each becomes the sum
// of the 2r + 1 around it, zeros beyond the ends, over 2r + 1, truncated.
// `line` holds the values before the pass.
static void BoxPass(Uint8 *values, int n, int step, int r, Uint8 *line)
{
    for (int i = 0; i < n; i++) {
        line[i] = values[i * step];
    }
    int sum = 0;
    for (int i = 0; i < r && i < n; i++) {
        sum += line[i];
    }
    for (int i = 0; i < n; i++) {
        if (i + r < n) {
            sum += line[i + r];
        }
        values[i * step] = (Uint8)(sum / (2 * r + 1));
        if (i - r >= 0) {
            sum -= line[i - r];
        }
    }
}

// The glyph's coverage, grown by 3r of zeros on every side, blurred by three
// box passes across and three down, and scaled by the glow.
static void MakeHalo(RainHalos *halos, int glyph, const SDL_Surface *image, int r, int glow,
                     Uint8 *line)
{
    const int reach = halos->reach, w = halos->w[glyph], h = halos->h[glyph];
    Uint8 *halo = halos->strength + halos->at[glyph];
    for (int y = 0; y < image->h; y++) {
        const Uint32 *row = (const Uint32 *)((const Uint8 *)image->pixels + y * image->pitch);
        for (int x = 0; x < image->w; x++) {
            halo[(y + reach) * w + x + reach] = (Uint8)(row[x] >> 24);
        }
    }
    for (int pass = 0; pass < 3; pass++) {
        for (int y = 0; y < h; y++) {
            BoxPass(halo + y * w, w, 1, r, line);
        }
    }
    for (int pass = 0; pass < 3; pass++) {
        for (int x = 0; x < w; x++) {
            BoxPass(halo + x, h, w, r, line);
        }
    }
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const int a = SDL_min(halo[y * w + x] * glow / 40, 255);
            halo[y * w + x] = (Uint8)a;
            if (a) {
                x0 = SDL_min(x0, x), x1 = SDL_max(x1, x + 1);
                y0 = SDL_min(y0, y), y1 = SDL_max(y1, y + 1);
            }
        }
    }
    halos->lit[glyph] = x1 > x0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
    SDL_UnionRect(&halos->bounds, &halos->lit[glyph], &halos->bounds);
    Sint16 *span = halos->spans + halos->span_at[glyph];
    for (int level = 0; level < RAIN_HALO_LEVELS; level++) {
        for (int y = 0; y < h; y++, span += 2) {
            const Uint8 *row = halo + y * w;
            int first = 0, last = w;
            while (first < w && row[first] < 1 << level) {
                first++;
            }
            while (last > first && row[last - 1] < 1 << level) {
                last--;
            }
            span[0] = (Sint16)first;
            span[1] = (Sint16)last;
        }
    }
}

RainHalos *RainHalos_Make(const Rain *rain)
{
    RainHalos *halos = (RainHalos *)SDL_calloc(1, sizeof *halos);
    if (!halos) {
        SDL_OutOfMemory();
        return NULL;
    }
    const int r = SDL_max(1, rain->cell_h / 6);
    halos->reach = 3 * r;
    static const SDL_Color kWhite = {255, 255, 255, 255};
    SDL_Surface *images[RAIN_SET_MAX];
    size_t size = 0, spans = 0;
    int longest = 1;
    for (int i = 0; i < rain->glyph_count; i++) {
        SDL_Surface *glyph = RainGlyph_Render(rain, i, kWhite);
        images[i] = glyph ? SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0) : NULL;
        SDL_FreeSurface(glyph);
        if (images[i]) {
            halos->w[i] = images[i]->w + 2 * halos->reach;
            halos->h[i] = images[i]->h + 2 * halos->reach;
            halos->at[i] = size;
            size += (size_t)halos->w[i] * (size_t)halos->h[i];
            halos->span_at[i] = spans;
            spans += (size_t)halos->h[i] * 2 * RAIN_HALO_LEVELS;
            longest = SDL_max(longest, SDL_max(halos->w[i], halos->h[i]));
        }
    }
    halos->strength = (Uint8 *)SDL_calloc(size + 1, 1);
    halos->spans = (Sint16 *)SDL_calloc(spans + 1, sizeof(Sint16));
    Uint8 *line = (Uint8 *)SDL_calloc((size_t)longest, 1);
    const int made = halos->strength && halos->spans && line;
    for (int i = 0; i < rain->glyph_count; i++) {
        if (images[i] && made) {
            MakeHalo(halos, i, images[i], r, rain->glow, line);
        }
        SDL_FreeSurface(images[i]);
    }
    SDL_free(line);
    if (!made) {
        SDL_OutOfMemory();
        RainHalos_Destroy(halos);
        return NULL;
    }
    return halos;
}

void RainHalos_Destroy(RainHalos *halos)
{
    if (halos) {
        SDL_free(halos->strength);
        SDL_free(halos->spans);
        SDL_free(halos);
    }
}

void RainHalos_Adds(const SDL_Color *colours, int rows, const SDL_PixelFormat *format, Uint32 *adds)
{
    for (int row = 0; row < rows; row++) {
        const SDL_Color c = colours[row];
        for (int a = 0; a < 256; a++) {
            adds[row * 256 + a] = (Uint32)(c.r * a / 255) << format->Rshift |
                                  (Uint32)(c.g * a / 255) << format->Gshift |
                                  (Uint32)(c.b * a / 255) << format->Bshift;
        }
    }
}

// The part of the column its cells take, from the one below the black top
// cell to the bottom, wherever that is.
static void LitRows(const Rain *rain, const RainColumn *col, int *top, int *bottom)
{
    *top = col->y + rain->cell_h;
    *bottom = col->y + col->length * rain->cell_h;
}

SDL_Rect RainColumn_GlowStrip(const Rain *rain, const RainColumn *col)
{
    const RainHalos *halos = rain->halos;
    const SDL_Rect field = {0, 0, rain->width, rain->height};
    if (!col->shown || !halos) {
        return RainColumn_LitStrip(rain, col);
    }
    int top, bottom;
    LitRows(rain, col, &top, &bottom);
    const int x = rain->cell_w * col->column;
    const SDL_Rect cells = {x, top, rain->cell_w, bottom - top};
    // The halos of the first cell with a colour and of the last.
    const SDL_Rect first = {x - halos->reach + halos->bounds.x,
                            top - halos->reach + halos->bounds.y, halos->bounds.w,
                            bottom - top - rain->cell_h + halos->bounds.h};
    SDL_Rect reach, strip;
    SDL_UnionRect(&cells, &first, &reach);
    if (!SDL_IntersectRect(&reach, &field, &strip)) {
        return SDL_Rect{0, 0, 0, 0};
    }
    return strip;
}

// The level of the spans a colour needs: the faintest strength it adds
// anything at is at least 1 << level. -1 when it adds nothing at all.
static int Level(const Uint32 *add)
{
    int a = 1;
    while (a < 256 && add[a] == 0) {
        a++;
    }
    if (a == 256) {
        return -1;
    }
    int level = 0;
    while (level + 1 < RAIN_HALO_LEVELS && 1 << (level + 1) <= a) {
        level++;
    }
    return level;
}

// Whether a colour's table `add` adds one shade, white or a colour of one
// channel (the default green's), and which.
static int ShadeOf(const Uint32 *add, RainShade *shade)
{
    shade->c = 0;
    shade->mask = 0;
    for (int k = 0; k < 32; k += 8) {
        const Uint16 byte = (Uint16)((add[255] >> k) & 0xFF);
        if (byte && shade->c && byte != shade->c) {
            return 0;
        }
        if (byte) {
            shade->c = byte;
            shade->mask |= 1u << k;
        }
    }
    return shade->c != 0;
}

void RainColumn_AddHalos(const Rain *rain, const RainColumn *col, const Uint8 shade_rows[256],
                         const Uint32 *adds, const SDL_Rect *within, Uint32 *pixels, int pitch)
{
    const RainHalos *halos = rain->halos;
    if (!col->shown || !halos) {
        return;
    }
    const SDL_Rect field = {0, 0, rain->width, rain->height};
    SDL_Rect room;
    if (!SDL_IntersectRect(within, &field, &room)) {
        return;
    }
    // Only the cells whose halos can reach the rows of `room`: every glyph's
    // lit rows lie within `bounds`, for cell j from above + j × cell_h.
    const int ch = rain->cell_h, above = col->y - halos->reach + halos->bounds.y;
    const int first = SDL_max(0, Rain_FloorDiv(room.y - above - halos->bounds.h, ch) + 1);
    const int end = SDL_min(col->length, Rain_FloorDiv(room.y + room.h - above - 1, ch) + 1);
    for (int j = first; j < end; j++) {
        const int row = RainCell_Row(shade_rows, j, col->length);
        const int glyph = RainGlyph_Index(col->glyphs[(col->head + j) % RAIN_RING]);
        if (row < 0 || glyph >= rain->glyph_count) {
            continue;
        }
        const int left = rain->cell_w * col->column - halos->reach;
        const int top = col->y + j * rain->cell_h - halos->reach;
        const SDL_Rect lit = {left + halos->lit[glyph].x, top + halos->lit[glyph].y,
                              halos->lit[glyph].w, halos->lit[glyph].h};
        SDL_Rect in;
        if (!SDL_IntersectRect(&lit, &room, &in)) {
            continue;
        }
        const Uint32 *add = adds + row * 256;
        const int level = Level(add);
        if (level < 0) {
            continue;
        }
        RainShade shade;
        const int shaded = ShadeOf(add, &shade);
        const int w = halos->w[glyph], h = halos->h[glyph];
        const Uint8 *strength = halos->strength + halos->at[glyph];
        const Sint16 *spans = halos->spans + halos->span_at[glyph] + (size_t)(level * h * 2);
        for (int y = in.y; y < in.y + in.h; y++) {
            const Sint16 *span = spans + (y - top) * 2;
            int from = SDL_max(left + span[0], in.x);
            int to = SDL_min(left + span[1], in.x + in.w);
            // Past the span the halo adds nothing at this level: a span
            // grown to whole fours within the image goes four at a time.
            const int grown = (to - from + 3) & ~3;
            to = SDL_min(from + grown, SDL_min(left + w, in.x + in.w));
            from = SDL_max(to - grown, SDL_max(left, in.x));
            const Uint8 *a = strength + (y - top) * w + (from - left);
            Uint32 *p = pixels + y * pitch + from;
            if (shaded) {
                RainRow_AddShade(p, a, shade, to - from);
            } else {
                RainRow_AddSaturated(p, a, add, to - from);
            }
        }
    }
}

// How many columns on either side a column's halos can reach into.
static int Neighbours(const Rain *rain)
{
    const RainHalos *halos = rain->halos;
    return halos ? (halos->reach + halos->bounds.w) / rain->cell_w + 1 : 0;
}

int RainGlow_CoverRoom(const Rain *rain)
{
    return rain->column_count * 2 * (2 * Neighbours(rain) + 1);
}

int RainGlow_Cover(const Rain *rain, const SDL_Rect *a, const SDL_Rect *b, SDL_Rect *out)
{
    const int near = Neighbours(rain), n = rain->column_count;
    int count = 0;
    for (int s = 0; s < n; s++) {
        const int x = s * rain->cell_w, w = s == n - 1 ? rain->width - x : rain->cell_w;
        // The rows of each rectangle that crosses this column, in order of their tops.
        int tops[RAIN_SET_MAX], bottoms[RAIN_SET_MAX], rows = 0;
        for (int k = SDL_max(0, s - near); k <= SDL_min(n - 1, s + near); k++) {
            const SDL_Rect *pair[2] = {&a[k], &b[k]};
            for (int p = 0; p < 2; p++) {
                const SDL_Rect *r = pair[p];
                if (SDL_RectEmpty(r) || r->x >= x + w || r->x + r->w <= x) {
                    continue;
                }
                int at = rows++;
                for (; at > 0 && tops[at - 1] > r->y; at--) {
                    tops[at] = tops[at - 1];
                    bottoms[at] = bottoms[at - 1];
                }
                tops[at] = r->y;
                bottoms[at] = r->y + r->h;
            }
        }
        for (int i = 0; i < rows;) {
            int bottom = bottoms[i];
            int next = i + 1;
            for (; next < rows && tops[next] <= bottom; next++) {
                bottom = SDL_max(bottom, bottoms[next]);
            }
            out[count++] = SDL_Rect{x, tops[i], w, bottom - tops[i]};
            i = next;
        }
    }
    return count;
}

// Blackens the rows [top, bottom) of `piece`.
static void BlackenRows(const SDL_Rect *piece, int top, int bottom, Uint32 black, Uint32 *pixels,
                        int pitch)
{
    for (int y = top; y < bottom; y++) {
        if (y + RAIN_ROWS_AHEAD < bottom) {
            RainRow_Prefetch(pixels + (y + RAIN_ROWS_AHEAD) * pitch + piece->x, piece->w);
        }
        RainRow_Fill(pixels + y * pitch + piece->x, black, piece->w);
    }
}

// Blackens `piece` but for the rows that `strip`, as wide as it and about to
// be painted over, takes.
static void Blacken(const SDL_Rect *piece, const SDL_Rect *strip, Uint32 black, Uint32 *pixels,
                    int pitch)
{
    const int bottom = piece->y + piece->h;
    int from = bottom, to = bottom;
    if (strip->w == piece->w && !SDL_RectEmpty(strip)) {
        from = SDL_min(SDL_max(strip->y, piece->y), bottom);
        to = SDL_max(from, SDL_min(strip->y + strip->h, bottom));
    }
    BlackenRows(piece, piece->y, from, black, pixels, pitch);
    BlackenRows(piece, to, bottom, black, pixels, pitch);
}

// The part of `r` in the rows [top, bottom); empty when it has none there.
static SDL_Rect RowsOf(const SDL_Rect *r, int top, int bottom)
{
    const int from = SDL_max(r->y, top), to = SDL_min(r->y + r->h, bottom);
    return to > from && r->w > 0 ? SDL_Rect{r->x, from, r->w, to - from} : SDL_Rect{0, 0, 0, 0};
}

void RainGlow_Paint(const Rain *rain, const Uint8 shade_rows[256], const Uint8 *coverage,
                    const Uint32 *shades, const Uint32 *adds, const SDL_Rect *was, SDL_Rect *now,
                    SDL_Rect *pieces, Uint32 *pixels, int pitch)
{
    // In pieces that do not overlap, as neighbours' reaches do, column by
    // column from the left.
    const int count = RainGlow_Cover(rain, was, was, pieces);
    const int near = Neighbours(rain), n = rain->column_count;
    for (int i = 0; i < n; i++) {
        now[i] = RainColumn_GlowStrip(rain, &rain->columns[i]);
    }
    // Band by band, each column's part of the band is made black and given
    // its cells, and a column's halos are added as soon as every part they
    // reach has been: the few columns a halo spans stay in the cache while
    // they take it. Whole columns of a tall field would not.
    for (int top = 0; top < rain->height; top += RAIN_GLOW_BAND) {
        const int bottom = SDL_min(top + RAIN_GLOW_BAND, rain->height);
        const SDL_Rect band = {0, top, rain->width, bottom - top};
        int piece = 0;
        for (int i = 0; i < n + near; i++) {
            if (i < n) {
                const RainColumn *col = &rain->columns[i];
                const SDL_Rect lit = RainColumn_LitStrip(rain, col);
                const SDL_Rect strip = RowsOf(&lit, top, bottom);
                for (; piece < count && pieces[piece].x == i * rain->cell_w; piece++) {
                    const SDL_Rect part = RowsOf(&pieces[piece], top, bottom);
                    if (!SDL_RectEmpty(&part)) {
                        Blacken(&part, &strip, shades[0], pixels, pitch);
                    }
                }
                if (!SDL_RectEmpty(&strip)) {
                    RainStrip_Compose(rain, col, &strip, shade_rows, coverage, shades,
                                      pixels + strip.y * pitch + strip.x, pitch);
                }
            }
            if (i >= near) {
                RainColumn_AddHalos(rain, &rain->columns[i - near], shade_rows, adds, &band, pixels,
                                    pitch);
            }
        }
    }
}

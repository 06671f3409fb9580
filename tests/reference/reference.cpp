// SPDX-License-Identifier: Zlib
#include "reference.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "rain/clock.h"

static SDL_Color CellColour(const Rain *rain, int j, int length)
{
    if (j == length - 1) {
        return SDL_Color{255, 255, 255, 255};
    }
    const int k = j * (255 / length);
    return SDL_Color{(Uint8)(rain->color[0] * k / 255), (Uint8)(rain->color[1] * k / 255),
                     (Uint8)(rain->color[2] * k / 255), 255};
}

// Turns a rendered text round left to right, pixel by pixel.
static void Flip(SDL_Surface *surface)
{
    SDL_Surface *copy = SDL_ConvertSurfaceFormat(surface, surface->format->format, 0);
    if (!copy) {
        return;
    }
    const int bytes = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; y++) {
        const Uint8 *from = (const Uint8 *)copy->pixels + y * copy->pitch;
        Uint8 *to = (Uint8 *)surface->pixels + y * surface->pitch;
        for (int x = 0; x < surface->w; x++) {
            memcpy(to + x * bytes, from + (surface->w - 1 - x) * bytes, (size_t)bytes);
        }
    }
    SDL_FreeSurface(copy);
}

// Renders `text`, mirrored if asked, uploads it, copies it into `rect` (scaled
// to fit) and releases both; nothing is drawn when a step fails.
static void DrawText(SDL_Renderer *renderer, TTF_Font *font, const char *text, SDL_Color colour,
                     const SDL_Rect *rect, bool mirrored = false)
{
    SDL_Surface *surface = TTF_RenderUTF8_Blended(font, text, colour);
    if (!surface) {
        return;
    }
    if (mirrored) {
        Flip(surface);
    }
    SDL_Texture *texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (texture) {
        SDL_RenderCopy(renderer, texture, NULL, rect);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(surface);
}

// One box pass over `n` values `step` apart: each the sum of the 2r + 1 values
// centred on it, zeros past the ends, divided by 2r + 1.
static void Box(std::vector<int> &values, int start, int n, int step, int r)
{
    const auto at = [&](int i) { return (size_t)(start + i * step); };
    std::vector<int> before((size_t)n);
    for (int i = 0; i < n; i++) {
        before[(size_t)i] = values[at(i)];
    }
    for (int i = 0; i < n; i++) {
        int sum = 0;
        for (int k = i - r; k <= i + r; k++) {
            sum += k >= 0 && k < n ? before[(size_t)k] : 0;
        }
        values[at(i)] = sum / (2 * r + 1);
    }
}

// A cell's halo: its glyph's alpha in white, mirrored as the cell is,
// with 3r of zeros around, blurred three times across and three times down,
// times glow / 40, at most 255. `w` and `h` get its size.
static std::vector<int> Halo(const Rain *rain, int glyph, int r, int &w, int &h)
{
    char text[5];
    RainUtf8_Encode(rain->glyph_set[glyph], text);
    SDL_Surface *rendered = TTF_RenderUTF8_Blended(rain->font, text, SDL_Color{255, 255, 255, 255});
    SDL_Surface *image =
        rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_FreeSurface(rendered);
    if (!image) {
        w = h = 0;
        return {};
    }
    if (glyph < rain->mirrored) {
        Flip(image);
    }
    w = image->w + 6 * r;
    h = image->h + 6 * r;
    std::vector<int> halo((size_t)w * (size_t)h, 0);
    for (int y = 0; y < image->h; y++) {
        for (int x = 0; x < image->w; x++) {
            const Uint32 p = ((const Uint32 *)((const Uint8 *)image->pixels + y * image->pitch))[x];
            halo[(size_t)(y + 3 * r) * (size_t)w + (size_t)(x + 3 * r)] = (int)(p >> 24);
        }
    }
    SDL_FreeSurface(image);
    for (int pass = 0; pass < 3; pass++) {
        for (int y = 0; y < h; y++) {
            Box(halo, y * w, w, 1, r);
        }
    }
    for (int pass = 0; pass < 3; pass++) {
        for (int x = 0; x < w; x++) {
            Box(halo, x, h, w, r);
        }
    }
    for (int &a : halo) {
        a = std::min(a * rain->glow / 40, 255);
    }
    return halo;
}

struct HaloImage {
    std::vector<int> a;
    int w = 0, h = 0;
};

// Reads the frame back, adds every coloured cell's halo to it, 3r left of and
// above the cell, each channel min(255, p + a c / 255), and puts it back.
static void AddHalos(SDL_Renderer *renderer, const Rain *rain)
{
    int fw, fh;
    if (SDL_GetRendererOutputSize(renderer, &fw, &fh) != 0) {
        return;
    }
    std::vector<Uint32> frame((size_t)fw * (size_t)fh);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.data(), fw * 4) !=
        0) {
        return;
    }
    const int r = std::max(1, rain->cell_h / 6);
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        for (int j = 0; j < col->length && col->shown; j++) {
            const int glyph = RainGlyph_Index(col->glyphs[(col->head + j) % RAIN_RING]);
            if (glyph >= rain->glyph_count) {
                continue;  // no character, no glyph
            }
            const SDL_Color c = CellColour(rain, j, col->length);
            const int left = rain->cell_w * col->column - 3 * r;
            const int top = col->y + j * rain->cell_h - 3 * r;
            // Made when first needed and kept for the same glyph of the
            // same face, size and glow: the search for a tick draws hundreds.
            static std::map<std::tuple<TTF_Font *, int, Uint32, bool, int>, HaloImage> made;
            const auto key = std::make_tuple(rain->font, rain->cell_h, rain->glyph_set[glyph],
                                             glyph < rain->mirrored, rain->glow);
            auto found = made.find(key);
            if (found == made.end()) {
                HaloImage image;
                image.a = Halo(rain, glyph, r, image.w, image.h);
                found = made.emplace(key, std::move(image)).first;
            }
            const std::vector<int> &halo = found->second.a;
            const int w = found->second.w, h = found->second.h;
            for (int y = std::max(0, top); y < std::min(fh, top + h); y++) {
                for (int x = std::max(0, left); x < std::min(fw, left + w); x++) {
                    const int a = halo[(size_t)(y - top) * (size_t)w + (size_t)(x - left)];
                    Uint32 &p = frame[(size_t)y * (size_t)fw + (size_t)x];
                    const int add[3] = {a * c.r / 255, a * c.g / 255, a * c.b / 255};
                    Uint32 out = p & 0xFF000000;
                    for (int k = 0; k < 3; k++) {
                        const int shift = 16 - 8 * k;
                        out |= (Uint32)std::min(255, (int)(p >> shift & 0xFF) + add[k]) << shift;
                    }
                    p = out;
                }
            }
        }
    }
    SDL_Texture *texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, fw, fh);
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, frame.data(), fw * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_DestroyTexture(texture);
    }
}

void Reference_RainDraw(SDL_Renderer *renderer)
{
    const Rain *rain = ActiveRain;
    if (!rain || !renderer) {
        return;
    }
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        // Columns wholly above the window, or not shown since their launch,
        // are left out; the renderer clips the rest.
        if (col->y < -(rain->cell_h * col->length) || !col->shown) {
            continue;
        }
        for (int j = 0; j < col->length; j++) {
            const SDL_Rect rect = {rain->cell_w * col->column, col->y + j * rain->cell_h,
                                   rain->cell_w, rain->cell_h};
            char text[5];
            const int glyph = RainGlyph_Index(col->glyphs[(col->head + j) % RAIN_RING]);
            RainUtf8_Encode(rain->glyph_set[glyph], text);
            DrawText(renderer, rain->font, text, CellColour(rain, j, col->length), &rect,
                     glyph < rain->mirrored);
        }
    }
    if (rain->glow > 0) {
        AddHalos(renderer, rain);
    }
}

void Reference_DrawFps(App *app, float elapsed_ms)
{
    static FrameCounter fps;
    static const SDL_Color white = {255, 255, 255, 255};
    char text[256];

    const int shown = FrameCounter_Add(&fps, elapsed_ms);
    memset(text, 0, sizeof text);
    snprintf(text, sizeof text - 1, "FPS: %d", shown);
    SDL_Rect rect = {0, 0, 100, 21};
    int w, h;
    if (TTF_SizeText(app->font, text, &w, &h) != 0) {
        SDL_Log("get text size failed: %s\n", SDL_GetError());
    } else {
        rect.w = w;
        rect.h = h;
    }
    DrawText(app->renderer, app->font, text, white, &rect);
}

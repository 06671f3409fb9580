// SPDX-License-Identifier: Zlib
#include "reference.h"

#include <stdio.h>
#include <string.h>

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

// Renders `text`, uploads it, copies it into `rect` (scaled to fit) and
// releases both; nothing is drawn when a step fails.
static void DrawText(SDL_Renderer *renderer, TTF_Font *font, const char *text, SDL_Color colour,
                     const SDL_Rect *rect)
{
    SDL_Surface *surface = TTF_RenderUTF8_Blended(font, text, colour);
    if (!surface) {
        return;
    }
    SDL_Texture *texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (texture) {
        SDL_RenderCopy(renderer, texture, NULL, rect);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(surface);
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
            DrawText(renderer, rain->font, text, CellColour(rain, j, col->length), &rect);
        }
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

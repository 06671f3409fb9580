#include "rain/rain.h"

// The bottom cell is white; those above fade from green at the bottom to
// black at the top.
static SDL_Color CellColour(int j, int length)
{
    if (j == length - 1) {
        return SDL_Color{255, 255, 255, 255};
    }
    return SDL_Color{0, (Uint8)(j * (255 / length)), 0, 255};
}

static void DrawCell(SDL_Renderer *renderer, TTF_Font *font, char glyph, SDL_Color colour,
                     const SDL_Rect *rect)
{
    const char text[2] = {glyph, '\0'};
    SDL_Surface *surface = TTF_RenderText_Blended(font, text, colour);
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

void Rain_Draw(SDL_Renderer *renderer)
{
    const Rain *rain = ActiveRain;
    if (!rain || !renderer) {
        return;
    }
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        // Columns wholly above the window are left out; the renderer clips the rest.
        if (col->y < -(rain->cell_h * col->length)) {
            continue;
        }
        for (int j = 0; j < col->length; j++) {
            const SDL_Rect rect = {rain->cell_w * col->column, col->y + j * rain->cell_h,
                                   rain->cell_w, rain->cell_h};
            DrawCell(renderer, rain->font, (char)col->glyphs[(col->head + j) % RAIN_RING],
                     CellColour(j, col->length), &rect);
        }
    }
}

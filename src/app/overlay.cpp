#include <stdio.h>
#include <string.h>

#include "app/app.h"
#include "app/clock.h"

static FrameCounter fps;

void App_DrawFps(App *app, float elapsed_ms)
{
    static const SDL_Color white = {255, 255, 255, 255};
    char text[256];

    const int shown = FrameCounter_Add(&fps, elapsed_ms);
    memset(text, 0, sizeof text);
    snprintf(text, sizeof text - 1, "FPS: %d", shown);

    // A failed measurement leaves the default box, into which the text is scaled.
    SDL_Rect rect = {0, 0, 100, 21};
    int w, h;
    if (TTF_SizeText(app->font, text, &w, &h) != 0) {
        SDL_Log("get text size failed: %s\n", SDL_GetError());
    } else {
        rect.w = w;
        rect.h = h;
    }
    SDL_Surface *surface = TTF_RenderText_Blended(app->font, text, white);
    if (!surface) {
        return;
    }
    SDL_Texture *texture = SDL_CreateTextureFromSurface(app->renderer, surface);
    if (texture) {
        SDL_RenderCopy(app->renderer, texture, NULL, &rect);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(surface);
}

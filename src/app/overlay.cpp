// SPDX-License-Identifier: Zlib
#include <stdio.h>
#include <string.h>

#include "app/app.h"
#include "rain/clock.h"
#include "rain/rain.h"

// Draws the frame rate in the window's top left corner and lets go of the textures drawn with.
// App_DrawFps counts the frame in this file-wide counter, formats the number and asks FpsTexture
// for its picture, which the app keeps between frames. App_ReleaseTextures drops that picture
// along with the active rain's textures; the next App_DrawFps renders it again.
static FrameCounter fps;

// The text for `shown`, rendered once and kept until the number changes.
static SDL_Texture *FpsTexture(App *app, const char *text, int shown)
{
    static const SDL_Color white = {255, 255, 255, 255};
    if (app->fps_texture && app->fps_texture_shown == shown) {
        return app->fps_texture;
    }
    SDL_DestroyTexture(app->fps_texture);
    // Cleared before rendering, so that a failure below leaves no pointer to the destroyed texture
    // and the next frame tries again, even for the same number.
    app->fps_texture = NULL;
    SDL_Surface *surface = TTF_RenderText_Blended(app->font, text, white);
    if (!surface) {
        return NULL;
    }
    app->fps_texture = SDL_CreateTextureFromSurface(app->renderer, surface);
    app->fps_texture_shown = shown;
    SDL_FreeSurface(surface);
    return app->fps_texture;
}

void App_DrawFps(App *app, float elapsed_ms)
{
    char text[256];

    // Counted before anything is drawn, so a frame whose text cannot be rendered still counts.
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
    SDL_Texture *texture = FpsTexture(app, text, shown);
    if (texture) {
        SDL_RenderCopy(app->renderer, texture, NULL, &rect);
    }
}

void App_ReleaseTextures(App *app)
{
    if (!app) {
        return;
    }
    SDL_DestroyTexture(app->fps_texture);
    app->fps_texture = NULL;
    Rain_ReleaseTextures(ActiveRain);
}

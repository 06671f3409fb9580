// SPDX-License-Identifier: Zlib
#include "app/app.h"
#include "app/platform.h"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <stdlib.h>
#include <string.h>

#include "rain/rain.h"

// The title as stored: bytes of the system's legacy encoding, not UTF-8.
static const char kTitleText[] = "Tevrin";
// Shown until the conversion of kTitleText succeeds.
static const char kFallbackTitle[] = "TuqWin";

static const int kImageFlags = IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_WEBP;
static const int kMixerFlags =
    MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID | MIX_INIT_OPUS;

void App_ConvertTitle(char title[APP_TITLE_SIZE], const char *text)
{
    size_t size;
    char *utf8 = Platform_LegacyToUtf8(text, &size);
    if (utf8 && size <= APP_TITLE_SIZE) {
        memset(title, 0, APP_TITLE_SIZE);
        memcpy(title, utf8, size);
    }
    free(utf8);
}

static void SetIcon(App *app)
{
    // Any failure here leaves the window with the icon it already has.
    SDL_RWops *stream = OpenResourceStream(app->instance, RESOURCE_ICON, RESOURCE_TYPE_ICON);
    if (!stream) {
        return;
    }
    SDL_Surface *icon = IMG_Load_RW(stream, 1);
    if (icon) {
        SDL_SetWindowIcon(app->window, icon);
        SDL_FreeSurface(icon);
    }
}

// SDL falls back to a driver without a screen when it finds no display; a
// window there is one nobody sees. Only a user who names it gets it.
static int HasScreen(void)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    const char *asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!driver || (asked && *asked) ||
        (SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0)) {
        return 1;
    }
    SDL_SetError("no display to show it on (neither X11 nor Wayland answered, SDL fell back to "
                 "its %s video driver)",
                 driver);
    return 0;
}

static App *Fail(App *app, const char *message)
{
    if (message) {
        SDL_Log(message, SDL_GetError());
    }
    Rain_Destroy(ActiveRain);
    ActiveRain = NULL;
    App_Destroy(app);
    return NULL;
}

int App_TakeSettings(App *app, const RainSettings *settings)
{
    Rain_Destroy(ActiveRain);
    app->tick_rate = settings->speed;
    // The display is asked only for a size that follows it: asking opens a
    // connection of its own.
    const int points =
        settings->size ? settings->size : RainSettings_Points(settings, Platform_DisplayScale());
    ActiveRain = Rain_CreateWith(app->width, app->height, settings, points);
    return ActiveRain ? 0 : -1;
}

App *App_Create(ModuleHandle instance, const RainSettings *settings)
{
    RainSettings defaults;
    if (!settings) {
        RainSettings_Default(&defaults, RAIN_POINTS);
        settings = &defaults;
    }
    App *app = (App *)malloc(sizeof *app);
    if (!app) {
        SDL_Log("malloc unable to allocate memory\n");
        return NULL;
    }
    memset(app, 0, sizeof *app);
    app->instance = instance;
    SDL_strlcpy(app->title, kFallbackTitle, sizeof kFallbackTitle);
    app->width = 800;
    app->height = 600;
    app->show_fps = 1;

    if (SDL_Init(SDL_INIT_EVERYTHING) != 0) {
        return Fail(app, "Unable to initialize SDL: %s\n");
    }
    if (TTF_Init() != 0) {
        return Fail(app, "Unable to initialize TTF: %s\n");
    }
    if ((IMG_Init(kImageFlags) & kImageFlags) != kImageFlags) {
        return Fail(app, "Failed to init required jpg and png and webp support: %s\n");
    }
    if ((Mix_Init(kMixerFlags) & kMixerFlags) != kMixerFlags) {
        return Fail(app, "Failed to init required flag and mod and mp3 and ogg and mid and "
                         "opus support: %s\n");
    }
    // Nothing is ever played; the device is opened all the same.
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 2048) != 0) {
        return Fail(app, "Mix_OpenAudio failed: %s\n");
    }
    App_ConvertTitle(app->title, kTitleText);
    if (App_TakeSettings(app, settings) != 0) {
        return Fail(app, NULL);
    }
    // Drawing is flat: without a depth buffer Mesa's software rasteriser takes
    // its faster path for rectangles.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (HasScreen()) {
        app->window = SDL_CreateWindow(app->title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       app->width, app->height, 0);
    }
    if (!app->window) {
        return Fail(app, "Could not create window: %s\n");
    }
    SetIcon(app);
    app->renderer = SDL_CreateRenderer(app->window, -1, SDL_RENDERER_ACCELERATED);
    if (!app->renderer) {
        return Fail(app, "Could not create renderer: %s\n");
    }
    SDL_RWops *stream = OpenResourceStream(instance, RESOURCE_FONT, RESOURCE_TYPE_FONT);
    if (!stream) {
        return Fail(app, "Could not get font resource data: %s\n");
    }
    app->font = TTF_OpenFontIndexRW(stream, 1, 18, 0);
    if (!app->font) {
        return Fail(app, "Could not open font: %s\n");
    }
    return app;
}

void App_Destroy(App *app)
{
    if (app) {
        App_ReleaseTextures(app);
        if (app->font) {
            TTF_CloseFont(app->font);
            app->font = NULL;
        }
        if (app->renderer) {
            SDL_DestroyRenderer(app->renderer);
            app->renderer = NULL;
        }
        if (app->window) {
            SDL_DestroyWindow(app->window);
            app->window = NULL;
        }
    }
    Mix_CloseAudio();
    Mix_Quit();
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    free(app);
}

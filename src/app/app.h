// SPDX-License-Identifier: Zlib
// The application shell: start-up and shutdown, resources, the frame loop and
// the frame-rate overlay.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/resource.h"
#include "rain/settings.h"

enum { APP_TITLE_SIZE = 512 };

typedef struct App {
    ModuleHandle instance;
    SDL_Window *window;
    SDL_Renderer *renderer;
    TTF_Font *font;              // the overlay's
    char title[APP_TITLE_SIZE];  // UTF-8, NUL-terminated
    int width;
    int height;
    int tick_rate;
    int show_fps;
    SDL_Texture *fps_texture;  // the overlay's text while the number stays
    int fps_texture_shown;     // the number it shows
} App;

// Replaces `title` with the UTF-8 form of `text`, read in the system's legacy
// encoding, when that succeeds and fits; otherwise leaves it as it is.
void App_ConvertTitle(char title[APP_TITLE_SIZE], const char *text);

// Reads the command line into `settings`. Returns -1 to go on with them, or
// the status to end with: 0 after --help or --version, 2 after an option it
// cannot take, having told the user either way.
int App_ReadOptions(int argc, char **argv, RainSettings *settings);

// Shows the user `text`, help or, when `is_error`, a complaint, as the
// platform's programs do.
void App_Tell(const char *text, int is_error);

// Brings everything up with `settings` (none for the defaults); none (after
// logging why) when any step fails.
App *App_Create(ModuleHandle instance, const RainSettings *settings);
// Accepts none; always shuts the libraries down.
void App_Destroy(App *app);

// A new field in ActiveRain with `settings`, in place of the one there, and
// their speed. 0 on success; -1 with none, after the font or memory failed.
int App_TakeSettings(App *app, const RainSettings *settings);

// Runs until the quit request, then releases the rain field and `app`.
void App_Run(App *app);

// Acts on one event from the queue: true for the quit request. When the
// renderer has lost its textures they are let go, to be made again; every
// other event is dropped.
int App_HandleEvent(App *app, const SDL_Event *event);

// Clears the frame and draws the field in ActiveRain and the overlay over it,
// ready to present; `elapsed_ms` is the time since the previous frame.
void App_ComposeFrame(App *app, float elapsed_ms);

// Lets go of every texture kept between frames, the field's too, so that the
// next frame makes them anew: when the renderer has lost them, or before it is
// destroyed. Accepts none.
void App_ReleaseTextures(App *app);

// Counts this frame and draws "FPS: n" in the top-left corner.
void App_DrawFps(App *app, float elapsed_ms);
